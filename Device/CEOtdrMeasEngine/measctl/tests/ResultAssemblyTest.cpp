// The assembly of the result trace: an acquired pass becomes levels,
// points, "LINF" values and maker-block words; the decision to finish or
// to move to the next phase; the step window.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <memory>

#include "NonlinearityCorrection.h"
#include "ResultDeviceFixture.h"
#include "ResultTraceFixtures.h"
#include "TPassTable.h"
#include "TraceAccumulation.h"
#include "TraceZeroNoise.h"

namespace {

constexpr int32_t kPoints = 200;

// A pass of 200 full-resolution points falling 0.05 dB a point from the
// full span of 1e6 above a zero of 1000.
void MakePass(TAcqTrace& a)
{
  a.zeroLevel = 1000;
  a.fullScale = 1000 + 1000000;
  a.accumulations = 64;
  a.noiseStart = 150;
  a.noiseLength = 50;
  a.segMain.start = 0;
  a.segMain.step = 1;
  a.segMain.count = kPoints;
  a.segMain.Allocate();
  for (int32_t i = 0; i < kPoints; ++i)
    a.segMain.samples[i] = 1000 + static_cast<uint32_t>(std::lround(1e6 * std::pow(10.0, -i / 100.0)));
  CorrectNonlinearity(a, 0.0f, 0.0f, 0);
}

}  // namespace

class ResultAssembly : public ResultDeviceTest {
protected:
  ResultAssembly()
  {
    dev.Takt = 2;
    dev.Serial = 1;
    dev.PulseTicks = 4;
    dev.ZeroRatio[0] = 0.05;
    dev.ZeroRatio[1] = 0.04;
    dev.AcquisitionStartTick = GetTickCount();
    clock->Advance(12345);
    settings.ExtraWindow = 0.0;
    dev.MeasParams = std::make_unique<TParametersMF>(settings);
    dev.PrepareResultTrace(*dev.MeasParams, &trace);
    trace.MeasuredWindowEnd = 10000.0;
    MakePass(pass);
  }

  TSorData trace;
  TAcqTrace pass;
};

