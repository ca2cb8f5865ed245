#include <gtest/gtest.h>

#include <vector>

#include "TestTrace.h"
#include "analysis/EventEnd.h"

using analysis_test::MakeTrace;

TEST(EventEnd, FlatAfterHalfThePulse)
{
  // One time unit per point; a 10 ns pulse lasts 50 units, so the flat
  // count starts at point 25 and reaches 5 at point 29.
  auto t = MakeTrace(std::vector<float>(40, -10.0f));
  const struct {
    int32_t t1, t2, result;
  } cases[] = {
      {0, 0, 29},
      {0, 20, 20},   // the stretch ends first
      {36, 0, 40},   // too close to the end
      {0, 100, 29},  // t2 beyond the trace: the trace end bounds it
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindEventEnd(*t, c.t1, c.t2), c.result) << c.t1 << " " << c.t2;
  auto empty = MakeTrace({});
  EXPECT_EQ(FindEventEnd(*empty, 0, 0), 0);
}
