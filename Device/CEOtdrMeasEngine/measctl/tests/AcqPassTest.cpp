// One pass end to end on the simulated hardware: planning, plan upload and
// start, a cycle, its wait and the read-out with zero level and noise.
#include <cmath>

#include "AcqTestSupport.h"
#include "TraceZeroNoise.h"

namespace {

TEST_F(AcqTest, APassOfTheDefaultLinkReadsLevelsZeroAndNoise)
{
  UseLog();
  auto sim = OnSimulator();
  TMeasDevice& d = InitOnSimulator();
  ASSERT_EQ(d.ErrorCode, 0);
  TParametersMF s = TenKmSettings();
  ASSERT_EQ(d.SetupAcquisition(s), 1);
  // 10 km in two phases fits one bank: one segment, no gap.
  EXPECT_EQ(d.PulseTicks, 4);
  EXPECT_EQ(d.ShotsPerCycle, 15);
  EXPECT_EQ(d.CyclesPerPass, 68);
  EXPECT_EQ(s.ScaleAVR, 1020);
  EXPECT_EQ(d.GapPoints, 0);
  EXPECT_EQ(d.ExtraSample, 0);
  EXPECT_EQ(d.SegmentCount(), 1);
  EXPECT_EQ(d.SegmentWord(0, 4), d.SampleCount);
  ASSERT_EQ(d.SetCycle(TCycleRecord::Of(s)), 1);
  ASSERT_EQ(d.WaitCycle(s), 1);
  EXPECT_EQ(d.ShotCount, 1020);

  TAcqTrace a;
  TRangeView w = FinalView(s, d);
  d.PlanReadout(a, w);
  EXPECT_EQ(a.segMain.step, 1);
  // The main segment starts one tick before time zero.
  EXPECT_EQ(a.segMain.start, d.PointIndex(0.0, 0) * 2 - 2);
  ASSERT_GT(a.segMain.count, 7000);
  ASSERT_EQ(d.ReadPass(a), 1) << d.ErrorCode;
  EXPECT_EQ(a.accumulations, 1020);
  // The dark level of the simulated converter is 5 % of full scale.
  ASSERT_GT(a.fullScale, 0u);
  EXPECT_NEAR(static_cast<double>(a.zeroLevel) / a.fullScale, 0.05, 0.002);
  // One shot has sigma 2 codes; 1020 shots add in quadrature.
  const double sigma = 2.0 * std::sqrt(1020.0) * std::ldexp(1.0, d.OutShift);
  EXPECT_NEAR(a.noiseRms, sigma, 0.2 * sigma);
  // Backscatter falls with distance and ends in the noise before 0.95 of
  // the range.
  const uint32_t early = a.segMain.samples[1000], later = a.segMain.samples[4000];
  EXPECT_GT(early, later);
  EXPECT_GT(later, a.zeroLevel + 10 * a.noiseRms);
  const uint32_t tail = a.segMain.samples[a.segMain.count - 10];
  EXPECT_LT(std::fabs(static_cast<double>(tail) - a.zeroLevel), 6.0 * a.noiseRms);
  EXPECT_GT(TraceSnr(a), 1000.0);
  EXPECT_TRUE(log.lines.empty()) << log.lines[0];
}

}  // namespace

namespace {

// The same pass at the other protocol levels: checked forms at level 3,
// the offset converter and the cycle handshake at level 0.
TEST_F(AcqTest, APassReadsAtEveryProtocolLevel)
{
  struct Case {
    uint8_t code;
    uint16_t level;
    double zeroRatio;
  };
  const Case cases[] = {{108, 3, 0.05}, {104, 1, 0.05}, {100, 0, 0.13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    OtdrPersonality p = DefaultOtdrPersonality();
    p.codeByte = c.code;
    auto sim = OnSimulator(p);
    TMeasDevice& d = InitOnSimulator();
    ASSERT_EQ(d.ErrorCode, 0);
    ASSERT_EQ(d.ProtocolLevel, c.level);
    TParametersMF s = TenKmSettings();
    s.Switches.crcMode = c.level == 0 ? 0 : 1;
    ASSERT_EQ(d.SetupAcquisition(s), 1);
    ASSERT_EQ(d.SetCycle(TCycleRecord::Of(s)), 1);
    ASSERT_NE(d.WaitCycle(s), 0);
    TAcqTrace a;
    d.PlanReadout(a, FinalView(s, d));
    ASSERT_EQ(d.ReadPass(a), 1) << d.ErrorCode;
    ASSERT_GT(a.fullScale, 0u);
    EXPECT_NEAR(static_cast<double>(a.zeroLevel) / a.fullScale, c.zeroRatio, 0.01);
    EXPECT_GT(a.segMain.samples[1000], a.zeroLevel + 100 * a.noiseRms);
    EXPECT_EQ(sim->SoftResets(), 0);
    port.reset();
    win::UnregisterStreamDriver(u"OTD1:");
  }
}

}  // namespace

namespace {

// A reference pass loads only the stretches above its floor level; the rest
// comes as runs and reads as no light.
// At level 2 the overload-coded words come with runs; at level 3 the unit
// asks for its overload windows and loads them as plain blocks.
class AcqReferenceLoadTest : public AcqTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(AcqReferenceLoadTest, OnlyTheLevelsAboveTheFloorAreLoaded)
{
  // A strong launch, so that the fibre lies above the floor up to its end.
  OtdrPersonality p = DefaultOtdrPersonality();
  p.codeByte = GetParam();
  p.lasers[0].launchDb = 1.0;
  auto sim = OnSimulator(p);
  TMeasDevice& d = InitOnSimulator();
  // As the model section sets it by default for these code bytes.
  d.CmdOver = GetParam() >= 108 ? 1 : 0;
  TParametersMF s = TenKmSettings();
  s.Switches.crcMode = 1;
  ASSERT_EQ(d.SetupAcquisition(s), 1);
  ASSERT_EQ(d.SetCycle(TCycleRecord::Of(s)), 1);
  ASSERT_EQ(d.WaitCycle(s), 1);
  TAcqTrace a;
  d.PlanReadout(a, FinalView(s, d));
  ASSERT_EQ(d.ReadPass(a), 1);
  const int32_t count = d.SampleCount;
  std::vector<uint32_t> plain(count), reference(count);
  uint32_t fullScale = 0, floor = 0;
  ASSERT_EQ(d.LoadSegment(0, 1, count, plain.data(), &fullScale, nullptr), 1);
  d.PassIndex = 1;
  d.GainRatio = 10.0;
  d.ZeroRatio[1] = 0.05;
  ASSERT_EQ(d.LoadSegment(0, 1, count, reference.data(), &fullScale, &floor), 1);
  EXPECT_EQ(d.ErrorCode, 0);
  ASSERT_GT(floor, 0u);
  // Every point is either loaded (level 2: the sums without their low 6
  // bits; level 3: whole windows of plain sums around the needed stretches)
  // or not needed, reading as no light; every point above the floor is
  // loaded, and the fibre's far end is not.
  const uint32_t grain = 64 * 4, margin = 2 * grain;
  int32_t above = 0, skipped = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t r = reference[static_cast<size_t>(i)], v = plain[static_cast<size_t>(i)];
    if (r == 0 && v + margin < floor) {
      ++skipped;
      continue;
    }
    ASSERT_NEAR(static_cast<double>(r), v, grain) << i;
    if (v > floor + margin)
      ++above;
  }
  EXPECT_GT(above, 100);
  EXPECT_GT(skipped, 100);
  d.PassIndex = 0;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Levels, AcqReferenceLoadTest, ::testing::Values(uint8_t{107}, uint8_t{108}));
