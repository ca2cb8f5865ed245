/*
 * Checks the searches for the nearest point beyond a level mark, and for the highest and lowest
 * point of a range, on traces of a few points. Fixed tables pin single results, while two tests
 * compare the searches with plain reference walks that read each point through LevelAtPointF, so a
 * faster search must still give exactly the walk's answer. The cases centre on the edges: starts
 * outside the data, ties, reversed bounds, NaN and marks that differ only in double precision.
 * Each test builds its own trace, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "TestTrace.h"
#include "analysis/LevelSearches.h"
#include "analysis/TraceAccess.h"

using analysis_test::MakeTrace;

TEST(LevelSearches, ForwardAndBackward)
{
  // A search that finds nothing runs off its end of these eight points: forward gives 8, the point
  // count, and backward gives -1. A start that already meets the mark is returned itself, even
  // outside the data: from 10 with mark -3, the -65.5 dB read there is below it, so the result is
  // 10.
  auto t = MakeTrace({0, -1, -2, -2, -2, -1, -5, -6});
  const struct {
    int32_t kind;  // 0 below backward, 1 below forward, 2 above backward, 3 above forward
    int32_t p;
    float v;
    // Passed on by kind 0 only; the other three searches take no lower bound.
    int32_t lower;
    int32_t result;
  } cases[] = {
      {0, 7, -5.5f, 0, 7},
      {0, 5, -3.0f, 0, -1},
      {0, 2, -0.5f, 3, 2},
      {0, 10, -3.0f, 0, 10},
      {0, 5, -1.5f, 2, 4},
      {0, 1, -1.5f, 0, -1},
      {1, 0, -1.5f, 0, 2},
      {1, 0, -10.0f, 0, 8},
      {1, 6, -5.5f, 0, 7},
      {2, 7, -1.5f, 0, 5},
      {2, 4, 1.0f, 0, -1},
      {2, -2, 0.0f, 0, -2},
      {2, 12, -70.0f, 0, 12},
      {3, 2, -1.5f, 0, 5},
      {3, 6, 0.0f, 0, 8},
      // From far before the trace, whose points there read -65.5 dB.
      {1, -2000000000, -1.5f, 0, -2000000000},
      {1, -2000000000, -70.0f, 0, 8},
      {3, -2000000000, -70.0f, 0, -2000000000},
      {3, -2000000000, -1.5f, 0, 0},
  };
  for (const auto& c : cases) {
    int32_t r = 0;
    switch (c.kind) {
    case 0:
      r = FindLevelBelowBackward(*t, c.p, c.v, c.lower);
      break;
    case 1:
      r = FindLevelBelowForward(*t, c.p, c.v);
      break;
    case 2:
      r = FindLevelAboveBackward(*t, c.p, c.v);
      break;
    default:
      r = FindLevelAboveForward(*t, c.p, c.v);
      break;
    }
    EXPECT_EQ(r, c.result) << c.kind << " p " << c.p << " v " << c.v;
  }
}

// The forward search for a level below a mark, and the backward one for a
// level above it, find the point the walk over LevelAtPointF finds, from
// anywhere, with NaN levels (never below nor above) and NaN marks, and with
// fewer levels held than points.
TEST(LevelSearches, BelowForwardAndAboveBackwardAsTheWalkOverEveryPoint)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> levels = {-1, -2, nan, -3, -65.5f, -70, -2, nan, -80, -4, -4, -90};
  for (const size_t held : {levels.size(), size_t{7}}) {
    auto t = MakeTrace(levels);
    // Shortens the levels but not n, so the walks still run to the full 12 points and the last
    // five have no level behind them.
    t->DataPoints->Levels.resize(held);
    const int32_t n = static_cast<int32_t>(levels.size());
    for (const float v : {0.0f, -1.0f, -2.5f, -3.0f, -65.5f, -75.0f, -100.0f, nan}) {
      for (int32_t p = -3; p <= n + 2; ++p) {
        int32_t walk = p;
        // Points before the trace all read alike, so one reading settles them: either p itself
        // qualifies or the walk may jump to 0. For p = -3 and mark -65.5 the outside reading is
        // equal, not below, so the walk starts at 0 and stops at point 5, the -70.
        if (walk < 0)
          walk = LevelAtPointF(*t, walk) < v ? p : 0;
        // The negated comparison is deliberate: with >= a NaN level would end the walk, whereas
        // !(x < v) steps over it. A NaN mark then matches nothing and the walk ends at n.
        while (walk >= 0 && walk < n && !(LevelAtPointF(*t, walk) < v))
          ++walk;
        EXPECT_EQ(FindLevelBelowForward(*t, p, v), walk) << "held " << held << " v " << v << " p " << p;
        // And backward for a level above it.
        int32_t back = p;
        if (back >= n)
          back = LevelAtPointF(*t, back) > v ? p : n - 1;
        while (back >= 0 && back < n && !(LevelAtPointF(*t, back) > v))
          --back;
        EXPECT_EQ(FindLevelAboveBackward(*t, p, v), p < 0 ? p : back) << "held " << held << " v " << v << " p " << p;
      }
    }
  }
}

TEST(LevelSearches, DoubleComparison)
{
  // -1.00000001 is not a float: in single precision it equals L(1).
  auto t = MakeTrace({0, -1, 0});
  EXPECT_EQ(FindLevelBelowBackward(*t, 2, -0.99999999, 0), 1);
  EXPECT_EQ(FindLevelBelowBackward(*t, 2, -1.00000001, 0), -1);
  // The cast rounds the mark to exactly -1, which L(1) equals but does not lie below, so the match
  // found with the double mark is lost.
  EXPECT_EQ(FindLevelBelowBackward(*t, 2, static_cast<float>(-0.99999999), 0), -1);
}

TEST(LevelSearches, Extremes)
{
  auto t = MakeTrace({-3, -1, -1, -1, -1, -4, -6});
  const struct {
    // Mode 1 picks the last of equal maxima, mode 0 the middle between first and last: the -1 dB
    // run at points 1 to 4 gives 4, or (1 + 4) / 2 = 2.
    int32_t from, to, mode, index;
    float level;
  } maxCases[] = {
      {0, 6, 1, 4, -1}, {0, 6, 0, 2, -1}, {0, 2, 0, 1, -1},
      {5, 6, 1, 5, -4}, {4, 2, 1, 4, -1},  // reversed bounds: the first point
  };
  for (const auto& c : maxCases) {
    float level = 0;
    EXPECT_EQ(FindMaxLevelIndex(*t, c.from, c.to, level, c.mode), c.index) << c.from << ".." << c.to;
    EXPECT_EQ(level, c.level);
  }
  const struct {
    int32_t from, to, index;
    float level;
  } minCases[] = {{0, 7, 6, -6}, {0, 6, 5, -4}, {1, 5, 1, -1}, {3, 3, 3, -1}, {3, 4, 3, -1}, {6, 2, 6, -6}};
  // The upper bound is left out here: 0..6 never sees the -6 at point 6 and gives point 5. Ties go
  // to the first point, and an empty or reversed range gives its start.
  for (const auto& c : minCases) {
    float level = 0;
    EXPECT_EQ(FindMinLevelIndex(*t, c.from, c.to, level), c.index) << c.from << ".." << c.to;
    EXPECT_EQ(level, c.level);
  }
}

TEST(LevelSearches, ExtremesPastTheDataAsTheWalkOverEveryPoint)
{
  // Points not held read -65.5 dB: here above some held levels, equal to others.
  auto t = MakeTrace({-70, -65.5f, -66, -65.5f, -70, -80});
  const auto walkMax = [&t](int32_t from, int32_t to, int32_t mode, float& level) {
    level = LevelAtPointF(*t, from);
    int32_t first = from, last = from;
    for (int32_t i = from + 1; i <= to; ++i) {
      const float x = LevelAtPointF(*t, i);
      if (x > level) {
        level = x;
        first = last = i;
      } else if (x == level) {
        last = i;
      }
    }
    // The middle need not hold the maximum itself: over 0..5 the ties at 1 and 3 give point 2,
    // which is at -66 dB. Division truncates toward zero, so -10..-1 gives -11 / 2 = -5, and the
    // search has to round negative sums the same way.
    return mode > 0 ? last : (first + last) / 2;
  };
  const auto walkMin = [&t](int32_t from, int32_t to, float& level) {
    level = LevelAtPointF(*t, from);
    int32_t at = from;
    // Unlike walkMax this stops before `to`, so 0..5 misses the -80 at point 5 and keeps the first
    // -70, at point 0.
    for (int32_t i = from + 1; i < to; ++i)
      if (LevelAtPointF(*t, i) < level) {
        level = LevelAtPointF(*t, i);
        at = i;
      }
    return at;
  };
  const struct {
    int32_t from, to;
  } ranges[] = {{-5, 2},  {-10, -1}, {-1, 0}, {0, 5},       {4, 5},        {3, 10},
                {5, 9},   {6, 9},    {8, 8},  {4, 2000000}, {-2000000, 3}, {-2000000, 2000000},
                {-3, -3}, {0, 0},    {2, 7},  {-1, 6},      {7, 3},        {5, 6}};
  for (const auto& r : ranges) {
    SCOPED_TRACE(testing::Message() << r.from << ".." << r.to);
    for (const int32_t mode : {0, 1}) {
      float expected = 0, level = 0;
      const int32_t at = walkMax(r.from, r.to, mode, expected);
      EXPECT_EQ(FindMaxLevelIndex(*t, r.from, r.to, level, mode), at) << "mode " << mode;
      EXPECT_EQ(level, expected);
    }
    float expected = 0, level = 0;
    const int32_t at = walkMin(r.from, r.to, expected);
    EXPECT_EQ(FindMinLevelIndex(*t, r.from, r.to, level), at);
    EXPECT_EQ(level, expected);
  }
}
