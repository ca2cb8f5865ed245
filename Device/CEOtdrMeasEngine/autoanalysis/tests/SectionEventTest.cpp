// Event records of the filter path: kinds of new records and the
// correction of the previous record.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "TestTrace.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

class SectionEvent : public ::testing::Test {
protected:
  void Bind(const std::vector<float>& levels)
  {
    // 1000 time units per point: about 20 m.
    trace_ = MakeTrace(levels, 10000000);
    trace_->ZRVParameters->MAX = 65535;
    trace_->FixedParameters->SetNoiseFloor(-40);
    trace_->ComputeLevelRange();
    an_.Trace = trace_.get();
    an_.FloorLevel = -40;
    an_.PolarLevel = 0.1;
  }
  std::unique_ptr<TAutoEvent> Make(TAutoEvent* prev, int32_t a, int32_t b, int32_t e, int32_t p, float step)
  {
    return std::unique_ptr<TAutoEvent>(an_.MakeEvent(prev, a, b, e, p, step, 0, 0));
  }
  std::unique_ptr<TSorData> trace_;
  TAutoAnalyzer an_;
};

}  // namespace

TEST_F(SectionEvent, ShortLinesAreSplicesOrDoubledReflections)
{
  std::vector<float> v = Line(200, -10, 0.004f);
  Bind(v);
  auto s = Make(nullptr, 100, 108, 110, 10, 0.004f);
  EXPECT_EQ(s->Kind, 'S');
  EXPECT_NEAR(s->LeadEndLevel, v[108], 1e-6);
  EXPECT_NEAR(s->StartLevel, v[108] + 8 * 0.004, 1e-5);
  v[112] = -5;  // a peak after the event point
  Bind(v);
  auto r = Make(nullptr, 100, 108, 110, 10, 0.004f);
  EXPECT_EQ(r->Kind, 'V');
  EXPECT_FLOAT_EQ(static_cast<float>(r->PeakLevel), -5.0f);
}

TEST_F(SectionEvent, LongLinesAreFittedAndClassified)
{
  std::vector<float> v = Line(400, -10, 0.004f);
  for (size_t i = 200; i < v.size(); ++i)
    v[i] -= 0.5f;
  Bind(v);
  auto n = Make(nullptr, 10, 190, 200, 10, 0.004f);
  EXPECT_NEAR(n->StartLevel, v[10], 1e-3);
  EXPECT_NEAR(n->LeadEndLevel, v[190], 1e-3);
  EXPECT_EQ(n->Kind, 'P');  // no peak above the line
  v[201] = -6;
  Bind(v);
  auto r = Make(nullptr, 10, 190, 200, 10, 0.004f);
  EXPECT_EQ(r->Kind, 'R');
}

TEST_F(SectionEvent, PreviousRecordTakesItsLossFromTheNewLine)
{
  std::vector<float> v = Line(600, -10, 0.004f);
  for (size_t i = 200; i < v.size(); ++i)
    v[i] -= 0.5f;
  Bind(v);
  auto first = Make(nullptr, 10, 190, 200, 10, 0.004f);
  const TAutoEvent before = *first;
  auto second = Make(first.get(), 220, 500, 510, 10, 0.004f);
  // 0.5 dB step with the fibre's own loss over the gap taken out.
  EXPECT_NEAR(first->Loss, 0.5, 0.01);
  EXPECT_EQ(first->Kind, before.Kind);
  // Without a previous record nothing else changes.
  auto alone = Make(nullptr, 220, 500, 510, 10, 0.004f);
  EXPECT_EQ(alone->Loss, 0.0);
}

TEST_F(SectionEvent, AGainAfterAPeakMakesTheRecordReflective)
{
  std::vector<float> v = Line(600, -10, 0.004f);
  for (size_t i = 200; i < v.size(); ++i)
    v[i] += 0.7f;  // the level rises by 0.7 dB
  Bind(v);
  TAutoEvent prev;
  prev.StartDist = PointToDistanceNoOffset(*trace_, 10);
  prev.LeadEndDist = PointToDistanceNoOffset(*trace_, 190);
  prev.EventDist = PointToDistanceNoOffset(*trace_, 200);
  prev.StartLevel = v[10];
  prev.LeadEndLevel = v[190];
  prev.PeakLevel = v[190] + 2.0;  // a peak well above the next line
  prev.Kind = 'N';
  auto next = Make(&prev, 220, 500, 510, 10, 0.004f);
  EXPECT_EQ(prev.Kind, 'R');
  EXPECT_EQ(prev.Loss, 0.0);
  prev.Kind = 'V';
  auto again = Make(&prev, 220, 500, 510, 10, 0.004f);
  EXPECT_EQ(prev.Kind, 'V');
}

TEST_F(SectionEvent, AShortStretchGoesStraightToTheRecord)
{
  Bind(Line(200, -10, 0.0f));
  std::unique_ptr<TAutoEvent> r(an_.BuildSectionEvent(nullptr, 100, 110, 5, 0.004f, -1, 'r'));
  EXPECT_NEAR(r->StartDist, PointToDistanceNoOffset(*trace_, 100), 1e-12);
  EXPECT_NEAR(r->EventDist, PointToDistanceNoOffset(*trace_, 110), 1e-12);
}

// A line whose last point already lies below it ends a point earlier, and
// its end level is the line's level there: left at the old end's level, the
// line fell a point's fibre loss too far and every loss read behind it came
// out that much low.
TEST_F(SectionEvent, ALineMovedBackEndsOnItsOwnLevel)
{
  const float slope = 0.004f;
  std::vector<float> v = Line(3000, -10, slope);
  // A splice's fall of 0.5 dB over the pulse's 10 points from point 1500 on.
  for (size_t i = 1500; i < v.size(); ++i)
    v[i] -= 0.05f * static_cast<float>(std::min<size_t>(i - 1499, 10));
  // The receiver's response: the fall shows a little on the point before.
  v[1499] -= 0.002f;
  Bind(v);
  std::unique_ptr<TAutoEvent> r(an_.BuildSectionEvent(nullptr, 100, 1500, 10, slope, -1, 'S'));
  const double endPoint = DistanceToPointNoOffset(*trace_, r->LeadEndDist);
  const double startPoint = DistanceToPointNoOffset(*trace_, r->StartDist);
  ASSERT_GT(endPoint - startPoint, 500);
  // Every level on the fibre lies on the line -10 - slope x i.
  EXPECT_NEAR(r->LeadEndLevel, -10 - slope * endPoint, 2e-4) << endPoint;
  EXPECT_NEAR(r->StartLevel, -10 - slope * startPoint, 2e-4) << startPoint;
}