TEST_F(ResultAssembly, PassBecomesLevelsPointsAndLinearValues)
{
  TAcqTrace copy;
  copy.Assign(pass);
  const double snr = TraceSnr(copy);
  dev.FillResultTrace(&pass, &trace);

  const TSorBlockZRVParameters& z = *trace.ZRVParameters;
  // The 24-bit full scale is the floor of the scale: 36.123 dB.
  EXPECT_EQ(z.MAX, 36123);
  EXPECT_EQ(z.Flags & 0x3000, 0);
  const double ms = z.MAX * z.Scale * 1e-6;
  const float y = static_cast<float>(std::pow(10.0, ms / 5.0) / 1e6);

  const TSorBlockDataPoints1SF& points = *trace.DataPoints->FirstGroup();
  ASSERT_EQ(points.Count(), kPoints);
  ASSERT_EQ(trace.DataPoints->Levels.size(), static_cast<size_t>(kPoints));
  TEmbData1E* linear = trace.EmbData->FindItem("LINF");
  ASSERT_NE(linear, nullptr);
  ASSERT_EQ(linear->GetLinearPoints().size(), static_cast<size_t>(kPoints));
  EXPECT_EQ(linear->DataSize, 4 * kPoints);
  for (int32_t i = 0; i < kPoints; i += 13) {
    // 5 lg of the level over the span: 0.05 dB a point.
    EXPECT_NEAR(trace.DataPoints->Levels[i], -0.05 * i, 0.002) << i;
    EXPECT_NEAR(points.Points[i], 50 * i, 2) << i;
    const float x = static_cast<float>(pass.segMain.samples[i] - 1000) * y;
    EXPECT_FLOAT_EQ(linear->GetLinearPoints()[i], x) << i;
  }

  const TSorBlockFixedParameters& f = *trace.FixedParameters;
  EXPECT_EQ(f.NAV, 64);
  EXPECT_EQ(f.AR, 500000);
  EXPECT_EQ(f.AT, 123);  // 12.345 s
  ASSERT_EQ(f.TPW, 1);
  EXPECT_EQ(f.PWU[0], 100);
  EXPECT_EQ(f.DS[0], 2500000);  // 50 ns a point
  EXPECT_EQ(f.NPPW[0], kPoints);
  EXPECT_EQ(f.PO, 0);

  // Maker words.
  EXPECT_EQ(z.LF, 0);
  EXPECT_EQ(z.LFPO, 0);
  EXPECT_EQ(z.Correction[0], 700);  // 100 ns below the laser's 200 ns limit
  EXPECT_EQ(z.GainStepRef(), 0);
  EXPECT_EQ(z.dM, 0);
  EXPECT_EQ(z.ZeroRatioDiff(), 100);
  EXPECT_EQ(z.ZERO, 65);  // 1000 / 1001000 of 65535
  EXPECT_EQ(z.Modes[0].NPMM, kPoints);
  EXPECT_EQ(z.Modes[0].AVMM, 64);
  EXPECT_EQ(z.Modes[0].BWU1, 22);  // hardware word 6 + word 5
  EXPECT_EQ(z.Modes[0].BWU2, 1000);
  EXPECT_EQ(z.Modes[0].GU, 5);
  EXPECT_EQ(z.Modes[0].SER, 1);
  EXPECT_EQ(z.PWM, 64);
  EXPECT_EQ(z.ApdWord1(), 0);
  EXPECT_EQ(z.ApdWord2(), 0);

  // The noise record restarts with the first portion.
  const uint16_t s = static_cast<uint16_t>(z.LinearToRelativeLevel(snr) * 1000.0);
  EXPECT_EQ(static_cast<uint16_t>(z.SNL), s);
  EXPECT_EQ(z.NASF, 64);
  ASSERT_EQ(z.TNL, 1);
  EXPECT_EQ(z.NoiseSteps[0].NAVR, 1);
  EXPECT_EQ(z.NoiseSteps[0].SNR, 0);
  TSorBlockFixedParameters floor;
  floor.NFSF = 10000;
  floor.SetNoiseFloor(2.4 - static_cast<int16_t>(s) * 0.001);
  EXPECT_EQ(f.NF, floor.NF);
  EXPECT_EQ(f.NFSF, floor.NFSF);
}

// The host analyses the trace between steps; its analysis keeps the points
// it saw as the unfiltered copy and marks the trace filtered. The next fill
// is a fresh measurement: that copy of an earlier step must not come back
// (the writer stores the copy when there is one).
TEST_F(ResultAssembly, AFreshResultDropsThePointsAnEarlierAnalysisKept)
{
  dev.FillResultTrace(&pass, &trace);
  auto earlier = std::make_unique<TSorBlockDataPoints>();
  earlier->Assign(trace.DataPoints.get());
  earlier->FirstGroup()->Points.resize(kPoints / 10);
  trace.AltDataPoints = std::move(earlier);
  trace.ZRVParameters->Flags |= 0x0002;

  TAcqTrace next;
  next.Assign(pass);
  dev.FillResultTrace(&next, &trace);
  EXPECT_EQ(trace.AltDataPoints, nullptr);
  EXPECT_EQ(trace.ZRVParameters->Flags & 0x0002, 0);
  EXPECT_EQ(trace.DataPoints->FirstGroup()->Count(), kPoints);
}

