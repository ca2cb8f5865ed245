// The fibre end and the pruning of insignificant records.
#include <gtest/gtest.h>

#include <memory>

#include "TestTrace.h"
#include "analysis/TAutoAnalyzer.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

// Gives the analyzer a plain line falling from -10 to about -14 dB, while the event records are
// entered by hand. FindFibreEnd can so be tested without the event search; each test that scans
// sets THEnd first.
class FibreEnd : public ::testing::Test {
protected:
  void SetUp() override
  {
    trace_ = MakeTrace(Line(2000, -10, 0.002f), 10000000);
    trace_->ZRVParameters->MAX = 65535;
    trace_->ComputeLevelRange();
    an_.Trace = trace_.get();
    an_.FloorLevel = -40;
    an_.FibreAttenuation = 0.2;
    an_.Thresholds.MinSpacing = 0.0;
  }
  // A 0.2 dB/km line from start to lead end, the event at its end.
  TAutoEvent* Add(double start, double end, double level, double loss, char kind)
  {
    auto* r = new TAutoEvent();
    r->StartDist = start;
    r->LeadEndDist = r->EventDist = end;
    r->StartLevel = level;
    r->LeadEndLevel = level - 0.2 * (end - start);
    r->PeakLevel = r->LeadEndLevel;
    r->EndDist = end;
    r->Loss = loss;
    r->Kind = kind;
    an_.Events.Add(r);
    return r;
  }
  // Declared before the analyzer, which keeps a raw pointer to it: members are destroyed in
  // reverse order, so the trace outlives its user.
  std::unique_ptr<TSorData> trace_;
  TAutoAnalyzer an_;
};

}  // namespace

TEST_F(FibreEnd, ABigLossEndsTheFibre)
{
  Add(0, 2, -10, 0, 'N');
  TAutoEvent* end = Add(2.1, 5, -10.9, 0, 'N');
  Add(5.1, 7, -36, 0, 'N');
  Add(7.1, 9, -36.5, 0, 'N');
  Add(9.1, 11, -37, 0, 'N');
  // The line ends at -11.48 dB and the next record, read back 0.1 km to the same distance, at
  // -35.98 dB. The loss of 24.5 dB exceeds 20, so this record becomes the end and the three behind
  // it are dropped.
  an_.Thresholds.THEnd = 20;
  an_.FindFibreEnd(0.2);
  ASSERT_EQ(an_.Events.Count(), 2);
  EXPECT_EQ(an_.Events.At(1), end);
  EXPECT_DOUBLE_EQ(an_.EndDistance, 5.0);
  EXPECT_DOUBLE_EQ(an_.LastLineLevel, end->LeadEndLevel);
  EXPECT_NEAR(end->Loss, end->LeadEndLevel - (-36 + 0.2 * 0.1), 1e-9);
}

TEST_F(FibreEnd, ASmallNonReflectiveLossIsMergedIntoTheNextRecord)
{
  Add(0, 2, -10, 0, 'N');
  TAutoEvent* next = Add(2.01, 4, -10.452, 0, 'N');  // 0.05 dB below the line
  TAutoEvent* last = Add(4.01, 6, -11.35, 0, 'N');   // 0.5 dB below
  an_.Thresholds.THEnd = 20;
  an_.FindFibreEnd(0.2);
  ASSERT_EQ(an_.Events.Count(), 2);
  EXPECT_EQ(an_.Events.At(0), next);
  EXPECT_DOUBLE_EQ(next->StartDist, 0.0);  // where the removed record started
  EXPECT_EQ(an_.Events.At(1), last);
  // Its line is refitted over the trace from the new start.
  EXPECT_NEAR(next->StartLevel, -10.0, 0.01);
}

TEST_F(FibreEnd, AListOfOneIsNotScanned)
{
  Add(0, 2, -10, 0.01, 'N');
  // Differs from the record's end at 2, so a scan that set the end distance would show.
  an_.EndDistance = 1.5;
  an_.FindFibreEnd(0.2);
  EXPECT_EQ(an_.Events.Count(), 1);
  EXPECT_DOUBLE_EQ(an_.EndDistance, 1.5);
}

// The upper limit is exclusive: 2.0 is refused at 1550 and 5.0 at 850, while values 0.1 lower
// pass.
TEST_F(FibreEnd, PlausibleSlopeDependsOnTheWavelength)
{
  trace_->GeneralParameters->NW = 1550;
  EXPECT_TRUE(an_.IsPlausibleAttenuation(1.9));
  EXPECT_FALSE(an_.IsPlausibleAttenuation(2.0));
  EXPECT_FALSE(an_.IsPlausibleAttenuation(-0.5));
  trace_->GeneralParameters->NW = 850;
  EXPECT_TRUE(an_.IsPlausibleAttenuation(4.9));
  EXPECT_FALSE(an_.IsPlausibleAttenuation(5.0));
}
