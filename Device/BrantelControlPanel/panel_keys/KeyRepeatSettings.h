// The auto-repeat values of panel_keys and the arithmetic of its two
// sliders: the delay slider runs from the longest delay (left) to the
// shortest (right).
#pragma once

#include <cstdint>
#include <vector>

struct KeyRepeatSettings {
  int32_t rate0 = 0;
  int32_t delay0 = 0;
  int32_t shownRate = 0;
  int32_t delayStep = 1;
  int32_t rateStep = 1;
  int32_t minDelay = 0;
  int32_t maxDelay = 0;
  int32_t minRate = 0;
  int32_t maxRate = 0;
  int32_t keyClick = 0;

  struct Range {
    int32_t low;
    int32_t high;
  };

  // From the driver's answer: current delay and rate, the two counts (-1:
  // a range of two values) and the selectable values (delays, then rates).
  static KeyRepeatSettings FromDriver(int32_t delay, int32_t rate, int32_t delayCount, int32_t rateCount,
                                      const std::vector<int32_t>& selectable);

  Range DelayRange() const { return {minDelay / delayStep, maxDelay / delayStep}; }
  int32_t DelayPosition() const { return (maxDelay + minDelay - delay0) / delayStep; }
  Range RateRange() const { return {minRate / rateStep, maxRate / rateStep}; }
  int32_t RatePosition() const { return shownRate / rateStep; }

  // The slider positions as values, limited to the driver's.
  int32_t DelayValue(int32_t position) const;
  int32_t RateValue(int32_t position) const;
  // What "InitialDelay" holds for a delay slider position.
  int32_t StoredDelay(int32_t position) const { return minDelay + maxDelay - DelayValue(position); }
};
