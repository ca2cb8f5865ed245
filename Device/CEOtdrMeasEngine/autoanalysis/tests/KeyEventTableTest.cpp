// The key-event table made from detection records.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestTrace.h"
#include "analysis/KeyEventTable.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

class KeyEventTable : public ::testing::Test {
protected:
  void SetUp() override
  {
    trace_ = MakeTrace(Line(2000, -10, 0.004f), 10000000);
    trace_->ZRVParameters->MAX = 65535;
    trace_->FixedParameters->SetNoiseFloor(-40);
    trace_->ComputeLevelRange();
    an_.Trace = trace_.get();
    an_.FloorLevel = -40;
    an_.LaunchLevel = -10;
    an_.FrontPeakLevel = -5;
  }
  TAutoEvent* Add(double start, double end, double loss, char kind, double peak = -30)
  {
    auto* r = new TAutoEvent();
    r->StartDist = start;
    r->LeadEndDist = r->EventDist = end;
    r->StartLevel = -10 - 0.2 * start;
    r->LeadEndLevel = -10 - 0.2 * end;
    r->PeakLevel = peak;
    r->EndDist = end;
    r->Loss = loss;
    r->Kind = kind;
    an_.Events.Add(r);
    return r;
  }
  const TSorBlockKeyEvents1E& Key(int32_t i) const { return *trace_->KeyEvents->Events.At(i); }
  std::unique_ptr<TSorData> trace_;
  TAutoAnalyzer an_;
};

}  // namespace

TEST_F(KeyEventTable, OneEventForTheStartAndOnePerRecord)
{
  Add(0.1, 10, 0.3, 'N');
  Add(10.1, 20, 20.0, 'N');
  an_.Thresholds.THEnd = 20.0;
  an_.FillKeyEvents();
  const TSorBlockKeyEvents& k = *trace_->KeyEvents;
  ASSERT_EQ(k.TNKE, 3);
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(Key(i).EN, i + 1);
  EXPECT_STREQ(Key(0).EC.c_str() + 1, "F9999");
  EXPECT_STREQ(Key(1).EC.c_str(), "0F9999");
  // A loss equal to THEnd is an end ('E'); below it the trace just stops ('O').
  EXPECT_STREQ(Key(2).EC.c_str(), "0E9999");
  EXPECT_EQ(Key(1).ReadLoss, 300);
  EXPECT_EQ(Key(1).ACI, 200);
  EXPECT_STREQ(Key(1).LMT.c_str(), "LS");
  an_.Events.At(1)->Loss = 19.9;
  an_.FillKeyEvents();
  EXPECT_STREQ(trace_->KeyEvents->Events.At(2)->EC.c_str(), "0O9999");
}

TEST_F(KeyEventTable, SpliceRecordsCarryTheirComment)
{
  Add(0.1, 10, 0.3, 'S');
  Add(10.1, 20, 40.0, 'N');
  an_.FillKeyEvents();
  EXPECT_STREQ(Key(1).EC.c_str(), "0F9999");
  EXPECT_STREQ(Key(1).CMT.c_str(), "Splice value is not accurate");
  // A loss beyond the 16-bit field: kept whole in ReadLoss, EL stops at 32767.
  EXPECT_EQ(Key(2).ReadLoss, 40000);
  EXPECT_EQ(Key(2).EL, 32767);
}

TEST_F(KeyEventTable, DoubledReflectionCodes)
{
  TSorBlockKeyEvents1E e;
  e.EPT = 1000;
  an_.ClassifyEvent(e, -0.1, -10, 'V');
  EXPECT_EQ(e.EC.c_str()[0], 'D');
  EXPECT_STREQ(e.CMT.c_str(), "Possibly doubled reflection");
  an_.ClassifyEvent(e, -3.0, -10, 'V');
  EXPECT_EQ(e.EC.c_str()[0], 'd');
  an_.ClassifyEvent(e, -3.0, -10, 'R');
  EXPECT_EQ(e.EC.c_str()[0], '1');
  an_.ClassifyEvent(e, -0.1, -10, 'R');
  EXPECT_EQ(e.EC.c_str()[0], '2');
  e.EC = "7F9999";
  an_.ClassifyEvent(e, -3.0, -10, '=');
  EXPECT_EQ(e.EC.c_str()[0], '7');
  an_.ClassifyEvent(e, -10.01, -10, 0);  // too small a height to be reflective
  EXPECT_EQ(e.EC.c_str()[0], '0');
}

TEST_F(KeyEventTable, StartEventAtTheAcquisitionOffset)
{
  trace_->FixedParameters->AO = 1500;
  Add(0.1, 10, 0.3, 'N');
  an_.FillKeyEvents();
  EXPECT_EQ(Key(0).EPT, 1500);
  EXPECT_EQ(Key(0).ML0, 1500);
  EXPECT_EQ(Key(0).ML1, 1500);
}