TEST_F(ResultAssembly, OffsetsOfTheWindowAndTheFirstPoint)
{
  dev.FillResultTrace(&pass, &trace);
  const double t0 = dev.StartDelay();
  const double pp = dev.PointSpacing();
  const double tLast = kPoints * pp + t0;
  EXPECT_EQ(trace.ZRVParameters->dOwt0, static_cast<int16_t>((0.0 - t0) * 5.0));
  EXPECT_EQ(trace.ZRVParameters->dOwt1, static_cast<int16_t>((10000.0 - tLast) * 5.0));
  // t0 x 5 less the fibre offset 48980.8 of the temperature record.
  const int32_t ao = static_cast<int32_t>(static_cast<int32_t>(t0 * 5.0) - 48980.8);
  EXPECT_EQ(trace.FixedParameters->AO, ao);
  if (ao < 0) {
    EXPECT_EQ(trace.FixedParameters->FPO, -ao);
  }
}

TEST_F(ResultAssembly, PulseGroupsFollowTheSegments)
{
  TAcqTrace a;
  a.zeroLevel = 10;
  a.fullScale = 1010;
  a.accumulations = 64;
  FillSegment(a.segFirst, 0, 8, {500, 400});
  FillSegment(a.segMain, 16, 1, {300, 200, 100, 90});
  FillSegment(a.segLast, 20, 8, {80, 70, 60});
  a.segMain.phases = 2;
  CorrectNonlinearity(a, 0.0f, 0.0f, 0);
  dev.FillResultTrace(&a, &trace);
  const TSorBlockFixedParameters& f = *trace.FixedParameters;
  ASSERT_EQ(f.TPW, 3);
  const double pp = dev.PointSpacing();
  EXPECT_EQ(f.DS[0], static_cast<int32_t>(8 * pp * 50000.0));
  EXPECT_EQ(f.DS[1], static_cast<int32_t>(pp / 2 * 50000.0));
  EXPECT_EQ(f.DS[2], static_cast<int32_t>(8 * pp * 50000.0));
  EXPECT_EQ(f.NPPW[0], 2);
  EXPECT_EQ(f.NPPW[1], 4);
  EXPECT_EQ(f.NPPW[2], 3);
  for (int16_t w : f.PWU)
    EXPECT_EQ(w, 100);
  EXPECT_EQ(trace.DataPoints->FirstGroup()->Count(), 9);
  EXPECT_EQ(trace.ZRVParameters->Modes[0].NPMM, 9);
  // The head starts at the first segment, the tail ends with the last.
  const double t0 = dev.StartDelay();
  // The field keeps the low 16 bits of the whole value, as the module stores it.
  EXPECT_EQ(trace.ZRVParameters->dOwt1,
            static_cast<int16_t>(static_cast<int64_t>((10000.0 - (20 + 24) * pp - t0) * 5.0)));
}

TEST_F(ResultAssembly, AssembledTraceSurvivesTheFile)
{
  dev.FillResultTrace(&pass, &trace);
  std::unique_ptr<TSorData> back = RoundTrip(trace);
  EXPECT_EQ(back->DataPoints->FirstGroup()->Points, trace.DataPoints->FirstGroup()->Points);
  for (int32_t i = 0; i < kPoints; i += 17)
    EXPECT_NEAR(back->DataPoints->Levels[i], trace.DataPoints->Levels[i], 0.001) << i;
  const TSorBlockZRVParameters& z = *back->ZRVParameters;
  EXPECT_EQ(z.MAX, trace.ZRVParameters->MAX);
  EXPECT_EQ(z.SNL, trace.ZRVParameters->SNL);
  EXPECT_EQ(z.NASF, 64);
  EXPECT_EQ(z.TNL, 1);
  EXPECT_EQ(z.Correction[0], 700);
  EXPECT_EQ(z.ZeroRatioDiff(), 100);
  EXPECT_EQ(back->FixedParameters->DS[0], trace.FixedParameters->DS[0]);
  EXPECT_EQ(back->FixedParameters->AO, trace.FixedParameters->AO);
  EXPECT_EQ(back->FixedParameters->NF, trace.FixedParameters->NF);
  // The instrument's own measured points read back as authentic.
  EXPECT_EQ(back->NotAuthentic, 0);
  // The reader rebuilds the linear values from the stored levels.
  TEmbData1E* linear = back->EmbData->FindItem("LINF");
  ASSERT_NE(linear, nullptr);
  const float want = trace.EmbData->FindItem("LINF")->GetLinearPoints()[20];
  EXPECT_NEAR(linear->GetLinearPoints()[20], want, want * 1e-3);
}

