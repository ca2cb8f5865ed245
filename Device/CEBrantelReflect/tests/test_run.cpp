// BrantelReflect run from a copy of the staged instrument (app/reflect-run)
// through winrun, with registry text laid over the staged registry; the
// run's hive and log show afterwards what the program did. The runs are on
// winrun's virtual clock: the scripts' sleeps and waits and the simulated
// OTDR's averaging pass on the program's time, which moves on while the
// program waits. The pictures stay in artifacts/winrun/reflect_<script>/.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "appcore/ReflectApplication.h"
#include "devui/AppConfig.h"
#include "net/obex/ObexPushPeer.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file)
{
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ReadCommand(const std::string& command)
{
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr)
      output += buffer;
    pclose(pipe);
  }
  return output;
}

// What the trace file of a run says, read by the independent reader beside
// the scripts: points, spacing, averages, the key events and the total.
struct TraceSummary {
  int points = -1;
  int declared = -2;
  double spacingM = 0;
  long averages = 0;
  struct Event {
    double km = 0;
    std::string code;
    double loss = 0;
    double slope = 0;
    double reflectance = 0;
  };
  std::vector<Event> events;
  double total = 0;
  std::string software;
};

TraceSummary ReadTraceSummary(const fs::path& file)
{
  TraceSummary s;
  std::istringstream lines(
      ReadCommand("python3 '" + std::string(SCRIPTS_DIR) + "/sor_summary.py' '" + file.string() + "'"));
  std::string key;
  while (lines >> key) {
    if (key == "points")
      lines >> s.points;
    else if (key == "declared")
      lines >> s.declared;
    else if (key == "spacing_m")
      lines >> s.spacingM;
    else if (key == "software")
      lines >> s.software;
    else if (key == "averages")
      lines >> s.averages;
    else if (key == "total")
      lines >> s.total;
    else if (key == "event") {
      TraceSummary::Event e;
      lines >> e.km >> e.code >> e.loss >> e.slope >> e.reflectance;
      s.events.push_back(e);
    }
  }
  return s;
}

class ReflectRun : public ::testing::Test {
protected:
  void TearDown() override { win::SetRegistryHive({}); }

  // The program's clock: the virtual one unless the run is about the time
  // the instrument takes, where the script's waits and sleeps cost no host
  // time while the program waits for them.
  enum class ProgramClock { Virtual, Real };

  // The script from tests/winrun with each overlay from there and each
  // (host file, path below the machine root) copied in; the exit code of
  // the run.
  int Run(const std::string& script, const std::vector<std::string>& overlays = {},
          const std::vector<std::pair<std::string, std::string>>& puts = {}, ProgramClock clock = ProgramClock::Virtual)
  {
    const std::string file = script.substr(script.rfind('/') + 1);
    const std::string name = runName_.empty() ? file.substr(0, file.find('.')) : runName_;
    out_ = fs::path(ARTIFACTS_DIR) / ("reflect_" + name);
    std::error_code error;
    fs::remove_all(out_, error);
    fs::create_directories(out_);
    std::string command = "\"" + std::string(REFLECT_RUN) + "\"";
    if (clock == ProgramClock::Virtual)
      command += " --virtual-clock";
    for (const std::string& overlay : overlays)
      command += " --reg \"" + std::string(SCRIPTS_DIR) + "/" + overlay + "\"";
    for (const auto& [file, path] : puts)
      command += " --put \"" + file + "=" + path + "\"";
    for (const std::string& server : servers_)
      command += " --register \"" + server + "\"";
    if (!hive_.empty())
      command += " --hive \"" + hive_ + "\"";
    // A script given with its folder is taken from there.
    const std::string scriptPath =
        script.find('/') != std::string::npos ? script : std::string(SCRIPTS_DIR) + "/" + script;
    for (const std::string& argument : {std::string(STAGE_INSTRUMENT_DIR), std::string(MAKE_HIVE),
                                        std::string(REGISTRY_TEXT), std::string(WINRUN), scriptPath, out_.string()})
      command += " \"" + argument + "\"";
    command += " > \"" + (out_ / "run.log").string() + "\" 2>&1";
    return WEXITSTATUS(std::system(command.c_str()));
  }

