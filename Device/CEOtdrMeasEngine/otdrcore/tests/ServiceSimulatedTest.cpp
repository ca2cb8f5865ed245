// The engine's service codes against the simulated hardware, through the
// real link library and measurement module.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ServiceSimulatedSupport.h"
#include "otdr_unit/TUnitOTDR.h"
#include "otdrcore/ServiceFunction.h"
#include "utility/TIni.h"

namespace {

class SimulatedServices : public service_test::SimulatedEngine {};

TEST_F(SimulatedServices, TextsAboutTheConnectedInstrument)
{
  Connect();
  const char* text = nullptr;
  EXPECT_EQ(EngineServiceFunction(715, nullptr, &text), 0);
  EXPECT_STREQ(text, "OR-720+042+SM-1.55+0042");
  int32_t p = 20;
  EXPECT_EQ(EngineServiceFunction(702, &p, &text), 0);
  EXPECT_STREQ(text, "SM-1.55");
  p = 2;
  EXPECT_EQ(EngineServiceFunction(702, &p, &text), -1);
  EXPECT_STREQ(text, "/2.0/5.0/10/20/35");

  // The module's own description.
  int32_t scratch = 0;
  TUnitOTDR* unit = nullptr;
  EXPECT_EQ(EngineServiceFunction(748, &scratch, &unit), 1);
  ASSERT_NE(unit, nullptr);
  EXPECT_NE(unit, Instrument().Unit.get());
  EXPECT_STREQ(unit->ID.c_str(), "SM-1.55");
  EXPECT_EQ(unit->Laser(0)->NW, 1550);
}

TEST_F(SimulatedServices, AlternateSettingsReadTheParameterFileTheEngineWrote)
{
  Connect();
  // Without the module's parameter file the module has nothing to switch to.
  std::filesystem::remove(machine.Etc("meas.ini"));
  int32_t in = 1;
  EXPECT_EQ(EngineServiceFunction(742, &in, nullptr), 0);
  int32_t mode = 1;
  EXPECT_EQ(EngineServiceFunction(716, &mode, nullptr), 0);
  ASSERT_TRUE(std::filesystem::exists(machine.Etc("meas.ini")));
  EXPECT_EQ(EngineServiceFunction(742, &in, nullptr), 1);
  // Other values only acknowledge.
  in = 2;
  EXPECT_EQ(EngineServiceFunction(742, &in, nullptr), 1);
}

TEST_F(SimulatedServices, TheOpticalSwitchAnswersTheDevicesAcknowledge)
{
  Connect();
  int32_t position = 3;
  EXPECT_EQ(EngineServiceFunction(741, &position, nullptr), 1);
  position = -3;
  EXPECT_EQ(EngineServiceFunction(741, &position, nullptr), 1);
}

TEST_F(SimulatedServices, ReferenceAndComparisonOfMeasuredTraces)
{
  Connect();
  TSorData* measured = nullptr;
  ASSERT_EQ(EngineMeasFull(&measured), 0) << machine.LogText();
  ASSERT_GE(measured->KeyEvents->TNKE, 2);
  EXPECT_EQ(EngineServiceFunction(701, nullptr, &measured), kServiceNoReference);
  EXPECT_EQ(EngineServiceFunction(704, nullptr, &measured), 0);
  TSorData* reference = nullptr;
  EXPECT_EQ(EngineServiceFunction(707, nullptr, &reference), 0);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->KeyEvents->TNKE, measured->KeyEvents->TNKE);

  // A second measurement compared with the first: the analysis module's
  // comparison runs on a copy and the result comes back into the trace.
  ASSERT_EQ(EngineMeasFull(&measured), 0);
  EXPECT_EQ(EngineServiceFunction(701, nullptr, &measured), 0);
  ASSERT_TRUE(Engine().Comparison);
  EXPECT_EQ(measured->KeyEvents->TNKE, Engine().Comparison->KeyEvents->TNKE);
  ASSERT_GE(measured->KeyEvents->TNKE, 2);
  const TSorBlockKeyEvents1E& end = *measured->KeyEvents->Events.At(measured->KeyEvents->TNKE - 1);
  EXPECT_NEAR(measured->TimeToDistance(end.EPT), 8.0, 0.05);
}

TEST_F(SimulatedServices, SettingsTakenBackFromAMeasuredTrace)
{
  Connect();
  int32_t p = 21;
  int32_t value = 1;
  EngineServiceFunction(705, &p, &value);  // 5 km
  p = 25;
  value = 2;
  EngineServiceFunction(705, &p, &value);  // 300 ns
  int32_t mode = 1;
  EngineServiceFunction(716, &mode, nullptr);
  TSorData* measured = nullptr;
  ASSERT_EQ(EngineMeasFull(&measured), 0) << machine.LogText();
  TSorData trace;
  trace.Assign(measured);
  TSorData* slot = &trace;

  // Other settings in use; the trace brings its own back.
  p = 21;
  value = 3;
  EngineServiceFunction(705, &p, &value);
  p = 25;
  value = 0;
  EngineServiceFunction(705, &p, &value);
  EXPECT_EQ(EngineServiceFunction(708, nullptr, &slot), 0);
  EXPECT_EQ(Param(21), "5.0");
  EXPECT_EQ(Param(25), "300");
  EXPECT_EQ(Param(26), "4");

  // Without its averaging divisor the same trace is refused, and nothing
  // of the settings changes.
  p = 21;
  value = 3;
  EngineServiceFunction(705, &p, &value);
  const std::string pulse = Param(25);
  trace.ZRVParameters->NASF = 0;
  trace.AveragingOverride = 0;
  EXPECT_EQ(EngineServiceFunction(708, nullptr, &slot), kServiceTraceUnreadable);
  EXPECT_EQ(Param(21), "20");
  EXPECT_EQ(Param(25), pulse);
}

TEST_F(SimulatedServices, LengthDetectionWithTheLasersResultWords)
{
  Connect();
  // The module's detection answers 1 with its result in place.
  int32_t in = 0;
  EXPECT_EQ(EngineServiceFunction(747, &in, nullptr), 1);
  EXPECT_GT(in, 0);
  // With the words of the module's active laser, as the module holds them.
  uint32_t words[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  uint32_t* slot = words;
  in = 0;
  EXPECT_EQ(EngineServiceFunction(749, &in, &slot), 1);
  EXPECT_GT(in, 0);
  int32_t scratch = 0;
  TUnitOTDR* unit = nullptr;
  ASSERT_EQ(EngineServiceFunction(748, &scratch, &unit), 1);
  ASSERT_NE(unit, nullptr);
  const TLaserRecord& laser = *unit->Laser(unit->ActiveLaser);
  uint32_t expected[2];
  std::memcpy(&expected[0], &laser.MeasuredBackscatter, 4);
  std::memcpy(&expected[1], &laser.MeasuredStartLoss, 4);
  EXPECT_EQ(words[0], expected[0]);
  EXPECT_EQ(words[1], expected[1]);
}

}  // namespace
