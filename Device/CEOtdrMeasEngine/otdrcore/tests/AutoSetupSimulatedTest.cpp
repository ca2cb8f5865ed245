// The auto set-up against the simulated hardware: links of different length
// get a range above their length, and the pulse and averaging it chooses
// measure the fibre to its end.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ServiceSimulatedSupport.h"
#include "otdrcore/AutoSetup.h"
#include "otdrcore/ServiceFunction.h"
#include "utility/TIni.h"

namespace {

std::string ReadText(const std::filesystem::path& path) { return otdrcore_test::ReadHostFile(path); }

// The distance of a trace's last key event, km.
double EndOf(const TSorData& trace)
{
  const TSorBlockKeyEvents& k = *trace.KeyEvents;
  if (k.Events.Count() == 0)
    return 0.0;
  return trace.TimeToDistance(k.Events.At(k.Events.Count() - 1)->EPT);
}

class SimulatedAutoSetup : public service_test::SimulatedEngine {
protected:
  // The step file: a 20 km step that takes only an end closer than 2 km,
  // then a 35 km step.
  void Connect(const std::string& linkText)
  {
    service_test::SimulatedEngine::Connect(linkText);
    machine.EtcFixture("sim_auto.ini", "auto.ini");
  }
  double MeasLmax()
  {
    TIni meas("/Hard Disk/Software/reflect/etc/meas.ini");
    meas.Load();
    return meas.GetDouble("MEAS", "Lmax", 0);
  }
  std::filesystem::path StepTrace(int n) const
  {
    return machine.Root() / "Hard Disk" / "Software" / ("step" + std::to_string(n) + ".sor");
  }
};

TEST_F(SimulatedAutoSetup, LinksOfDifferentLengthGetSettingsThatReachTheirEnd)
{
  struct Case {
    std::filesystem::path link;
    double lengthKm;
    const char* range;
    const char* pulse;
  } cases[] = {
      // 4 km: the 5 km row, 8 or 10 km offered as 10.
      {service_test::LinkLibrary("short-1550-noisy.link"), 4.0, "10", "100"},
      // 15 km: the 20 km row, 32 or 42 km offered as 35.
      {std::filesystem::path(OTDRCORE_TEST_DATA) / "auto-15km-1550.link", 15.0, "35", "300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link.filename().string());
    const std::string link = ReadText(c.link);
    ASSERT_FALSE(link.empty()) << "cannot read " << c.link;
    Connect(link);
    int32_t byCount = 1;
    ASSERT_EQ(EngineServiceFunction(723, &byCount, nullptr), 1) << machine.LogText();
    for (int n = 0; n < 2; ++n)
      EXPECT_TRUE(std::filesystem::exists(StepTrace(n))) << n;

    // A range above the link, the pulse of its length, 8 averages by count
    // (a unit whose dM is 0 counts as low gain), resolution "AUTO".
    EXPECT_EQ(Param(21), c.range);
    EXPECT_GT(std::stod(Param(21)), c.lengthKm);
    EXPECT_EQ(Param(25), c.pulse);
    EXPECT_EQ(Param(26), "8");
    EXPECT_EQ(Param(9), "0");
    EXPECT_EQ(Param(24), "AUTO");
    EXPECT_EQ(MeasLmax(), std::stod(c.range));

    // Measured with them, the trace shows the fibre end where it is.
    TSorData* trace = nullptr;
    ASSERT_EQ(EngineMeasFull(&trace), 0) << machine.LogText();
    ASSERT_GE(trace->KeyEvents->TNKE, 2);
    const int32_t pulse = std::stoi(c.pulse);
    EXPECT_NEAR(EndOf(*trace), c.lengthKm, 0.02 + pulse * 0.0001);

    EngineTearDown();
    log.reset();
    std::filesystem::remove_all(machine.Root() / "Hard Disk" / "Software" / "reflect" / "etc");
    std::filesystem::remove(StepTrace(0));
    std::filesystem::remove(StepTrace(1));
    std::filesystem::create_directories(machine.Root() / "Hard Disk" / "Software" / "reflect" / "etc");
  }
}

TEST_F(SimulatedAutoSetup, StepTracesAreTheStepMeasurements)
{
  Connect(ReadText(std::filesystem::path(OTDRCORE_TEST_DATA) / "auto-15km-1550.link"));
  int32_t byTime = 0;
  ASSERT_EQ(EngineServiceFunction(723, &byTime, nullptr), 1) << machine.LogText();
  // The first step saw the end beyond its 2 km, the second took it.
  TSorData steps[2];
  for (int n = 0; n < 2; ++n) {
    TSorFile file("rb", StepTracePath(n).c_str());
    steps[n].Read(file);
    ASSERT_EQ(file.GetStatus(), 0) << n;
  }
  EXPECT_NEAR(EndOf(steps[0]), 15.0, 0.05);
  EXPECT_NEAR(EndOf(steps[1]), 15.0, 0.05);
  EXPECT_NEAR(steps[0].FixedParameters->PWU[0], 100, 0.5);
  EXPECT_NEAR(steps[1].FixedParameters->PWU[0], 300, 0.5);
  // Averaging by time: the time the chosen averages take.
  EXPECT_EQ(Param(9), "1");
  EXPECT_EQ(Param(21), "35");
}

}  // namespace
