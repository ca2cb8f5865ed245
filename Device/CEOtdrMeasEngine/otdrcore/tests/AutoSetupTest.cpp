// The auto set-up: the settings derived from a fibre length, the events a
// step trace must show, and the run over a step file with the measurements
// played by the test (service 723 with its fallback included).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ServiceTestSupport.h"
#include "otdr_unit/TUnitOTDR.h"
#include "otdrcore/AutoSetup.h"
#include "otdrcore/ServiceFunction.h"
#include "utility/TIni.h"

using service_test::EngineWithScript;
using service_test::script;

namespace {

TEST(AutoSettings, DerivedFromTheFibreLength)
{
  struct Case {
    double d;
    double reflectance;
    bool multimode;
    bool lowGain;
    AutoSettings expected;  // R, A, P, V
  } cases[] = {
      {1.99, -50, false, false, {2, 4, 30, 3}},
      {2.0, -50, false, false, {5, 4, 30, 8}},  // strict comparisons
      {4.9, -39.9, false, false, {5, 4, 30, 10}},
      {4.9, -40.0, false, false, {5, 4, 30, 8}},  // not above -40 dB
      {19.0, -50, false, true, {20, 8, 300, 32}},
      {60.0, -14, false, false, {80, 8, 1000, 168}},
      {100.0, -50, false, true, {120, 16, 3000, 192}},
      {150.0, -50, false, false, {160, 16, 10000, 256}},
      {150.0, -50, false, true, {160, 32, 10000, 256}},
      {200.0, -14, false, false, {240, 16, 20000, 503}},
      {300.0, -14, false, false, {240, 32, 20000, 503}},
      {100.0, -50, true, false, {80, 8, 1000, 128}},  // clamped for multimode
      {0.5, -50, true, true, {2, 8, 100, 3}},
      {30.0, -50, true, false, {40, 4, 1000, 64}},
  };
  for (const Case& c : cases) {
    const AutoSettings a = DeriveAutoSettings(c.d, c.reflectance, c.multimode, c.lowGain);
    SCOPED_TRACE(testing::Message() << c.d << " km " << c.reflectance << " dB mm " << c.multimode << " lg "
                                    << c.lowGain);
    EXPECT_EQ(a.RangeKm, c.expected.RangeKm);
    EXPECT_EQ(a.Averages, c.expected.Averages);
    EXPECT_EQ(a.PulseNs, c.expected.PulseNs);
    EXPECT_EQ(a.RangeValue, c.expected.RangeValue);
  }
}

TEST(AutoSettings, RangeValuesInSinglePrecision)
{
  // One length per range row; the products of the range and the factor
  // truncated as single-precision values.
  const double lengths[] = {1, 3, 7, 15, 30, 60, 100, 140, 200};
  const int32_t ranges[] = {2, 5, 10, 20, 40, 80, 120, 160, 240};
  const int32_t plain[] = {3, 8, 16, 32, 64, 128, 192, 256, 384};
  const int32_t reflective[] = {4, 10, 21, 42, 84, 168, 251, 336, 503};
  for (size_t i = 0; i < std::size(lengths); ++i) {
    const AutoSettings a = DeriveAutoSettings(lengths[i], -60.0, false, false);
    const AutoSettings b = DeriveAutoSettings(lengths[i], -20.0, false, false);
    EXPECT_EQ(a.RangeKm, ranges[i]);
    EXPECT_EQ(a.RangeValue, plain[i]) << ranges[i];
    EXPECT_EQ(b.RangeValue, reflective[i]) << ranges[i];
  }
}

TSorBlockKeyEvents1E* Event(int32_t ept, std::initializer_list<int32_t> markers, int32_t er = -50000)
{
  auto* e = new TSorBlockKeyEvents1E;
  e->EPT = ept;
  e->ER = er;
  int32_t* ml[] = {&e->ML0, &e->ML1, &e->ML2, &e->ML3, &e->ML4};
  size_t i = 0;
  for (int32_t m : markers)
    *ml[i++] = m;
  return e;
}

TEST(AutoSetupEvents, AStartAndAnEndThatEncloseFibre)
{
  struct Case {
    const char* what;
    std::vector<std::vector<int32_t>> markers;
    bool usable;
  } cases[] = {
      {"none", {}, false},
      {"one", {{0, 0, 0, 0, 0}}, false},
      {"three", {{0, 0, 0, 0, 0}, {5, 5, 5, 5, 5}, {5, 5, 5, 5, 5}}, true},
      {"two that coincide", {{0, 0, 9, 9, 0}, {9, 9, 0, 0, 0}}, false},
      {"fibre after the start", {{0, 0, 9, 10, 0}, {10, 10, 0, 0, 0}}, true},
      {"fibre before the end", {{0, 0, 9, 9, 0}, {8, 9, 0, 0, 0}}, true},
      {"apart", {{0, 0, 9, 9, 0}, {12, 12, 0, 0, 0}}, true},
  };
  for (const Case& c : cases) {
    TSorData trace;
    for (const auto& m : c.markers)
      trace.KeyEvents->Events.Add(Event(0, {m[0], m[1], m[2], m[3], m[4]}));
    trace.KeyEvents->TNKE = static_cast<int16_t>(c.markers.size());
    EXPECT_EQ(HasUsableEvents(trace), c.usable) << c.what;
  }
  TSorData noBlock;
  noBlock.KeyEvents.reset();
  EXPECT_FALSE(HasUsableEvents(noBlock));
}

TEST(AutoSetupEvents, StepTracesLieInTheSoftwareFolder)
{
  EXPECT_EQ(StepTracePath(0), u"\\Hard Disk\\Software\\step0.sor");
  EXPECT_EQ(StepTracePath(12), u"\\Hard Disk\\Software\\step12.sor");
}

// One-way time (100 ps) of a distance at the group index 1.468.
int32_t EptOf(double km) { return static_cast<int32_t>(km / 2.997925e-5 * 1.468 + 0.5); }

// A step measurement: its events, or a failure.
struct Step {
  double endKm = 10.0;
  int32_t endReflectance = -50000;
  int32_t status = 0;
  bool degenerate = false;
};

class AutoSetup : public EngineWithScript {
protected:
  void SetUp() override
  {
    EngineWithScript::SetUp();
    script.measFull = [this](TSorData& trace) { return Measure(trace); };
  }
  void PrepareFiles() override
  {
    if (!lasers.empty())
      machine.EtcText("lasers.ini", lasers);
  }

