// Loading the run-time libraries by name (lib/ then lib_gui/, names with a
// drive, libraries without _DllInit, a failing and a throwing module), the
// real "auto" module on a synthetic trace, the fibre connection check and
// the settings chosen from a probe trace and the set-up's steps over it.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "FrameFixture.h"
#include "Opentraces/TRef.h"
#include "Sd_otdr/TMeasTrace.h"
#include "SyntheticTrace.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TModuleDll.h"
#include "Vcl_util/TModules.h"
#include "Vcl_util/TOTDR.h"
#include "analysis/TAutoData.h"
#include "sor/TSorData.h"
#include "standin/MessageBoxScript.h"
#include "utility/TIni.h"
#include "utility/TLogFile.h"
#include "vcl/FormatSettings.h"

using vcl::UnicodeString;
using win::user::MessageBoxScript;

namespace {

class ModulesTest : public ProgramFolderTest {
protected:
  void SetUp() override
  {
    ProgramFolderTest::SetUp();
    MessageBoxScript::Reset();
    log = std::make_unique<TLogFile>("C:\\Lumivex\\share\\reflect.log", true, 0);
    LogFile = log.get();
  }
  void TearDown() override
  {
    modules.reset();
    LogFile = nullptr;
    log.reset();
    MessageBoxScript::Reset();
    ProgramFolderTest::TearDown();
  }
  void Install(const char* fixture, const std::string& relative)
  {
    std::filesystem::copy_file(fixture, Host(relative), std::filesystem::copy_options::overwrite_existing);
  }
  TModules& Modules()
  {
    if (!modules)
      modules = std::make_unique<TModules>(Folder());
    return *modules;
  }
  std::unique_ptr<TLogFile> log;
  std::unique_ptr<TModules> modules;
};

}  // namespace

TEST_F(ModulesTest, PathsOfNames)
{
  TModuleDll loader(Folder());
  EXPECT_EQ(loader.MakePath(u"lib\\", u"auto.dll"), u"C:\\Lumivex\\lib\\auto.dll");
  EXPECT_EQ(loader.MakePath(u"lib\\", u"C:\\x\\auto.dll"), u"C:\\x\\auto.dll");
}

TEST_F(ModulesTest, AutoIsLookedUpInLibThenLibGui)
{
  Install(FIXTURE_FULL, "lib_gui/auto.so");
  ASSERT_TRUE(Modules().Loader()->LoadAuto(u"auto.dll"));
  EXPECT_TRUE(MessageBoxScript::Asked().empty());  // the first try is silent
  EXPECT_EQ(Modules().DoAuto(99, nullptr, 0), 3);  // _DllInit ran with the log
  EXPECT_EQ(Modules().DoAuto(1, nullptr, -1), 100);

  // lib/ first: a library there without _DllInit wins and is still bound.
  modules.reset();
  Install(FIXTURE_NOINIT, "lib/auto.so");
  ASSERT_TRUE(Modules().Loader()->LoadAuto(u"auto.dll"));
  EXPECT_EQ(Modules().DoAuto(99, nullptr, 0), 0);
  EXPECT_EQ(Modules().DoAuto(2, nullptr, 5), 107);
}

TEST_F(ModulesTest, ANameWithADriveIsLoadedAsItStands)
{
  std::filesystem::create_directories(root_ / "C" / "x");
  std::filesystem::copy_file(FIXTURE_FULL, root_ / "C" / "x" / "auto.so");
  ASSERT_TRUE(Modules().Loader()->LoadAuto(u"C:\\x\\auto.dll"));
  EXPECT_EQ(Modules().DoAuto(0, nullptr, 1), 101);
}

TEST_F(ModulesTest, AFailedLoadIsReportedAndLeavesTheSlotEmpty)
{
  MessageBoxScript::QueueAnswer(IDOK);
  vcl::FormatSettings.DecimalSeparator = u',';
  EXPECT_FALSE(Modules().Loader()->LoadAuto(u"none.dll"));
  EXPECT_EQ(vcl::FormatSettings.DecimalSeparator, u'.');
  const auto asked = MessageBoxScript::Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, u"C:\\Lumivex\\lib_gui\\none.dll");
  EXPECT_EQ(asked[0].text, u"Can't load file.\nSome features are disabled.");
  EXPECT_EQ(Modules().DoAuto(0, nullptr, 0), 0);
  log.reset();
  LogFile = nullptr;
  EXPECT_NE(Read("share/reflect.log").find("error loading module:"), std::string::npos);
}

