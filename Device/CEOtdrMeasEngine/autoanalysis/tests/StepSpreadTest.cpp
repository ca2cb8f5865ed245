#include <gtest/gtest.h>

#include <vector>

#include "TestTrace.h"
#include "analysis/StepSpread.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

TEST(StepSpread, Table)
{
  std::vector<float> step(20, 0.0f);
  for (int32_t i = 10; i < 20; ++i)
    step[i] = -3.0f;
  auto t = MakeTrace(step);
  const struct {
    int32_t w;
    float slope, result;
  } cases[] = {
      {1, 0.0f, 0.75f + 3.0f},
      {1, 0.5f, 0.75f + 2.0f},     // |2 x 0.5 - 3|
      {4, 0.0f, 1.3125f + 5.25f},  // the low ramp makes low -5.25
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(EstimateStepSpread(*t, 0, 19, c.w, c.slope), c.result) << c.w;
  // A straight fibre of the given slope has no scatter.
  auto line = MakeTrace(Line(20, -1.0f, 0.1f));
  EXPECT_NEAR(EstimateStepSpread(*line, 0, 19, 2, 0.1f), 0.0f, 1e-5);
}
