/*
 * Checks closed-form detector formulas against one table of hand-worked results, including the
 * inputs for which they return 0, and then the swap helper.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/DetectorFormulas.h"

TEST(DetectorFormulas, Table)
{
  // Used only by the pulse row with q = 100, where 10 / u is 1.2; the q = 0 row expects that
  // attenuating factor to be 1.
  const double u = 0.8333333333333334 * 10;
  const struct {
    int32_t kind;  // 0 ramp rms, 1 reflection height, 2 pulse response
    double a, b, q, result;
  } cases[] = {
      {0, 3, 2, 3, std::sqrt(3.0)},  // 9 - 18 + 12
      {0, 2, 0, 5, 2},
      {1, 2, 3, 1, 5 * std::log10(3.0)},
      {1, -1, 2, 0, 0},
      {1, 2, 3, 10, 0},  // argument not positive
      {2, 10, 1, 100, (1 - std::pow(10.0, -2.0)) * (10 / u) * (1 - std::exp(-u / 10))},
      {2, 0, 1, 1, 0},
      {2, 10, 1, 0, 1 - std::pow(10.0, -2.0)},
  };
  for (const auto& c : cases) {
    const double r = c.kind == 0   ? RampRms(c.a, c.b, c.q)
                     : c.kind == 1 ? ReflectionHeightTerm(c.a, c.b, c.q)
                                   : PulseResponse(c.a, c.b, c.q);
    // Allows a few units of rounding, since both sides go through logarithms and exponentials.
    EXPECT_DOUBLE_EQ(r, c.result) << c.kind << " " << c.a << " " << c.b << " " << c.q;
  }
  double x = 1, y = 2;
  SwapValues(x, y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 1);
}
