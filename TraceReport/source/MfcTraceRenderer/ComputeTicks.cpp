/*
 * Finds round tick values in two passes: first an anchor, the roundest multiple inside the range,
 * then the smallest round step that keeps the count within n. Ticks are then laid out from the
 * anchor in both directions, in ascending order.
 */
#include "ComputeTicks.h"

#include <cmath>

namespace treport {

namespace {

constexpr double RoundFactors[] = {
    1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 500000, 1000000, 2000000,
};

}  // namespace

std::vector<double> ComputeTicks(unsigned n, double lo, double hi)
{
  std::vector<double> ticks;
  // No ticks for no room, and none for an empty or reversed range, where the
  // tables below find no anchor.
  if (n == 0 || !(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) {
    return ticks;
  }
  const double d = std::log10((hi - lo) / n);
  bool anchored = false;
  double anchor = 0.0;
  for (double t : RoundFactors) {
    // Steps run from coarse to fine. For n = 5 over 3 to 27, d is about 0.68, so the first step is
    // 10 and the anchor 10.
    const double s = std::pow(10.0, std::ceil(d)) / t;
    const double candidate = std::ceil(lo / s) * s;
    if (lo <= candidate && candidate <= hi) {
      anchor = candidate;
      anchored = true;
      break;
    }
  }
  if (!anchored) {
    return ticks;
  }
  if (n == 1) {
    ticks.push_back(anchor);
    return ticks;
  }
  double step = 0.0;
  for (double t : RoundFactors) {
    const double candidate = t * std::pow(10.0, std::floor(d));
    // Counts ticks below, above and at the anchor. In the same example steps 1 and 2 give 25 and
    // 12, and step 5 gives five: 5, 10, 15, 20, 25.
    if (std::floor((anchor - lo) / candidate) + std::floor((hi - anchor) / candidate) + 1 <= n) {
      step = candidate;
      break;
    }
  }
  if (step == 0.0) {
    return ticks;
  }
  const long below = static_cast<long>(std::floor((anchor - lo) / step));
  const long above = static_cast<long>(std::floor((hi - anchor) / step));
  for (long k = below; k >= 1; --k) {
    ticks.push_back(anchor - static_cast<double>(k) * step);
  }
  for (long k = 0; k <= above; ++k) {
    ticks.push_back(anchor + static_cast<double>(k) * step);
  }
  return ticks;
}

}  // namespace treport
