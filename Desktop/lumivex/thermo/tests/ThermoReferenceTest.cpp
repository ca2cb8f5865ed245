// The multimode road with a template: the template's event model
// (DiffEvents, BuildEventModelTrace) and the computation against it.
#include <gtest/gtest.h>

#include <cmath>

#include "ThermoSets.h"
#include "thermo/BuildEventModelTrace.h"
#include "thermo/DiffEvents.h"
#include "thermo/ThermoSensorTrace.h"
#include "thermo/ThermoTrace.h"

namespace {

AntiStokesSet ReferenceSet(double templDeltaDbKm)
{
  AntiStokesSet set;
  std::string error;
  EXPECT_TRUE(MakeMultimodeReferenceSet(ReadThermoData("multimode.link"), ThermoProfile("multimode.profile"), 0.0135,
                                        templDeltaDbKm, 1700000000, set, error))
      << error;
  return set;
}

}  // namespace

TEST(ThermoReference, CleanSetComesBackToItsProfile)
{
  // With and without a slope difference between the template and its trace.
  for (double delta : {0.0, 0.11, -0.3}) {
    SCOPED_TRACE(delta);
    AntiStokesSet set = ReferenceSet(delta);
    ASSERT_TRUE(set.templ);
    ASSERT_EQ(1, GetMultimodeThermoTrace(set.thermo.get(), set.templ.get(), ThermoSettings()));
    const TSorData& t = *set.thermo;
    EXPECT_EQ(SorTraceTemperature, t.DataPoints->TraceKind);
    EXPECT_EQ("TC", std::string(t.ZRVParameters->TYP.c_str()));
    double worst = 0;
    int32_t worstAt = -1, checked = 0;
    const int32_t n = t.DataPoints->GetPointsCount();
    for (int32_t i = 20; i < set.eventPoints.back() && i < n; ++i) {
      if (NearEventOrEdge(set, i, 2))
        continue;
      const double d = std::fabs(-t.DataPoints->GetLevel(i) - set.truth[static_cast<size_t>(i)]);
      if (d > worst) {
        worst = d;
        worstAt = i;
      }
      ++checked;
    }
    EXPECT_GT(checked, set.eventPoints.back() / 2);
    EXPECT_LT(worst, 0.5) << "at point " << worstAt << " truth " << set.truth[static_cast<size_t>(worstAt)];
    EXPECT_NEAR(45.0, -t.DataPoints->GetLevel(3200), 0.5);
  }
}

TEST(ThermoReference, ModelCarriesTheTemplatesEventDifferences)
{
  AntiStokesSet set = ReferenceSet(0.11);
  TSorData s;
  s.Assign(set.templ.get());
  TSorData* e = EmbeddedTrace(s);
  ASSERT_NE(nullptr, e);
  TSorBlockKeyEvents diff;
  DiffEventsWithEmbeddedTrace(&s, &diff);
  ASSERT_EQ(s.KeyEvents->Events.Count(), diff.Events.Count());
  // The first fibre alike, 0.11 dB/km less in the second, 0.05 dB less
  // splice loss (differences of 0.001 units toward zero: one unit apart).
  EXPECT_EQ(0, diff.Events.At(1)->ACI);
  EXPECT_NEAR(110, diff.Events.At(2)->ACI, 1);
  EXPECT_NEAR(-50, diff.Events.At(1)->ReadLoss, 1);
  for (int32_t i = 0; i < diff.Events.Count(); ++i)
    EXPECT_EQ(0, diff.Events.At(i)->ER) << i;

  TSorData m;
  m.Assign(e);
  m.ZRVParameters->TEMP = 27515;  // 2 deg C between the template and its trace
  m.KeyEvents->Assign(&diff);
  BuildEventModelTrace(&m, 5000, -5.0, 0.0135, 0);
  EXPECT_EQ(5000, m.DataPoints->FirstGroup()->SF);
  EXPECT_EQ(m.KeyEvents->Events.At(2)->EPT, m.KeyEvents->ELMP2);
  // Flat over the first fibre; after the splice 0.05 dB up, less the step
  // of 2 deg C, then falling 0.11 dB/km.
  const int32_t splice = set.eventPoints[1], end = set.eventPoints[2];
  EXPECT_NEAR(-5.0, m.DataPoints->GetLevel(splice / 2), 0.001);
  const int32_t after = splice + 100, later = end - 100;
  const double dx = 0.0005;  // km a point
  EXPECT_NEAR(-5.0 + 0.05 - 2 * 0.0135 - (after - splice) * dx * 0.11, m.DataPoints->GetLevel(after), 0.002);
  EXPECT_NEAR(-(later - after) * dx * 0.11, m.DataPoints->GetLevel(later) - m.DataPoints->GetLevel(after), 0.002);
}

TEST(ThermoReference, WithoutTheAntiStokesTracesOwnTraceNothingChanges)
{
  AntiStokesSet set = ReferenceSet(0.11);
  while (set.thermo->EmbData->GetCount() > 0)
    set.thermo->EmbData->Delete(0);
  const std::vector<uint16_t> before = set.thermo->DataPoints->FirstGroup()->Points;
  EXPECT_EQ(0, GetMultimodeThermoTrace(set.thermo.get(), set.templ.get(), ThermoSettings()));
  EXPECT_EQ(before, set.thermo->DataPoints->FirstGroup()->Points);
}
