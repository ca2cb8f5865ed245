#include <gtest/gtest.h>

#include "TestTrace.h"
#include "analysis/LevelSteps.h"
#include "analysis/TraceAccess.h"

using analysis_test::MakeTrace;

TEST(LevelSteps, LargestDrop)
{
  // Drops over one point: 1, 1, 0, 0, -1, 4, 1.
  auto t = MakeTrace({0, -1, -2, -2, -2, -1, -5, -6});
  const struct {
    int32_t from, to, lag;
    float stop, drop;
    int32_t pos;
  } cases[] = {
      {0, 7, 1, 100.0f, 4.0f, 5}, {0, 7, 1, 1.0f, 1.0f, 0},    // stops at the first drop that reaches the stop
      {0, 7, 2, 100.0f, 5.0f, 5}, {2, 4, 1, 100.0f, 0.0f, 2},  // no positive drop
      {5, 3, 1, 100.0f, 0.0f, 5},                              // reversed bounds
  };
  for (const auto& c : cases) {
    int32_t pos = -7;
    EXPECT_EQ(FindLargestDrop(*t, c.from, c.to, c.lag, pos, c.stop), c.drop) << c.from << " lag " << c.lag;
    EXPECT_EQ(pos, c.pos);
  }
}

// Ranges reaching past either end of the data, with lags either way: the
// same drop and position as the plain walk over every pair (points outside
// read -65.5 dB; the data holds lower levels, so pairs with one point
// outside can drop).
TEST(LevelSteps, LargestDropPastTheDataAsTheWalkOverEveryPair)
{
  auto t = MakeTrace({-65.535f, -1, -2, -2, -65.535f, -1, -5, -65.535f});
  const auto walk = [&t](int32_t from, int32_t to, int32_t lag, int32_t& pos) {
    float best = 0;
    pos = from;
    for (int32_t i = from; i <= to - lag; ++i)
      if (LevelAtPointF(*t, i) - LevelAtPointF(*t, i + lag) > best) {
        best = LevelAtPointF(*t, i) - LevelAtPointF(*t, i + lag);
        pos = i;
      }
    return best;
  };
  const struct {
    int32_t from, to, lag;
  } cases[] = {{-20, 30, 1},  {-20, 30, 3},
               {-20, 30, -1}, {-20, 30, -4},
               {5, 40, 2},    {-9, 2, 1},
               {10, 40, -5},  {-30, -2, 1},
               {20, 30, 0},   {-1000000, 1000000, 7},
               {0, 7, 1},     {0, 40, -20},
               {-40, 40, 20}, {-1000000, 1000000, -300000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " lag " << c.lag);
    int32_t expectedPos = 0, pos = -7;
    const float expected = walk(c.from, c.to, c.lag, expectedPos);
    EXPECT_EQ(FindLargestDrop(*t, c.from, c.to, c.lag, pos, 100.0f), expected);
    EXPECT_EQ(pos, expectedPos);
  }
}

TEST(LevelSteps, LargestDropPerKm)
{
  auto t = MakeTrace({0, -1, -2, -2, -2, -1, -5, -6}, 100000);
  int32_t pos = 0;
  const double km = PointToDistanceNoOffset(*t, 2) - PointToDistanceNoOffset(*t, 0);
  EXPECT_DOUBLE_EQ(FindLargestDropPerKm(*t, 0, 7, 2, pos), 5.0 / km);
  EXPECT_EQ(pos, 5);
  // A lag of no points has no distance: 0, not a division by zero.
  EXPECT_EQ(FindLargestDropPerKm(*t, 0, 7, 0, pos), 0.0);
}

TEST(LevelSteps, MeasureLevelStep)
{
  auto t = MakeTrace({0, 0, 0, -3, -3, -3});
  const struct {
    int32_t from, to, lag;
    float slope, result, low, high;
    int32_t lowPos, highPos;
  } cases[] = {
      {0, 5, 1, 0.0f, 3.0f, -3.0f, 0.0f, 2, 0},
      {0, 5, 1, 0.1f, 2.9f, -3.0f + 0.1f, 0.1f, 2, 0},
      // The low ramp adds L(2) - L(3) + low / 2 = 1.5.
      {0, 5, 2, 0.0f, 4.5f, -4.5f, 0.0f, 1, 0},
      {0, 1, 3, 0.0f, -1.0f, 1.0f, -1.0f, 0, 0},  // span shorter than the lag
      {3, 5, 1, 0.0f, -1.0f, 0.0f, 0.0f, 3, 3},   // flat: no step
  };
  for (const auto& c : cases) {
    float low = 9, high = 9;
    int32_t lp = -9, hp = -9;
    EXPECT_FLOAT_EQ(MeasureLevelStep(*t, c.from, c.to, c.lag, low, lp, high, hp, c.slope), c.result)
        << c.from << " lag " << c.lag;
    EXPECT_FLOAT_EQ(low, c.low);
    EXPECT_FLOAT_EQ(high, c.high);
    EXPECT_EQ(lp, c.lowPos);
    EXPECT_EQ(hp, c.highPos);
  }
}
