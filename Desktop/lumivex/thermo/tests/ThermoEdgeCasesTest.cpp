// The computations' edge cases and the faults they must not have.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ThermoFixtures.h"
#include "analysis/EventTable.h"
#include "analysis/GetReceiverBandwidth.h"
#include "analysis/ReflectionHeightFromReflectance.h"
#include "standin/path.h"
#include "thermo/BuildEventModelTrace.h"
#include "thermo/CalcTemperatureTrace.h"
#include "thermo/CalcThermoSensorTrace.h"
#include "thermo/DiffEvents.h"
#include "thermo/EstimateEventReflectance.h"
#include "thermo/PrepareThermoTraces.h"
#include "thermo/ThermoSettings.h"
#include "thermo/ThermoTrace.h"
#include "thermo/TruncateAfterFibreEnd.h"
#include "win/TempMachine.h"

namespace {

// Returns a copy, so a snapshot taken before a call is not changed by that call.
std::vector<uint16_t> Raw(const TSorData& t) { return t.DataPoints->FirstGroup()->Points; }

void EmbedTrace(TSorData& outer, const TSorData& inner)
{
  // EmbeddedTrace looks the item up by the description "SOR"; under another name the nested trace
  // would not be found.
  auto* item = new TEmbData1E();
  item->SetDescription("SOR");
  item->SetNestedTrace(&inner);
  outer.EmbData->Add(item);
}

}  // namespace

TEST(ThermoEdgeCases, InstrumentTemperatureAndItsFallback)
{
  struct Case {
    uint16_t temp;
    int16_t temp2;
    double expected;
  };
  // 29815 x 0.01 - 273.15 is 25.0. TEMP2 of -100 works out at -274.15, below the limit, and falls
  // back to 22. A TEMP of 1 is 0.01 K, just above the limit, so it is still taken as a reading and
  // gives -273.14.
  const Case cases[] = {
      {29815, 0, 25.0}, {0, 30315, 30.0}, {29815, 30315, 25.0},  // TEMP first
      {0, 0, 22.0},                                              // no reading: 22 deg C, not 22 K
      {0, -100, 22.0},                                           // below absolute zero
      {1, 0, -273.14},
  };
  for (const Case& c : cases) {
    TSorData t;
    t.ZRVParameters->TEMP = c.temp;
    t.ZRVParameters->TEMP2 = c.temp2;
    EXPECT_NEAR(c.expected, InstrumentTemperature(t), 1e-9) << c.temp << " " << c.temp2;
  }
}

