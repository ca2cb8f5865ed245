#include <gtest/gtest.h>

#include <vector>

#include "TestTrace.h"
#include "analysis/ResponseRate.h"

using analysis_test::MakeTrace;

namespace {
// km per time unit at the test traces' group index 1.468.
constexpr double KmPerUnit = 2.99792500e-5 / 1.468;
}  // namespace

TEST(ResponseRate, StoredBandwidthIsUsed)
{
  const struct {
    int16_t bwu1, bwu2;
    double perKm;
  } cases[] = {
      {100, 0, 100.0},
      {100, 100, 50.0},  // two limits in series
      {300, -5, 300.0},  // a second limit of no value is none
  };
  for (const auto& c : cases) {
    auto t = MakeTrace(std::vector<float>(100, -10.0f));
    t->ZRVParameters->SetModeCount(1);
    t->ZRVParameters->Modes[0].BWU1 = c.bwu1;
    t->ZRVParameters->Modes[0].BWU2 = c.bwu2;
    EXPECT_NEAR(EstimateResponseRate(*t), c.perKm * KmPerUnit, 1e-12) << c.bwu1 << " " << c.bwu2;
    EXPECT_EQ(t->ZRVParameters->Modes[0].BWU1, c.bwu1);
    EXPECT_NEAR(GetRiseTime(*t), 1.5 / (c.perKm * KmPerUnit), 1e-6);
  }
}

TEST(ResponseRate, UnmeasurableLaunchGivesTheFallback)
{
  // The first point lies after the pulse: time(0) = 1000 > 50 time units.
  auto t = MakeTrace(std::vector<float>(100, -10.0f));
  t->ZRVParameters->SetModeCount(1);
  t->ZRVParameters->MAX = 40000;
  t->FixedParameters->AO = 1000;
  EXPECT_NEAR(EstimateResponseRate(*t), 1000.0 * KmPerUnit, 1e-12);
  EXPECT_EQ(t->ZRVParameters->Modes[0].BWU1, 1000);
}

TEST(ResponseRate, SteepEdgeIsHeldToTheField)
{
  // A 24 dB fall within one point (about 2 cm): 1.2e6 dB/km, which BWU1
  // cannot hold; it stores 32767 instead of a wrapped value.
  std::vector<float> v(1000, -25.0f);
  for (size_t i = 0; i < 60; ++i)
    v[i] = -1.0f;
  auto t = MakeTrace(v);
  t->ZRVParameters->SetModeCount(1);
  t->ZRVParameters->MAX = 40000;
  t->ComputeLevelRange();
  const double rate = EstimateResponseRate(*t);
  EXPECT_EQ(t->ZRVParameters->Modes[0].BWU1, 32767);
  // One point is one time unit: the rate is the fall per point.
  EXPECT_NEAR(rate, 24.0, 1e-4);
}
