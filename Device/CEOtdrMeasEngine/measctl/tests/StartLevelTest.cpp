// The fibre start levels after the length detection and the light level at
// the port.
#include <cmath>
#include <cstring>

#include "AcqTestSupport.h"

namespace {

void GiveClock(TMeasDeviceRoot& d, double clock)
{
  std::memcpy(d.DevInfo.data() + devinfo::kClockValue, &clock, sizeof clock);
}

TEST(StartLevels, PortLightLevelAtOrBelowTheDarkLevel)
{
  TMeasDevice d;
  TUnitOTDR& u = *d.Unit;
  u.G23 = 20.0;
  d.PassIndex = 0;
  d.ZeroRatio[0] = 0.0;
  const double y = 0.5 / 4095.0 / 20.0;
  EXPECT_DOUBLE_EQ(d.PortLightLevel(0), y * 65535.0);
  EXPECT_DOUBLE_EQ(d.PortLightLevel(1), 10 * std::log10(y));
  // A zero level below the receiver's offset at the present temperature.
  u.A25 = 100;
  u.dAdT = 2.0;
  u.Temperature = 30.0;
  d.ZeroRatio[0] = 105.0 / 4095.0;  // 105 counts, offset 100 + 5 x 2
  EXPECT_DOUBLE_EQ(d.PortLightLevel(0), y * 65535.0);
}

TEST(StartLevels, PortLightLevelOfEachMode)
{
  TMeasDevice d;
  TUnitOTDR& u = *d.Unit;
  u.G23 = 10.0;
  u.A25 = 50;
  u.dAdT = 0.0;
  u.swG_5dB = 5.0;
  u.GainIndex = 1;  // one gain step of 5 dB
  u.dM = 0.75;
  u.NonlinearityOff = 1;  // no linearity gain
  d.PassIndex = 2;
  d.ZeroRatio[2] = 450.0 / 4095.0;  // 400 counts of light
  const double y = 400.0 / 4095.0 / 10.0;
  EXPECT_NEAR(d.PortLightLevel(1), 10 * std::log10(y), 1e-9);
  // Mode 3 on the second reference adds the gain step.
  EXPECT_NEAR(d.PortLightLevel(3), 10 * std::log10(y * 10.0), 1e-9);
  // Mode 2 adds it too, and takes off the pre-heat term in the main mode.
  EXPECT_NEAR(d.PortLightLevel(2), 10 * std::log10(y * 10.0), 1e-9);
  u.NonlinearityOff = 0;
  u.LF = 0.0;
  EXPECT_NEAR(d.PortLightLevel(2), 10 * std::log10(y * 10.0) - 1.5, 1e-9);
}

// The start-level probe on a script: nothing is sent when it stops early.
class StartLevelScript : public MeasDeviceTest {
protected:
  TMeasDevice& Prepare(int32_t iFb)
  {
    TMeasDevice& d = OnScript(107);
    GiveClock(d, 80.0);
    d.Unit = MakeDualLaserUnit("SMD/1.31/1.55", 1310, 1550);
    d.Unit->ActiveLaser = 1;
    for (TLaserRecord& l : d.Unit->Lasers)
      l.iFb = iFb;
    return d;
  }
};

TEST_F(StartLevelScript, NoRoomBeforeAShortFibreMeasuresNothing)
{
  // Length 1500: d = +1, Serial 4, 12.5 ns points; iFb 50 puts the fibre
  // start at point 1.
  TMeasDevice& d = Prepare(50);
  d.DetectedLength = 1500;
  d.StartLossDb = 1.25f;
  d.BackscatterRatio = 2.5f;
  TParametersMF s = TenKmSettings();
  TAcqTrace t;
  double backscatter = -1.0, loss = -1.0;
  EXPECT_EQ(d.RefineStartLevels(1500, s, t, backscatter, loss), 0);
  EXPECT_TRUE(script->Written().empty());
  EXPECT_EQ(backscatter, -1.0);
  EXPECT_EQ(loss, -1.0);
  EXPECT_EQ(d.StartLossDb, 1.25f);
  EXPECT_EQ(d.BackscatterRatio, 2.5f);
  // The probe settings reached the cycle copies; the active laser is back.
  EXPECT_EQ(d.Serial, 4);
  EXPECT_EQ(d.Takt, 2);
  EXPECT_EQ(d.SumScale, 1.0);
  EXPECT_EQ(d.Unit->ActiveLaser, 1);
}

// Direction and probe geometry by length, on the simulated fibre.
struct Direction {
  int32_t length;
  int32_t detected;
  uint16_t serial;
};

class StartLevelDirection : public AcqTest, public ::testing::WithParamInterface<Direction> {};

TEST_P(StartLevelDirection, ProbesWithTheSerialOfItsDirection)
{
  const Direction& c = GetParam();
  OnSimulator();
  TMeasDevice& d = InitOnSimulator();
  ASSERT_EQ(d.ErrorCode, 0);
  d.Unit->Lasers[0].iFb = 2000;
  d.DetectedLength = c.detected;
  TParametersMF s = TenKmSettings();
  TAcqTrace t;
  double backscatter = 0.0, loss = 0.0;
  const int32_t result = d.RefineStartLevels(c.length, s, t, backscatter, loss);
  EXPECT_TRUE(result == 0 || result == 3) << result;
  EXPECT_EQ(d.ErrorCode, 0);
  EXPECT_EQ(d.Serial, c.serial);
  EXPECT_EQ(d.Takt, 2);
  EXPECT_EQ(d.Unit->ActiveLaser, 0);
  if (result == 3) {
    EXPECT_EQ(loss, d.StartLossDb);
    EXPECT_TRUE(std::isfinite(backscatter));
    EXPECT_EQ(d.Unit->Lasers[0].MeasuredStartLoss, d.StartLossDb);
    EXPECT_EQ(d.Unit->Lasers[0].MeasuredBackscatter, static_cast<float>(backscatter));
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, StartLevelDirection,
                         ::testing::Values(Direction{5000, 5000, 4},        // short: +1, 12.5 ns
                                           Direction{150000, 150000, 2},    // 0, 100 ns
                                           Direction{250000, 250000, 1},    // long: -1, 50 ns
                                           Direction{100000, 150000, 1}));  // judged end short of the detected length

}  // namespace

namespace {

// The level reading of service code 15 from the port-light channel.
TEST_F(AcqTest, PortLevelReadingAgainstTheChannelReference)
{
  OtdrPersonality p = DefaultOtdrPersonality();
  p.channel22 = 2000;
  OnSimulator(p);
  TMeasDevice& d = InitOnSimulator();
  ASSERT_EQ(d.ErrorCode, 0);
  TUnitOTDR& u = *d.Unit;
  u.oPW = 800;  // reference count: 100 counts of offset
  u.ALV = -20.0;
  u.dM = 0.0;
  int32_t in = 1;
  int32_t* record = nullptr;
  void* out = &record;
  // The raw count times 8 is the answer, the level goes to in (x 1000).
  EXPECT_EQ(d.ServiceFunction(15, &in, out), 16000);
  const double level = 10 * std::log10(1900 * 1.5259021896696422e-5) - 20.0;
  EXPECT_EQ(in, static_cast<int32_t>(1000 * level));
  EXPECT_EQ(u.NonlinearityOff, 1);
  // A level limit above 10 dB refuses the reading.
  u.VVV = 12.0;
  in = 1;
  EXPECT_EQ(d.ServiceFunction(15, &in, out), 0);
  EXPECT_EQ(in, 1);
  // The raw form of the reading: the count times 8, in the level.
  u.VVV = 0.0;
  double raw = 0.0;
  EXPECT_EQ(d.MeasurePortLevel(raw, -1), 1);
  EXPECT_EQ(raw, 16000.0);
}

}  // namespace

namespace {

// Direction 0: a strong laser whose detection bins show a weak start
// (q below 1.25) probes with twice the pulse.
struct StrongLaser {
  double p1;
  uint16_t pulseTicks;  // 25 ns ticks
};

class StartLevelPulse : public AcqTest, public ::testing::WithParamInterface<StrongLaser> {};

TEST_P(StartLevelPulse, DoublesThePulseOfAStrongLaser)
{
  OnSimulator();
  TMeasDevice& d = InitOnSimulator();
  ASSERT_EQ(d.ErrorCode, 0);
  d.Unit->Lasers[0].P1 = GetParam().p1;
  d.Unit->Lasers[0].iFb = 2000;
  d.DetectedLength = 150000;
  // Detection bins of equal level: q = (100 + 100 - 100) / 100 = 1.0.
  TAcqTrace t;
  t.segMain.step = 4;
  t.segMain.count = 64;
  t.segMain.Allocate();
  for (int32_t i = 0; i < 64; ++i)
    t.segMain.samples[static_cast<size_t>(i)] = 100;
  t.span = 100;
  double backscatter = 0.0, loss = 0.0;
  d.RefineStartLevels(150000, TenKmSettings(), t, backscatter, loss);
  EXPECT_EQ(d.ErrorCode, 0);
  EXPECT_EQ(d.Serial, 2);
  EXPECT_EQ(d.PulseTicks, GetParam().pulseTicks);
}

INSTANTIATE_TEST_SUITE_P(P1, StartLevelPulse, ::testing::Values(StrongLaser{9.0, 8}, StrongLaser{8.0, 4}));

}  // namespace
