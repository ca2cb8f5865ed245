#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

namespace {

// Noisy backscatter with falls, rises and a spike, long enough for every
// block of the walks; levels in whole thousandths as a file holds them.
std::vector<float> RippledLevels(uint32_t seed, int32_t n)
{
  std::vector<float> v;
  uint32_t r = seed;
  for (int32_t i = 0; i < n; ++i) {
    r = r * 1664525u + 1013904223u;
    const float noise = static_cast<float>(static_cast<int32_t>(r >> 22) - 512) / 4096.0f;
    float level = -5.0f - 0.002f * static_cast<float>(i) + noise;
    if (i > n / 3)
      level -= 0.7f;
    if (i > 2 * n / 3)
      level += 0.3f;
    if (i == n / 2)
      level += 4.0f;
    v.push_back(std::round(level * 1000.0f) / 1000.0f);
  }
  return v;
}

// The walks as written over every pair, point by point, and the ramps.
float PlainLevelStep(const TSorData& d, int32_t from, int32_t to, int32_t lag, float& low, int32_t& lowPos, float& high,
                     int32_t& highPos, float slope)
{
  low = 1.0f;
  high = -1.0f;
  lowPos = highPos = from;
  float last = 0;
  for (int32_t i = from; i <= to - lag; ++i) {
    last = LevelAtPointF(d, i + lag) - LevelAtPointF(d, i);
    if (last > high) {
      high = last;
      highPos = i;
    }
    if (last < low) {
      low = last;
      lowPos = i;
    }
  }
  if (last - low < 0.001f)
    return -1.0f;
  low += static_cast<float>(lag) * slope;
  high += static_cast<float>(lag) * slope;
  if (lag < 2)
    return std::max(-low, high);
  const int32_t steps = std::max(1, lag / 2 - 1);
  for (int32_t j = 0, k = highPos + lag; j < steps; ++j, --k) {
    const float u = LevelAtPointF(d, k) - LevelAtPointF(d, k - 1) + slope;
    if (u > 0)
      high += u;
    if (u < 0)
      break;
  }
  for (int32_t j = 0, k = lowPos + lag; j < steps; ++j, --k) {
    const float t = LevelAtPointF(d, k - 1) - LevelAtPointF(d, k) - slope + low / static_cast<float>(lag - j);
    if (t > 0)
      low -= t;
    if (t < 0)
      break;
  }
  return std::max(-low, high);
}

float PlainLargestDrop(const TSorData& d, int32_t from, int32_t to, int32_t lag, int32_t& pos, float stop)
{
  float best = 0;
  pos = from;
  for (int32_t i = from; i <= to - lag; ++i) {
    const float x = LevelAtPointF(d, i) - LevelAtPointF(d, i + lag);
    if (x > best) {
      best = x;
      pos = i;
      if (best >= stop)
        break;
    }
  }
  return best;
}

}  // namespace

// Stretches inside the data, reaching past either end and cut at every
// offset within a block: the extremes, their first points and the drop as
// the walk over every pair finds them, bit for bit.
TEST(LevelSteps, BlockWalksFindWhatThePlainWalksFind)
{
  for (const uint32_t seed : {1u, 7u, 99u}) {
    const std::vector<float> levels = RippledLevels(seed, 300);
    auto t = MakeTrace(levels);
    const struct {
      int32_t from, to, lag;
    } cases[] = {{0, 299, 1},   {0, 299, 5},   {3, 290, 17},  {1, 200, 2},    {10, 11, 1},  {0, 8, 1},
                 {-5, 120, 3},  {250, 320, 4}, {-20, 330, 9}, {100, 299, -3}, {40, 60, 0},  {150, 157, 1},
                 {150, 158, 1}, {150, 159, 1}, {5, 299, 64},  {297, 299, 1},  {0, 299, 299}};
    for (const auto& c : cases) {
      for (int32_t cut = 0; cut < 9; ++cut) {
        const int32_t to = c.to - cut;
        SCOPED_TRACE(testing::Message() << "seed " << seed << " " << c.from << ".." << to << " lag " << c.lag);
        for (const float slope : {0.0f, 0.002f}) {
          float low = 0, high = 0, plainLow = 0, plainHigh = 0;
          int32_t lp = 0, hp = 0, plainLp = 0, plainHp = 0;
          EXPECT_EQ(MeasureLevelStep(*t, c.from, to, c.lag, low, lp, high, hp, slope),
                    PlainLevelStep(*t, c.from, to, c.lag, plainLow, plainLp, plainHigh, plainHp, slope));
          EXPECT_EQ(low, plainLow);
          EXPECT_EQ(high, plainHigh);
          EXPECT_EQ(lp, plainLp);
          EXPECT_EQ(hp, plainHp);
        }
        for (const float stop : {100.0f, 0.5f, 0.05f}) {
          int32_t pos = -1, plainPos = -2;
          EXPECT_EQ(FindLargestDrop(*t, c.from, to, c.lag, pos, stop),
                    PlainLargestDrop(*t, c.from, to, c.lag, plainPos, stop));
          EXPECT_EQ(pos, plainPos);
        }
      }
    }
  }
}