TEST_F(ModulesTest, EveryLoadPutsTheDecimalPointBack)
{
  Install(FIXTURE_FULL, "lib/auto.so");
  vcl::FormatSettings.DecimalSeparator = u',';
  ASSERT_TRUE(Modules().Loader()->LoadAuto(u"auto.dll"));
  EXPECT_EQ(vcl::FormatSettings.DecimalSeparator, u'.');
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

TEST_F(ModulesTest, AThrowingModuleAnswersZeroAndIsLogged)
{
  Install(FIXTURE_THROWS, "lib/auto.so");
  ASSERT_TRUE(Modules().Loader()->LoadAuto(u"auto.dll"));
  EXPECT_EQ(Modules().DoAuto(0, nullptr, 0), 0);
  log.reset();
  LogFile = nullptr;
  EXPECT_NE(Read("share/reflect.log").find("error doing auto."), std::string::npos);
}

TEST_F(ModulesTest, InfoAndMeasurementModulesBindTheirEntries)
{
  Install(FIXTURE_FULL, "lib_gui/info.so");
  Install(FIXTURE_NOINIT, "lib/meas.so");
  ASSERT_TRUE(Modules().Loader()->LoadInfo(u"info.dll"));
  EXPECT_NE(Modules().Loader()->InfoService(), nullptr);
  TOTDR otdr("C:\\Lumivex\\", nullptr);
  ASSERT_TRUE(Modules().Loader()->LoadMeasModule(u"meas.dll", &otdr));
  EXPECT_NE(otdr._ServiceFunction, nullptr);
  EXPECT_EQ(otdr._InitDevice, nullptr);  // not exported
  int in = 4;
  EXPECT_EQ(otdr.CallService(11, &in, nullptr), 115);
  // The loader frees everything; running it again frees nothing twice.
  Modules().Loader()->FreeAll();
  Modules().Loader()->FreeAll();
  EXPECT_EQ(Modules().Loader()->Handle(TModuleDll::slInfo), nullptr);
  EXPECT_EQ(Modules().Loader()->InfoService(), nullptr);
  TRef trace;
  EXPECT_FALSE(Modules().DoInfo(&trace, nullptr, false));
}

TEST_F(ModulesTest, TheAutoModuleAnalysesATrace)
{
  Install(AUTO_MODULE, "lib/auto.so");
  ASSERT_TRUE(Modules().Loader()->LoadAuto(u"auto.dll"));
  LinkDescription link;
  std::string error;
  ASSERT_TRUE(LoadLinkDescription(std::string(LINK_DATA) + "/short-1310-clean.link", link, error)) << error;
  TSorData trace;
  FillSorData(AcquireSyntheticTrace(link), 1700000000u, 1700000000, trace);
  trace.KeyEvents->Events.Clear();
  trace.KeyEvents->TNKE = 0;
  TAutoData data;
  data.trace = &trace;
  EXPECT_EQ(Modules().DoAuto(0, &data, 0), 1);
  // The link's splice, connector and end, each at its place with its loss;
  // the end is a reflection well above the end threshold.
  struct Expected {
    double km;
    double lossDb;
    char kind;
  };
  const Expected placed[] = {{0.6, 0.08, '0'}, {1.3, 0.35, '1'}, {2.0, 3.0, '2'}};
  auto& events = trace.KeyEvents->Events;
  ASSERT_EQ(events.Count(), 4);  // the beginning first
  for (int i = 0; i < 3; ++i) {
    const TSorBlockKeyEvents1E& e = *events.At(i + 1);
    SCOPED_TRACE(placed[i].km);
    EXPECT_NEAR(trace.TimeToDistance(e.EPT), placed[i].km, 0.01);
    EXPECT_EQ(e.EC.c_str()[0], placed[i].kind);
    if (placed[i].kind == '2')
      EXPECT_GE(e.EL * 0.001, placed[i].lossDb);
    else
      EXPECT_NEAR(e.EL * 0.001, placed[i].lossDb, 0.03);
  }
  const TSorBlockKeyEvents1E* end = events.At(3);
  EXPECT_EQ(end->EC.c_str()[1], 'E') << end->EL;
  EXPECT_NEAR(events.At(2)->ER * 0.001, -48.0, 1.0);  // the connector's
  // An unknown code leaves the trace alone.
  EXPECT_EQ(Modules().DoAuto(7, &data, 0), 0);
}

TEST(AutoMeasurementChoice, TheNumbersOfAProbe)
{
  struct Case {
    double endKm;
    int probe;
    char unit;
    double range;
    int aver;
    double pulse;
  };
  const Case cases[] = {
      {30, 0, 'S', 80, 8, 300},     // r 48: 80 km, 8 s; r/2 24: 300 ns
      {30, 1, 'S', 160, 32, 3000},  // second probe: r/2 24 < 60
      {30, 1, 'M', 80, 32, 1000},   // limits of unit M
      {1, 0, 'S', 2, 4, 30},        // r 1.6
      {5, 0, 'S', 10, 4, 30},       // r 8: 10 km; r/2 4 < 5
      {5, 0, 'M', 10, 4, 100},      // 3.5 < r/2 < 10 on unit M
      {60, 0, 'S', 120, 8, 10000},  // r 96, r/2 48 > 40
      {200, 0, 'S', 240, 32, 10000}, {200, 1, 'S', 160, 32, 20000},
  };
  for (const Case& c : cases) {
    const TAutoMeasureChoice choice = ChooseAutoMeasurement(1.6 * c.endKm, c.probe, c.unit);
    EXPECT_EQ(choice.RangeKm, c.range) << c.endKm << " " << c.probe << c.unit;
    EXPECT_EQ(choice.AverTimeS, c.aver) << c.endKm << " " << c.probe << c.unit;
    EXPECT_EQ(choice.PulseNs, c.pulse) << c.endKm << " " << c.probe << c.unit;
  }
}

namespace {

// A 300 ns probe whose levels stand flat around 0.14 km and 0.15 km.
void ShapeProbe(TSorData& trace, double l140, double l150)
{
  LinkDescription link;
  std::string error;
  ASSERT_TRUE(LoadLinkDescription(std::string(LINK_DATA) + "/short-1310-clean.link", link, error)) << error;
  FillSorData(AcquireSyntheticTrace(link), 1700000000u, 1700000000, trace);
  trace.FixedParameters->PWU[0] = 300;
  trace.GeneralParameters->NW = 1550;
  const double gi = trace.FixedParameters->GI;
  const double uo = trace.GeneralParameters->UO;
  const auto point = [&](double km) {
    return trace.FixedParameters->TimeToPoint(km / (299792.5 / (gi * 0.00001) * 1e-10) + uo);
  };
  auto& levels = trace.DataPoints->Levels;
  for (int i = static_cast<int>(point(0.12)); i <= static_cast<int>(point(0.17)); ++i)
    levels[static_cast<size_t>(i)] = static_cast<float>(i <= static_cast<int>(point(0.145)) ? l140 : l150);
}

}  // namespace

TEST_F(ModulesTest, FibreConnectionCheck)
{
  TOTDR otdr("C:\\Lumivex\\", nullptr);
  otdr.Unit->SetLaserCount(2);
  otdr.Unit->Laser(0)->NW = 1310;
  otdr.Unit->Laser(0)->P1 = 3.0;
  otdr.Unit->Laser(1)->NW = 1550;
  otdr.Unit->Laser(1)->P1 = 10.0;
  const double expected = 5 * std::log10(0.3) - 10.0 - 0.5;  // the reference level E
  struct Case {
    double l140;
    double l150;
    bool remembered;
    bool passes;
  };
  const Case cases[] = {
      {expected - 3.0 + 0.05, expected - 3.0, true, true},  // a 0.05 dB drop passes whatever the reference
      {expected - 0.8, expected - 1.0, true, false},        // 0.2 dB drop, 1 dB from E: bad connection
      {expected - 0.3, expected - 0.5, true, true},         // 0.2 dB drop, 0.5 dB from E
      {expected + 1.2, expected + 1.0, true, false},
      {expected - 0.8, expected - 1.0, false, true},  // no instrument remembered yet
  };
  for (const Case& c : cases) {
    modules.reset();
    if (c.remembered)
      Modules().RememberInstrument(&otdr);
    TSorData trace;
    ShapeProbe(trace, static_cast<float>(c.l140), static_cast<float>(c.l150));
    EXPECT_EQ(Modules().CheckFiberConnection(&trace), c.passes) << c.l140 << " " << c.l150;
    EXPECT_EQ(Modules().AutoAverTime(), c.passes ? 0 : -5);
  }
  // Another pulse width passes at once.
  modules.reset();
  Modules().RememberInstrument(&otdr);
  TSorData trace;
  ShapeProbe(trace, expected - 0.8, expected - 1.0);
  trace.FixedParameters->PWU[0] = 100;
  EXPECT_TRUE(Modules().CheckFiberConnection(&trace));
}

namespace {

// 30 km of fibre ending in a reflection, and a fibre running on past the
// range (no end seen).
constexpr char kThirtyKm[] =
    "link name=thirty\n"
    "acquisition wavelength=1550 pulse=1000 spacing=4 range=50000 averages=65536 launch=-4 noise=0.002 "
    "bandwidth=20 seed=21\n"
    "front reflectance=-45\nfibre length=30000\nend reflectance=-14\n";
constexpr char kPastTheRange[] =
    "link name=past\n"
    "acquisition wavelength=1550 pulse=1000 spacing=4 range=60000 averages=65536 launch=-4 noise=0.002 "
    "bandwidth=20 seed=22\n"
    "front reflectance=-45\nfibre length=90000 attenuation=0.6\nend reflectance=-14\n";
// Nothing plugged in but a short patch cord.
constexpr char kNoFibre[] =
    "link name=none\n"
    "acquisition wavelength=1550 pulse=1000 spacing=4 range=60000 averages=65536 launch=-4 noise=0.002 "
    "bandwidth=20 seed=23\n"
    "front reflectance=-45\nfibre length=5\nend reflectance=none\n";

constexpr char kPresets[] =
    "[MEAS]\r\nLmax=20\r\nPulse=300\r\n[MEAS1]\r\nLmax=80\r\nPulse=1000\r\n[MEAS2]\r\nLmax=160\r\nPulse=10000\r\n";

// The instrument the set-up works on: model 720's built-in tables, a unit
// with 1310 and 1550 nm lasers, the presets and the parameter file the
// identification record names.
class AutoSetupTest : public ModulesTest {
protected:
  void SetUp() override
  {
    ModulesTest::SetUp();
    Write("etc/Model.ini", "[ACTUAL]\r\nMODEL=720\r\n[720]\r\nFMEAS=meas.ini\r\nFAUMEAS=faumeas.ini\r\n");
    Write("etc/faumeas.ini", kPresets);
    otdr = std::make_unique<TOTDR>("C:\\Lumivex\\", nullptr);
    otdr->Unit->SetLaserCount(2);
    otdr->Unit->Laser(0)->NW = 1310;
    otdr->Unit->Laser(1)->NW = 1550;
    otdr->Unit->ID = "SM/13/15";
    std::snprintf(otdr->Record->MeasFile, sizeof otdr->Record->MeasFile, "%s", "C:\\Lumivex\\etc\\module.ini");
    Install(AUTO_MODULE, "lib/auto.so");
    ASSERT_TRUE(Modules().Loader()->LoadAuto(u"auto.dll"));
  }
  void TearDown() override
  {
    modules.reset();
    otdr.reset();
    ModulesTest::TearDown();
  }
  static void Probe(const std::string& linkText, TSorData& trace)
  {
    LinkDescription link;
    std::string error;
    ASSERT_TRUE(linkText.find('\n') != std::string::npos ? ParseLinkDescription(linkText, link, error)
                                                         : LoadLinkDescription(linkText, link, error))
        << error;
    FillSorData(AcquireSyntheticTrace(link), 1700000000u, 1700000000, trace);
    trace.KeyEvents->Events.Clear();
    trace.KeyEvents->TNKE = 0;
    // As the instrument hands a measured trace over.
    trace.ComputeLevelRange();
  }
  // The [MEAS] value the module will read.
  double Written(const char* key)
  {
    TIni ini("C:\\Lumivex\\etc\\module.ini");
    if (ini.Load() != 0)
      return -12345;
    return ini.AddSection("MEAS")->GetDouble(key, -12345);
  }
  std::unique_ptr<TOTDR> otdr;
};

}  // namespace

TEST_F(AutoSetupTest, StartingWritesTheFirstProbeForTheLongWavelength)
{
  // Nothing remembered yet: the probe is not looked at.
  TSorData early;
  Probe(kThirtyKm, early);
  EXPECT_EQ(Modules().AutoMeasureSetup(&early, 0), 0);
  EXPECT_FALSE(Exists("share/auto0.sor"));

  EXPECT_EQ(Modules().AutoMeasureSetup(otdr.get(), 1), 1);
  EXPECT_EQ(Modules().AutoStep(), 0);
  EXPECT_EQ(Written("WL"), 1550);
  EXPECT_EQ(Written("Lmax"), Modules().AutoParams().Lmax);
  EXPECT_EQ(Written("Pulse"), Modules().AutoParams().Pulse.Label);
  EXPECT_EQ(Modules().AutoRange(), Modules().AutoParams().Lmax);
  EXPECT_EQ(Modules().AutoPulse(), Modules().AutoParams().Pulse.Label);
  // The preset's nearest offers.
  EXPECT_NEAR(Modules().AutoRange(), 20, 10);
  EXPECT_NEAR(Modules().AutoPulse(), 300, 150);
}

TEST_F(AutoSetupTest, ProbeTracesDecideTheSettings)
{
  struct Case {
    const char* name;
    std::string link;
    const char* unit;
    bool secondProbe;  // a first probe without an end came before
    int answer;
    int stepAfter;
    double range;
    double pulse;
    int aver;
  };
  const std::string shortLink = std::string(LINK_DATA) + "/short-1310-clean.link";
  const Case cases[] = {
      // 2 km: r 3.2 gives 5 km and 4 s, r/2 1.6 gives 30 ns.
      {"short fibre", shortLink, "SM/13/15", false, 0, 0, 5, 30, 4},
      // 30 km: r 48 gives 80 km and 8 s, r/2 24 gives 300 ns.
      {"long fibre", kThirtyKm, "SM/13/15", false, 0, 0, 80, 300, 8},
      {"long fibre, unit M", kThirtyKm, "MM/13/15", false, 0, 0, 80, 300, 8},
      // The end found on the second probe: r/2 24 < 60 gives 3000 ns.
      {"long fibre, second probe", kThirtyKm, "SM/13/15", true, 0, 0, 160, 3000, 32},
      // Nothing but a patch cord: the end right after the start, 2 km.
      {"no fibre", kNoFibre, "SM/13/15", false, 0, 0, 2, 30, 4},
      // The end beyond the range is an end for unit M (at 26.7 km: r 42.7).
      {"past the range, unit M", kPastTheRange, "MM/13/15", false, 0, 0, 80, 300, 8},
      // Not for unit S: a second probe.
      {"past the range", kPastTheRange, "SM/13/15", false, 1, 1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    modules.reset();
    Install(AUTO_MODULE, "lib/auto.so");
    ASSERT_TRUE(Modules().Loader()->LoadAuto(u"auto.dll"));
    otdr->Unit->ID = c.unit;
    Modules().AutoMeasureSetup(otdr.get(), 1);
    if (c.secondProbe) {
      TSorData first;
      Probe(kPastTheRange, first);
      ASSERT_EQ(Modules().AutoMeasureSetup(&first, 0), 1);
      ASSERT_EQ(Modules().AutoStep(), 1);
    }
    std::filesystem::remove(Host("etc/module.ini"));
    TSorData trace;
    Probe(c.link, trace);
    EXPECT_EQ(Modules().AutoMeasureSetup(&trace, 0), c.answer);
    EXPECT_EQ(Modules().AutoStep(), c.stepAfter);
    if (c.range > 0) {
      EXPECT_EQ(Modules().AutoRange(), c.range);
      EXPECT_EQ(Modules().AutoPulse(), c.pulse);
      EXPECT_EQ(Modules().AutoAverTime(), c.aver);
      EXPECT_EQ(Modules().AutoResolution(), 0.0);
    }
    // The choice went into the module's parameter file, nearest offers.
    EXPECT_EQ(Written("Lmax"), Modules().AutoParams().Lmax);
    EXPECT_EQ(Written("Pulse"), Modules().AutoParams().Pulse.Label);
    // The probe's own thresholds, and the analysed probe kept.
    EXPECT_EQ(trace.FixedParameters->LT, 100);
    EXPECT_EQ(trace.FixedParameters->RT, 50000);
    EXPECT_EQ(trace.FixedParameters->ET, 6000);
    EXPECT_GE(trace.KeyEvents->Events.Count(), 2);
    EXPECT_TRUE(Exists(c.secondProbe ? "share/auto1.sor" : "share/auto0.sor"));
  }
}

TEST_F(AutoSetupTest, NoEndOnTheFirstProbeAsksForASecondOne)
{
  Modules().AutoMeasureSetup(otdr.get(), 1);
  TSorData first;
  Probe(kPastTheRange, first);
  EXPECT_EQ(Modules().AutoMeasureSetup(&first, 0), 1);
  EXPECT_EQ(Modules().AutoStep(), 1);
  EXPECT_TRUE(Exists("share/auto0.sor"));
  // Section MEAS1 for the long wavelength.
  EXPECT_EQ(Written("WL"), 1550);
  EXPECT_NEAR(Modules().AutoRange(), 80, 20);
  EXPECT_EQ(Modules().AutoRange(), Written("Lmax"));
  // No end on the second probe either: section MEAS2, and no third probe.
  TSorData second;
  Probe(kPastTheRange, second);
  EXPECT_EQ(Modules().AutoMeasureSetup(&second, 0), 0);
  EXPECT_EQ(Modules().AutoStep(), 0);
  EXPECT_TRUE(Exists("share/auto1.sor"));
  EXPECT_EQ(Modules().AutoRange(), Written("Lmax"));
  EXPECT_EQ(Modules().AutoPulse(), Written("Pulse"));
  EXPECT_GT(Modules().AutoRange(), 80);
}

TEST_F(AutoSetupTest, FallBackApplyAndReset)
{
  // Without an instrument no step writes anything.
  EXPECT_EQ(Modules().AutoMeasureSetup(static_cast<TSorData*>(nullptr), 6), 0);
  EXPECT_EQ(Modules().AutoMeasureSetup(static_cast<TSorData*>(nullptr), 3), 0);
  EXPECT_FALSE(Exists("etc/module.ini"));

  Modules().AutoMeasureSetup(otdr.get(), 1);
  std::filesystem::remove(Host("etc/module.ini"));
  // After a bad connection: 5 km, automatic resolution, 90 ns, 1 s.
  EXPECT_EQ(Modules().AutoMeasureSetup(static_cast<TSorData*>(nullptr), 6), 0);
  EXPECT_EQ(Modules().AutoRange(), 5);
  EXPECT_EQ(Modules().AutoResolution(), 9999);
  EXPECT_EQ(Modules().AutoPulse(), 90);
  EXPECT_EQ(Modules().AutoAverTime(), 1);
  EXPECT_EQ(Written("Lmax"), Modules().AutoParams().Lmax);
  EXPECT_NEAR(Written("Lmax"), 5, 3);

  // Applied before a further laser's measurement, with the set-up's mark.
  std::filesystem::remove(Host("etc/module.ini"));
  otdr->Trace->ZRVParameters->SetFlagBit11(false);
  EXPECT_EQ(Modules().AutoMeasureSetup(static_cast<TSorData*>(nullptr), 3), 0);
  EXPECT_TRUE(otdr->Trace->ZRVParameters->Flags & 0x0800);
  EXPECT_EQ(Written("Lmax"), Modules().AutoParams().Lmax);

  // Forgotten: nothing applied any more.
  std::filesystem::remove(Host("etc/module.ini"));
  EXPECT_EQ(Modules().AutoMeasureSetup(static_cast<TSorData*>(nullptr), 5), 0);
  EXPECT_EQ(Modules().AutoRange(), -1.0);
  EXPECT_EQ(Modules().AutoAverTime(), -1);
  EXPECT_EQ(Modules().AutoMeasureSetup(static_cast<TSorData*>(nullptr), 3), 0);
  EXPECT_FALSE(Exists("etc/module.ini"));
  // An unknown step only resets the counter.
  EXPECT_EQ(Modules().AutoMeasureSetup(static_cast<TSorData*>(nullptr), 9), 0);
  EXPECT_EQ(Modules().AutoStep(), 0);
}
