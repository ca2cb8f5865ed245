// The analysis driver: thresholds, version stamp, measured data, the
// reduced link table, and traces too short or too odd to hold events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SyntheticLink.h"
#include "TestTrace.h"
#include "analysis/EventTable.h"
#include "analysis/LinkTotals.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

std::unique_ptr<TSorData> Fibre()
{
  auto t = MakeTrace(Line(3000, -10, 0.004f), 10000000);
  t->ZRVParameters->MAX = 65535;
  t->ComputeLevelRange();
  return t;
}

std::string Stamped(const char* sr)
{
  auto t = Fibre();
  t->SupplierParameters->SR = sr;
  TAutoAnalyzer an;
  an.AnalyseTrace(t.get(), nullptr);
  return t->SupplierParameters->SR.c_str();
}

const char* const Link =
    "link name=four\n"
    "acquisition wavelength=1550 pulse=100 spacing=1 range=8000 averages=16384 launch=-8 noise=0.002 "
    "bandwidth=100 seed=7\n"
    "front reflectance=-50\n"
    "fibre length=1500\n"
    "connector loss=0.4 reflectance=-45\n"
    "fibre length=1500\n"
    "splice loss=0.3\n"
    "fibre length=2000\n"
    "end reflectance=-20\n";

// The four-event link made into a trace and analysed.
::testing::AssertionResult AnalyseLink(TSorData& t)
{
  ::testing::AssertionResult made = MakeSyntheticTrace(Link, t);
  if (!made)
    return made;
  t.ComputeLevelRange();
  TAutoAnalyzer an;
  an.AnalyseTrace(&t, nullptr);
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(AnalyseTrace, OneVersionStampPerTrace)
{
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"", " VA=141103"},
      {"1.2.3", "1.2.3 VA=141103"},
      {"1.2.3 VA=100101", "1.2.3 VA=141103"},
      {"1.2 VA=100101 beta", "1.2 beta VA=141103"},
      {"x VA=12", "x VA=141103"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Stamped(c.before), c.after) << c.before;
  // Analysed twice, still one stamp.
  auto t = Fibre();
  t->SupplierParameters->SR = "";
  TAutoAnalyzer an;
  an.AnalyseTrace(t.get(), nullptr);
  an.AnalyseTrace(t.get(), nullptr);
  EXPECT_STREQ(t->SupplierParameters->SR.c_str(), " VA=141103");
}

TEST(AnalyseTrace, RefusesMorePointsThanATraceFileHolds)
{
  struct Case {
    int32_t points;
    bool analysed;
  };
  for (const Case c :
       {Case{TAutoAnalyzer::AnalysisMaxPoints, true}, Case{TAutoAnalyzer::AnalysisMaxPoints + 1, false}}) {
    auto t = MakeTrace(Line(c.points, -10, 0.00002f), 100000);
    t->ZRVParameters->MAX = 65535;
    t->ComputeLevelRange();
    t->SupplierParameters->SR = "1.2.3";
    const std::vector<float> levels = t->DataPoints->Levels;
    TAutoAnalyzer an;
    EXPECT_EQ(an.AnalyseTrace(t.get(), nullptr), c.analysed) << c.points;
    if (c.analysed) {
      EXPECT_TRUE(an.Refusal.empty());
      EXPECT_STREQ(t->SupplierParameters->SR.c_str(), "1.2.3 VA=141103");
      continue;
    }
    EXPECT_EQ(an.Refusal, "the trace has 1000001 points, more than the 1000000 the analysis takes");
    // Nothing of the trace is touched.
    EXPECT_STREQ(t->SupplierParameters->SR.c_str(), "1.2.3");
    EXPECT_EQ(t->KeyEvents->Events.Count(), 0);
    EXPECT_EQ(t->DataPoints->Levels, levels);
  }
}

TEST(AnalyseTrace, ThresholdsFromTheTrace)
{
  auto t = Fibre();
  t->FixedParameters->LT = 200;
  t->FixedParameters->RT = 65000;
  t->FixedParameters->ET = 3000;
  t->ZRVParameters->CT = 350;
  TAutoAnalyzer an;
  an.AnalyseTrace(t.get(), nullptr);
  EXPECT_DOUBLE_EQ(an.Thresholds.THLoss, 0.2);
  EXPECT_DOUBLE_EQ(an.Thresholds.THRef, -65);
  EXPECT_DOUBLE_EQ(an.Thresholds.THEnd, 3);
  EXPECT_DOUBLE_EQ(an.Thresholds.dBkm, 0.35);
  EXPECT_EQ(an.Thresholds.FixedThresholds, 0);
  EXPECT_EQ(an.Thresholds.MinPin, 10);  // a default
  // Written back as they were read.
  EXPECT_EQ(t->FixedParameters->LT, 200);
  EXPECT_EQ(t->FixedParameters->RT, 65000);
  EXPECT_EQ(t->FixedParameters->ET, 3000);
  EXPECT_EQ(t->ZRVParameters->CT, 350);
  // A low end threshold is raised to 1 dB.
  t->FixedParameters->ET = 400;
  TAutoAnalyzer low;
  low.AnalyseTrace(t.get(), nullptr);
  EXPECT_EQ(t->FixedParameters->ET, 1000);
}

