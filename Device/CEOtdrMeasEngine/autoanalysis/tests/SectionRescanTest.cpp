// The second scan of the lead-in sections: a missed step splits its
// section, a clean section stays whole, degenerate records stay defined.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "TestTrace.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"

using analysis_test::MakeTrace;

namespace {

constexpr int32_t kPoints = 3000;
constexpr int32_t kEnd = 2500;  // fibre end, the floor behind it

// A fibre of `slope` dB per point from -10 dB, an optional loss step at
// `stepAt`, the end at kEnd.
std::vector<float> Fibre(float slope, int32_t stepAt, float step)
{
  std::vector<float> v;
  for (int32_t i = 0; i < kPoints; ++i) {
    float level = -10.0f - slope * static_cast<float>(i);
    if (stepAt > 0 && i >= stepAt)
      level -= step;
    if (i >= kEnd)
      level = -45.0f;
    v.push_back(level);
  }
  return v;
}

class SectionRescan : public ::testing::Test {
protected:
  void Bind(const std::vector<float>& levels)
  {
    trace_ = MakeTrace(levels, 10000000);  // about 10 m per point
    trace_->ZRVParameters->MAX = 65535;
    trace_->ComputeLevelRange();
    an_.Trace = trace_.get();
    an_.PointCount = kPoints;
    an_.FloorLevel = -45;
    an_.FrontPeakLevel = 0;
    an_.EndSlope = 0.1;
    an_.PulsePoints = 5;
    an_.ZonePoints = 10;
    an_.LongZonePoints = 20;
  }
  // A record whose lead-in runs from point a to point b, levels from the trace.
  TAutoEvent* Add(int32_t a, int32_t b)
  {
    auto* r = new TAutoEvent();
    r->StartDist = PointToDistanceNoOffset(*trace_, a);
    r->LeadEndDist = r->EventDist = r->EndDist = PointToDistanceNoOffset(*trace_, b);
    r->StartLevel = LevelAtPoint(*trace_, a);
    r->LeadEndLevel = r->PeakLevel = LevelAtPoint(*trace_, b);
    r->Loss = 30;
    r->Kind = 'E';
    an_.Events.Add(r);
    return r;
  }
  std::unique_ptr<TSorData> trace_;
  TAutoAnalyzer an_;
};

}  // namespace

TEST_F(SectionRescan, AMissedStepSplitsItsSection)
{
  Bind(Fibre(0.002f, 1200, 0.5f));
  TAutoEvent* record = Add(50, 2450);
  an_.RescanSections();

  ASSERT_EQ(an_.Events.Count(), 2);
  EXPECT_EQ(an_.Events.At(1), record);  // the new record stands in front
  const TAutoEvent& added = *an_.Events.At(0);
  const double stepDist = PointToDistanceNoOffset(*trace_, 1200);
  const double pointDist = PointToDistanceNoOffset(*trace_, 1) - PointToDistanceNoOffset(*trace_, 0);
  EXPECT_DOUBLE_EQ(added.StartDist, PointToDistanceNoOffset(*trace_, 50));
  EXPECT_EQ(added.Kind, 'E');
  EXPECT_NEAR(added.EventDist, stepDist, 15 * pointDist);
  EXPECT_DOUBLE_EQ(added.LeadEndDist, added.EventDist);
  EXPECT_GT(record->StartDist, added.EventDist);
  EXPECT_LT(record->StartDist, record->LeadEndDist);
  // The new lead-in runs along the fibre in front of the step.
  EXPECT_NEAR(added.StartLevel, -10.1, 0.05);
  // The last record's loss is measured again against the floor behind the end.
  EXPECT_NEAR(record->Loss, record->LeadEndLevel - (-45.0), 0.5);
}

// Straight sections, sloped or flat, hold nothing to split.
TEST_F(SectionRescan, ACleanSectionStaysWhole)
{
  for (float slope : {0.002f, 0.0f}) {
    SCOPED_TRACE(slope);
    an_.Events.Clear();
    Bind(Fibre(slope, 0, 0));
    TAutoEvent* record = Add(50, 2450);
    const TAutoEvent before = *record;
    an_.RescanSections();
    ASSERT_EQ(an_.Events.Count(), 1);
    EXPECT_EQ(record->StartDist, before.StartDist);
    EXPECT_EQ(record->LeadEndDist, before.LeadEndDist);
    EXPECT_EQ(record->StartLevel, before.StartLevel);
    EXPECT_EQ(record->LeadEndLevel, before.LeadEndLevel);
    EXPECT_TRUE(std::isfinite(record->Loss));
  }
}

TEST_F(SectionRescan, AnEmptyListStaysEmpty)
{
  Bind(Fibre(0.002f, 0, 0));
  an_.RescanSections();
  EXPECT_EQ(an_.Events.Count(), 0);
  an_.Trace = nullptr;
  an_.RescanSections();
  EXPECT_EQ(an_.Events.Count(), 0);
}

// A record whose section falls on one point has no per-point fall: it is
// left as it is, the records around it are still scanned, and the final
// loss stays a number.
TEST_F(SectionRescan, ASectionOfOnePointIsLeftAsItIs)
{
  Bind(Fibre(0.002f, 1800, 0.5f));
  TAutoEvent* single = Add(300, 300);
  TAutoEvent* record = Add(400, 2450);
  const TAutoEvent before = *single;
  an_.RescanSections();
  ASSERT_EQ(an_.Events.Count(), 3);
  EXPECT_EQ(an_.Events.At(0), single);
  EXPECT_EQ(an_.Events.At(2), record);
  EXPECT_EQ(single->StartDist, before.StartDist);
  EXPECT_EQ(single->LeadEndDist, before.LeadEndDist);
  EXPECT_EQ(single->StartLevel, before.StartLevel);
  EXPECT_EQ(single->Loss, before.Loss);

  // The same record last: only the final loss changes, and it is finite.
  an_.Events.Clear();
  TAutoEvent* lastSingle = Add(2400, 2400);
  an_.RescanSections();
  ASSERT_EQ(an_.Events.Count(), 1);
  EXPECT_EQ(lastSingle->StartDist, lastSingle->LeadEndDist);
  EXPECT_TRUE(std::isfinite(lastSingle->Loss));
  EXPECT_NEAR(lastSingle->Loss, lastSingle->LeadEndLevel - (-45.0), 0.5);
}

// A step too close to either end of the section leaves no room to split.
TEST_F(SectionRescan, AStepAtTheSectionsEdgeSplitsNothing)
{
  for (int32_t stepAt : {60, 2440}) {
    SCOPED_TRACE(stepAt);
    an_.Events.Clear();
    Bind(Fibre(0.002f, stepAt, 0.5f));
    TAutoEvent* record = Add(50, 2450);
    const double start = record->StartDist;
    an_.RescanSections();
    ASSERT_EQ(an_.Events.Count(), 1);
    EXPECT_EQ(record->StartDist, start);
  }
}
