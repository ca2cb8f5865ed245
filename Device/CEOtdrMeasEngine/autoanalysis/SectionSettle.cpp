#include "SectionSettle.h"

#include <algorithm>
#include <cmath>

#include "LineFits.h"
#include "TraceAccess.h"

int32_t SettledSectionStart(const TSorData& d, int32_t a, int32_t b, int32_t pulsePoints)
{
  constexpr int32_t MinPoints = 8;
  if (b - a < 2 * MinPoints)
    return a;
  const int32_t mid = (a + b) / 2;
  float rms = 0, l0 = 0, l1 = 0;
  if (FitSectionDeviation(d, mid, b, rms, l0, l1) == 0)
    return a;
  const double slope = (static_cast<double>(l1) - l0) / (b - mid);
  const auto line = [&](int32_t j) { return l0 + (j - mid) * slope; };
  const int32_t w = std::max(3, pulsePoints / 2);
  const double limit = std::max(3.0 * rms / std::sqrt(static_cast<double>(w)), 0.005);
  for (int32_t s = a; s < mid; ++s) {
    double m = 0;
    for (int32_t q = 0; q < w; ++q)
      m += LevelAtPointF(d, s + q) - line(s + q);
    if (std::fabs(m / w) <= limit)
      return s;
  }
  return mid;
}
