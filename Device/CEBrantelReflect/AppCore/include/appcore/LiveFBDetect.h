// The live-fibre detector: a thread of the lowest priority that reads the
// optical power at the port every 2000 ms under the instrument lock and
// reports each valid reading to the windows. A stop wakes it from its wait
// between readings, so a program that ends does not wait out the period.
#pragma once

#include <atomic>

#include "devui/MessageSource.h"
#include "mfc/CEvent.h"

class OtdrDevice;

enum LiveFiberMessage : UINT {
  WM_LIVE_FIBER_READING = WM_USER + 24,
  WM_LIVE_FIBER_STARTED = WM_USER + 25,
  WM_LIVE_FIBER_STOPPED = WM_USER + 26,
};

class LiveFBDetect {
public:
  static constexpr double kDefaultWarningThreshold = -40000;  // 0.001 dBm
  static constexpr double kDefaultScaleTop = -10000;          // 0.001 dBm
  static constexpr DWORD kReadingPeriodMs = 2000;

  // Reads THP and THE of etc/ThresH.ini when the file loads. The device is
  // the one the thread reads (not owned; it must outlive the thread); a
  // detector without one only keeps its thresholds.
  explicit LiveFBDetect(OtdrDevice* device = nullptr);
  LiveFBDetect(const LiveFBDetect&) = delete;
  LiveFBDetect& operator=(const LiveFBDetect&) = delete;
  // Stops and joins a running thread first.
  ~LiveFBDetect();

  void Start();
  void RequestStop();
  // Asks the thread to end and waits for it, serving sent messages.
  void StopAndJoin();
  // value in dBm; stored in the file (written beside it and renamed) and
  // taken; nothing when the file does not load.
  void SetWarningThreshold(double value);
  bool IsThreadRunning() const { return threadRunning; }

  static UINT LiveFiberDetectorThread(LPVOID parameter);

  // First member: receivers of the reading read wParam as a pointer to it.
  double power = 0.0;
  MessageSource readingSource{WM_LIVE_FIBER_READING};
  MessageSource startedSource{WM_LIVE_FIBER_STARTED};
  MessageSource stoppedSource{WM_LIVE_FIBER_STOPPED};
  double warningThreshold = kDefaultWarningThreshold;
  double scaleTop = kDefaultScaleTop;
  std::atomic<bool> threadRunning{false};
  std::atomic<bool> stopRequest{false};

private:
  void Run();

  OtdrDevice* device_;
  CWinThread* thread_ = nullptr;
  // Set by a stop; the thread waits on it between readings.
  CEvent wake_{FALSE, TRUE};
};
