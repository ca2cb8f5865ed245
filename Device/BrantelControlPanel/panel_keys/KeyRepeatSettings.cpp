/*
 * Turns the driver's selectable delays and rates into limits and slider steps, and slider
 * positions back into values within those limits. FromDriver has to run first, since both
 * conversions depend on the steps and limits it sets.
 */
#include "KeyRepeatSettings.h"

#include <algorithm>

namespace {

constexpr int32_t kRangeCount = -1;
constexpr int32_t kRateSteps = 10;
constexpr int32_t kDelaySteps = 15;

// A driver whose range is narrower than the steps gives a step of 0; the
// sliders then move by single units.
int32_t Step(int32_t low, int32_t high, int32_t steps) { return std::max<int32_t>(1, (high - low) / steps); }

}  // namespace

KeyRepeatSettings KeyRepeatSettings::FromDriver(int32_t delay, int32_t rate, int32_t delayCount, int32_t rateCount,
                                                const std::vector<int32_t>& selectable)
{
  const int32_t delays = delayCount == kRangeCount ? 2 : delayCount;
  const int32_t rates = rateCount == kRangeCount ? 2 : rateCount;
  auto at = [&](int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < selectable.size() ? selectable[static_cast<size_t>(index)] : 0;
  };
  KeyRepeatSettings s;
  // With four delays and a rate count of -1, entries 0 to 3 are delays and entries 4 and 5 the
  // lowest and highest rate.
  s.minDelay = at(0);
  s.maxDelay = delayCount == kRangeCount ? at(1) : at(delays - 1);
  s.minRate = at(delays);
  s.maxRate = rateCount == kRangeCount ? at(delays + 1) : at(delays + rates - 1);
  s.rateStep = Step(s.minRate, s.maxRate, kRateSteps);
  s.delayStep = Step(s.minDelay, s.maxDelay, kDelaySteps);
  s.delay0 = delay;
  s.rate0 = rate;
  s.shownRate = rate;
  return s;
}

int32_t KeyRepeatSettings::DelayValue(int32_t position) const
{
  // Limits 250 and 1000 give a step of 50, so position 3 makes 150, which is raised to 250. The
  // max keeps the bounds in the order std::clamp requires.
  return std::clamp(position * delayStep, minDelay, std::max(minDelay, maxDelay));
}

int32_t KeyRepeatSettings::RateValue(int32_t position) const
{
  return std::clamp(position * rateStep, minRate, std::max(minRate, maxRate));
}