TEST_F(ResultAssembly, LaterPortionsGrowTheNoiseRecord)
{
  dev.FillResultTrace(&pass, &trace);
  TAcqTrace second;
  MakePass(second);
  second.accumulations = 128;
  dev.FillResultTrace(&second, &trace);
  const TSorBlockZRVParameters& z = *trace.ZRVParameters;
  EXPECT_EQ(z.NASF, 64);
  EXPECT_GE(z.TNL, 2);
  int16_t level = 0;
  int32_t repetitions = 0;
  z.GetNoiseLevel(z.TNL, level, repetitions);
  EXPECT_EQ(repetitions, 128);
  EXPECT_EQ(trace.FixedParameters->NAV, 128);
}

TEST_F(ResultAssembly, DepthOfTheScale)
{
  struct Case {
    const char* id;
    double sc;
    uint16_t rangeBits;  // expected flags bits 12-13, with 0x1000 set before
    uint16_t otherBit;
  };
  const Case cases[] = {
      {"UNIT-1", 46.0, 0x1000, 0},  // 46 dB: the class stays
      {"UNIT-1", 47.0, 0x2000, 0}, {"UNIT-1", 51.0, 0x3000, 0},
      {"UNIT-1", 60.0, 0x3000, 0}, {"AELB", 0.0, 0x1000, 0x4000},
  };
  for (const Case& c : cases) {
    dev.Unit->ID = c.id;
    dev.Unit->SC = c.sc;
    TAcqTrace a;
    MakePass(a);
    trace.ZRVParameters->Flags = (trace.ZRVParameters->Flags & ~0x7000) | 0x1000;
    dev.FillResultTrace(&a, &trace);
    const TSorBlockZRVParameters& z = *trace.ZRVParameters;
    EXPECT_EQ(z.Flags & 0x3000, c.rangeBits) << c.id << " " << c.sc;
    EXPECT_EQ(z.Flags & 0x4000, c.otherBit) << c.id;
    if (c.sc > 0.0)
      EXPECT_NEAR(z.MAX, c.sc * 1000.0, 1) << c.sc;
    else
      EXPECT_NEAR(z.MAX, 32500, 1);  // 10^6.5
  }

  // A large gain ratio sets the depth by the relative gain.
  dev.Unit->ID = "UNIT-1";
  dev.Unit->SC = 0.0;
  dev.GainRatio = 4.0;
  TAcqTrace a;
  MakePass(a);
  dev.FillResultTrace(&a, &trace);
  EXPECT_EQ(trace.ZRVParameters->MAX, 45000);
}

TEST_F(ResultAssembly, PointsAboveTheTopAndBelowTheScaleAreHeld)
{
  // A scale factor of 500 for temperature units doubles the raw values; the
  // unit's 30 dB scale puts the full span at 0 dB.
  dev.TsMode = 1;
  dev.Unit->SC = 30.0;
  TAcqTrace a;
  a.zeroLevel = 1000;
  a.fullScale = 2000;
  a.accumulations = 64;
  MakeMain(a, 0, 1, {5000, 2000, 1500, 1000, 0});
  CorrectNonlinearity(a, 0.0f, 0.0f, 0);
  dev.FillResultTrace(&a, &trace);
  const TSorBlockDataPoints1SF& points = *trace.DataPoints->FirstGroup();
  EXPECT_EQ(points.SF, 500);
  EXPECT_EQ(trace.ZRVParameters->MAX, 30000);
  EXPECT_EQ(points.Points[0], 0);  // above 0 dB: 0 dB
  EXPECT_FLOAT_EQ(trace.DataPoints->Levels[0], 0.0f);
  EXPECT_NEAR(points.Points[1], 0, 1);
  EXPECT_NEAR(points.Points[2], 2 * 1505, 4);  // -1.505 dB at SF 500
  EXPECT_NEAR(points.Points[3], 60000, 2);     // zero light: the floor
  EXPECT_EQ(points.Points[4], 65535);          // -60 dB: beyond the 16 bits
  EXPECT_NEAR(trace.DataPoints->Levels[4], -60.0f, 0.01f);
}

