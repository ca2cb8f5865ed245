// Event values from markers: slope, loss, reflectance and the first code
// character, on hand-made traces and on a trace of the fibre model.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SyntheticLink.h"
#include "TestTrace.h"
#include "analysis/EventParameters.h"
#include "analysis/TraceAccess.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

// Flat at -10 dB, then a step of `loss` dB at point 100 (one time unit per point).
std::unique_ptr<TSorData> StepTrace(float loss, int32_t n = 200)
{
  std::vector<float> v(static_cast<size_t>(n), -10.0f);
  for (int32_t i = 100; i < n; ++i)
    v[static_cast<size_t>(i)] = -10.0f - loss;
  auto t = MakeTrace(v);
  t->ZRVParameters->MAX = 65535;
  t->ComputeLevelRange();
  return t;
}

std::unique_ptr<TSorBlockKeyEvents1E> Event(int32_t ept, int32_t ml0, int32_t ml1, int32_t ml2, int32_t ml3,
                                            const char* code = "0F9999")
{
  auto e = std::make_unique<TSorBlockKeyEvents1E>();
  e->EPT = ept;
  e->ML0 = ml0;
  e->ML1 = ml1;
  e->ML2 = ml2;
  e->ML3 = ml3;
  e->EC = code;
  return e;
}

}  // namespace

TEST(EventParameters, LossIsKeptWholeAndEl16BitLimited)
{
  struct Case {
    float loss;
    int32_t readLoss;
    int16_t el;
  };
  const Case cases[] = {
      {0.5f, 500, 500},
      {40.0f, 40000, 32767},
      {32.768f, 32768, 32767},
      {-40.0f, -40000, -32768},  // a gain beyond the field is held, not wrapped
  };
  for (const Case& c : cases) {
    auto t = StepTrace(c.loss);
    auto pe = Event(100, 10, 90, 110, 190);
    TSorBlockKeyEvents1E& e = *pe;
    CalcEventLoss(*t, e);
    EXPECT_EQ(e.ReadLoss, c.readLoss) << c.loss;
    EXPECT_EQ(e.EL, c.el) << c.loss;
    EXPECT_STREQ(e.LMT.c_str(), "LS");
  }
}

TEST(EventParameters, NoLeadOutMarkerMeansNoLoss)
{
  auto t = StepTrace(1.0f);
  auto pe = Event(100, 10, 90, 110, 0);
  TSorBlockKeyEvents1E& e = *pe;
  e.ACI = 123;
  e.EL = 7;
  e.ReadLoss = 7;
  CalcEventLoss(*t, e);
  EXPECT_EQ(e.EL, 0);
  EXPECT_EQ(e.ReadLoss, 0);
  EXPECT_EQ(e.ACI, 123);
}

TEST(EventParameters, SlopeOfTheLeadInLine)
{
  // 0.001 dB per point at 1000 time units per point.
  auto t = MakeTrace(Line(400, -10, 0.001f), 10000000);
  auto pe = Event(300000, 10000, 290000, 0, 0);
  TSorBlockKeyEvents1E& e = *pe;
  CalcEventSlope(*t, e);
  const double perKm = 0.001 / TimeToDistance(*t->FixedParameters, 1000.0);
  EXPECT_NEAR(e.ACI, perKm * 1000, 1.0);
  e.ML1 = e.ML0;
  CalcEventSlope(*t, e);
  EXPECT_EQ(e.ACI, 0);
  // A slope beyond the 16-bit field is held at its limit.
  auto steep = MakeTrace(Line(400, -1, 0.15f));
  auto ps = Event(300, 10, 290, 0, 0);
  TSorBlockKeyEvents1E& s = *ps;
  CalcEventSlope(*steep, s);
  EXPECT_EQ(s.ACI, 32767);
}

TEST(EventParameters, ReflectionFormulas)
{
  auto t = StepTrace(0.0f);
  const double pw = t->FixedParameters->GetPulseWidthAtTime(0);
  const double bc = -t->FixedParameters->BC * 0.1;
  // Without a known bandwidth a 3 dB peak is the plain formula.
  EXPECT_DOUBLE_EQ(ReflectanceAt(*t, 50, 3.0), ReflectanceFromHeight(3.0, pw, bc));
  // The two formulas are inverses.
  for (double r : {-60.0, -40.0, -20.0})
    EXPECT_NEAR(ReflectanceFromHeight(HeightFromReflectance(r, pw, bc), pw, bc), r, 1e-9);
  // A height of 0 or below counts as 0.001 dB.
  EXPECT_DOUBLE_EQ(ReflectanceFromHeight(0, pw, bc), ReflectanceFromHeight(0.001, pw, bc));
  // The height threshold: about 0.07 dB far above the noise, 3.003 dB at it.
  const double f = GetNoiseFloor(*t->FixedParameters);
  EXPECT_NEAR(ReflectionHeightThreshold(*t, f + 60), 0.07, 1e-4);
  EXPECT_NEAR(ReflectionHeightThreshold(*t, f), (2.2 / 1.5 + 0.01) * 2 + 0.05, 1e-9);
  // Without a pulse width there is no reflectance above the backscatter.
  t->FixedParameters->PWU[0] = 0;
  EXPECT_DOUBLE_EQ(ReflectanceAt(*t, 50, 3.0), bc);
  EXPECT_EQ(ReflectanceOfPulseStep(*t, 10, -10, 20, -10, 0), 0.0);
}

