#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestTrace.h"
#include "analysis/StepNoise.h"

using analysis_test::MakeTrace;

TEST(StepNoise, FloorEstimateAndLimit)
{
  auto t = MakeTrace(std::vector<float>(40, -20.0f));
  t->FixedParameters->NF = 0;
  t->FixedParameters->NFSF = 0;
  int32_t pos = -1;
  // Shorter than 16 points: 0.22 x 10^((0 + 20 - 2.5 log10 w) / 5), no limit.
  EXPECT_FLOAT_EQ(EstimateStepNoise(*t, 3, 10, 1, 0.0f, pos), 2200.0f);
  EXPECT_EQ(pos, 3);
  EXPECT_FLOAT_EQ(EstimateStepNoise(*t, 3, 10, 4, 0.0f, pos),
                  static_cast<float>(0.22 * TSorBlockZRVParameters::DbToPower(20 - 2.5 * std::log10(4.0))));
  // Long enough: above the limit gives 0, here and on multimode fibre.
  EXPECT_EQ(EstimateStepNoise(*t, 0, 39, 2, 0.0f, pos), 0.0f);
  t->GeneralParameters->FT = 651;
  EXPECT_EQ(EstimateStepNoise(*t, 0, 39, 2, 0.0f, pos), 0.0f);
  // No window.
  EXPECT_EQ(EstimateStepNoise(*t, 0, 39, 0, 0.0f, pos), 0.0f);
}