TEST_F(ResultAssembly, FastModeDropsTheNoiseRecordAndKeepsTheTime)
{
  trace.ZRVParameters->Flags |= 0x0001;
  trace.FixedParameters->AT = 7;
  trace.ZRVParameters->AppendAveragingStep(3000, 64);
  dev.FillResultTrace(&pass, &trace);
  EXPECT_EQ(trace.ZRVParameters->TNL, 0);
  EXPECT_TRUE(trace.ZRVParameters->NoiseSteps.empty());
  EXPECT_EQ(trace.FixedParameters->AT, 7);
}

TEST_F(ResultAssembly, NothingWithoutAccumulations)
{
  pass.accumulations = 0;
  trace.FixedParameters->NAV = 5;
  dev.FillResultTrace(&pass, &trace);
  dev.FillResultTrace(nullptr, &trace);
  EXPECT_EQ(trace.FixedParameters->NAV, 5);
  EXPECT_EQ(trace.DataPoints->FirstGroup()->Count(), 0);
}

TEST_F(ResultAssembly, StepWindowFollowsTheSettings)
{
  struct Case {
    int32_t mode;
    double viewStart;
    int32_t points;
  };
  const Case cases[] = {
      {-1, 123.0, 0}, {1, 0.0, 800}, {2, 0.0, 800}, {3, 123.0, 800}, {5, 0.0, 15360}, {6, 0.0, 15360},
  };
  for (const Case& c : cases) {
    TRangeView w;
    w.viewStart = 123.0;
    w.viewEnd = 456.0;
    w.viewPoints = 800;
    w.viewMode = c.mode;
    dev.UpdateStepWindow(w);
    EXPECT_DOUBLE_EQ(w.rangeEnd, 100000.0) << c.mode;
    EXPECT_DOUBLE_EQ(w.rangeMark, 95000.0) << c.mode;
    EXPECT_DOUBLE_EQ(w.noisePosition, 95000.0) << c.mode;
    EXPECT_DOUBLE_EQ(w.windowStart, 0.0) << c.mode;
    EXPECT_DOUBLE_EQ(w.windowEnd, 100000.0) << c.mode;
    EXPECT_DOUBLE_EQ(w.viewStart, c.viewStart) << c.mode;
    EXPECT_EQ(w.viewPoints, c.points) << c.mode;
  }
}

TEST_F(ResultAssembly, NullArgumentsAreRefused)
{
  TRangeView w;
  EXPECT_EQ(dev.AssembleResult(nullptr, &trace, &dev.StopRequest), 2);
  EXPECT_EQ(dev.ErrorCode, 2);
  dev.ErrorCode = 0;
  EXPECT_EQ(dev.AssembleResult(&w, nullptr, &dev.StopRequest), 2);
  EXPECT_EQ(dev.ErrorCode, 2);
}

// The decision is taken before the read; a read that fails (the device's
// error is already set) then ends the measurement.
class ResultDecision : public ResultAssembly {
protected:
  ResultDecision()
  {
    TParametersMF& s = *dev.MeasParams;
    s.AVR = 16;
    s.ScaleAVR = 4;
    s.Serial = 4;
    dev.CyclesPerPass = 1;
    dev.ShotsPerCycle = 4;
    dev.ErrorCode = 7;
    dev.SumTrace = std::make_unique<TAcqTrace>();
    dev.RefTrace = std::make_unique<TAcqTrace>();
    dev.SumTrace->accumulations = 0;
    trace.DataPoints->FirstGroup()->Points.assign(10, 123);
  }

