// BrantelReflect run from a copy of the staged instrument (app/reflect-run)
// through winrun, with registry text laid over the staged registry; the
// run's hive and log show afterwards what the program did. The pictures stay
// in artifacts/winrun/reflect_<script>/.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AppConfig.h"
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

class ReflectRun : public ::testing::Test {
protected:
  void TearDown() override { win::SetRegistryHive({}); }

  // The script from tests/winrun with each overlay from there and each
  // (host file, path below the machine root) copied in; the exit code of
  // the run.
  int Run(const std::string& script, const std::vector<std::string>& overlays = {},
          const std::vector<std::pair<std::string, std::string>>& puts = {})
  {
    const std::string name = script.substr(0, script.find('.'));
    out_ = fs::path(ARTIFACTS_DIR) / ("reflect_" + name);
    std::error_code error;
    fs::remove_all(out_, error);
    fs::create_directories(out_);
    std::string command = "\"" + std::string(REFLECT_RUN) + "\"";
    for (const std::string& overlay : overlays)
      command += " --reg \"" + std::string(SCRIPTS_DIR) + "/" + overlay + "\"";
    for (const auto& [file, path] : puts)
      command += " --put \"" + file + "=" + path + "\"";
    for (const std::string& argument :
         {std::string(STAGE_INSTRUMENT_DIR), std::string(MAKE_HIVE), std::string(REGISTRY_TEXT), std::string(WINRUN),
          std::string(SCRIPTS_DIR) + "/" + script, out_.string()})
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

}  // namespace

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
