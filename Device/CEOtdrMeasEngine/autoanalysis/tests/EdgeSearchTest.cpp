#include <gtest/gtest.h>

#include "TestTrace.h"
#include "analysis/EdgeSearch.h"

using analysis_test::MakeTrace;

TEST(EdgeSearch, FindEdgeBackward)
{
  auto t = MakeTrace({-5, -5, -5, -5, -5, -4, -3, -2, -1});
  const struct {
    int32_t p, lower;
    double x;
    int32_t result;
  } cases[] = {
      {8, 0, 0.0, 3},  // walks down the rise to the flat before it
      {2, 3, 0.0, 3},  // p below the bound
      {4, 3, 0.0, 4},  // p next to the bound
      {8, 5, 0.0, 6},  // the walk stops at the bound
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindEdgeBackward(*t, c.p, c.lower, c.x), c.result) << c.p << " " << c.lower;
}

TEST(EdgeSearch, FindReflectionStart)
{
  auto t = MakeTrace({-5, -5, -5, -5, -5, -4, -3, -2, -1});
  EXPECT_EQ(FindReflectionStart(*t, 8, 2), 8);  // p above q
  // Mid level -3 reached below at point 5; from there the edge search runs down to p.
  EXPECT_EQ(FindReflectionStart(*t, 1, 8), 3);
}