  int32_t Measure(TSorData& trace)
  {
    // What the module was told to measure.
    TIni meas("/Hard Disk/Software/reflect/etc/meas.ini");
    meas.Load();
    measuredRanges.push_back(meas.GetDouble("MEAS", "Lmax", 0));
    measuredWavelengths.push_back(meas.GetInt("MEAS", "WL", 0));
    const Step step = measuredRanges.size() <= steps.size() ? steps[measuredRanges.size() - 1] : Step{};
    if (step.status != 0)
      return step.status;
    trace.FixedParameters->GI = 146800;
    TSorBlockKeyEvents& k = *trace.KeyEvents;
    const int32_t end = EptOf(step.endKm);
    if (step.degenerate) {
      k.Events.Add(Event(0, {0, 0, 40, 40, 0}));
      k.Events.Add(Event(40, {40, 40, 0, 0, 0}));
    } else {
      k.Events.Add(Event(0, {0, 0, 40, 80, 0}));
      k.Events.Add(Event(end / 2, {end / 2 - 80, end / 2 - 40, end / 2 + 40, end / 2 + 80, 0}));
      k.Events.Add(Event(end, {end - 80, end - 40, 0, 0, 0}, step.endReflectance));
    }
    k.TNKE = static_cast<int16_t>(k.Events.Count());
    return 0;
  }

  void StepFile(const std::string& text) { machine.EtcText("auto.ini", text); }
  std::filesystem::path StepTrace(int n) const
  {
    return machine.Root() / "Hard Disk" / "Software" / ("step" + std::to_string(n) + ".sor");
  }
  int32_t Laser(const char* laser, const char* key)
  {
    TIni ini("/Hard Disk/Software/reflect/etc/lasers.ini");
    if (ini.Load() != 0)
      return -99;
    return ini.GetInt(laser, key, -1);
  }