TEST(EventParameters, PeakReflectanceAtTheFirstPointIsBc)
{
  std::vector<float> v = Line(100, -5, 0.05f);
  auto t = MakeTrace(v);
  EXPECT_DOUBLE_EQ(CalcPeakReflectance(*t, 10, 60), -t->FixedParameters->BC * 0.1);
  v[30] = 0.0f;
  auto p = MakeTrace(v);
  EXPECT_GT(CalcPeakReflectance(*p, 60, 10), -t->FixedParameters->BC * 0.1);
}

TEST(EventParameters, CodeCharacterFromPeak)
{
  std::vector<float> v(200, -20.0f);
  for (int32_t i = 100; i < 104; ++i)
    v[static_cast<size_t>(i)] = -0.1f;  // saturated
  v[150] = -19.9f;                      // far too small to count
  for (int32_t i = 60; i < 63; ++i)
    v[static_cast<size_t>(i)] = -10.0f;  // a clear reflection
  auto t = MakeTrace(v);
  t->ZRVParameters->MAX = 65535;
  t->ComputeLevelRange();
  struct Case {
    int32_t ept;
    char code;
  };
  const Case cases[] = {{100, '2'}, {60, '1'}, {150, '0'}};
  for (const Case& c : cases) {
    auto pe = Event(c.ept, c.ept - 40, c.ept - 5, c.ept + 8, c.ept + 30);
    TSorBlockKeyEvents1E& e = *pe;
    CalcEventReflectance(*t, e);
    EXPECT_EQ(e.EC.c_str()[0], c.code) << c.ept;
    EXPECT_NE(e.ML4, 0);
  }
}

TEST(EventParameters, EndEventMeasuresAgainstTheLowestLevel)
{
  std::vector<float> v(200, -10.0f);
  for (int32_t i = 150; i < 200; ++i)
    v[static_cast<size_t>(i)] = -30.0f;
  // The end markers go to the end of the points held, also where the block
  // declares far more (the peak search would otherwise cross them all).
  for (const int32_t declared : {200, 1 << 28}) {
    SCOPED_TRACE(declared);
    auto t = MakeTrace(v);
    t->FixedParameters->NPPW[0] = declared;
    t->ZRVParameters->MAX = 0;
    t->ComputeLevelRange();
    auto pe = Event(150, 10, 140, 0, 0, "0E9999");
    TSorBlockKeyEvents1E& e = *pe;
    RecalcEndEvent(*t, e);
    EXPECT_EQ(e.ML2, 200);
    EXPECT_EQ(e.ML3, 200);
    EXPECT_NEAR(e.ReadLoss * 0.001, -10.0 - t->LowestLevel, 0.002);
    EXPECT_EQ(t->KeyEvents->ELMP2, 150);
  }
}

TEST(EventParameters, RecalcEventMovesMarkersOnlyInMode1)
{
  std::vector<float> v(300, -20.0f);
  for (int32_t i = 0; i < 300; ++i)
    v[static_cast<size_t>(i)] = -20.0f - 0.001f * i;
  for (int32_t i = 150; i < 156; ++i)
    v[static_cast<size_t>(i)] = -8.0f;
  auto t = MakeTrace(v);
  t->ZRVParameters->MAX = 65535;
  t->ComputeLevelRange();
  auto pe = Event(140, 20, 120, 200, 280, "1F9999");
  TSorBlockKeyEvents1E& e = *pe;
  RecalcEvent(*t, e, 0);
  EXPECT_EQ(e.EPT, 140);
  EXPECT_EQ(e.ML2, 200);
  RecalcEvent(*t, e, 1);
  EXPECT_NE(e.EPT, 140);
  EXPECT_GE(e.EPT, 120);
  EXPECT_LE(e.EPT, 150);
  EXPECT_NE(e.ML2, 200);
}

