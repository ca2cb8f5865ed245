// The straightened ends of a trace.
#include <gtest/gtest.h>

#include <cmath>

#include "TestTrace.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

std::unique_ptr<TSorData> Fibre()
{
  auto t = MakeTrace(Line(1000, -5, 0.01f));
  t->LowestLevel = -30;
  t->HighestLevel = 0;
  t->FixedParameters->ET = 3000;
  return t;
}

}  // namespace

TEST(TraceEndStraightening, FrontAndTail)
{
  auto t = Fibre();
  const double slope = 0.05 / PointToDistanceNoOffset(*t, 1);  // 0.05 dB per point
  TAutoAnalyzer a;
  a.StraightenTraceEnds(t.get(), t->PointToTime(100), t->PointToTime(500), slope);
  const float l1 = LevelAtPointF(*t, 100);
  EXPECT_NEAR(l1, -6, 0.01);
  EXPECT_NEAR(LevelAtPointF(*t, 99), l1, 0.01);
  EXPECT_NEAR(LevelAtPointF(*t, 50), l1 + 0.05 * 49, 0.01);  // point i1 - 1 gets l1
  // Behind t2 the fall runs at 0.05 dB per point from -10 dB down to
  // within 3.5 dB of the lowest level; the rest lies on it.
  EXPECT_NEAR(LevelAtPointF(*t, 510), -10 - 0.05 * 11, 0.02);
  EXPECT_FLOAT_EQ(LevelAtPointF(*t, 900), -30);
  EXPECT_FLOAT_EQ(LevelAtPointF(*t, 999), -30);
  // The raw samples follow the levels.
  EXPECT_EQ(t->DataPoints->Groups.At(0)->Points[999], 30000);
}

TEST(TraceEndStraightening, EdgeCases)
{
  // t1 at the first point: only point 0 changes in front.
  auto t = Fibre();
  const float p1 = LevelAtPointF(*t, 1);
  TAutoAnalyzer a;
  a.StraightenTraceEnds(t.get(), t->PointToTime(0), t->PointToTime(980), 0.0);
  EXPECT_FLOAT_EQ(LevelAtPointF(*t, 1), p1);
  // The fall stops 20 points before the end: those lie on the lowest level.
  for (int32_t i = 980; i < 1000; ++i)
    EXPECT_FLOAT_EQ(LevelAtPointF(*t, i), -30) << i;

  // A level at t2 already near the lowest: everything from t2 on is lowest.
  auto u = Fibre();
  u->LowestLevel = -14;
  a.StraightenTraceEnds(u.get(), u->PointToTime(10), u->PointToTime(600), 0.5);
  for (int32_t i : {600, 601, 700, 999})
    EXPECT_FLOAT_EQ(LevelAtPointF(*u, i), -14) << i;
}
