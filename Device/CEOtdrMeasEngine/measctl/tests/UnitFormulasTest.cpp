// The calibration formulas on the unit description.
#include <gtest/gtest.h>

#include <cmath>

#include "TMeasDeviceBase.h"
#include "UnitFormulas.h"

using namespace unitformulas;

namespace {

TEST(MeasctlUnitFormulas, GainSteps)
{
  TUnitOTDR u;
  u.swG_5dB = 5.0;
  u.swG2 = 5.0;
  u.GainIndex = 1;
  EXPECT_DOUBLE_EQ(GainStepDb(u), 5.0);
  // A step of 5 dB gives a factor of 10, which is 10^(5 / 5); the usual 10^(dB / 10) would give
  // about 3.16.
  EXPECT_NEAR(GainRatioFactor(u), 10.0, 1e-12);
  EXPECT_NEAR(GainSwitchFactor(u), 10.0, 1e-12);
}

TEST(MeasctlUnitFormulas, ModeGainPulseTermAndOffsetRoundTrip)
{
  auto u = MakeSingleLaserUnit("SM-1.55", 1550);
  u->pM = 1.0;
  EXPECT_NEAR(ModeGain(*u, 0, 1, 10000), 0.0, 1e-12);
  EXPECT_NEAR(ModeGain(*u, 0, 1, 0), 0.5, 1e-12);
  // The third argument picks the form of the result: 1 gives the 0.5 dB of the line above, 0 the
  // factor 10^(0.5 / 5) = 10^0.1, about 1.26.
  EXPECT_NEAR(ModeGain(*u, 0, 0, 0), std::pow(10.0, 0.1), 1e-12);
  // With a temperature slope in place, the calibration has to allow for the temperature term
  // itself, or reading the gain back at the same pulse would miss 7.25.
  u->dMdT = 0.1;
  u->Temperature = 30;
  CalibrateModeOffset(*u, 500, 7.25);
  EXPECT_NEAR(ModeGain(*u, 0, 1, 500), 7.25, 1e-5);
}

TEST(MeasctlUnitFormulas, DefaultBackscatterByKind)
{
  auto sm = MakeSingleLaserUnit("SM-1.55", 1625);
  EXPECT_FLOAT_EQ(DefaultBackscatter(*sm), -81.0f);
  auto sm1310 = MakeSingleLaserUnit("SM-1.31", 1310);
  EXPECT_FLOAT_EQ(DefaultBackscatter(*sm1310), -79.0f);
}

TEST(MeasctlUnitFormulas, OneLaserIsAlwaysChosen)
{
  auto u = MakeSingleLaserUnit("SM-1.31", 1310);
  for (float length : {0.0f, 10.0f, 200000.0f})
    EXPECT_EQ(ChooseLaserForRange(*u, length), 0);
}

TEST(MeasctlUnitFormulas, BiasLimits)
{
  TUnitOTDR u;
  u.PWMax = 4;
  u.PWMin = 0;
  u.Temperature = 20;
  u.Temperature2 = 20;
  u.CoolerValue = 1.0;
  // A positive cooler value closes both limits onto 2, the middle of 0 to 4; a negative one opens
  // the full range again.
  EXPECT_EQ(PwmLowLimit(u), 2);
  EXPECT_EQ(PwmHighLimit(u), 2);
  u.CoolerValue = -1.0;
  EXPECT_EQ(PwmLowLimit(u), 0);
  EXPECT_EQ(PwmHighLimit(u), 4);
}

TEST(MeasctlUnitFormulas, ApdScoreAtTheMatch)
{
  TUnitOTDR u;
  u.PWMax = 200;
  u.PWMin = 100;
  u.ApdValue1 = 2.0;
  u.kAPD = 1.2;
  // Step 150 is the middle of the range 100 to 200. There the value 2.0 * 1.2 = 2.4 counts as a
  // perfect match with score 1, and a value as far off as 0.05 scores 0.
  u.PwmStep = 150;
  EXPECT_FLOAT_EQ(ApdMatchScore(u, 2.0 * 1.2), 1.0f);
  EXPECT_FLOAT_EQ(ApdMatchScore(u, 0.05), 0.0f);
  u.PWMax = 0;
  u.PWMin = 0;
  EXPECT_FLOAT_EQ(ApdMatchScore(u, 2.0 * 1.2), 1.0f);  // no bias range: no division by zero
}

TEST(MeasctlUnitFormulas, LinearityOffAndBelowZero)
{
  auto u = MakeSingleLaserUnit("SM-1.55", 1550);
  u->LF = 0.1;
  EXPECT_DOUBLE_EQ(LinearityGain(*u, -1.0), 1.0);
  // The gain is 1 + LF * value, here 1 + 0.1 * 0.5; a negative value gets no correction, and
  // neither does any value once the switch is on.
  EXPECT_DOUBLE_EQ(LinearityGain(*u, 0.5), 1.05);
  u->NonlinearityOff = 1;
  EXPECT_DOUBLE_EQ(LinearityGain(*u, 0.5), 1.0);
  EXPECT_DOUBLE_EQ(LinearizedValue(*u, 0.0), 1.0);
}

}  // namespace