TEST(EventParameters, ConnectorOfASyntheticLinkMatchesTheTruth)
{
  TSorData trace;
  ASSERT_TRUE(
      MakeSyntheticTrace("link name=c\n"
                         "acquisition wavelength=1310 pulse=50 spacing=0.25 range=3000 averages=65536 "
                         "launch=-10 noise=0.002 bandwidth=200 seed=11\n"
                         "front reflectance=-50\n"
                         "fibre length=1300 attenuation=0.33\n"
                         "connector loss=0.35 reflectance=-48\n"
                         "fibre length=700 attenuation=0.33\n"
                         "end reflectance=-14\n",
                         trace));
  trace.ComputeLevelRange();
  const auto t = [&](double km) { return static_cast<int32_t>(DistanceToTimeNoOffset(trace, km)); };
  auto pe = Event(t(1.3), t(0.5), t(1.28), t(1.35), t(1.9), "1F9999");
  TSorBlockKeyEvents1E& e = *pe;
  RecalcEvent(trace, e, 0);
  // Hundreds of points per line at this noise fix both lines to well under 0.02 dB.
  EXPECT_NEAR(e.ReadLoss * 0.001, 0.35, 0.02);
  EXPECT_NEAR(e.ACI * 0.001, 0.33, 0.02);
  EXPECT_EQ(e.EC.c_str()[0], '1');
  EXPECT_NEAR(e.ER * 0.001, -48.0, 2.0);
}

// A lead-out line fitted on the fall of a pulse and carried far back to the
// event would give a drop of a hundred dB on a trace that spans 30: the loss
// is left unmeasured instead. A real step of the trace keeps its loss.
TEST(EventParameters, LossBeyondTheLevelRangeIsNotMeasured)
{
  std::vector<float> v(200, -40.0f);
  for (int32_t i = 0; i < 100; ++i)
    v[static_cast<size_t>(i)] = -10.0f;
  for (int32_t i = 100; i <= 130; ++i)
    v[static_cast<size_t>(i)] = -10.0f - static_cast<float>(i - 100);
  auto t = MakeTrace(v);
  t->ZRVParameters->MAX = 65535;
  t->ComputeLevelRange();
  struct Case {
    int32_t ept, ml0, ml1, ml2, ml3;
    double loss;
  };
  const Case cases[] = {
      {0, 0, 0, 100, 130, 0.0},       // extrapolated over 100 points of a 1 dB/point fall
      {135, 10, 90, 150, 190, 30.0},  // the step itself, lines on both plateaus
  };
  for (const Case& c : cases) {
    auto pe = Event(c.ept, c.ml0, c.ml1, c.ml2, c.ml3);
    TSorBlockKeyEvents1E& e = *pe;
    CalcEventLoss(*t, e);
    EXPECT_NEAR(e.ReadLoss * 0.001, c.loss, 0.002) << c.ept;
    EXPECT_STREQ(e.LMT.c_str(), "LS");
  }
}

// The front of a trace has no fibre before it: no loss, and its
// reflection stands above the fibre's line behind it.
TEST(EventParameters, EventWithoutLeadInHasNoLossAndReflectsAboveTheLeadOut)
{
  std::vector<float> v = Line(200, -10, 0.01f);
  for (int32_t i = 0; i < 5; ++i)
    v[static_cast<size_t>(i)] = -4.0f;  // the front's reflection
  v[0] = -30.0f;                        // the first point still rising
  auto t = MakeTrace(v);
  t->ZRVParameters->MAX = 65535;
  t->ComputeLevelRange();
  t->FixedParameters->NF = 40000;  // the noise 40 dB down
  t->FixedParameters->NFSF = 0;
  auto pe = Event(0, 0, 0, 20, 150);
  TSorBlockKeyEvents1E& e = *pe;
  CalcEventReflectance(*t, e);
  CalcEventLoss(*t, e);
  EXPECT_EQ(e.ReadLoss, 0);
  EXPECT_EQ(e.EL, 0);
  // Against the lead-out line at the front (-10 dB): 6 dB high.
  EXPECT_NEAR(e.ER * 0.001, ReflectanceAt(*t, e.ML4, 6.0), 0.01);
  EXPECT_EQ(e.EC.c_str()[0], '1');
}

// The peak marker holds a whole time unit; a point's time need not. The
// peak's level is its point's, not one mixed with the point before it.
TEST(EventParameters, PeakLevelIsThePointsNotInterpolated)
{
  std::vector<float> v(300, -20.0f);
  for (int32_t i = 100; i < 104; ++i)
    v[static_cast<size_t>(i)] = -0.05f;  // saturated, from point 100 on
  // 1.371 time units per point: the time of point 100 is 137.1, and the
  // marker's whole unit lies just before it.
  auto t = MakeTrace(v, 13710);
  t->ZRVParameters->MAX = 65535;
  t->ComputeLevelRange();
  auto pe = Event(static_cast<int32_t>(t->PointToTime(99)), static_cast<int32_t>(t->PointToTime(40)),
                  static_cast<int32_t>(t->PointToTime(95)), static_cast<int32_t>(t->PointToTime(110)),
                  static_cast<int32_t>(t->PointToTime(200)));
  TSorBlockKeyEvents1E& e = *pe;
  CalcEventReflectance(*t, e);
  EXPECT_LT(e.ML4, t->PointToTime(100));
  EXPECT_EQ(e.EC.c_str()[0], '2');  // saturated: the peak reads -0.05 dB
}
