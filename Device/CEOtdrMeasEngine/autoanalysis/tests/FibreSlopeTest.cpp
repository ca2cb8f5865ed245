/*
 * Checks the slope refinement and the search for the start of a linear stretch on short noise-free
 * traces, whose slopes and break points are known exactly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestTrace.h"
#include "analysis/FibreSlope.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

TEST(FibreSlope, RefineFibreSlope)
{
  auto t = MakeTrace(Line(60, -1.0f, 0.1f));
  EXPECT_NEAR(RefineFibreSlope(*t, 0, 59, 0.05f), 0.1f, 1e-5);
  // The trace's 0.1 replaces a given 0.05, but a given 0.2 comes back unchanged.
  EXPECT_EQ(RefineFibreSlope(*t, 0, 59, 0.2f), 0.2f);
}

TEST(FibreSlope, FindLinearStart)
{
  std::vector<float> v(40, 0.0f);
  // Flat up to point 10, then falling. With w = 4, point 8 drops only 0.2, below 0.267, while
  // point 9 drops 0.3, so the search gives 9.
  for (int32_t i = 10; i < 40; ++i)
    v[i] = -0.1f * static_cast<float>(i - 10);
  auto t = MakeTrace(v);
  const struct {
    int32_t from, to, w;
    float tol, slope;
    int32_t result;
  } cases[] = {
      {0, 39, 4, 1.5f, 0.1f, 9},    // drops 0.3 and 0.4 in [0.267, 0.6]
      {0, 39, 1, 1.5f, 0.1f, -1},   // window too short
      {30, 35, 4, 1.5f, 0.1f, -1},  // stretch too short
      {0, 39, 8, 1.2f, 0.1f, 9},    // w/2 >= 4: drops 0.7, 0.8 and their mean 0.8 in [0.667, 0.96]
      {0, 39, 4, 1.5f, 0.5f, -1},   // slope not met anywhere
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindLinearStart(*t, c.from, c.to, c.w, c.tol, c.slope), c.result) << c.from << " w " << c.w;
}