TEST(ThermoEdgeCases, TemperatureIsStoredAsSigned16BitHundredths)
{
  struct Case {
    double t;
    int16_t raw;
    float level;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The value is negated, multiplied by 100 and truncated toward zero: 25.379 becomes -2537.9 and
  // then -2537. 400 would need -40000 and is held to -32768. NaN and both infinities take the
  // fallback of 22, stored as -2200.
  const Case cases[] = {
      {25.379, -2537, -25.37f}, {-12.5, 1250, 12.5f}, {0.004, 0, 0.0f},     {400.0, -32768, -327.68f},
      {-400.0, 32767, 327.67f}, {nan, -2200, -22.0f}, {inf, -2200, -22.0f}, {-inf, -2200, -22.0f},
  };
  auto t = MakeFlatTrace(4, -10);
  // WriteTemperature derives the level from the group's scale factor, so this must come first:
  // -2537 x 10000 x 0.000001 is -25.37, while a factor of 1000 would give -2.537.
  SetTemperatureScale(*t);
  for (const Case& c : cases) {
    WriteTemperature(*t, 1, c.t, 22.0);
    EXPECT_EQ(c.raw, static_cast<int16_t>(t->DataPoints->FirstGroup()->Points[1])) << c.t;
    EXPECT_NEAR(c.level, t->DataPoints->GetLevel(1), 1e-4) << c.t;
  }
  // Outside the points nothing is written.
  const auto before = Raw(*t);
  WriteTemperature(*t, -1, 30, 22);
  WriteTemperature(*t, 4, 30, 22);
  EXPECT_EQ(before, Raw(*t));
}

TEST(ThermoEdgeCases, EventLossKeepsFullValueAndClampsEl)
{
  struct Case {
    double db;
    int32_t loss;
    int16_t el;
  };
  // 0.1234 dB is 123.4 thousandths, cut to 123. 40 dB is 40000, which fits the 32-bit loss but not
  // EL, held at 32767. -0.0009 dB is -0.9 thousandths and goes to 0, not to -1, because the cut is
  // toward zero.
  const Case cases[] = {{0.1234, 123, 123}, {40.0, 40000, 32767}, {-40.0, -40000, -32768}, {-0.0009, 0, 0}};
  for (const Case& c : cases) {
    TSorBlockKeyEvents1E e;
    StoreEventLoss(e, c.db);
    EXPECT_EQ(c.loss, e.ReadLoss) << c.db;
    EXPECT_EQ(c.el, e.EL) << c.db;
  }
}

TEST(ThermoEdgeCases, LawClipsLevelDifferenceAndInvertsExactly)
{
  // A level difference of 0 gives back the instrument temperature. The next two checks pin the
  // clip at 2 dB on either side: 3.5 reads the same as 2, and -7 the same as -2.
  EXPECT_NEAR(25.0, AntiStokesTemperature(0, 0.0135, 25), 1e-9);
  EXPECT_DOUBLE_EQ(AntiStokesTemperature(2, 0.0135, 25), AntiStokesTemperature(3.5, 0.0135, 25));
  EXPECT_DOUBLE_EQ(AntiStokesTemperature(-2, 0.0135, 25), AntiStokesTemperature(-7, 0.0135, 25));
  // The round trip can only succeed for temperatures whose level difference lies inside the clip,
  // so these four stay within it.
  for (double t : {-40.0, 0.0, 60.0, 120.0})
    EXPECT_NEAR(t, AntiStokesTemperature(AntiStokesLevelDifference(t, 0.0135, 25), 0.0135, 25), 1e-9);
  // Warmer fibre returns more anti-Stokes light: a higher flattened level.
  EXPECT_LT(AntiStokesLevelDifference(60, 0.0135, 25), 0);
}

TEST(ThermoEdgeCases, TracesWithoutTimeBaseStayUnchanged)
{
  struct Case {
    const char* name;
    void (*spoil)(TSorData&);
  };
  const Case cases[] = {
      {"GI 0", [](TSorData& t) { t.FixedParameters->GI = 0; }},
      {"DS 0", [](TSorData& t) { t.FixedParameters->DS[0] = 0; }},
      {"no pulse width", [](TSorData& t) { t.FixedParameters->PWU[0] = 0; }},
      {"no points",
       [](TSorData& t) {
         // Levels are cleared along with the points so that the two keep the same length.
         t.DataPoints->FirstGroup()->Points.clear();
         t.DataPoints->Levels.clear();
       }},
  };
  for (const Case& c : cases) {
    auto t = MakeFlatTrace(200, -10);
    AddEvent(*t, 0, 0, 10, "1F9999");
    // The trace is spoiled before the snapshot, so the comparison covers only what
    // CalcThermoSensorTrace does. A TYP still at "RL" shows that it returned before the finishing
    // step, which would have set "TC".
    c.spoil(*t);
    const auto before = Raw(*t);
    CalcThermoSensorTrace(t.get(), nullptr, 0.2, 0.0135);
    EXPECT_EQ(before, Raw(*t)) << c.name;
    EXPECT_STREQ("RL", t->ZRVParameters->TYP.c_str()) << c.name;
  }
}

TEST(ThermoEdgeCases, TraceWithoutEventsCarriesUnitTemperature)
{
  // Without events there are no sections to flatten, so each point gets the instrument
  // temperature, 25 deg C for this trace, while the trace is still finished as a temperature trace
  // with its kind, scale factor and display range.
  auto t = MakeFlatTrace(300, -10);
  CalcThermoSensorTrace(t.get(), nullptr, 0.2, 0.0135);
  EXPECT_STREQ("TC", t->ZRVParameters->TYP.c_str());
  EXPECT_EQ(SorTraceTemperature, t->DataPoints->TraceKind);
  EXPECT_EQ(10000, t->DataPoints->FirstGroup()->SF);
  EXPECT_EQ(140, t->HighestLevel);
  EXPECT_EQ(-60, t->LowestLevel);
  for (int32_t i = 0; i < 300; ++i)
    ASSERT_NEAR(25.0, TemperatureOf(*t, i), 1e-4) << i;
}

TEST(ThermoEdgeCases, ZeroExcessGivesBackscatterNotInfinity)
{
  // A flat trace has no reflection above its base: E = 0.
  auto t = MakeFlatTrace(400, -10);
  // BC of 800 stands for a backscatter of -80.0 dB. That is the answer expected for an excess of
  // 0, whose logarithm would otherwise be minus infinity.
  t->FixedParameters->BC = 800;
  const double r = EstimateEventReflectance(t.get(), 100, -10, 0.0, 0.0, 0.0);
  EXPECT_TRUE(std::isfinite(r));
  EXPECT_DOUBLE_EQ(-80.0, r);
  // Too near the end for the estimate.
  EXPECT_EQ(0, EstimateEventReflectance(t.get(), 395, -10, 0.0, 0.0, 0.0));
}

TEST(ThermoEdgeCases, TruncateAfterFibreEnd)
{
  struct Case {
    const char* name;
    int32_t points;
    int32_t endPoint;  // -1 without an end event
    int32_t uo;
    int32_t expected;
  };
  // Points lie about 1 m apart, so 3 km is about 3000 points: an end at point 2000 gives 5000. The
  // 4000-point trace ends before that and keeps its length. The offset of -400000 makes the target
  // time negative, so the cut point is not above 0 and all 8000 points stay.
  const Case cases[] = {
      {"cut 3 km after the end", 8000, 2000, 0, 5000},
      {"without end event from the origin", 8000, -1, 0, 3000},
      {"never grows the trace", 4000, 2000, 0, 4000},
      {"never cuts to nothing", 8000, -1, -400000, 8000},
  };
  for (const Case& c : cases) {
    auto t = MakeFlatTrace(c.points, -10);
    t->GeneralParameters->UO = c.uo;
    // The second character F is not an end code, so with this event alone the 3 km are measured
    // from the origin.
    AddEvent(*t, 0, 0, 10, "1F9999");
    if (c.endPoint >= 0)
      AddEvent(*t, static_cast<int32_t>(t->FixedParameters->PointToTime(c.endPoint)), 0, 0, "1E9999");
    TruncateAfterFibreEnd(t.get());
    // One point of tolerance covers the truncation of the event time to an integer and of the cut
    // to a whole point.
    EXPECT_NEAR(c.expected, t->DataPoints->GetPointsCount(), 1) << c.name;
    EXPECT_EQ(t->DataPoints->GetPointsCount(), static_cast<int32_t>(t->DataPoints->Levels.size())) << c.name;
    EXPECT_EQ(t->DataPoints->GetPointsCount(), t->FixedParameters->NPPW[0]) << c.name;
  }
}

TEST(ThermoEdgeCases, PrepareNeedsEmbeddedTraceAndRayleighTrace)
{
  // P starts without events, so a count of 0 after each call shows that none were copied over from
  // R.
  auto p = MakeFlatTrace(3000, -10);
  auto r = MakeFlatTrace(3000, -12);
  AddEvent(*r, 0, 0, 10, "1F9999");
  AddEvent(*r, static_cast<int32_t>(r->FixedParameters->PointToTime(1500)), 100, 1400, "0F9999");
  PrepareThermoTraces(p.get(), r.get(), 0);  // no "SOR"
  EXPECT_EQ(0, p->KeyEvents->Events.Count());
  PrepareThermoTraces(p.get(), nullptr, 0);
  EXPECT_EQ(0, p->KeyEvents->Events.Count());
}

TEST(ThermoEdgeCases, PrepareReducesReflectanceAndClampsLoss)
{
  auto p = MakeFlatTrace(3000, -10);
  auto a = MakeFlatTrace(3000, -20);
  a->ZRVParameters->TYP = "AS";
  EmbedTrace(*p, *a);
  auto r = MakeFlatTrace(3000, -12);
  AddEvent(*r, 0, 0, 10, "1F9999");
  TSorBlockKeyEvents1E* e =
      AddEvent(*r, static_cast<int32_t>(r->FixedParameters->PointToTime(1500)), 100, 1400, "1F9999");
  e->ER = -45000;
  // R's half of this loss alone is 40 dB, or 40000 in ReadLoss, which is beyond the 32767 that EL
  // can hold. The mixed event therefore exercises both fields.
  StoreEventLoss(*e, 80.0);
  // P's own events as CopyEvents gives them, before the mixing.
  TSorData own;
  // The expected values need P's events as they are before PrepareThermoTraces reduces and mixes
  // them, so CopyEvents runs on a separate copy and P itself stays untouched until the call.
  own.Assign(p.get());
  CopyEvents(own, *r);
  PrepareThermoTraces(p.get(), r.get(), 0);
  ASSERT_EQ(2, p->KeyEvents->Events.Count());
  const TSorBlockKeyEvents1E& pe = *p->KeyEvents->Events.At(1);
  const TSorBlockKeyEvents1E& re = *r->KeyEvents->Events.At(1);
  // Without a calibration the reduction is 2 x 11 dB of P's own reflectance.
  EXPECT_EQ(own.KeyEvents->Events.At(1)->ER - 22000, pe.ER);
  // Half of each loss: the full value in 32 bits, EL held to 16.
  const double mixed = EventLossDb(*own.KeyEvents->Events.At(1)) * 0.5 + 0.5 * EventLossDb(re);
  EXPECT_EQ(ToMilli32(mixed), pe.ReadLoss);
  EXPECT_GT(pe.ReadLoss, 32767);
  EXPECT_EQ(32767, pe.EL);
  // P took the anti-Stokes data; its levels are those of the embedded trace.
  EXPECT_NEAR(-20.0, p->DataPoints->GetLevel(10), 1e-3);
  EXPECT_STREQ("AS", p->ZRVParameters->TYP.c_str());
  EXPECT_EQ(29815, p->ZRVParameters->TEMP);
}

TEST(ThermoEdgeCases, PairWithoutFactorOrSecondTraceIsNotComputed)
{
  auto a = MakeFlatTrace(500, -10);
  auto r = MakeFlatTrace(500, -12);
  const auto before = Raw(*a);
  // factor0 0 and no embedded items: K = 0.
  EXPECT_EQ(0, CalcTemperatureTrace(a.get(), r.get(), 0.0, -0.11, 0.2, 0.0, 0.0135, 0));
  EXPECT_EQ(before, Raw(*a));
  // The factor is now 0.01, so the missing second trace alone stops the computation; A embeds no
  // trace that could stand in for it.
  EXPECT_EQ(0, CalcTemperatureTrace(a.get(), nullptr, 0.0, -0.11, 0.2, 0.01, 0.0135, 0));
  EXPECT_EQ(before, Raw(*a));
}

TEST(ThermoEdgeCases, PairPointsBeyondTheShiftCarryUnitTemperature)
{
  auto a = MakeFlatTrace(400, -10.1);
  auto r = MakeFlatTrace(400, -10);
  // Each level difference of 0.0135 dB is one kelvin: 0.1 dB lower A reads
  // colder than the unit; the window sees the same difference, so D0 cancels it.
  ASSERT_EQ(1, CalcTemperatureTrace(a.get(), r.get(), 0.0, 0.0, 0.2, 0.0135, 0.0135, 100));
  // If the offset were not cancelled, 0.1 dB at 0.0135 dB per kelvin would shift the result by
  // about 7.4 K, far outside the tolerance of 0.02.
  for (int32_t i = 0; i < 400; ++i)
    ASSERT_NEAR(25.0, TemperatureOf(*a, i), 0.02) << i;
  EXPECT_EQ(SorTraceTemperature, a->DataPoints->TraceKind);
  EXPECT_EQ(100, a->HighestLevel);
  EXPECT_EQ(-50, a->LowestLevel);
}

TEST(ThermoEdgeCases, ModelTraceNeedsTwoEvents)
{
  auto m = MakeFlatTrace(400, -10);
  AddEvent(*m, 0, 0, 10, "1F9999");
  const auto before = Raw(*m);
  // The model is written with the scale factor passed here, 5000. The factor still being 1000
  // afterwards shows that the function returned before it changed the group.
  BuildEventModelTrace(m.get(), 5000, -5.0, 0.0135, 0);
  EXPECT_EQ(before, Raw(*m));
  EXPECT_EQ(1000, m->DataPoints->FirstGroup()->SF);
}

TEST(ThermoEdgeCases, ModelEventWithoutReflectanceFollowsTheBaseline)
{
  auto m = MakeFlatTrace(400, -10);
  m->LowestLevel = -30;
  m->HighestLevel = 0;
  AddEvent(*m, 0, 0, 10, "0F9999");
  TSorBlockKeyEvents1E* e = AddEvent(*m, static_cast<int32_t>(m->FixedParameters->PointToTime(200)), 20, 180, "0F9999");
  e->ACI = 1000;  // 1 dB/km
  BuildEventModelTrace(m.get(), 5000, -5.0, 0.0, 0);
  EXPECT_EQ(5000, m->DataPoints->FirstGroup()->SF);
  // The peak region (11 points of half a pulse) slopes from -5 dB at 1 dB/km;
  // the section after it starts again from -5 dB.
  struct Row {
    int32_t point;
    double level;
  };
  // With points about 1 m apart, 1 dB/km is 0.001 dB per point, so point 10 is at -5.010. The
  // slope restarts at point 11: point 50 is 39 points further on and reads -5.039, point 199 is
  // 188 points on and reads -5.188.
  for (const Row& r : {Row{0, -5.0}, Row{3, -5.003}, Row{10, -5.010}, Row{11, -5.0}, Row{50, -5.039}, Row{199, -5.188}})
    EXPECT_NEAR(r.level, m->DataPoints->GetLevel(r.point), 0.0005) << r.point;
  EXPECT_EQ(e->EPT, m->KeyEvents->ELMP2);
}

TEST(ThermoEdgeCases, DiffEventsOfEmbeddedTrace)
{
  auto outer = MakeFlatTrace(1000, -10);
  AddEvent(*outer, 0, 0, 10, "1F9999");
  TSorBlockKeyEvents1E* o =
      AddEvent(*outer, static_cast<int32_t>(outer->FixedParameters->PointToTime(500)), 20, 480, "0F9999");
  o->ACI = 200;
  StoreEventLoss(*o, 0.3);
  auto inner = MakeFlatTrace(1000, -12);
  AddEvent(*inner, 0, 0, 10, "1F9999");
  TSorBlockKeyEvents1E* n = AddEvent(*inner, o->EPT, 20, 480, "1F9999");
  n->ACI = 350;
  n->ER = -40000;
  StoreEventLoss(*n, 0.5);
  EmbedTrace(*outer, *inner);
  TSorBlockKeyEvents out;
  // The result is embedded minus outer: 350 - 200 = 150 for ACI and 500 - 300 = 200 for ReadLoss.
  // ER is not carried over, so it is 0 although the embedded event has -40000.
  DiffEventsWithEmbeddedTrace(outer.get(), &out);
  ASSERT_EQ(2, out.Events.Count());
  EXPECT_EQ(150, out.Events.At(1)->ACI);
  EXPECT_EQ(200, out.Events.At(1)->ReadLoss);
  EXPECT_EQ(0, out.Events.At(1)->ER);
  // Nothing without outer events.
  TSorBlockKeyEvents none;
  auto bare = MakeFlatTrace(100, -10);
  EmbedTrace(*bare, *inner);
  DiffEventsWithEmbeddedTrace(bare.get(), &none);
  EXPECT_EQ(0, none.Events.Count());
}

TEST(ThermoEdgeCases, FlatteningReadsLevelsAtTheirOwnScaleFactor)
{
  // A flat fibre without slope or loss is all at the unit temperature,
  // whatever scale factor its levels were stored with.
  for (int16_t sf : {1000, 500, 2000}) {
    auto t = MakeFlatTrace(2000, -10);
    // The factor changes before the levels are written again, because the raw values depend on it:
    // 10 dB is raw 10000 at 1000, but 20000 at 500 and 5000 at 2000. Changing the factor alone
    // would alter the level that the old raw values stand for.
    t->DataPoints->FirstGroup()->SF = sf;
    for (int32_t i = 0; i < 2000; ++i)
      t->DataPoints->SetLevel(i, -10);
    AddEvent(*t, 0, 0, 10, "0F9999");
    AddEvent(*t, static_cast<int32_t>(t->FixedParameters->PointToTime(1000)), 100, 900, "0F9999");
    AddEvent(*t, static_cast<int32_t>(t->FixedParameters->PointToTime(1800)), 1100, 1700, "0E9999");
    CalcThermoSensorTrace(t.get(), nullptr, 0.2, 0.0135);
    // Points 50 and 500 lie before the event at point 1000 and point 1500 lies after it, so the
    // sections on both sides are checked.
    for (int32_t i : {50, 500, 1500})
      EXPECT_NEAR(25.0, TemperatureOf(*t, i), 0.05) << "SF " << sf << " point " << i;
  }
}

TEST(ThermoEdgeCases, EventsAtOrBeyondTheLastPointWriteNothingOutside)
{
  auto t = MakeFlatTrace(500, -10);
  AddEvent(*t, 0, 0, 10, "1F9999");
  AddEvent(*t, static_cast<int32_t>(t->FixedParameters->PointToTime(499)), 50, 450, "1F9999");
  // Valid indexes run from 0 to 499. The second event sits on the last of them and this one lies
  // 100000 time units further, so a write placed by either event has to be held to the points. The
  // unchanged sizes below show that the trace did not grow.
  AddEvent(*t, static_cast<int32_t>(t->FixedParameters->PointToTime(499)) + 100000, 460, 470, "1E9999");
  CalcThermoSensorTrace(t.get(), nullptr, 0.2, 0.0135);
  EXPECT_EQ(500, t->DataPoints->GetPointsCount());
  EXPECT_EQ(500u, t->DataPoints->Levels.size());
  for (int32_t i = 0; i < 500; ++i)
    ASSERT_TRUE(std::isfinite(t->DataPoints->GetLevel(i))) << i;
}

TEST(ThermoEdgeCases, PrepareChecksEventIndexesAfterDroppedEvents)
{
  // R's last event lies beyond P's (and A's) span: CopyEvents drops it there.
  auto p = MakeFlatTrace(1200, -10);
  auto a = MakeFlatTrace(1200, -20);
  a->ZRVParameters->TYP = "AS";
  EmbedTrace(*p, *a);
  auto r = MakeFlatTrace(3000, -12);
  AddEvent(*r, 0, 0, 10, "1F9999");
  AddEvent(*r, static_cast<int32_t>(r->FixedParameters->PointToTime(1000)), 100, 900, "0F9999");
  AddEvent(*r, static_cast<int32_t>(r->FixedParameters->PointToTime(2500)), 1100, 2400, "1E9999");
  // P and A span 1200 points, so the event at point 2500 has no place in them. Index 2 is then
  // valid in R but not in P. With as2el at 1 the losses come from the anti-Stokes trace, which is
  // just as short, so its indexes are exercised too.
  PrepareThermoTraces(p.get(), r.get(), 1);
  EXPECT_EQ(3, r->KeyEvents->Events.Count());
  EXPECT_EQ(2, p->KeyEvents->Events.Count());
}

TEST(ThermoEdgeCases, ReflectionHeightInvertsTheReflectanceLaw)
{
  auto t = MakeFlatTrace(100, -10);
  t->FixedParameters->BC = 800;
  for (double h : {0.05, 1.0, 3.0, 10.0}) {
    // For h = 10 this is (10^2 - 1) x 100 = 9900, or 39.96 dB, less the 80.0 dB from BC: about
    // -40.04 dB. The function must turn that back into 10.
    const double r = 10 * std::log10((std::pow(10.0, h / 5) - 1) * 100) - 80.0;
    EXPECT_NEAR(h, ReflectionHeightFromReflectance(*t, 0, r), 1e-9) << h;
  }
  // A pulse width of 0 must give a plain 0, not an infinite or undefined height.
  t->FixedParameters->PWU[0] = 0;
  EXPECT_EQ(0, ReflectionHeightFromReflectance(*t, 0, -40));
}

TEST(ThermoEdgeCases, ReceiverBandwidthOfTheFirstModeRecord)
{
  struct Case {
    int16_t bwu1;
    int16_t bwu2;
    double expected;
  };
  // Two positive widths combine as product over sum: 300 x 600 / 900 = 200. A second width of 0
  // leaves the first alone. A first width of 0 or below gives the default of 1000, and so does 100
  // with -100, whose sum of 0 could not be divided by.
  const Case cases[] = {{100, 0, 100}, {100, 100, 50}, {300, 600, 200}, {0, 0, 1000}, {-5, 0, 1000}, {100, -100, 1000}};
  for (const Case& c : cases) {
    TSorData t;
    t.ZRVParameters->Modes.resize(1);
    t.ZRVParameters->Modes[0].BWU1 = c.bwu1;
    t.ZRVParameters->Modes[0].BWU2 = c.bwu2;
    EXPECT_DOUBLE_EQ(c.expected, GetReceiverBandwidth(t)) << c.bwu1 << " " << c.bwu2;
  }
  TSorData none;
  // Without a mode record there is no width to read, and the same default of 1000 applies.
  none.ZRVParameters->Modes.clear();
  EXPECT_DOUBLE_EQ(1000, GetReceiverBandwidth(none));
}

TEST(ThermoEdgeCases, ThermoIniMainWithDefaults)
{
  win::testing::TempMachine machine;
  machine.Write("C/etc_gui/Thermo.ini", "[MAIN]\ndeg_db=0.02\nAS2EL=1\n[THRESHOLDS]\nTH1=50000\n");
  const ThermoSettings s = ThermoSettings::Load("C:\\etc_gui\\Thermo.ini");
  EXPECT_DOUBLE_EQ(0.02, s.degDb);
  EXPECT_DOUBLE_EQ(-0.11, s.deltaDbKm);
  EXPECT_EQ(1, s.as2el);
  EXPECT_EQ(0, s.filter);
  // No such file was written, so Load returns early with the defaults.
  const ThermoSettings missing = ThermoSettings::Load("C:\\etc_gui\\none.ini");
  EXPECT_DOUBLE_EQ(0.0135, missing.degDb);
}