  std::string lasers;
  std::vector<Step> steps;
  std::vector<double> measuredRanges;
  std::vector<int32_t> measuredWavelengths;
};

TEST_F(AutoSetup, WithoutAStepFileNothingIsMeasured)
{
  EXPECT_EQ(RunAutoSetup(), -1);
  EXPECT_EQ(script.measFullCalls, 0);
  EXPECT_NE(Log().find("Open ini file error  /Hard Disk/Software/reflect/etc/auto.ini"), std::string::npos) << Log();
}

TEST_F(AutoSetup, ThreeStepsByDefaultUntilOneReachesTheEnd)
{
  // Each step its own range; none finds the end within its reach.
  StepFile(
      "[MAIN]\n[MEAS_S0]\nIniLm=0\nMaxRange=1\n[MEAS_S1]\nIniLm=1\nMaxRange=1\n"
      "[MEAS_S2]\nIniLm=2\nMaxRange=1\n[MEAS_S3]\nIniLm=3\n");
  const std::string before = machine.EtcFile("lasers.ini");
  // A fibre beyond every step's reach is no measurement the unit can make.
  EXPECT_EQ(RunAutoSetup(), -1);
  EXPECT_NE(Log().find("Fibre end beyond the unit's reach  3"), std::string::npos) << Log();
  EXPECT_EQ(measuredRanges, (std::vector<double>{2, 5, 10}));
  for (int n = 0; n < 3; ++n)
    EXPECT_TRUE(std::filesystem::exists(StepTrace(n))) << n;
  EXPECT_FALSE(std::filesystem::exists(StepTrace(3)));
  // Nowhere outside the instrument's disk.
  EXPECT_FALSE(std::filesystem::exists("/Hard Disk/Software/step0.sor"));
  EXPECT_EQ(machine.EtcFile("lasers.ini"), before);
  // The step trace is the measured one.
  TSorData step;
  TSorFile file("rb", u"\\Hard Disk\\Software\\step2.sor");
  step.Read(file);
  ASSERT_EQ(file.GetStatus(), 0);
  EXPECT_EQ(step.KeyEvents->TNKE, 3);
}

TEST_F(AutoSetup, TheFirstStepThatReachesTheEndSetsEveryLaser)
{
  StepFile(
      "[MAIN]\nNumberOfSteps=3\n[MEAS_S0]\nIniLm=1\nMaxRange=20\n[MEAS_S1]\nIniLm=3\nMaxRange=100\n"
      "[MEAS_S2]\nIniLm=4\n");
  steps = {Step{30.0}, Step{30.0}};
  Engine().AutoSetupOption = 1;
  EXPECT_EQ(RunAutoSetup(), 1);
  EXPECT_EQ(measuredRanges, (std::vector<double>{5, 40}));
  // 30 km with the unit's low gain: range 40 km (64 offered as 40), pulse
  // 1000 ns, 8 averages (4 is the nearest offered), by count, "AUTO".
  for (const char* laser : {"SM1310", "SM1550"}) {
    SCOPED_TRACE(laser);
    EXPECT_EQ(Laser(laser, "IniLm"), 3);
    EXPECT_EQ(Laser(laser, "IniTP"), 3);
    EXPECT_EQ(Laser(laser, "IniAVR"), 1);
    EXPECT_EQ(Laser(laser, "IniFlag"), 0);
    EXPECT_EQ(Laser(laser, "IsAutoCM"), 1);
  }
}

// The range nearest to V must hold the fibre's end within nine tenths of
// it; when it does not (V 3 km for 1.9 km, nearest 2 km) the shortest
// offered range that does takes its place.
TEST_F(AutoSetup, TheRangeChosenHoldsTheFibreEnd)
{
  const struct {
    double km;
    int32_t reflectance;
    int32_t range;  // IniLm: 0 is 2 km, 1 is 5 km
  } cases[] = {
      {1.2, -50000, 0},  // V 3, nearest 2: room enough
      {1.9, -50000, 1},  // V 3, nearest 2: the end at its edge, 5 instead
      {1.9, -14000, 1},  // V 4, nearest 5
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.km << " km " << c.reflectance);
    StepFile("[MAIN]\nNumberOfSteps=1\n");
    steps = {Step{c.km, c.reflectance}};
    measuredRanges.clear();
    Engine().AutoSetupOption = 1;
    EXPECT_EQ(RunAutoSetup(), 1);
    for (const char* laser : {"SM1310", "SM1550"})
      EXPECT_EQ(Laser(laser, "IniLm"), c.range) << laser;
  }
  EXPECT_EQ(ShortestRangeHolding({2, 5, 10}, 2.1), 5.0);
  EXPECT_EQ(ShortestRangeHolding({2, 5, 10}, 10.0), 0.0);
}