TEST_F(KeyEventTable, ThresholdsAndTotals)
{
  Add(0.1, 10, 0.3, 'N');
  an_.Thresholds.THRef = -60;
  an_.Thresholds.THLoss = 0.2;
  an_.Thresholds.dBkm = 0.25;
  an_.FillKeyEvents();
  EXPECT_EQ(trace_->FixedParameters->RT, 60000);
  EXPECT_EQ(trace_->FixedParameters->LT, 200);
  EXPECT_EQ(trace_->ZRVParameters->CT, 250);
  // A temperature trace keeps the return loss it had.
  trace_->ZRVParameters->TYP = "TC";
  trace_->KeyEvents->ORL = 1234;
  trace_->KeyEvents->RLMP1 = 5;
  trace_->KeyEvents->RLMP2 = 6;
  an_.FillKeyEvents();
  EXPECT_EQ(trace_->KeyEvents->ORL, 1234);
  EXPECT_EQ(trace_->KeyEvents->RLMP1, 5);
  EXPECT_EQ(trace_->KeyEvents->RLMP2, 6);
}

TEST_F(KeyEventTable, AnEmptyListLeavesTheBlockAlone)
{
  trace_->KeyEvents->EEL = 777;
  trace_->FixedParameters->LT = 55;
  an_.FillKeyEvents();
  EXPECT_EQ(trace_->KeyEvents->EEL, 777);
  EXPECT_EQ(trace_->FixedParameters->LT, 55);
  EXPECT_EQ(trace_->KeyEvents->TNKE, 0);
}

TEST_F(KeyEventTable, RecalcKeyEventLossRefitsTheSlope)
{
  TSorBlockKeyEvents1E e;
  e.EPT = 1000000;
  e.ML0 = 100000;
  e.ML1 = 900000;
  e.ML2 = 1100000;
  e.ML3 = 1900000;
  RecalcKeyEventLoss(*trace_, e);
  // 0.004 dB per point of about 20 m.
  EXPECT_NEAR(e.ACI * 0.001, 0.004 / TimeToDistance(*trace_->FixedParameters, 1000), 0.002);
  EXPECT_NEAR(e.ReadLoss, 0, 2);
}

// The end's letter follows its recomputed loss, not the record's: a record
// that lost little before the end's recomputation is no 'O' when the end
// then loses more than the threshold, and the other way round.
TEST_F(KeyEventTable, EndCodeFollowsTheFinalLoss)
{
  Add(0.1, 10, 0.3, 'N');
  Add(10.1, 20, 5.0, 'N');
  an_.Thresholds.THEnd = 20.0;
  an_.FillKeyEvents();
  TSorBlockKeyEvents1E& end = *trace_->KeyEvents->Events.At(2);
  ASSERT_EQ(end.EC.c_str()[1], 'O');
  const struct {
    int32_t loss;
    char letter;
  } cases[] = {{28000, 'E'}, {20000, 'E'}, {19999, 'O'}, {-500, 'O'}};
  for (const auto& c : cases) {
    end.ReadLoss = c.loss;
    an_.CodeEndOnFinalLoss();
    EXPECT_EQ(end.EC.c_str()[1], c.letter) << c.loss;
    EXPECT_EQ(std::string(end.EC.c_str()).substr(2), "9999");
  }
  // An event that is no end keeps its letter.
  end.ReadLoss = 28000;
  end.EC = "0F9999";
  an_.CodeEndOnFinalLoss();
  EXPECT_STREQ(end.EC.c_str(), "0F9999");
}

// A file counted from the user's origin: its table starts there, the event
// at the origin standing as the front, nothing before it; the end is kept
// and no marker lies before the origin.
TEST_F(KeyEventTable, NothingBeforeTheUserOrigin)
{
  const int32_t origin = TruncHeld(DistanceToTimeNoOffset(*trace_, 5.0));
  trace_->GeneralParameters->UO = origin;
  Add(0.1, 2, 0.3, 'N');
  TAutoEvent* atOrigin = Add(2.1, 5, 0.4, 'R', -3);
  Add(5.1, 12, 0.2, 'N');
  Add(12.1, 20, 25.0, 'N');
  an_.Thresholds.THEnd = 20.0;
  an_.FillKeyEvents();
  const TSorBlockKeyEvents& k = *trace_->KeyEvents;
  ASSERT_EQ(k.TNKE, 3);
  EXPECT_EQ(Key(0).EPT, origin);
  EXPECT_EQ(Key(0).EC.c_str()[0], '1');  // the reflective connector at the origin
  EXPECT_NEAR(trace_->TimeToDistance(Key(1).EPT), 7.0, 0.05);
  EXPECT_EQ(Key(2).EC.c_str()[1], 'E');
  for (int32_t i = 0; i < k.TNKE; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Key(i).EN, i + 1);
    for (int32_t t : {Key(i).EPT, Key(i).ML0, Key(i).ML1, Key(i).ML2, Key(i).ML3})
      EXPECT_GE(t, origin);
  }
  EXPECT_GE(k.ELMP1, origin);

  // With no event at the origin the front there is a plain one.
  atOrigin->EventDist = atOrigin->LeadEndDist = atOrigin->EndDist = 3.0;
  an_.FillKeyEvents();
  ASSERT_EQ(k.TNKE, 3);
  EXPECT_EQ(Key(0).EPT, origin);
  EXPECT_EQ(Key(0).EC.c_str()[0], '0');

  // Every record before the origin: the end still closes the table.
  trace_->GeneralParameters->UO = TruncHeld(DistanceToTimeNoOffset(*trace_, 30.0));
  an_.FillKeyEvents();
  ASSERT_EQ(k.TNKE, 2);
  EXPECT_GE(Key(1).EPT, Key(0).EPT);
}