TEST(AnalyseTrace, GivenThresholdsAreUsedWhole)
{
  auto t = Fibre();
  TTH th;
  th.THLoss = 0.5;
  th.THRef = -55;
  th.FixedThresholds = 1;
  TAutoAnalyzer an;
  an.AnalyseTrace(t.get(), &th);
  EXPECT_EQ(t->FixedParameters->LT, 500);
  EXPECT_EQ(t->FixedParameters->RT, 55000);
  TAutoAnalyzer fixed;
  t->FixedParameters->LT = 300;
  fixed.AnalyseWithTraceThresholds(t.get());
  EXPECT_EQ(fixed.Thresholds.FixedThresholds, 1);
  EXPECT_DOUBLE_EQ(fixed.Thresholds.THLoss, 0.3);
}

TEST(AnalyseTrace, FilteredFlagWithoutSavedPointsIsKept)
{
  auto t = Fibre();
  t->ZRVParameters->Flags |= 0x0002;
  const std::vector<uint16_t> before = t->DataPoints->FirstGroup()->Points;
  TAutoAnalyzer an;
  an.AnalyseTrace(t.get(), nullptr);
  EXPECT_TRUE(t->ZRVParameters->IsFiltered());
}

TEST(AnalyseTrace, ASyntheticLinkGetsItsEvents)
{
  TSorData t;
  ASSERT_TRUE(AnalyseLink(t));
  const TSorBlockKeyEvents& k = *t.KeyEvents;
  ASSERT_EQ(k.TNKE, 4);
  const double at[] = {0.0, 1.5, 3.0, 5.0};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(k.Events.At(i)->EN, i + 1);
    // Within one pulse (about 10 m) of the truth.
    EXPECT_NEAR(t.TimeToDistance(k.Events.At(i)->EPT), at[i], 0.012) << i;
  }
  EXPECT_NE(k.Events.At(1)->EC.c_str()[0], '0');  // reflective
  EXPECT_EQ(k.Events.At(2)->EC.c_str()[0], '0');
  EXPECT_NEAR(GetLoss(*k.Events.At(1)), 0.4, 0.05);
  EXPECT_NEAR(GetLoss(*k.Events.At(2)), 0.3, 0.05);
  EXPECT_NEAR(GetReflectance(*k.Events.At(1)), -45, 2.0);
  EXPECT_TRUE(IsEndEvent(*k.Events.At(3)));

  // The reduced link table keeps the start and the end.
  ReduceToLinkEvents(t);
  ASSERT_EQ(k.TNKE, 2);
  EXPECT_EQ(k.Events.At(1)->EN, 2);
  EXPECT_TRUE(IsEndEvent(*k.Events.At(1)));
}

// The link's ORL is worked out once, by the end event's recomputation:
// what the trace holds is the ORL of its final table and end markers.
TEST(AnalyseTrace, TheLinkReturnLossIsThatOfTheFinalTable)
{
  TSorData t;
  ASSERT_TRUE(AnalyseLink(t));
  TSorBlockKeyEvents& k = *t.KeyEvents;
  ASSERT_TRUE(IsEndEvent(*k.Events.At(k.Events.Count() - 1)));
  const uint16_t orl = k.ORL;
  EXPECT_GT(orl, 0);
  EXPECT_EQ(k.RLMP1, k.ELMP1);
  EXPECT_EQ(k.RLMP2, k.ELMP2);
  k.ORL = 0;
  EXPECT_EQ(UpdateLinkOrl(t), orl);
}

// The analysis does not leave its linear points held by the trace: they
// wait again, to be built alike when next asked for (a second analysis of
// the trace reads them so).
TEST(AnalyseTrace, TheLinearPointsAreNotHeldAfterwards)
{
  TSorData t;
  ASSERT_TRUE(AnalyseLink(t));
  TEmbData1E* item = t.EmbData->FindItem("LINF");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->HasPendingLinearPoints());
  EXPECT_EQ(item->GetDataSize(), 4 * GetPointCount(t));
  const SorLinearPointsView linear = GetLinearPoints(t);
  ASSERT_FALSE(linear.empty());
  EXPECT_EQ(linear.size(), GetPointCount(t));
  TAutoAnalyzer second;
  second.AnalyseTrace(&t, nullptr);
  EXPECT_EQ(t.KeyEvents->TNKE, 4);
  EXPECT_TRUE(item->HasPendingLinearPoints());
}