TEST_F(AutoSetup, TheRangeIsOfferedInTheHostsUnit)
{
  // 64 km as 64000 m: still the 40 km range.
  lenUnit.SetType(TLenUnit::Metre);
  StepFile("[MAIN]\nNumberOfSteps=1\n");
  steps = {Step{30.0}};
  Engine().AutoSetupOption = 1;
  EXPECT_EQ(RunAutoSetup(), 1);
  EXPECT_EQ(Param(21), "40000");
  EXPECT_EQ(Laser("SM1550", "IniLm"), 3);
}

TEST_F(AutoSetup, AveragingByTimeTakesTheTimeOfTheChosenAverages)
{
  StepFile("[MAIN]\nNumberOfSteps=1\n[MEAS_S0]\nIniLm=4\n");
  steps = {Step{30.0}};
  Engine().AutoSetupOption = 0;
  EXPECT_EQ(RunAutoSetup(), 1);
  for (const char* laser : {"SM1310", "SM1550"}) {
    SCOPED_TRACE(laser);
    EXPECT_EQ(Laser(laser, "IniLm"), 3);
    EXPECT_EQ(Laser(laser, "IniFlag"), 1);
    // 4 averages of a 40 km range take 28 s: 00:30 is the nearest time.
    EXPECT_EQ(Laser(laser, "IniTime"), 1);
    TIni ini("/Hard Disk/Software/reflect/etc/lasers.ini");
    ASSERT_EQ(ini.Load(), 0);
    EXPECT_STREQ(ini.GetString(laser, "TimeA", ""), "00:30");
  }
  // The last laser stays in use, averaging by time.
  EXPECT_EQ(Param(9), "1");
}

TEST_F(AutoSetup, AStepWithoutFibreStopsTheRun)
{
  StepFile("[MAIN]\nNumberOfSteps=3\n");
  steps = {Step{10.0, -50000, 0, true}};
  const std::string before = machine.EtcFile("lasers.ini");
  EXPECT_EQ(RunAutoSetup(), 0);
  EXPECT_EQ(script.measFullCalls, 1);
  EXPECT_EQ(machine.EtcFile("lasers.ini"), before);
}

TEST_F(AutoSetup, AFailedStepMeasurementEndsTheRun)
{
  StepFile("[MAIN]\nNumberOfSteps=3\n[MEAS_S0]\nMaxRange=1\n");
  steps = {Step{10.0}, Step{10.0, -50000, 5}};
  EXPECT_EQ(RunAutoSetup(), -1);
  EXPECT_EQ(script.measFullCalls, 2);
  EXPECT_NE(Log().find("MeasFull error  819"), std::string::npos) << Log();
  EXPECT_TRUE(std::filesystem::exists(StepTrace(0)));
  EXPECT_FALSE(std::filesystem::exists(StepTrace(1)));
}

TEST_F(AutoSetup, AChosenMultimodeLaserUsesItsOwnSteps)
{
  Unit().Laser(0)->FB[0] = 'M';
  Unit().dM = 0.5;
  StepFile(
      "[MAIN]\nNumberOfSteps=1\n[MAIN_MM]\nNumberOfSteps=2\n"
      "[MEAS_S0]\nIniLm=0\n[MEAS_MM_S0]\nIniLm=1\nMaxRange=50\n[MEAS_MM_S1]\nIniLm=2\n");
  steps = {Step{100.0}, Step{100.0}};
  Engine().AutoSetupOption = 1;
  EXPECT_EQ(RunAutoSetup(), 1);
  EXPECT_EQ(measuredRanges, (std::vector<double>{5, 10}));
  // Range 80 km (128 offered as 120), pulse 1000 ns.
  for (const char* laser : {"SM1310", "SM1550"}) {
    SCOPED_TRACE(laser);
    EXPECT_EQ(Laser(laser, "IniLm"), 4);
    EXPECT_EQ(Laser(laser, "IniTP"), 3);
  }
}

