/*
 * Checks the plain data types of the automatic analysis without loading a trace: the analyzer's
 * initial state, threshold copies, event records, the filter candidate's memory layout and the
 * event list. Each test builds its own objects, so no state passes between tests and their order
 * is free.
 */
#include <gtest/gtest.h>

#include "analysis/FilterCandidate.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"

TEST(AnalysisRecords, AnalyzerStartsEmptyWithDefaultThresholds)
{
  TAutoAnalyzer a;
  TTH defaults;
  EXPECT_EQ(a.Trace, nullptr);
  EXPECT_EQ(a.Events.Count(), 0);
  EXPECT_STREQ(a.Thresholds.GetFileName().c_str(), "ThresH.ini");
  EXPECT_EQ(a.Thresholds.THLoss, defaults.THLoss);
  EXPECT_EQ(a.Thresholds.THRef, defaults.THRef);
  EXPECT_EQ(a.FirstEdgeSlope, 20.0);
  EXPECT_EQ(a.PointCount, 0);
  EXPECT_EQ(a.EndDistance, 0.0);
  EXPECT_EQ(a.TotalLoss, 0.0);
  EXPECT_EQ(a.DynamicRange, 0.0);
  EXPECT_EQ(a.AutoLT, 0.0);
  EXPECT_FALSE(a.CorrectMarkers);
}

TEST(AnalysisRecords, ThresholdsCopyWithTheirFileName)
{
  TTH source("Other.ini");
  source.THLoss = 0.07;
  source.MaxWindow = 31;
  TTH target;
  target = source;
  EXPECT_STREQ(target.GetFileName().c_str(), "Other.ini");
  EXPECT_EQ(target.THLoss, 0.07);
  EXPECT_EQ(target.MaxWindow, 31);
  // Renaming the source after the copy proves that the target holds its own file name and does not
  // share the source's.
  source.SetFileName("Changed.ini");
  EXPECT_STREQ(target.GetFileName().c_str(), "Other.ini");
  // Assigning through a reference exercises self-assignment, which must leave the name intact.
  TTH& self = target;
  target = self;
  EXPECT_STREQ(target.GetFileName().c_str(), "Other.ini");
}

TEST(AnalysisRecords, NewEventIsUnset)
{
  TAutoEvent e;
  EXPECT_EQ(e.Kind, 0);
  EXPECT_EQ(e.EventLineLevel, 0.0);
  e.Kind = 'S';
  e.EventLineLevel = -3;
  e.ClearKind();
  EXPECT_EQ(e.Kind, 0);
  EXPECT_EQ(e.EventLineLevel, 0.0);
}

TEST(AnalysisRecords, LeadInLine)
{
  struct Case {
    double start, leadEnd, event, startLevel, leadEndLevel;
    double span, drop, atEvent;
  };
  const Case cases[] = {
      // 0.5 dB over 2 km, extended 1 km further.
      {1.0, 3.0, 4.0, -10.0, -10.5, 2.0, 0.5, -10.75},
      // No span: flat line at the lead-in end level.
      {2.0, 2.0, 5.0, -10.0, -12.0, 0.0, 2.0, -12.0},
      // Event before the lead-in end.
      {0.0, 4.0, 2.0, -5.0, -7.0, 4.0, 2.0, -6.0},
  };
  for (const Case& c : cases) {
    TAutoEvent e;
    e.StartDist = c.start;
    e.LeadEndDist = c.leadEnd;
    e.EventDist = c.event;
    e.StartLevel = c.startLevel;
    e.LeadEndLevel = c.leadEndLevel;
    EXPECT_EQ(e.GetLeadSpan(), c.span);
    EXPECT_EQ(e.GetLeadDrop(), c.drop);
    // First case: 0.5 dB over 2 km is 0.25 dB/km, so 1 km past the lead-in end gives -10.5 - 0.25
    // = -10.75. The third walks 2 km back at 0.5 dB/km, from -7 up to -6.
    EXPECT_DOUBLE_EQ(e.GetLeadLevelAtEvent(), c.atEvent);
  }
}

TEST(AnalysisRecords, FilterCandidateIsSevenWords)
{
  FilterCandidate c[2];
  // A bit above the low byte is set as well, so KindLetter has to mask it off to return 'G'.
  c[0].Kind = 0x100 | 'G';
  EXPECT_EQ(sizeof(c), 56u);
  EXPECT_EQ(c[0].KindLetter(), 'G');
  // Reading on from Start as 32-bit words pins the layout: End must stay the fourth word, 12 bytes
  // after Start.
  const int32_t* words = &c[0].Start;
  c[0].End = 77;
  EXPECT_EQ(words[3], 77);
}

TEST(AnalysisRecords, EventListInsertAndRemove)
{
  TAutoAnalyzer a;
  for (int i = 0; i < 3; ++i) {
    auto* e = new TAutoEvent();
    e->EventDist = i;
    a.Events.Add(e);
  }
  auto* front = new TAutoEvent();
  front->EventDist = -1;
  // Positions outside the list are clamped: -5 inserts at the front and 100 appends, giving -1, 0,
  // 1, 2, 99.
  InsertAt(a.Events, front, -5);
  auto* back = new TAutoEvent();
  back->EventDist = 99;
  InsertAt(a.Events, back, 100);
  ASSERT_EQ(a.Events.Count(), 5);
  EXPECT_EQ(a.Events.At(0)->EventDist, -1);
  EXPECT_EQ(a.Events.At(4)->EventDist, 99);
  // Beyond the count: the last item.
  RemoveAt(a.Events, 10);
  ASSERT_EQ(a.Events.Count(), 4);
  EXPECT_EQ(a.Events.At(3)->EventDist, 2);
  RemoveAt(a.Events, 0);
  EXPECT_EQ(a.Events.At(0)->EventDist, 0);
  // At clamps a large index to the last item too; only an empty list yields null.
  EXPECT_EQ(a.Events.At(50)->EventDist, 2);
  TQdArray<TAutoEvent> empty;
  RemoveAt(empty, 0);
  EXPECT_EQ(empty.At(0), nullptr);
}
