// The photodiode bias regulation: fixed and absent bias, the periodic check,
// and the regulation converging on a simulated photodiode receiver.
#include <cmath>

#include "AcqTestSupport.h"
#include "UnitFormulas.h"

namespace {

// An APD unit: 127 bias steps, bias-dependent noise in the receiver.
OtdrPersonality ApdPersonality()
{
  OtdrPersonality p = DefaultOtdrPersonality();
  p.apd = true;
  p.unitText =
      "MFID=OR-720\r\nMN=720\r\n[Unit]\r\nSN=SIM\r\nID=SM-1.55\r\nOMSN=0042\r\nTL=1\r\n"
      "PWMax=127\r\nkAPD=1.2\r\n[SM-1.55]\r\nNW=1550\r\nAW=1550\r\nP1=2.0\r\nTmax=20000\r\n";
  return p;
}

TEST_F(MeasDeviceTest, FixedBiasIsProgrammedAndAnswered)
{
  TMeasDevice& d = OnScript(107);
  TUnitOTDR& u = *d.Unit;
  u.PWMax = 127;
  u.PWFix = 40;
  u.PwmStart = 64;
  // (256 / 127) x 40 = 80.
  Expect("> 85 08 50\n");
  EXPECT_EQ(d.AdjustApdBias(0), 40);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  EXPECT_EQ(u.PwmStep, 40);
  EXPECT_EQ(u.PwmStart, 40);
  u.PwmStart = 10;
  EXPECT_EQ(d.TuneAPD(16), 40);
  EXPECT_EQ(u.PwmStep, 40);
}

TEST_F(MeasDeviceTest, UnitsWithoutBiasStepsAnswerMinusOneAndSendNothing)
{
  TMeasDevice& d = OnScript(107);
  d.Unit->PWMax = 4;
  EXPECT_EQ(d.AdjustApdBias(0), -1);
  EXPECT_EQ(d.AdjustApdBias(1), -1);
  EXPECT_EQ(d.TuneAPD(16), -1);
  // The second channel's option leaves no search either.
  d.Unit->PWMax = 127;
  d.Options[TMeasDeviceRoot::kOptTwoK] = 1;
  EXPECT_EQ(d.TuneAPD(16), -1);
  EXPECT_TRUE(script->Written().empty());
}

TEST_F(MeasDeviceTest, PeriodicCheckWaitsTwentySeconds)
{
  TMeasDevice& d = OnScript(107);
  TUnitOTDR& u = *d.Unit;
  u.PWMax = 127;
  u.PWFix = 40;
  u.PwmStart = u.PwmStep = 40;
  u.ApdTuneRequest = 1;
  u.ApdTick = static_cast<int32_t>(GetTickCount());
  TParametersMF p;
  clock->Advance(19000);
  EXPECT_EQ(d.CheckApd(p), 0);
  clock->Advance(1000);
  EXPECT_EQ(d.CheckApd(p), 40);
  EXPECT_EQ(static_cast<uint32_t>(u.ApdTick), GetTickCount());
  // Without a request, or in the second receiver mode, nothing runs.
  clock->Advance(30000);
  d.LastMode = 3;
  EXPECT_EQ(d.CheckApd(p), 0);
  d.LastMode = 0;
  u.ApdTuneRequest = 0;
  EXPECT_EQ(d.CheckApd(p), 0);
  EXPECT_TRUE(script->Written().empty());
}

TEST_F(AcqTest, BiasRegulationConvergesIntoItsBand)
{
  auto sim = OnSimulator(ApdPersonality());
  TMeasDevice& d = InitOnSimulator();
  ASSERT_EQ(d.ErrorCode, 0);
  TUnitOTDR& u = *d.Unit;
  ASSERT_EQ(u.PWMax, 127);
  // The end of initialisation took the reference noise at step 0 and
  // regulated the bias onto kAPD times it.
  EXPECT_NEAR(u.ApdValue1, std::sqrt(4.0 + 1.0 / 12.0), 0.05);
  const double target = u.kAPD * u.ApdValue1;
  EXPECT_GE(u.ApdValue2, 0.975 * target);
  EXPECT_LE(u.ApdValue2, 1.025 * target);
  EXPECT_GT(u.PwmStep, 0);
  EXPECT_LT(u.PwmStep, u.PWMax / 2);
  // The step in use is the one programmed.
  EXPECT_EQ(sim->Register(0x08) & 0xFE, d.ApdGainCode(0));
  // A fresh reading at that step lies in the band too.
  double z = 0.0, sqo = 0.0, spread = 0.0;
  ASSERT_GT(d.MeasureNoise(z, sqo, spread, 16), 0);
  EXPECT_GE(sqo, 0.975 * target);
  EXPECT_LE(sqo, 1.025 * target);

  // Moved away, the regulation brings it back.
  const int32_t tuned = u.PwmStep;
  d.SetGainIndex(100);
  u.PwmStart = 100;
  const int32_t s = d.AdjustApdBias(0);
  EXPECT_GE(s, tuned - 3);
  EXPECT_LE(s, tuned + 3);
  EXPECT_GE(u.ApdValue2, 0.975 * target);
  EXPECT_LE(u.ApdValue2, 1.025 * target);
}

TEST_F(AcqTest, SaturatedReceiverRestartsFromTheLowLimit)
{
  auto sim = OnSimulator(ApdPersonality());
  TMeasDevice& d = InitOnSimulator();
  TUnitOTDR& u = *d.Unit;
  const double target = u.kAPD * u.ApdValue1;
  // The last step saturates the simulated receiver.
  u.PwmStart = 127;
  d.SetGainIndex(127);
  double z = 0.0, sqo = 0.0, spread = 0.0;
  ASSERT_GT(d.MeasureNoise(z, sqo, spread, 2), 0);
  EXPECT_GT(z, 0.9);
  const int32_t s = d.AdjustApdBias(0);
  EXPECT_GT(s, 0);
  EXPECT_LT(s, u.PWMax / 2);
  ASSERT_GT(d.MeasureNoise(z, sqo, spread, 16), 0);
  EXPECT_LT(z, 0.9);
  EXPECT_NEAR(sqo, target, 0.03 * target);
}

TEST_F(AcqTest, ServiceCode20RegulatesOnRequestDuringAMeasurement)
{
  OnSimulator(ApdPersonality());
  TMeasDevice& d = InitOnSimulator();
  TUnitOTDR& u = *d.Unit;
  const int32_t tuned = u.PwmStep;
  d.SetGainIndex(90);
  u.PwmStart = 90;
  u.ApdTuneRequest = 0;
  ASSERT_EQ(d.MeasureFlag, 2);
  int32_t in = 256;
  const int32_t s = d.ServiceFunction(20, &in, nullptr);
  EXPECT_EQ(in, 127);
  EXPECT_EQ(u.ApdTuneRequest, 1);
  EXPECT_GE(s, tuned - 3);
  EXPECT_LE(s, tuned + 3);
  EXPECT_EQ(u.PwmStep, s);
}

// A cooled APD unit: thermostat 2, cooler reference set.
OtdrPersonality CooledApdPersonality()
{
  OtdrPersonality p = ApdPersonality();
  p.firmwareText = "MFID=OR-720\r\nSN=SIM0042\r\nSR=1.0\r\nTS=2\r\nOVL=2\r\nDly=232\r\n$";
  p.unitText += "[PhD]\r\nRt=1.0\r\n";
  p.thermostat = 2;
  p.coolerDrive = 1.5;
  p.coolerTimeMs = 2000.0;
  return p;
}

TEST_F(AcqTest, CalibrationWaitsForTheCoolerToSettle)
{
  auto sim = OnSimulator(CooledApdPersonality());
  TMeasDevice& d = InitOnSimulator();
  ASSERT_EQ(d.ErrorCode, 0);
  ASSERT_EQ(d.TsMode, 2);
  TUnitOTDR& u = *d.Unit;
  ASSERT_EQ(u.Rt, 1.0);
  ASSERT_EQ(d.SetCooling(0), 1);
  EXPECT_TRUE(sim->CoolerOn());
  // Two rounds right after switching on: the cooler still moves.
  EXPECT_EQ(d.CalibrateApd(2), 0);
  EXPECT_EQ(u.ApdTuneRequest, 1);
  EXPECT_EQ(u.ApdTick, 0);
  EXPECT_EQ(d.ApdCalibrated(), 0);
  // Given rounds enough, it settles once a round moves the drive by at
  // most 0.01: 1000 x the drive + 1.
  const int32_t result = d.CalibrateApd(40);
  EXPECT_EQ(result, static_cast<int32_t>(1000 * u.CoolerValue + 1));
  EXPECT_GT(u.CoolerValue, 1.45);
  EXPECT_LE(u.CoolerValue, 1.5);
  EXPECT_EQ(d.ApdCalibrated(), 1);
  EXPECT_EQ(d.ErrorCode, 0);
  const double target = u.kAPD * u.ApdValue1;
  EXPECT_GE(u.ApdValue2, 0.97 * target);
  EXPECT_LE(u.ApdValue2, 1.03 * target);
  // Through service code 26 as well; a unit without cooler reference is
  // not calibrated.
  int32_t rounds = 5;
  EXPECT_GE(d.ServiceFunction(26, &rounds, nullptr), result);
  u.Rt = -1.0;
  EXPECT_EQ(d.ServiceFunction(26, &rounds, nullptr), 1);
}

// The gain difference between the receiver modes against the simulated
// receiver's true M gain.
class ModeOffsetOnSimulator : public AcqTest, public ::testing::WithParamInterface<double> {};

TEST_P(ModeOffsetOnSimulator, MeasuresTheTrueGainOfTheMainMode)
{
  const double db = GetParam();
  OtdrPersonality p = DefaultOtdrPersonality();
  p.mainGain = std::pow(10.0, db / 5.0);
  OnSimulator(p);
  TMeasDevice& d = InitOnSimulator();
  ASSERT_EQ(d.ErrorCode, 0);
  TUnitOTDR& u = *d.Unit;
  u.ActiveLaser = 0;
  u.NonlinearityOff = 0;
  u.ModeOffset = -1.0;
  u.DmPwm = -1;
  const int32_t result = d.MeasDeltaM();
  EXPECT_GE(result, 1);
  EXPECT_EQ(d.ErrorCode, 0);
  EXPECT_NEAR(u.ModeOffset, db, 0.05);
  EXPECT_EQ(u.DmPwm, u.PwmStep);
  // The receiver mode the caller had comes back.
  EXPECT_EQ(u.NonlinearityOff, 0);
}

INSTANTIATE_TEST_SUITE_P(Gains, ModeOffsetOnSimulator, ::testing::Values(0.0, 1.0, 2.5));

}  // namespace