TEST_F(AutoSetup, TheStepsUseTheFirstChosenLasersWavelength)
{
  struct Case {
    const char* what;
    const char* chosen1310;
    const char* chosen1550;
    const char* name1550;
    int32_t wavelength;
  } cases[] = {
      {"both chosen", "1", "1", "1550 nm", 1310},
      {"the second chosen", "0", "1", "1550 nm", 1550},
      {"none chosen", "0", "0", "1550 nm", 1550},
      {"same name, longer wavelength", "1", "0", "1310 NM", 1550},
  };
  const std::string fixture = otdrcore_test::Fixture("lasers.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    lasers = fixture;
    lasers.replace(lasers.find("WLFlag=1"), 8, std::string("WLFlag=") + c.chosen1310);
    lasers.replace(lasers.rfind("WLFlag=1"), 8, std::string("WLFlag=") + c.chosen1550);
    measuredWavelengths.clear();
    measuredRanges.clear();
    SetUp();
    Unit().Laser(1)->CN = c.name1550;
    EXPECT_FALSE(AnyMultimodeLaserInUse());
    EXPECT_EQ(StepWavelength(), c.wavelength);
    StepFile("[MAIN]\nNumberOfSteps=1\n[MEAS_S0]\nMaxRange=1\n");
    EXPECT_EQ(RunAutoSetup(), -1);
    EXPECT_EQ(measuredWavelengths, std::vector<int32_t>{c.wavelength});
  }
}

TEST_F(AutoSetup, TheServiceFallsBackToFixedSettings)
{
  // A step sees no fibre: range and pulse nearest 10, by count 2 averages
  // (1 is the nearest offered).
  StepFile("[MAIN]\nNumberOfSteps=1\n");
  steps = {Step{10.0, -50000, 0, true}, Step{10.0, -50000, 0, true}};
  int32_t option = 1;
  EXPECT_EQ(EngineServiceFunction(723, &option, nullptr), 0);
  EXPECT_EQ(Engine().AutoSetupOption, 1);
  for (const char* laser : {"SM1310", "SM1550"}) {
    SCOPED_TRACE(laser);
    EXPECT_EQ(Laser(laser, "IniLm"), 2);
    EXPECT_EQ(Laser(laser, "IniTP"), 0);
    EXPECT_EQ(Laser(laser, "IniFlag"), 0);
    EXPECT_EQ(Laser(laser, "IniAVR"), 0);
    EXPECT_EQ(Laser(laser, "IsAutoCM"), 1);
  }
  // By time: the first averaging time.
  option = 0;
  EXPECT_EQ(EngineServiceFunction(723, &option, nullptr), 0);
  for (const char* laser : {"SM1310", "SM1550"}) {
    SCOPED_TRACE(laser);
    EXPECT_EQ(Laser(laser, "IniFlag"), 1);
    EXPECT_EQ(Laser(laser, "IniTime"), 0);
  }
}

TEST_F(AutoSetup, TheServiceAnswersTheSetUpsOwnResult)
{
  // Without a step file: -1 and no fallback.
  const std::string before = machine.EtcFile("lasers.ini");
  int32_t option = 1;
  EXPECT_EQ(EngineServiceFunction(723, &option, nullptr), -1);
  EXPECT_EQ(machine.EtcFile("lasers.ini"), before);
  // Settings written: 1.
  StepFile("[MAIN]\nNumberOfSteps=1\n");
  steps = {Step{3.0}};
  EXPECT_EQ(EngineServiceFunction(723, &option, nullptr), 1);
  EXPECT_EQ(Laser("SM1550", "IniLm"), 2);  // 5 km: 8 offered as 10
  EXPECT_EQ(EngineServiceFunction(723, nullptr, nullptr), 0);
}

}  // namespace
