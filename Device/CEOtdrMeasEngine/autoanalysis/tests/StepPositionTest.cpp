#include <gtest/gtest.h>

#include <vector>

#include "TestTrace.h"
#include "analysis/StepPosition.h"

using analysis_test::MakeTrace;

TEST(StepPosition, CleanStep)
{
  // 0 dB up to point 20, -2 dB from 21. From p = 18 (w 2, n 4): st = 2, the
  // walk finds points below the mid level from offset 2; the least squares
  // keep offset 2 (sum (0.7776 - 2)^2) against offset 3 (sum 4): point 20.
  std::vector<float> v(40, 0.0f);
  for (int32_t i = 21; i < 40; ++i)
    v[i] = -2.0f;
  auto t = MakeTrace(v);
  EXPECT_EQ(FitStepPosition(*t, 18, 2, 4, 0.0f), 20);
  // No averaging width or no transition: p itself.
  EXPECT_EQ(FitStepPosition(*t, 18, 2, 0, 0.0f), 18);
  EXPECT_EQ(FitStepPosition(*t, 18, 0, 4, 0.0f), 18);
}
