// The receiver registers of the current laser, the bias code and the
// sensor conversions.
#include <cstring>

#include "AcqTestSupport.h"

namespace {

void GiveClock(TMeasDeviceRoot& d, double clock)
{
  std::memcpy(d.DevInfo.data() + devinfo::kClockValue, &clock, sizeof clock);
}

TEST(AcqReceiverPath, BiasCodeByStepCount)
{
  TMeasDevice d;
  TUnitOTDR& u = *d.Unit;
  u.PWMax = 200;
  u.PwmStep = 10;
  EXPECT_EQ(d.ApdGainCode(0), 20);  // q = 201 / 128 = 1
  EXPECT_EQ(d.ApdGainCode(1), 0);
  u.PWMax = 64;
  EXPECT_EQ(d.ApdGainCode(0), 40);  // (256 / 64) x 10
  u.PWMax = 3;
  u.PwmStep = 2;
  u.CoolerValue = 4.0;
  u.Temperature = 36.0;
  EXPECT_EQ(d.ApdGainCode(0), 128);
  EXPECT_EQ(u.PwmStep, 3);
  u.CoolerValue = 0.01;
  u.Temperature = 4.0;
  EXPECT_EQ(d.ApdGainCode(0), 0);
  u.PWMax = 0;
  EXPECT_EQ(d.ApdGainCode(0), 0);
  // A step beyond the count stays a one-byte register value.
  u.PWMax = 4;
  u.PwmStep = 64;
  u.CoolerValue = -1.0;
  EXPECT_EQ(d.ApdGainCode(0), 128);
  // The top steps never reach the register number's byte.
  struct Row {
    int32_t steps, step, code;
  };
  for (const Row& r : {Row{128, 127, 254}, Row{128, 128, 254}, Row{129, 129, 254}, Row{200, 127, 254},
                       Row{254, 200, 254}, Row{255, 255, 254}}) {
    u.PWMax = r.steps;
    u.PwmStep = r.step;
    EXPECT_EQ(d.ApdGainCode(0), r.code) << r.steps << " steps, step " << r.step;
  }
}

TEST_F(MeasDeviceTest, PathRegistersForTheCurrentLaserAreSentOnceEach)
{
  TMeasDevice& d = OnScript(107);
  GiveClock(d, 80.0);
  d.Unit = MakeSingleLaserUnit("SM-1.55", 1550);
  d.Unit->Lasers[0].Tfrc = 0;
  d.Unit->PWMax = 4;
  d.Unit->PwmStep = 2;
  d.PulseTicks = 4;  // 100 ns: filter 1
  d.AfterStop = 0;
  // Bias 64, switch: M gain on (64), filter word 4.
  Expect("> 85 08 40\n> 85 0A 40\n> 85 0E 84\n");
  EXPECT_EQ(d.SetPath(), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure() << Hex(script->Written());
  // Nothing changed: nothing sent.
  EXPECT_EQ(d.SetPath(), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  // A dark pass after a stop: the after-stop and no-pulse bits, filter 0.
  d.PulseTicks = 0;
  d.AfterStop = 1;
  Expect("> 85 0A A4\n> 85 0E 80\n");
  EXPECT_EQ(d.SetPath(), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure() << Hex(script->Written());
}

TEST_F(MeasDeviceTest, TemperatureChannelsConvertTheirReadings)
{
  TMeasDevice& d = OnScript(107);
  d.Unit->U25 = 100;
  d.Unit->U25A = 0;
  // Channel 21: (r x 0.0195... + 0.5 - 100) x 0.5 + 25; r = 5094 gives 25.0.
  Expect("> A5 15\n< E6 13\n");
  double t = 0.0;
  EXPECT_EQ(d.ReadTemperatures(t, 0), 1);
  EXPECT_NEAR(t, (5094 * 0.01953154802777142 + 0.5 - 100) * 0.5 + 25, 1e-12);
  EXPECT_DOUBLE_EQ(d.Unit->Temperature, t);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  // No reply: error 38.
  EXPECT_EQ(d.ReadTemperatures(t, 0), 0);
  EXPECT_EQ(d.ErrorCode, 38);
}

}  // namespace