// A trace without linear points gets the same events as one that brought
// them: the points the analysis adds for itself read alike, and wait
// afterwards, not held.
TEST(AnalyseTrace, LinearPointsItAddsGiveTheSameEvents)
{
  TSorData with;
  ASSERT_TRUE(AnalyseLink(with));
  TSorData t;
  ASSERT_TRUE(MakeSyntheticTrace(Link, t));
  for (int32_t i = t.EmbData->Items.Count() - 1; i >= 0; --i)
    if (t.EmbData->Items.At(i)->IsDescribed("LINF"))
      t.EmbData->Items.Delete(i);
  ASSERT_FALSE(HasLinearPointsItem(t));
  t.ComputeLevelRange();
  TAutoAnalyzer an;
  an.AnalyseTrace(&t, nullptr);
  TEmbData1E* item = t.EmbData->FindItem("LINF");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->HasPendingLinearPoints());
  ASSERT_EQ(t.KeyEvents->TNKE, with.KeyEvents->TNKE);
  for (int32_t e = 0; e < t.KeyEvents->TNKE; ++e) {
    EXPECT_EQ(t.KeyEvents->Events.At(e)->EPT, with.KeyEvents->Events.At(e)->EPT) << e;
    EXPECT_EQ(t.KeyEvents->Events.At(e)->EL, with.KeyEvents->Events.At(e)->EL) << e;
    EXPECT_EQ(t.KeyEvents->Events.At(e)->ER, with.KeyEvents->Events.At(e)->ER) << e;
  }
}

TEST(AnalyseTrace, TheMeasuredCurveIsStoredUnchanged)
{
  // A saturated connector close to the start: the receiver recovers slowly
  // and the analysis smooths the recovery on its working points.
  TSorData t;
  ASSERT_TRUE(
      MakeSyntheticTrace("link name=sat\n"
                         "acquisition wavelength=1550 pulse=1000 spacing=2 range=8000 averages=4096 "
                         "launch=-4 noise=0.002 bandwidth=20 seed=3\n"
                         "front reflectance=-30\n"
                         "fibre length=1500\n"
                         "connector loss=0.6 reflectance=-20\n"
                         "fibre length=2500\n"
                         "end reflectance=-14\n",
                         t));
  t.ComputeLevelRange();
  const std::vector<uint16_t> measured = t.DataPoints->FirstGroup()->Points;
  TAutoAnalyzer an;
  an.AnalyseTrace(&t, nullptr);
  const TSorBlockDataPoints& stored = t.AltDataPoints ? *t.AltDataPoints : *t.DataPoints;
  EXPECT_TRUE(stored.FirstGroup()->Points == measured);
}

TEST(AnalyseTrace, ASaturatedFrontWithARecoveryTailKeepsTheMeasuredCurve)
{
  // The receiver stays saturated over the front and recovers slowly.
  std::vector<float> v;
  for (int32_t i = 0; i < 4000; ++i) {
    const float fibre = -10.0f - 0.0004f * i;
    if (i < 400)
      v.push_back(0.0f);
    else if (i < 420)
      v.push_back(-0.8f * static_cast<float>(i - 399));
    else if (i < 800)
      v.push_back(fibre - 6.0f * std::exp(-(i - 420) / 80.0f));
    else if (i < 3500)
      v.push_back(fibre);
    else
      v.push_back(-30.0f + 0.01f * static_cast<float>(i % 5));
  }
  auto t = MakeTrace(v, 100000, 100);
  t->ZRVParameters->MAX = 65535;
  t->ComputeLevelRange();
  const std::vector<uint16_t> measured = t->DataPoints->FirstGroup()->Points;
  TAutoAnalyzer an;
  an.AnalyseTrace(t.get(), nullptr);
  const TSorBlockDataPoints& stored = t->AltDataPoints ? *t->AltDataPoints : *t->DataPoints;
  EXPECT_TRUE(stored.FirstGroup()->Points == measured);
}

TEST(AnalyseTrace, TracesTooShortForEvents)
{
  for (int32_t n : {0, 1, 2, 3, 5, 17, 40}) {
    std::vector<float> v = Line(n, -10, 0.01f);
    auto t = MakeTrace(v, 10000000);
    t->ZRVParameters->MAX = 65535;
    t->ComputeLevelRange();
    TAutoAnalyzer an;
    an.AnalyseTrace(t.get(), nullptr);
    EXPECT_GE(t->KeyEvents->TNKE, 0) << n;
    EXPECT_EQ(t->KeyEvents->TNKE, t->KeyEvents->Events.Count()) << n;
    EXPECT_NE(std::strstr(t->SupplierParameters->SR.c_str(), " VA=141103"), nullptr) << n;
  }
  TAutoAnalyzer none;
  none.AnalyseTrace(nullptr, nullptr);
  EXPECT_EQ(none.DetectEvents(), 0);
}
