// The configurator program on a fresh desktop: its command line in batch
// mode with exit code and log, and the file manager (kivra-host) finding
// every handler after -enableall and none after -disableall.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/win/registryutils.h"
#include "standin/path.h"
#include "standin/text.h"
#include "win/SharedFolder.h"
#include "win/TempMachine.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;
using namespace Quendor::Windows;

struct Outcome {
  int exitCode = -1;
  std::string output;
};

class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    fs::create_directories(machine.Root() / "C" / "traces");
    win::SetRegistryHive(Hive());
    // A desktop's machine keys.
    createBranch(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\PreviewHandlers");
    createBranch(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers");
    createBranch(HKEY_CLASSES_ROOT, u"Folder\\Shellex");
    createBranch(HKEY_CLASSES_ROOT, u".txt");
  }
  void TearDown() override { win::SetRegistryHive({}); }

  fs::path Hive() const { return machine.Root() / "registry.hive"; }

  // The program installed on this machine, so that its schema file lands
  // beside this copy.
  std::string Program()
  {
    const fs::path folder = machine.Root() / "C" / "Program Files" / "Kivra";
    const fs::path program = folder / "KivraConfig";
    if (!fs::exists(program)) {
      fs::create_directories(folder);
      fs::copy_file(KIVRACONFIG_PATH, program);
    }
    return program.string();
  }

  static Outcome Capture(const std::string& command)
  {
    Outcome run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
      return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
  Outcome Start(const std::string& program, const std::string& arguments, const std::string& env = "")
  {
    return Capture("WIN_MACHINE=desktop WIN_ROOT='" + machine.Root().string() + "' WIN_REGISTRY='" + Hive().string() +
                   "' " + env + " '" + program + "' " + arguments);
  }
  // The dialog on the given system driven by a winrun script; its pictures
  // go to artifacts/winrun/<script>.
  Outcome Drive(const std::string& version, const std::string& script, const std::string& arguments = "")
  {
    return Capture("WIN_OS_VERSION=" + version + " '" + std::string(WINRUN_PATH) + "' --machine desktop --root '" +
                   machine.Root().string() + "' --registry '" + Hive().string() + "' --out '" +
                   std::string(KIVRACONFIG_ARTIFACTS) + "/" + script + "' --script '" +
                   std::string(KIVRACONFIG_SCRIPTS) + "/" + script + ".winrun' '" + Program() + "' " + arguments);
  }
  Outcome Config(const std::string& arguments, const std::string& env = "") { return Start(Program(), arguments, env); }
  Outcome Host(const std::string& arguments, const std::string& env = "")
  {
    return Start(KIVRA_HOST_PATH, arguments, env);
  }

  std::string Trace()
  {
    const fs::path from = win::testing::SharedFile("interop", "demo_ab.sor");
    const fs::path to = machine.Root() / "C" / "traces" / "demo.sor";
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return "'C:\\traces\\demo.sor'";
  }

  // Log lines without their time stamps; each stamp checked on the way.
  static std::vector<std::string> LogLines(const fs::path& log)
  {
    std::ifstream in(log, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    const std::regex stamp(R"(^\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d : (.*)\r$)");
    while (std::getline(in, line)) {
      std::smatch m;
      EXPECT_TRUE(std::regex_match(line, m, stamp)) << line;
      lines.push_back(m.size() > 1 ? m[1].str() : line);
    }
    return lines;
  }

  win::testing::TempMachine machine{win::MachineKind::Desktop, "kivraconfig"};
};

// Every handler of the system's version is found after -enableall, none
// after -disableall.
TEST_F(ProgramTest, EnableAllLetsTheFileManagerFindEveryHandlerAndDisableAllNone)
{
  const std::string trace = Trace();
  const std::string dll = "'" + win::Utf16ToUtf8(win::ToWindowsPath(KIVRA64_PATH)) + "'";
  struct Case {
    std::string version;
    std::vector<std::string> commands;  // the file manager's requests
  };
  const Case cases[] = {
      {"6.1.7601",
       {"infotip " + trace, "icon " + trace, "thumbnail " + trace,
        "preview " + trace + " -o " + (machine.Root() / "preview.png").string(),
        "propsheet " + trace + " -o " + (machine.Root() / "pages.png").string(), "props " + trace}},
      {"5.1.2600",
       {"infotip " + trace, "icon " + trace, "extract-image " + trace,
        "propsheet " + trace + " -o " + (machine.Root() / "pages.png").string(), "columns 'C:\\traces'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const std::string env = "WIN_OS_VERSION=" + c.version;
    Outcome on = Config("-nogui -registerdll " + dll + " -enableall", env);
    ASSERT_EQ(on.exitCode, 0) << on.output;
    EXPECT_EQ(on.output, "") << "batch mode shows and prints nothing";
    for (const std::string& command : c.commands) {
      Outcome found = Host(command, env);
      EXPECT_EQ(found.exitCode, 0) << command << "\n" << found.output;
      EXPECT_EQ(found.output.find("no handler"), std::string::npos) << command << "\n" << found.output;
    }
    Outcome off = Config("-nogui -disableall", env);
    ASSERT_EQ(off.exitCode, 0) << off.output;
    for (const std::string& command : c.commands) {
      Outcome missing = Host(command, env);
      if (command.rfind("columns", 0) == 0) {
        EXPECT_EQ(missing.output.find("{8309DE88"), std::string::npos) << missing.output;
        continue;
      }
      EXPECT_EQ(missing.exitCode, 1) << command << "\n" << missing.output;
      EXPECT_NE(missing.output.find("no handler"), std::string::npos) << command << "\n" << missing.output;
    }
    Outcome unreg = Config("-nogui -unregisterdll " + dll, env);
    EXPECT_EQ(unreg.exitCode, 0) << unreg.output;
  }
}

// Command lines: exit code, log lines, and what reached the registry.
TEST_F(ProgramTest, CommandLinesGiveExitCodeAndLog)
{
  struct Case {
    std::string arguments;
    std::string version;
    int exitCode;
    std::vector<std::string> log;  // empty: no log file
    bool infotipsOn;
  };
  const std::string log = "-log 'C:\\config.log'";
  const std::string missing = "'C:\\no\\such.dll'";
  const Case cases[] = {
      {"-nogui " + log + " -enabletooltips", "6.1.7601", 0, {"Started", "Exiting"}, true},
      // Preview exists only on Vista and later: nothing to do on XP.
      {"-nogui " + log + " -disablepreview", "5.1.2600", 0, {"Started", "Exiting"}, false},
      {"-nogui " + log + " -disableall -enabletooltips", "6.1.7601", 0, {"Started", "Exiting"}, true},
      {"-nogui " + log + " -enableicons -disableicons -ENABLETOOLTIPS", "6.1.7601", 0, {"Started", "Exiting"}, false},
      // A failed DLL registration stops the feature switches.
      {"-nogui " + log + " -registerdll " + missing + " -enabletooltips",
       "6.1.7601",
       1,
       {"Started", "Error: Could not register COM DLL (C:\\no\\such.dll): Could not load DLL, code 126 (0x7e)",
        "Exiting"},
       false},
      // Syntax errors: exit 1, silently, nothing logged.
      {"-nogui " + log + " -registerdll -enabletooltips", "6.1.7601", 1, {}, false},
      {"-nogui " + log + " trace.sor", "6.1.7601", 1, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments + " on " + c.version);
    fs::remove(machine.Root() / "C" / "config.log");
    deleteKey(HKEY_CLASSES_ROOT, u".sor", true);
    Outcome run = Config(c.arguments, "WIN_OS_VERSION=" + c.version);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_EQ(run.output, "");
    if (c.log.empty())
      EXPECT_FALSE(fs::exists(machine.Root() / "C" / "config.log"));
    else
      EXPECT_EQ(LogLines(machine.Root() / "C" / "config.log"), c.log);
    EXPECT_EQ(keyExists(HKEY_CLASSES_ROOT, u".sor\\ShellEx\\{00021500-0000-0000-C000-000000000046}"), c.infotipsOn);
  }
}

TEST_F(ProgramTest, UpdateCheckSettingAndSchemaBesideTheProgram)
{
  Outcome on = Config("-nogui -enableupdatecheck -registerschema", "WIN_OS_VERSION=6.1.7601");
  ASSERT_EQ(on.exitCode, 0) << on.output;
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Quendor\\KivraConfig\\Settings", 0, KEY_READ, &h),
            ERROR_SUCCESS);
  DWORD value = 7, size = 4, type = 0;
  EXPECT_EQ(RegQueryValueExW(h, u"AutomaticNewVersionCheck", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  RegCloseKey(h);
  EXPECT_EQ(value, 1u);
  const fs::path schema = machine.Root() / "C" / "Program Files" / "Kivra" / "sor.propdesc";
  EXPECT_TRUE(fs::exists(schema));
  Outcome off = Config("-nogui -disableupdatecheck -unregisterschema", "WIN_OS_VERSION=6.1.7601");
  ASSERT_EQ(off.exitCode, 0) << off.output;
  EXPECT_FALSE(fs::exists(schema));
}

TEST_F(ProgramTest, WithoutAdministratorRightsTheErrorIsLoggedWithItsCode)
{
  Outcome run = Config("-nogui -log 'C:\\config.log' -enableall", "WIN_OS_VERSION=6.1.7601 WIN_USER_RIGHTS=standard");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_EQ(
      LogLines(machine.Root() / "C" / "config.log"),
      (std::vector<std::string>{
          "Started", "Error: Error occurred while accessing registry: could not create a key (HKCR\\.sor, code 5)",
          "Exiting"}));
}

// The dialog driven by winrun on both systems; its pictures are kept in
// artifacts/winrun/kivraconfig-*.
TEST_F(ProgramTest, DialogDrivenPerSystem)
{
  const std::string dll = "'" + win::Utf16ToUtf8(win::ToWindowsPath(KIVRA64_PATH)) + "'";
  struct Case {
    std::string version, script, arguments;
  };
  const Case cases[] = {
      {"6.1.7601", "kivraconfig-vista", "-registerdll " + dll + " -registerschema"},
      {"5.1.2600", "kivraconfig-xp", "-registerdll " + dll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Outcome run = Drive(c.version, c.script, c.arguments);
    EXPECT_EQ(run.exitCode, 0) << run.output;
  }
  // What the dialogs applied: infotips on Windows 7, columns and thumbnails
  // on XP (the XP run came last).
  EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, u".sor\\ShellEx\\{00021500-0000-0000-C000-000000000046}"));
  EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, u"Folder\\Shellex\\ColumnHandlers\\{8309DE88-AA90-496D-A213-7E6967F50AAA}"));
  EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, u".sor\\ShellEx\\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}"));
}

// Started before the extension is registered, the dialog offers to
// register it and registers the library the user picks; a library that
// fails leaves the offer open.
TEST_F(ProgramTest, TheDialogOffersToRegisterTheExtension)
{
  const fs::path folder = fs::path(Program()).parent_path();
  fs::copy_file(KIVRA64_PATH, folder / "Kivra64.so");
  fs::copy_file(FAILING_SERVER_PATH, folder / "failing.so");
  const Outcome run = Drive("6.1.7601", "kivraconfig-register");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The extension's class now names the library picked, and OK applied the
  // tooltips that were switched on in the dialog.
  DWORD type = 0;
  const std::vector<uint8_t> bytes =
      getValue(HKEY_CLASSES_ROOT, u"CLSID\\{8309DE88-AA90-496D-A213-7E6967F50AAA}\\InprocServer32", u"", type);
  const std::u16string server(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
  EXPECT_NE(win::Utf16ToUtf8(server).find("Kivra64"), std::string::npos) << win::Utf16ToUtf8(server);
  EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, u".sor\\ShellEx\\{00021500-0000-0000-C000-000000000046}"));
}

}  // namespace
