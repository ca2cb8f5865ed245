/*
 * Runs two small state machines, teaching and testing, which share one tap time and one timer
 * flag. Only one of them can wait for its second tap, so each first resets the other if that is
 * pending. Taught values apply to the next test tap at once.
 */
#include "DoubleTap.h"

#include <algorithm>
#include <cstdlib>

namespace {

int32_t Limit(int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, high); }

}  // namespace

DoubleTapState::DoubleTapState(int32_t time, int32_t distX, int32_t distY)
    : time0_(Limit(time, kMinTime, kMaxTime)),
      distX0_(Limit(distX, kMinDistance, kMaxDistance)),
      distY0_(Limit(distY, kMinDistance, kMaxDistance)),
      time_(time0_),
      distX_(distX0_),
      distY_(distY0_)
{}

void DoubleTapState::Reset()
{
  StopTimer();
  setPending_ = testPending_ = false;
}

void DoubleTapState::TeachTap(int32_t x, int32_t y, uint32_t tick)
{
  if (testPending_)
    Reset();
  if (!setPending_) {
    tapTime_ = tick;
    setX_ = x;
    setY_ = y;
    StartTimer();
  } else {
    StopTimer();
    distX_ = std::max(std::abs(x - setX_), kMinDistance);
    distY_ = std::max(std::abs(y - setY_), kMinDistance);
    // The unsigned difference stays right when the tick count wraps; a gap of 180 ms is stored as
    // 250.
    time_ = Limit(static_cast<int32_t>(tick - tapTime_), kMinTime, kMaxTime);
    setToggle_ = ~setToggle_;
  }
  testPending_ = false;
  setPending_ = !setPending_;
}

void DoubleTapState::TestTap(int32_t x, int32_t y, uint32_t tick)
{
  if (setPending_)
    Reset();
  setPending_ = false;
  if (testPending_) {
    StopTimer();
    if (static_cast<int32_t>(tick - tapTime_) <= time_ && std::abs(testY_ - y) <= distY_ &&
        std::abs(testX_ - x) <= distX_) {
      testToggle_ = ~testToggle_;
      testPending_ = false;
      return;
    }
  }
  // A second tap that is too late or too far away counts as the first of a new pair.
  tapTime_ = tick;
  testX_ = x;
  testY_ = y;
  StartTimer();
  testPending_ = true;
}

std::optional<DoubleTapValues> DoubleTapState::ToSave()
{
  distY_ = Limit(distY_, kMinDistance, kMaxDistance);
  time_ = Limit(time_, kMinTime, kMaxTime);
  distX_ = Limit(distX_, kMinDistance, kMaxDistance);
  if (time_ == time0_ && distX_ == distX0_ && distY_ == distY0_)
    return std::nullopt;
  // Distances of 30 and 44 are saved as 22.
  return DoubleTapValues{time_, std::max(distX_, distY_) / 2};
}
