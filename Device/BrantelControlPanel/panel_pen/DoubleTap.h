// How panel_pen learns and tries the stylus double tap: two taps on the
// teaching picture set the time and the distances, two taps on the test
// picture within them swap the test pictures.
#pragma once

#include <cstdint>
#include <optional>

struct DoubleTapValues {
  int32_t time;      // ms
  int32_t distance;  // the larger distance, halved
};

class DoubleTapState {
public:
  static constexpr int32_t kMinTime = 250;
  static constexpr int32_t kMaxTime = 2000;
  static constexpr int32_t kMinDistance = 10;
  static constexpr int32_t kMaxDistance = 50;
  static constexpr uint32_t kTapTimeoutMs = 2001;

  // The system's values at start, limited.
  DoubleTapState(int32_t time, int32_t distX, int32_t distY);

  void TeachTap(int32_t x, int32_t y, uint32_t tick);
  void TestTap(int32_t x, int32_t y, uint32_t tick);
  // A tap elsewhere, or the timer's end: both areas idle again.
  void Reset();

  // What saving writes; nothing when the values are the start ones.
  std::optional<DoubleTapValues> ToSave();

  bool TimerRunning() const { return timerRunning_; }
  bool TeachToggled() const { return setToggle_ != 0; }
  bool TestToggled() const { return testToggle_ != 0; }
  int32_t Time() const { return time_; }
  int32_t DistX() const { return distX_; }
  int32_t DistY() const { return distY_; }

private:
  void StopTimer() { timerRunning_ = false; }
  void StartTimer() { timerRunning_ = true; }

  int32_t time0_, distX0_, distY0_;
  int32_t time_, distX_, distY_;
  uint32_t tapTime_ = 0;
  int32_t setX_ = 0, setY_ = 0, testX_ = 0, testY_ = 0;
  bool setPending_ = false, testPending_ = false;
  uint32_t setToggle_ = 0, testToggle_ = 0;
  bool timerRunning_ = false;
};