  int32_t Assemble(TRangeView& w)
  {
    w.viewMode = 2;
    w.viewPoints = 800;
    return dev.AssembleResult(&w, &trace, &dev.StopRequest);
  }
};

TEST_F(ResultDecision, CountReachedGivesTheFinalView)
{
  dev.ShotCount = 64;  // 16 x 4
  TRangeView w;
  EXPECT_EQ(Assemble(w), 7);
  EXPECT_EQ(w.viewMode, 5);
  EXPECT_EQ(w.viewPoints, dev.BufferLimit);
  // The failed read ends the measurement and keeps the trace's points.
  EXPECT_EQ(dev.StopRequest, 1);
  EXPECT_EQ(dev.SumTrace, nullptr);
  EXPECT_EQ(dev.RefTrace, nullptr);
  EXPECT_EQ(dev.PassTable, nullptr);
  EXPECT_EQ(trace.AveragingOverride, 0);
  EXPECT_EQ(trace.DataPoints->FirstGroup()->Points, std::vector<uint16_t>(10, 123));
}

TEST_F(ResultDecision, PortionsThatCannotBeShownGiveNoView)
{
  struct Case {
    int32_t shots;
    int32_t viewMode;
  };
  const Case cases[] = {
      {60, -1},  // 4 x 15: not a read-out count
      {48, 2},   // 4 x 12
      {2, 2},    // below one averaging step
  };
  for (const Case& c : cases) {
    dev.ShotCount = c.shots;
    dev.StopRequest = 0;
    TRangeView w;
    Assemble(w);
    EXPECT_EQ(w.viewMode, c.viewMode) << c.shots;
  }
}

TEST_F(ResultDecision, TimeBudgetLessTheBlockDeduction)
{
  // 30 s less 700 x (100000 ns x 4 shots x 4) = 29998.88 ms.
  dev.MeasParams->flTime = 1;
  dev.MeasParams->TimeS = 30;
  struct Case {
    uint32_t elapsed;
    int32_t viewMode;
  };
  const Case cases[] = {{29998, 2}, {29999, 5}};
  for (const Case& c : cases) {
    dev.StopRequest = 0;
    dev.AcquisitionStartTick = GetTickCount() - c.elapsed;
    TRangeView w;
    Assemble(w);
    EXPECT_EQ(w.viewMode, c.viewMode) << c.elapsed;
  }
}

TEST_F(ResultDecision, LastPhaseOfAnInterleavedPass)
{
  // Two phases: target ceil(16 / 2) = 8 cycles of 4 shots.
  dev.PassTable.reset(new TPassTable(1, 2));
  TAcqTrace stored;
  stored.accumulations = 32;
  StoreTraceCopy(*dev.PassTable, stored, 0, 0);
  dev.ShotCount = 32;
  TRangeView w;
  Assemble(w);
  EXPECT_EQ(w.viewMode, 5);

  // No cycles: nothing to count, and no division by zero.
  dev.PassTable.reset(new TPassTable(1, 2));
  dev.CyclesPerPass = 0;
  dev.StopRequest = 0;
  TRangeView v;
  Assemble(v);
  EXPECT_EQ(v.viewMode, 2);  // nothing counted, 32 = 4 x 8 can be shown
}

TEST_F(ResultDecision, ACallersStopIsNotReplacedByTheDecision)
{
  // The count is reached, but an abort asked for before stays an abort:
  // no final view.
  dev.ShotCount = 64;
  dev.StopRequest = 3;
  TRangeView w;
  Assemble(w);
  EXPECT_EQ(w.viewMode, -1);
  EXPECT_EQ(w.viewPoints, 0);
}