  std::string RunLog() const { return ReadText(out_ / "run.log"); }
  std::string ProgramLog() const
  {
    return ReadText(out_ / "root" / "Hard Disk" / "Software" / "reflect" / "reflect.log");
  }
  // A value the program left in its key of the run's hive.
  std::optional<CString> Kept(const char16_t* name)
  {
    win::SetRegistryHive(out_ / "root" / "Windows" / "Registry" / "instrument.hive");
    return CAppConfig::ReadRegistryValue(u"Software\\ZRV", name);
  }

  fs::path out_;
  std::string runName_;  // the run's folder, when not the script's name
  // COM servers registered in the run's hive.
  std::vector<std::string> servers_;
  // A file in the place of the run's hive ("none": no hive).
  std::string hive_;
};

// The start-up question about automatic saving, by what was set and what is
// answered: only both switches on ask, and the answer is what stays.
TEST_F(ReflectRun, AutosaveQuestionDecidesWhatStays)
{
  struct Case {
    const char* script;
    const char* overlay;
    const char16_t* kept;
  } cases[] = {
      {"autosave-keep.winrun", "autosave-on.reg", u"1"},
      {"autosave-drop.winrun", "autosave-on.reg", u"0"},
      // Without the template name the program does not ask and turns it off.
      {"start-only.winrun", "autosave-half.reg", u"0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " over " + c.overlay);
    ASSERT_EQ(Run(c.script, {c.overlay}), 0) << RunLog();
    const std::optional<CString> value = Kept(u"AutoSavingEnabled");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(std::u16string(value->GetString()), std::u16string(c.kept));
  }
}

// No link library for the OTDR: the start-up still ends on the start screen,
// which names the device type without identity, and the log says why.
TEST_F(ReflectRun, StartsWithoutDevice)
{
  ASSERT_EQ(Run("no-device.winrun", {"no-device.reg"}), 0) << RunLog();
  const std::string log = ProgramLog();
  EXPECT_NE(log.find("OTDR initialization failure"), std::string::npos) << log;
  EXPECT_EQ(log.find("OTDR initialization sucessfull"), std::string::npos) << log;
}

// A damaged or missing hive: the start-up gives the settings it cannot do
// without their factory values, says so in a box over the start screen,
// reaches the device and keeps the values for the next start.
TEST_F(ReflectRun, StartsWithFactorySettingsWhenTheHiveIsLost)
{
  const fs::path damaged = fs::temp_directory_path() / ("damaged-" + std::to_string(::getpid()) + ".hive");
  std::ofstream(damaged, std::ios::binary) << "not a hive at all";
  for (const std::string& hive : {damaged.string(), std::string("none")}) {
    SCOPED_TRACE(hive);
    hive_ = hive;
    runName_ = hive == "none" ? "factory-settings-none" : "factory-settings-damaged";
    ASSERT_EQ(Run("factory-settings.winrun"), 0) << RunLog();
    const std::string log = ProgramLog();
    EXPECT_NE(log.find("Missing setting given its factory value: DefaultLanguageDLL"), std::string::npos) << log;
    EXPECT_NE(log.find("OTDR initialization sucessfull"), std::string::npos) << log;
    const std::optional<CString> language = Kept(u"DefaultLanguageDLL");
    ASSERT_TRUE(language.has_value());
    EXPECT_EQ(std::u16string(language->GetString()), u"uistrings_ru.dll");
  }
  fs::remove(damaged);
}

// A laser file that is damaged or lost leaves no laser chosen: the measure
// key tells so instead of ending a run that measured nothing, and the
// program stays usable. Each kind of damage alike.
TEST_F(ReflectRun, TheMeasureKeySaysSoWhenNoLaserIsChosen)
{
  const fs::path folder = fs::temp_directory_path() / ("lasers-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::vector<std::pair<std::string, std::string>> files = {
      {"garbage", std::string("\x00\xff\x13garbage[[[\n=\n", 16)},
      {"empty", ""},
      {"other-laser", "[MAIN]\nOMID=SM-1.31\nLaserName=SM-1.31\n"},
  };
  for (const auto& [kind, text] : files) {
    SCOPED_TRACE(kind);
    const fs::path file = folder / (kind + ".ini");
    std::ofstream(file, std::ios::binary) << text;
    runName_ = "no-laser-" + kind;
    ASSERT_EQ(Run("no-laser-chosen.winrun", {}, {{file.string(), "Hard Disk/Software/reflect/etc/lasers.ini"}}), 0)
        << RunLog();
    EXPECT_NE(ProgramLog().find("Measurement refused: no laser is chosen for measurement"), std::string::npos);
  }
  fs::remove_all(folder);
}

// Measured by the measure key, then the trace view's panels one after the
// other and a second run from the main menu.
TEST_F(ReflectRun, MeasuresAndShowsPanels)
{
  ASSERT_EQ(Run("measure-panels.winrun"), 0) << RunLog();
  const std::string log = ProgramLog();
  EXPECT_NE(log.find("OTDR initialization sucessfull"), std::string::npos) << log;
}

// The measure key at once after the start screen shows does not end the
// program, whether the start-up still runs or not.
TEST_F(ReflectRun, MeasureKeyDuringTheStartUp) { ASSERT_EQ(Run("early-key.winrun"), 0) << RunLog(); }

// Keys pressed under the start-up's question open nothing and start no
// measurement: the question keeps its answer (yes), and the measure key
// works once it is answered.
TEST_F(ReflectRun, KeysUnderTheStartUpQuestionActOnNothing)
{
  ASSERT_EQ(Run("startup-keys.winrun", {"autosave-on.reg"}), 0) << RunLog();
  EXPECT_EQ(Kept(u"AutoSavingEnabled").value_or(CString()), CString(u"1"));
}

// Keys as a run starts and while it runs open nothing beneath the start's
// box or over the run beyond what the run allows, start no second run, and
// the trace list opened during a run follows the traces the run brings; it
// used to end the program on a fatal check.
TEST_F(ReflectRun, KeysDuringARunOpenNothingBeneathIt) { ASSERT_EQ(Run("keys-during-run.winrun"), 0) << RunLog(); }

// After a measurement the table of marks, hidden at the start, comes back
// at its own height.
TEST_F(ReflectRun, ShowsTheTableOfMarks) { ASSERT_EQ(Run("events-table.winrun"), 0) << RunLog(); }

// After the main menu was shown by Tab and the next run started by the
// measure key, the keys are the trace view's again: F3 shows the table of
// marks (the Escape sent to every dialog at the start gave them to the
// hidden start screen before).
TEST_F(ReflectRun, SoftKeysReachTheTraceViewAfterARunFromTheMainMenu)
{
  ASSERT_EQ(Run("menu-then-table.winrun"), 0) << RunLog();
}

// After a measurement the trace list (F4) with the measured trace, then
// its information over the four pages and back to the trace view.
TEST_F(ReflectRun, TraceListAndInformationPages) { ASSERT_EQ(Run("trace-list-info.winrun"), 0) << RunLog(); }

// The measured trace's end moved from the other functions (the move-event
// window offers c, then a for an end event), then a mark created at the
// marker and deleted again.
TEST_F(ReflectRun, EventsMovedCreatedAndDeleted) { ASSERT_EQ(Run("event-edit.winrun"), 0) << RunLog(); }

// What make run does: the measurement saved as a trace file and as a full
// report, named on the keyboard, and the report opened again: the trace in
// the report is the one saved beside it. On the real clock, as make run
// measures: the one run that takes the instrument's own time.
TEST_F(ReflectRun, SavesTheMeasurementAsTraceAndReportAndReopensTheReport)
{
  const std::string script = (fs::path(REFLECT_RUN).parent_path() / "reflect-measure.winrun").string();
  ASSERT_EQ(Run(script, {}, {}, ProgramClock::Real), 0) << RunLog();
  const fs::path data = out_ / "root" / "Hard Disk" / "Data";
  ASSERT_TRUE(fs::exists(data / "route_1550.sor"));
  ASSERT_TRUE(fs::exists(data / "route.sor.pdf"));
  const std::string list = ReadCommand("pdfdetach -list '" + (data / "route.sor.pdf").string() + "'");
  EXPECT_NE(list.find("1: route_1550.sor"), std::string::npos) << list;
  EXPECT_EQ(ReadCommand("qpdf --check '" + (data / "route.sor.pdf").string() + "' > /dev/null; echo $?"), "0\n");
  EXPECT_EQ(ProgramLog().find("Error during report generation"), std::string::npos) << ProgramLog();
  // Every font of the report is embedded: it reads alike where the font is missing.
  EXPECT_EQ(ReadCommand("pdffonts '" + (data / "route.sor.pdf").string() +
                        "' | awk 'NR > 2 { n++; if ($(NF-4) != \"yes\") bad++ } END { print (n > 0 && bad == 0) }'"),
            "1\n");

  // The measurement as a technician judges it: the 8 km link of 0.19 dB/km
  // ending on a -14 dB reflection, averaged, at a spacing of metres.
  const TraceSummary trace = ReadTraceSummary(data / "route_1550.sor");
  EXPECT_EQ(trace.points, trace.declared);
  EXPECT_GT(trace.points, 0);
  EXPECT_GT(trace.spacingM, 0.0);
  EXPECT_LE(trace.spacingM, 8.0);
  EXPECT_GT(trace.averages, 1);
  ASSERT_GE(trace.events.size(), 2u);
  const TraceSummary::Event& end = trace.events.back();
  EXPECT_NEAR(end.km, 8.000, 0.010);
  EXPECT_TRUE(end.code[0] == '1' || end.code[0] == '2') << end.code;
  EXPECT_EQ(end.code[1], 'E') << end.code;
  EXPECT_NEAR(end.slope, 0.19, 0.01);
  // The program's version (plain ASCII) opens the trace's software revision.
  const std::u16string version = CReflectApplication::kVersionText;
  EXPECT_EQ(trace.software, std::string(version.begin(), version.end()));
  // The report says the same.
  const std::string report = ReadCommand("pdftotext -layout '" + (data / "route.sor.pdf").string() + "' -");
  EXPECT_NE(report.find("8.000"), std::string::npos) << report;
  EXPECT_NE(report.find("0.189"), std::string::npos) << report;
  // The unit's receiver clips the end's -14 dB: its reflectance is a bound
  // below the true one, in the file's code and in the report alike.
  EXPECT_EQ(end.code[0], '2') << end.code;
  EXPECT_LT(end.reflectance, -14.0);
  char bound[32];
  std::snprintf(bound, sizeof bound, ">%.3f", end.reflectance);
  EXPECT_NE(report.find(bound), std::string::npos) << bound << "\n" << report;
}

// Other links under the same unit, each measured by the measure key with the
// automatic set-up and saved: the end where the link ends and the loss of its
// fibre and events. One test per link, so that the shares of the suite run
// them side by side.
struct OtherLink {
  const char* link;
  double endKm;
  double lossDb;
  // Reflections below the receiver's clip: where (km) and the link's
  // reflectance (dB), which the unit's backscatter coefficient makes right.
  std::vector<std::pair<double, double>> reflections = {};
};

class ReflectRunOtherLink : public ReflectRun, public ::testing::WithParamInterface<OtherLink> {};

TEST_P(ReflectRunOtherLink, MeasuresWhereItEnds)
{
  const OtherLink& c = GetParam();
  // The links may run at once in shares of the suite: each in a folder of its own.
  runName_ = std::string("measure-save_") + c.link;
  const fs::path unit = fs::path(ARTIFACTS_DIR) / (std::string(c.link) + ".personality");
  fs::create_directories(unit.parent_path());
  std::ofstream(unit) << "linkfile=" << std::string(SCRIPTS_DIR) << "/links/" << c.link << ".link\n";
  ASSERT_EQ(Run("measure-save.winrun", {}, {{unit.string(), "Windows/Drivers/otdr.txt"}}), 0) << RunLog();
  const fs::path saved = out_.parent_path() / (std::string("reflect_") + c.link);
  std::error_code error;
  fs::remove_all(saved, error);
  fs::rename(out_, saved);
  const TraceSummary trace = ReadTraceSummary(saved / "root" / "Hard Disk" / "Data" / "route_1550.sor");
  EXPECT_EQ(trace.points, trace.declared);
  EXPECT_GT(trace.averages, 1);
  EXPECT_LE(trace.spacingM, 8.0);
  ASSERT_GE(trace.events.size(), 2u);
  EXPECT_NEAR(trace.events.back().km, c.endKm, std::max(0.010, 2 * trace.spacingM * 0.001));
  EXPECT_NEAR(trace.total, c.lossDb, 0.25);
  for (const auto& [km, reflectance] : c.reflections) {
    const auto at = std::find_if(trace.events.begin(), trace.events.end(),
                                 [&](const TraceSummary::Event& e) { return std::fabs(e.km - km) < 0.02; });
    ASSERT_NE(at, trace.events.end()) << km;
    EXPECT_EQ(at->code[0], '1') << km << " " << at->code;
    EXPECT_NEAR(at->reflectance, reflectance, 0.75) << km;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, ReflectRunOtherLink,
    ::testing::Values(OtherLink{"m50-1550-100ns-clean", 5.000, 5.0 * 0.19 + 0.1 + 0.4, {{0.0, -50.0}}},
                      OtherLink{"l12-1550-300ns-break", 7.000, 7.0 * 0.19 + 0.15},
                      OtherLink{"m40-1550-100ns-bend", 4.000, 4.0 * 0.19 + 0.25 + 0.6, {{1.0, -50.0}}},
                      OtherLink{
                          "s12-1550-30ns-conn", 1.200, 1.2 * 0.19 + 0.2 + 0.5 + 0.3, {{0.6, -50.0}, {0.9, -60.0}}},
                      OtherLink{"l20-1550-1us", 20.000, 20.0 * 0.19 + 0.1 + 0.05 + 0.5 + 0.2},
                      OtherLink{"l40-1550-1us", 40.000, 40.0 * 0.19 + 0.2 + 0.5},
                      OtherLink{"s19-1550-30ns-dim", 1.900, 1.9 * 0.19 + 0.2}),
    [](const ::testing::TestParamInfo<OtherLink>& info) {
      std::string name = info.param.link;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

// The default link measured and saved on the virtual clock: the same
// measurement as on the real one, averaged over the unit's averaging time
// of the program's clock, in a few seconds.
TEST_F(ReflectRun, MeasuresOnTheVirtualClock)
{
  runName_ = "measure-save_virtual";
  ASSERT_EQ(Run("measure-save.winrun"), 0) << RunLog();
  const TraceSummary trace = ReadTraceSummary(out_ / "root" / "Hard Disk" / "Data" / "route_1550.sor");
  EXPECT_EQ(trace.points, trace.declared);
  EXPECT_GT(trace.averages, 1);
  EXPECT_LE(trace.spacingM, 8.0);
  ASSERT_GE(trace.events.size(), 2u);
  EXPECT_NEAR(trace.events.back().km, 8.000, 0.010);
  EXPECT_EQ(trace.events.back().code[1], 'E') << trace.events.back().code;
  EXPECT_NEAR(trace.total, 1.52, 0.25);
}

// A link longer than the unit's longest range: the measure key's set-up
// refuses it with its message rather than measuring it on fixed settings
// that show no end.
TEST_F(ReflectRun, RefusesAFibreBeyondTheUnitsReach)
{
  const fs::path unit = fs::path(ARTIFACTS_DIR) / "x75-1550-1us.personality";
  fs::create_directories(unit.parent_path());
  std::ofstream(unit) << "linkfile=" << std::string(SCRIPTS_DIR) << "/links/x75-1550-1us.link\n";
  ASSERT_EQ(Run("beyond-reach.winrun", {}, {{unit.string(), "Windows/Drivers/otdr.txt"}}), 0) << RunLog();
  const std::string log = ProgramLog();
  EXPECT_NE(log.find("Fibre end beyond the unit's reach"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(out_ / "root" / "Hard Disk" / "Software" / "step1.sor"));
}

// The auto-save after a run is done on the UI thread, with its question,
// into the folder it creates.
TEST_F(ReflectRun, AutoSavesTheMeasurementIntoTheFolderItCreates)
{
  ASSERT_EQ(Run("autosave-run.winrun", {"autosave-template.reg"}), 0) << RunLog();
  EXPECT_TRUE(fs::exists(out_ / "root" / "Hard Disk" / "Data" / "Auto" / "003_1550.sor"));
  EXPECT_EQ(Kept(u"AutoSavingEnabled"), CString(u"1"));
  EXPECT_EQ(Kept(u"TNameFiberID"), CString(u"4"));
}

// One measured trace through the regimes, zoom mode, the table of marks and
// the preview; and on the dark background. The pictures are for a person to
// look at; the scripts fail when a panel does not come.
TEST_F(ReflectRun, TraceViewRegimesZoomTableAndPreview)
{
  ASSERT_EQ(Run("trace-view.winrun"), 0) << RunLog();
  for (const char* picture : {"regime1-two-points.png", "regime5-return-loss.png", "zoom-mode.png", "preview.png"})
    EXPECT_TRUE(fs::exists(out_ / picture)) << picture;
}

TEST_F(ReflectRun, TraceViewOnTheDarkBackground)
{
  ASSERT_EQ(Run("trace-view-dark.winrun", {"invert.reg"}), 0) << RunLog();
  const std::optional<CString> value = Kept(u"InvertBackground");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(std::u16string(value->GetString()), u"1");
}

// With automatic saving kept and the question asked for, the end of the run
// asks; the no leaves the trace unsaved and the program running.
TEST_F(ReflectRun, AsksAboutSavingAfterTheRun)
{
  ASSERT_EQ(Run("save-question.winrun", {"autosave-on.reg", "query-save.reg"}), 0) << RunLog();
  const std::string log = ProgramLog();
  EXPECT_EQ(log.find("Autosaving of measured traces"), std::string::npos) << log;
}

// The measurement parameters screen from the main menu over the start
// screen and, after a run, over the trace view; Escape brings the screen
// beneath back. The manual mode stays stored.
TEST_F(ReflectRun, OpensTheMeasurementParameters)
{
  ASSERT_EQ(Run("meas-params.winrun"), 0) << RunLog();
  const std::optional<CString> live = Kept(u"LiveModeMeasEnabled");
  const std::optional<CString> automatic = Kept(u"AutoModeMeasEnabled");
  EXPECT_EQ(std::u16string(live.value_or(CString(u"0")).GetString()), u"0");
  EXPECT_EQ(std::u16string(automatic.value_or(CString(u"0")).GetString()), u"0");
}

// The fast menu's F2 sub-menu opens the other-parameters screen on each of
// its pages (backscatter and index, name template, pass/fail, PON), and
// Escape applies it and goes back to the trace view: the page shown last is
// remembered, the thresholds file is written again.
TEST_F(ReflectRun, OpensEachPageOfTheOtherParametersFromTheFastMenu)
{
  ASSERT_EQ(Run("other-params.winrun"), 0) << RunLog();
  const std::optional<CString> page = Kept(u"OtherParametersDialogActiveTabIndex");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(std::u16string(page->GetString()), u"3");
  const std::string thresholds =
      ReadText(out_ / "root" / "Hard Disk" / "Software" / "reflect" / "etc_gui" / "pass_fail_thresholds.ini");
  EXPECT_NE(thresholds.find("[default]"), std::string::npos) << thresholds;
  for (const char* picture : {"page-bc-ri.png", "page-autosave.png", "page-pass-fail.png", "page-pon.png"})
    EXPECT_TRUE(fs::exists(out_ / picture)) << picture;
}

// The Device key's options screen: the tools column (a power meter stand-in
// that ends with code 2 lies beside the program, so the key is enabled and
// its run is told; the staged bridge runs for the remote-control box), the
// about box, and back.
TEST_F(ReflectRun, OptionsScreenRunsItsTools)
{
  const fs::path code = fs::path(ARTIFACTS_DIR) / "opticmeter.code";
  fs::create_directories(code.parent_path());
  std::ofstream(code) << 2;
  ASSERT_EQ(Run("options.winrun", {},
                {{STARTED_PROGRAM, "Hard Disk/Software/reflect/opticmeter"},
                 {code.string(), "Hard Disk/Software/reflect/opticmeter.code"},
                 {std::string(STAGE_INSTRUMENT_DIR) + "/Hard Disk/Software/reflect/otdrnetd",
                  "Hard Disk/Software/reflect/otdrnetd"}}),
            0)
      << RunLog();
  EXPECT_NE(ReadText(out_ / "root" / "started.log").find("opticmeter"), std::string::npos);
  // Remote connections were allowed only while the box was open.
  EXPECT_EQ(Kept(u"AllowRemoteConnect").value_or(CString()), CString(u"0"));
}

// Device settings from the options screen: units and trace display changed
// by keys and kept for the next start.
TEST_F(ReflectRun, DeviceSettingsKeepUnitsAndTraceDisplay)
{
  ASSERT_EQ(Run("device-settings.winrun"), 0) << RunLog();
  EXPECT_EQ(Kept(u"UIDistanceUnit").value_or(CString()), CString(u"3"));
  EXPECT_EQ(Kept(u"InvertBackground").value_or(CString()), CString(u"1"));
}

// The language of the device settings: the one library staged is listed
// chosen, Enter takes it with the restart notice, and the next start reads
// it and its report language.
TEST_F(ReflectRun, LanguageChoiceTakesTheOnlyLibrary)
{
  ASSERT_EQ(Run("language.winrun", {"report-english.reg"}), 0) << RunLog();
  EXPECT_EQ(Kept(u"DefaultLanguageDLL").value_or(CString()), CString(u"uistrings_ru.dll"));
  EXPECT_EQ(Kept(u"ReportLang").value_or(CString()), CString(u"ru"));
}

// The status bar names the active trace at once: after the next-trace key
// and after the active trace is deleted from the trace list.
TEST_F(ReflectRun, StatusBarNamesTheActiveTrace) { ASSERT_EQ(Run("caption-follows-trace.winrun"), 0) << RunLog(); }

// The trace list opened during a run follows the run's later passes: its
// summary ends with the final trace's spacing, not the first coarse pass's.
TEST_F(ReflectRun, TraceListOpenedDuringARunShowsTheFinalTrace)
{
  ASSERT_EQ(Run("trace-list-during-run.winrun"), 0) << RunLog();
}

// A mark asked with the marker held left past the trace's first point is
// refused with its message.
TEST_F(ReflectRun, MarkBeforeTheFibreStartIsRefused) { ASSERT_EQ(Run("mark-before-start.winrun"), 0) << RunLog(); }

TEST_F(ReflectRun, AMarkerOnTheFibresEndMeasuresTheFibre) { ASSERT_EQ(Run("marker-on-end.winrun"), 0) << RunLog(); }

// The fast menu's device row: the about box and the settings list; its
// tools row: a power meter stand-in that ends with code 1.
TEST_F(ReflectRun, FastMenuOpensAboutDeviceSettingsAndTools)
{
  const fs::path code = fs::path(ARTIFACTS_DIR) / "opticmeter-1.code";
  fs::create_directories(code.parent_path());
  std::ofstream(code) << 1;
  ASSERT_EQ(Run("fast-menu-device.winrun", {},
                {{STARTED_PROGRAM, "Hard Disk/Software/reflect/opticmeter"},
                 {code.string(), "Hard Disk/Software/reflect/opticmeter.code"}}),
            0)
      << RunLog();
  EXPECT_NE(ReadText(out_ / "root" / "started.log").find("opticmeter"), std::string::npos);
}

// The fast menu's first row, highlighted when the menu opens: Space on it
// starts the automatic measurement from the start screen and again over the
// trace view, whose menus Tab brings back after each run.
TEST_F(ReflectRun, FastMenuAutoRowStartsTheAutomaticMeasurement)
{
  ASSERT_EQ(Run("fast-menu-auto.winrun"), 0) << RunLog();
}

// A trace in the data folder opened from the file manager by keys alone,
// then the trace view's table of marks and trace list by their keys.
TEST_F(ReflectRun, FileManagerAndTraceViewByKeysAlone)
{
  ASSERT_EQ(Run("file-manager-keys.winrun", {}, {{KEYS_TRACE, "Hard Disk/Data/short.sor"}}), 0) << RunLog();
}

// Every screen of the main and the fast menu in one run over the trace view,
// each left again with its own key; the menus come back by Tab each time.
TEST_F(ReflectRun, EveryMenuScreenOpensAndComesBack) { ASSERT_EQ(Run("menu-tour.winrun"), 0) << RunLog(); }

// Four runs, the three older traces shown again from the trace list: the
// trace view draws four traces, and its keys work again after the list.
TEST_F(ReflectRun, FourTracesFromTheTraceList)
{
  ASSERT_EQ(Run("trace-view-four.winrun"), 0) << RunLog();
  EXPECT_TRUE(fs::exists(out_ / "four-traces.png"));
}

// A trace pushed to a phone from the program's own file manager, by keys:
// the phone sees one connection and the trace once, whole.
TEST_F(ReflectRun, PushesATraceToAPhoneFromTheFileManager)
{
  // The peers live beside the run's folder, which the run makes anew.
  const fs::path peers = fs::path(ARTIFACTS_DIR) / "reflect_bluetooth-push-peers";
  std::error_code error;
  fs::remove_all(peers, error);
  const fs::path phoneFolder = peers / "phone";
  fs::create_directories(phoneFolder);
  fs::create_directories(peers / "laptop");
  const fs::path devices = peers / "devices.txt";
  std::ofstream(devices) << "local 00:80:98:00:00:01 \"OTDR\"\n"
                         << "device 00:19:AB:CD:EF:01 \"Phone\" \"" << phoneFolder.string() << "\"\n"
                         << "device 00:11:22:33:44:55 \"Laptop\" \"" << (peers / "laptop").string() << "\"\n"
                         << "device 0A:0B:0C:0D:0E:0F \"Far away\"\n";
  net::obex::PushPeerOptions options;
  options.bluetoothFolder = phoneFolder;
  options.inbox = peers / "phone-inbox";
  net::obex::ObexPushPeer phone(options);
  ASSERT_TRUE(phone.Running());
  servers_ = {OBEX_MODULE};
  ASSERT_EQ(Run("bluetooth-push.winrun", {},
                {{KEYS_TRACE, "Hard Disk/Data/short.sor"}, {devices.string(), "Windows/Bluetooth/devices.txt"}}),
            0)
      << RunLog();
  ASSERT_TRUE(phone.WaitFor("CLOSED", 5000)) << RunLog();
  const std::string size = std::to_string(fs::file_size(KEYS_TRACE));
  EXPECT_EQ(phone.Log(), (std::vector<std::string>{"CONNECT", "PUT short.sor " + size, "STORED short.sor " + size,
                                                   "DISCONNECT", "CLOSED"}));
  EXPECT_EQ(fs::file_size(peers / "phone-inbox" / "short.sor"), fs::file_size(KEYS_TRACE));
}

}  // namespace
