// The recovery smoothing of the detection never reaches the measured points
// that the writer stores.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestTrace.h"
#include "analysis/TSorFilter.h"
#include "analysis/WorkingDataPoints.h"

using analysis_test::MakeTrace;

namespace {

// Saturated for 200 points, a fall into a dip, then a slow recovery onto
// the fibre.
std::vector<float> SaturatedFront()
{
  std::vector<float> v;
  for (int32_t i = 0; i < 3000; ++i) {
    const float fibre = -10.0f - 0.0004f * i;
    if (i < 200)
      v.push_back(0.0f);
    else if (i < 220)
      v.push_back(-0.8f * static_cast<float>(i - 199));
    else
      v.push_back(fibre - 6.0f * std::exp(-(i - 220) / 80.0f));
  }
  return v;
}

}  // namespace

TEST(WorkingDataPoints, SmoothingTheSavedPointsLeavesThemStored)
{
  auto t = MakeTrace(SaturatedFront(), 100000, 100);
  t->ZRVParameters->MAX = 65535;
  t->ComputeLevelRange();
  t->BuildLinearPoints();
  t->AltDataPoints = std::make_unique<TSorBlockDataPoints>();
  t->AltDataPoints->Assign(t->DataPoints.get());
  TSorBlockDataPoints* saved = t->AltDataPoints.get();
  const std::vector<uint16_t> measured = saved->FirstGroup()->Points;
  TSorFilter filter(t.get());
  std::vector<float> smoothed;
  {
    WorkingDataPoints work(*t);
    ASSERT_TRUE(work.HasSaved());
    work.Use(true);  // to read: the saved points themselves
    EXPECT_EQ(t->DataPoints.get(), saved);
    work.Use(true, true);  // to write: a copy of them
    EXPECT_NE(t->DataPoints.get(), saved);
    const int32_t r = filter.SmoothRecoveryTail(t.get(), 100, 2000, 0.0004f);
    smoothed = t->DataPoints->Levels;
    work.Use(false);
    EXPECT_NE(r, 0) << "the recovery smoothing ran";
  }
  EXPECT_EQ(t->AltDataPoints.get(), saved);
  EXPECT_TRUE(t->AltDataPoints->FirstGroup()->Points == measured);
  EXPECT_FALSE(smoothed == t->AltDataPoints->Levels);
}

TEST(WorkingDataPoints, WithoutSavedPointsTheTracePointsComeBack)
{
  auto t = MakeTrace(SaturatedFront(), 100000, 100);
  t->ZRVParameters->MAX = 65535;
  t->ComputeLevelRange();
  t->BuildLinearPoints();
  const std::vector<uint16_t> measured = t->DataPoints->FirstGroup()->Points;
  TSorFilter filter(t.get());
  {
    WorkingDataPoints work(*t);
    EXPECT_FALSE(work.HasSaved());
    work.KeepStored();
    filter.SmoothRecoveryTail(t.get(), 100, 2000, 0.0004f);
  }
  EXPECT_TRUE(t->DataPoints->FirstGroup()->Points == measured);
}
