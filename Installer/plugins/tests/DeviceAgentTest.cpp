// setup_devlink's agent, registry, system and font steps against the
// instrument's connection host (rapid) with the simulated installation agent,
// run as the separate device they are.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DevlinkFixture.h"
#include "FontUpdate.h"
#include "standin/text.h"
#include "win/registry.h"
#include "win/user.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using devlink_test::PumpUntil;
using devlink_test::TextOf;
using win::user::MessageBoxScript;

// A program of this build started with extra environment entries; its id.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
            const fs::path& folder = {})
{
  // The extra entries go before the inherited ones, so a lookup that takes the first match finds
  // them even when the test's own environment has the same name.
  std::vector<std::string> env = environment;
  for (char** e = environ; *e; ++e)
    env.emplace_back(*e);
  std::vector<char*> argv, envp;
  // The pointers lead into args and env, so both vectors must stay unchanged until the program has
  // been started. That is why env is filled completely before envp is built.
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env)
    envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output is dropped; its error output still reaches the test's.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (!folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  // posix_spawn returns an error number and may leave pid unset on failure. Setting it to -1 lets
  // callers check for a positive id.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A file that does not exist gives an empty string, so a log not yet written reads as one without
// entries.
std::string ReadFile(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The instrument: its root with the agent in \Temp, its hive, and rapid
// serving them.
class Instrument {
public:
  // Prepares the files but starts nothing, so a test can change settings or files before the host
  // runs.
  explicit Instrument(const fs::path& base) : root_(base / "instrument"), socket_(base / "sock" / "rapi.sock")
  {
    for (const char* folder : {"Hard Disk/Fonts", "Temp", "Windows/Registry"})
      fs::create_directories(root_ / folder);
    fs::copy_file(fs::path(INSTALLER_PLUGINS_DIR) / "Tarvex.dll", root_ / "Temp" / "Tarvex.dll");
    Settings("offline=300\nshutdown-after=200\n");
  }
  ~Instrument() { Stop(); }

  void Start()
  {
    pid_ = Spawn({std::string(RAPID_PROGRAM), "--root", root_.string(), "--socket", socket_.string(), "--registry",
                  Hive().string()});
    ASSERT_GT(pid_, 0);
    // The socket file shows that the host is up. The loop gives it 500 * 10 ms, about five
    // seconds, and the assertion below reports a host that did not come.
    for (int i = 0; i < 500 && !fs::exists(socket_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(socket_));
  }
  void Stop()
  {
    // Makes a second call harmless: the destructor calls this again after a test has stopped the
    // device itself.
    if (pid_ <= 0)
      return;
    ::kill(pid_, SIGTERM);
    // Waiting for the process leaves no zombie behind and makes sure that the host has finished
    // with the hive and the log.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  // Replaces the whole file: a test that sets one fault also drops the settings written by the
  // constructor.
  void Settings(const std::string& text) const { std::ofstream(root_ / "Windows" / "tarvex-sim.ini") << text; }
  std::string Log() const { return ReadFile(root_ / "Windows" / "tarvex-sim.log"); }
  void ClearLog() const { fs::remove(root_ / "Windows" / "tarvex-sim.log"); }
  fs::path Hive() const { return root_ / "Windows" / "Registry" / "instrument.hive"; }
  const fs::path& Root() const { return root_; }
  const fs::path& Socket() const { return socket_; }

private:
  fs::path root_;
  fs::path socket_;
  pid_t pid_ = -1;
};

// Gives each test an instrument of its own: a folder tree, a host process and a queued connection
// step. Tests queue further steps through the plug-in's exports and then call Run, which carries
// out the connection first and the rest after it. Results are read from the label, the scripted
// message boxes, the agent's log and the device's hive.
class DeviceAgentTest : public devlink_test::SetupDevlinkTest {
protected:
  void SetUp() override
  {
    SetupDevlinkTest::SetUp();
    device = std::make_unique<Instrument>(machine.Root());
    device->Start();
    rapi::SetDesktopSocketPath(device->Socket());
    // The device's registry, read here as the instrument writes it.
    win::SetRegistryHive(device->Hive());
    // This queues the step; the connection is made when the first SetActive runs the queue.
    Connect();
  }
  void TearDown() override
  {
    // The host is still serving during the base teardown and is stopped after it.
    SetupDevlinkTest::TearDown();
    device.reset();
  }
  void Connect()
  {
    // The values stand in the order the export pops them: three controls, then the text for the
    // label.
    Args({Number(back), Number(label), Number(bar), "Connected."});
    Call("StartWaitForConnection");
  }
  // Runs what is queued to its end (or to a failure report, answered).
  void Run(int timeoutMs = 15000)
  {
    // A marker step at the end of the queue. The runner stops at the first failed step, so "Done."
    // appears when each step before it let the run go on.
    Args({Number(label), "Done."});
    Call("SetControlText");
    // Without an answer waiting, a failure's message box would hold up the worker.
    MessageBoxScript::QueueAnswer(IDOK);
    // Removes the "Done." of an earlier Run, which would otherwise end the wait below at once.
    SetWindowTextA(label, "");
    Call("SetActive");
    EXPECT_TRUE(PumpUntil([&] { return TextOf(label) == "Done." || !Failures().empty(); }, timeoutMs));
    // The label changes before the worker has emptied the queue and cleared its running flag. A
    // SetActive in that gap would be refused, so the worker gets a little longer.
    PumpUntil([] { return false; }, 30);
  }
  std::vector<std::u16string> Failures()
  {
    std::vector<std::u16string> texts;
    for (const auto& box : MessageBoxScript::Asked())
      if (box.type & MB_ICONERROR)
        texts.push_back(box.text);
    return texts;
  }
  void InstallCab(const std::string& cab, const std::string& app)
  {
    Args({cab, Number(back), Number(label), Number(bar), app, "Installed.", "Not installed."});
    Call("StartInstallCabToDevice");
  }
  // HKEY_LOCAL_MACHINE is the instrument's hive here, as SetUp pointed the registry at it. Any
  // failure to open the key counts as absent.
  bool DeviceKeyExists(const std::u16string& path)
  {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }
  std::unique_ptr<Instrument> device;
};

TEST_F(DeviceAgentTest, APackageReplacesItsInstalledRecordAndArrivesQuoted)
{
  HKEY old = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\ZRV Reflect", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &old, nullptr),
            ERROR_SUCCESS);
  // Four bytes are one UTF-16 character and its NUL.
  RegSetValueExW(old, u"Stale", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"1"), 4);
  RegCloseKey(old);
  machine.Write("instrument/Hard Disk/My Apps/Reflect.cab", "cab");
  // The application is given in lower case while the planted record is "ZRV Reflect", so removing
  // the record depends on a comparison that ignores case.
  InstallCab("\\Hard Disk\\My Apps\\Reflect.cab", "zrv reflect");
  Run();
  EXPECT_TRUE(Failures().empty());
  EXPECT_EQ(TextOf(label), "Done.");
  EXPECT_FALSE(DeviceKeyExists(u"SOFTWARE\\Apps\\ZRV Reflect")) << "the record matched without regard to case";
  EXPECT_TRUE(DeviceKeyExists(u"SOFTWARE\\Apps\\Reflect")) << "the agent recorded the package";
  const std::string log = device->Log();
  const size_t saved = log.find("RunTask 0x30000 -> 0");
  // The path contains spaces, so without the quotes the agent would see it as several arguments.
  const size_t installed = log.find("RunTask 0x20000 /noaskdest /noui \"\\Hard Disk\\My Apps\\Reflect.cab\" -> 0");
  ASSERT_NE(saved, std::string::npos) << log;
  ASSERT_NE(installed, std::string::npos) << log;
  // The registry is saved before the package is installed.
  EXPECT_LT(saved, installed);
  EXPECT_EQ(log.find("[reserved]"), std::string::npos) << "the reserved field is zero";
}

TEST_F(DeviceAgentTest, APackageInstallsOnADeviceWithNoRecordedApplications)
{
  machine.Write("instrument/Hard Disk/Reflect.cab", "cab");
  // Makes sure of the starting point: the parent key itself is absent, so looking for an old
  // record has nothing to go through and must not fail the step.
  ASSERT_FALSE(DeviceKeyExists(u"SOFTWARE\\Apps"));
  InstallCab("\\Hard Disk\\Reflect.cab", "Reflect");
  Run();
  EXPECT_TRUE(Failures().empty());
  EXPECT_TRUE(DeviceKeyExists(u"SOFTWARE\\Apps\\Reflect"));
  EXPECT_NE(device->Log().find("RunTask 0x20000"), std::string::npos);
}

TEST_F(DeviceAgentTest, AFailedOrUnansweredTaskStopsTheRunWithItsMessage)
{
  struct Case {
    const char* settings;
    const char16_t* report;  // the failure report starts so
    const char16_t* agentSays;
  };
  const Case cases[] = {
      {"fail=0x20000\n", u"Could not install CAB on device", u"Task 0x20000 failed on the device."},
      // No reply is no proof of the work done.
      {"no-reply=0x20000\n", u"Could not install CAB on device", u""},
      {"no-reply=0x30000\n", u"Error saving device registry", u""},
  };
  machine.Write("instrument/Hard Disk/x.cab", "cab");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    // Forgets the boxes of the previous case, so that the count of failures below belongs to this
    // one.
    MessageBoxScript::Reset();
    device->Settings(c.settings);
    InstallCab("\\Hard Disk\\x.cab", "x");
    // Stands behind the install step. If the run went on after the failure, this text would
    // replace "Not installed." on the label.
    Args({Number(label), "Not reached."});
    Call("SetControlText");
    Run();
    const auto failures = Failures();
    ASSERT_EQ(failures.size(), 1u);
    // rfind with position 0 can match at the start alone, so this tests how the report begins.
    EXPECT_EQ(failures[0].rfind(c.report, 0), 0u) << win::Utf16ToUtf8(failures[0]);
    // An empty agentSays is found in any text, so for the cases without a reply the opening of the
    // report is what counts.
    EXPECT_NE(failures[0].find(c.agentSays), std::u16string::npos) << win::Utf16ToUtf8(failures[0]);
    EXPECT_EQ(TextOf(label), "Not installed.");
    EXPECT_FALSE(IsWindowEnabled(back));
    // The failed run emptied the queue, so the next case needs a connection step of its own.
    Connect();
  }
}

TEST_F(DeviceAgentTest, AnAgentThatIsNotTheShippedOneIsNeverRun)
{
  // Something else lies where the agent should.
  std::ofstream(device->Root() / "Temp" / "Tarvex.dll", std::ios::binary | std::ios::app) << "x";
  machine.Write("instrument/Hard Disk/x.cab", "cab");
  InstallCab("\\Hard Disk\\x.cab", "x");
  Run();
  const auto failures = Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find(u"not the one this installer ships"), std::u16string::npos);
  // No task at all was sent, not even the saving of the registry that otherwise precedes an
  // install.
  EXPECT_EQ(device->Log().find("RunTask"), std::string::npos) << device->Log();
}

TEST_F(DeviceAgentTest, AMissingDigestSettingRefusesTheAgent)
{
  // A fresh load whose folder holds no setting.
  Call("Unload");
  FreeLibrary(module);
  fs::remove(machine.Root() / "setup_devlink.ini");
  fs::rename(machine.Root() / "setup_devlink.so", machine.Root() / "setup_devlink2.so");
  module = LoadLibraryW(win::ToWindowsPath(machine.Root() / "setup_devlink2.so").c_str());
  ASSERT_NE(module, nullptr);
  // The newly loaded module has an empty queue, so the connection step queued in SetUp has to be
  // queued again.
  Call("Load");
  // Load pushed "loaded", which the steps below would otherwise leave under their own arguments.
  stack.Clear();
  Connect();
  Args({"\\Hard Disk\\gone"});
  Call("RemoveDirectoryFromDevice");
  Run();
  EXPECT_TRUE(Failures().empty()) << "a folder removal lets the run go on";
  EXPECT_EQ(TextOf(label), "Done.");
  EXPECT_EQ(device->Log().find("RunTask"), std::string::npos) << device->Log();
}

TEST_F(DeviceAgentTest, FreeSpaceIsComparedAsUnsignedCounts)
{
  struct Case {
    const char* settings;
    const char* needed;
    const char* pushed;
    bool warned;
  };
  // The needed sizes sit at the edges of 32 bits. 2147483648 is 2^31 and negative as a signed
  // 32-bit number, so 1000 free bytes would seem enough. 4294967296 is 2^32 and would be cut to 0
  // with the same result. Text that is no number asks for no space, hence "1".
  const Case cases[] = {
      {"free=3000000000\n", "2999999999", "1", false},
      {"free=3000000000\n", "3000000000", "0", false},  // equal is not enough
      {"free=1000\n", "2147483648", "0", false},        // 2 GiB is not a negative count
      {"free=1000\n", "4294967296", "0", false},
      {"free=5000000000\n", "4294967296", "1", false},
      {"free=1000\n", "abc", "1", false},
      {"no-reply=0x40000\n", "1", "0", true},
  };
  // CheckFreeSpace answers at once instead of queuing a step, so the link has to be up first. Run
  // is not used here because its marker would replace the text waited for.
  Call("SetActive");  // the connection
  ASSERT_TRUE(PumpUntil([&] { return TextOf(label) == "Connected."; }));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + c.needed);
    MessageBoxScript::Reset();
    device->Settings(c.settings);
    MessageBoxScript::QueueAnswer(IDOK);
    stack.Push(c.needed);
    Call("CheckFreeSpace");
    EXPECT_EQ(Pop(), c.pushed);
    ASSERT_EQ(MessageBoxScript::Asked().size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(MessageBoxScript::Asked()[0].text, u"Error checking available space on 'Hard Disk'");
      EXPECT_NE(MessageBoxScript::Asked()[0].type & MB_ICONWARNING, 0u);
    }
  }
}

TEST_F(DeviceAgentTest, RepliesAreAsLongAsTheySayNotToANul)
{
  device->Settings("unterminated=1\nfirmware=2.5.0\nfail=0x60000\n");
  Call("SetActive");
  ASSERT_TRUE(PumpUntil([&] { return TextOf(label) == "Connected."; }));
  Call("GetBootLoaderVersion");
  // An exact comparison: any byte taken from beyond the stated length would show up here.
  EXPECT_EQ(Pop(), "2.5.0");
  Call("TerminateUserProcessesAsync");
  Run();
  const auto failures = Failures();
  ASSERT_EQ(failures.size(), 1u);
  // The two texts stand together without a break because the report puts one in only along with a
  // system message, and here the PC's error code is 0.
  EXPECT_EQ(failures[0], u"Error terminating process on deviceTask 0x60000 failed on the device.");
}

TEST_F(DeviceAgentTest, PathsThatDoNotFitTheirFieldFailTheTask)
{
  // 11 characters of folder, 260 of name and 4 of extension make 275, more than the 259 that fit
  // beside a terminating NUL in a field of 260.
  const std::string path = "\\Hard Disk\\" + std::string(260, 'p') + ".cab";
  InstallCab(path, "x");
  Run();
  const auto failures = Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find(u"longer than 259 characters"), std::u16string::npos);
  // Looks for the install task alone, as other tasks may have been sent before it.
  EXPECT_EQ(device->Log().find("0x20000"), std::string::npos) << "never sent";
}

TEST_F(DeviceAgentTest, TheImageBlocksCarryTheirPathsAndNumbers)
{
  machine.Write("instrument/Hard Disk/nk.bin", "image");
  machine.Write("instrument/Hard Disk/splash.bmp", "image");
  // Firmware: ten texts (the last popped first), a number, the controls and labels.
  Args({"\\Hard Disk\\nk.bin", "0x10", "010", "", "-5", "7", "", "0", "0", "0x7fffffff", "99", Number(back),
        Number(label), Number(bar), "Firmware updated.", "Firmware failed."});
  Call("StartUpdateFirmware");
  Args({"\\Hard Disk\\splash.bmp", "3", "4", Number(back), Number(label), Number(bar), "Splash updated.",
        "Splash failed."});
  Call("UpdateSplashScreen");
  Run();
  EXPECT_TRUE(Failures().empty());
  const std::string log = device->Log();
  // The numbers are read with their prefixes: "0x10" becomes 16, "010" is octal and becomes 8, and
  // "0x7fffffff" becomes 2147483647. Empty texts leave an empty path in their group, which is why
  // two spaces follow the bar.
  EXPECT_NE(log.find("UpdateFirmware \\Hard Disk\\nk.bin 16 8 |  -5 7 |  0 0 | 2147483647"), std::string::npos) << log;
  // The splash screen's path and numbers go into the second group; the first and third stay empty
  // with zeros.
  EXPECT_NE(log.find("UpdateSplashScreen  0 0 | \\Hard Disk\\splash.bmp 3 4 |  0 0 | 0"), std::string::npos) << log;

  // A failed splash screen lets the run go on; a failed firmware ends it.
  device->Settings("fail-functions=UpdateSplashScreen,UpdateFirmware\n");
  // The first run's boxes are forgotten and its connection step is used up, so both are set up
  // afresh for the second run.
  MessageBoxScript::Reset();
  Connect();
  Args({"\\Hard Disk\\splash.bmp", "3", "4", Number(back), Number(label), Number(bar), "Splash updated.",
        "Splash failed."});
  Call("UpdateSplashScreen");
  Args({Number(label), "After the splash."});
  Call("SetControlText");
  Args({"\\Hard Disk\\nk.bin", "1", "2", "", "", "", "", "", "", "0", "0", Number(back), Number(label), Number(bar),
        "Firmware updated.", "Firmware failed."});
  Call("StartUpdateFirmware");
  Run();
  const auto failures = Failures();
  // Two functions fail but one report appears, which is the firmware's: the splash screen's
  // failure did not end the run.
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind(u"Error updating device firmware", 0), 0u);
  EXPECT_EQ(TextOf(label), "Firmware failed.");
}

TEST_F(DeviceAgentTest, RegistryStepsWriteTheDeviceHive)
{
  stack.Push("SOFTWARE\\ZRV\\Setup");
  Call("DeviceRegCreateKey");
  // Path, value name and data, with empty data to see that an empty string is still stored.
  Args({"SOFTWARE\\ZRV\\Setup", "Empty", ""});
  Call("DeviceRegSetValue");
  Args({"SOFTWARE\\ZRV\\Setup", "Language", "uistrings_de"});
  Call("DeviceRegSetValue");
  stack.Push("SOFTWARE\\ZRV\\Old");
  Call("DeviceRegCreateKey");
  // The key is created by the step before, so its absence at the end is the work of this deletion.
  stack.Push("SOFTWARE\\ZRV\\Old");
  Call("DeviceRegDeleteKey");
  Run();
  EXPECT_TRUE(Failures().empty());
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZRV\\Setup", 0, KEY_READ, &key), ERROR_SUCCESS);
  BYTE data[64] = {};
  DWORD type = 0, size = sizeof data;
  ASSERT_EQ(RegQueryValueExW(key, u"Empty", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, 2u) << "the NUL alone";
  // The query overwrote size with the 2 bytes it returned; without the reset the next value would
  // not fit.
  size = sizeof data;
  ASSERT_EQ(RegQueryValueExW(key, u"Language", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(data)), u"uistrings_de");
  // Twelve characters and the NUL, 13 * 2 = 26 bytes.
  EXPECT_EQ(size, 26u);
  RegCloseKey(key);
  EXPECT_FALSE(DeviceKeyExists(u"SOFTWARE\\ZRV\\Old"));
  EXPECT_NE(device->Log().find("RunTask 0x30000"), std::string::npos) << "saved";

  // A value of a key that is not there fails the run.
  MessageBoxScript::Reset();
  Connect();
  // Setting a value does not create its key, so the missing key ends the run with a report.
  Args({"SOFTWARE\\Missing", "x", "y"});
  Call("DeviceRegSetValue");
  Run();
  const auto failures = Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind(u"Could not open remote registry key", 0), 0u);
}

TEST_F(DeviceAgentTest, TheDeviceApplicationStartsFromLaunch70)
{
  // A program of the instrument that leaves a mark; Launch70 names it
  // without a terminating NUL.
  const fs::path mark = device->Root() / "started.txt";
  std::ofstream(device->Root() / "Windows" / "reflect") << "#!/bin/sh\necho started > '" << mark.string() << "'\n";
  // The host can start the script only if it has the execute permission.
  fs::permissions(device->Root() / "Windows" / "reflect", fs::perms::owner_all);
  HKEY init = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Init", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &init, nullptr),
            ERROR_SUCCESS);
  // The registry names reflect.exe while the file is called reflect, so the start also depends on
  // the extension being dropped.
  const std::u16string program = u"\\Windows\\reflect.exe";
  // 20 characters * 2 = 40 bytes, with no NUL counted. The reader has to go by the stored size to
  // find the end of the name.
  RegSetValueExW(init, u"Launch70", 0, REG_SZ, reinterpret_cast<const BYTE*>(program.data()),
                 static_cast<DWORD>(program.size() * 2));
  RegCloseKey(init);
  Call("RunDeviceReflectApp");
  Run();
  EXPECT_TRUE(Failures().empty());
  // The program runs as a process of its own and may leave its mark after the run has ended.
  EXPECT_TRUE(PumpUntil([&] { return fs::exists(mark); }));
}

TEST_F(DeviceAgentTest, TheClockAndScreensReachTheAgent)
{
  Call("SynchronizeDateTime");
  Call("ShowInstallationScreenAsync");
  Call("HideShutdownScreen");
  Run();
  EXPECT_TRUE(Failures().empty());
  // The screen is shown asynchronously, so its log line may come after the run is over. The log is
  // read for the other checks once it is there.
  EXPECT_TRUE(PumpUntil([&] { return device->Log().find("ShowInstallationScreen") != std::string::npos; }));
  const std::string log = device->Log();
  EXPECT_NE(log.find("SynchronizeTimeZone bias"), std::string::npos) << log;
  EXPECT_NE(log.find("SynchronizeLocalTime 20"), std::string::npos) << log;
  // The zone goes first: a change of zone afterwards would shift the local time just set.
  EXPECT_LT(log.find("SynchronizeTimeZone"), log.find("SynchronizeLocalTime"));
  // Unload hides the installation screen while the device is there.
  device->ClearLog();
  Call("Unload");
  EXPECT_NE(device->Log().find("HideInstallationScreen"), std::string::npos);
}

TEST_F(DeviceAgentTest, ThePowerOffWaitEndsWhenTheDeviceGoesAndTheLinkComesBack)
{
  // The steps follow the device through a whole restart: it is told to shut down, the run waits
  // until it is gone, connects again and then tries a step that needs the agent.
  Call("ShowShutdownScreen");
  Args({Number(back), Number(label), "Switched off.", "unused"});
  Call("StartWaitForDevicePowerOff");
  Args({Number(back), Number(label), Number(bar), "Connected again."});
  Call("StartWaitForConnection");
  Args({"\\Hard Disk\\gone"});
  Call("RemoveDirectoryFromDevice");
  Run();
  EXPECT_TRUE(Failures().empty());
  EXPECT_NE(device->Log().find("RunTask 0x70000 -> 32"), std::string::npos) << "the probe saw it going down";
  EXPECT_FALSE(fs::exists(device->Root() / "Temp" / "Tarvex.dll")) << "the restart emptied \\Temp";
  // The marker shows that the steps ended; this shows that the link is really up again after the
  // restart.
  Call("CanInstallToDevice");
  EXPECT_EQ(Pop(), "1");
  EXPECT_EQ(device->Log().find("0xA0000"), std::string::npos) << "the agent is gone: nothing runs unchecked";
}

// The font update: installer fonts against the device's fonts folder.
class FontUpdateTest : public DeviceAgentTest {
protected:
  void SetUp() override
  {
    DeviceAgentTest::SetUp();
    fs::create_directories(machine.Root() / "C" / "Setup" / "Fonts");
    // The copy on the installer's side has the same bytes as the one on the device, so it passes
    // as the shipped agent when it has to be copied again.
    machine.Write("C/Setup/Tarvex.dll", ReadFile(fs::path(INSTALLER_PLUGINS_DIR) / "Tarvex.dll"));
  }
  void InstallerFont(const std::string& name, const std::string& bytes)
  {
    // The file is written below the test machine's root, while the plug-in is given the Windows
    // path that leads to it.
    machine.Write("C/Setup/Fonts/" + name, bytes);
    stack.Push("C:\\Setup\\Fonts\\" + name);
    Call("AddFileToFontsList");
  }
  void DeviceFont(const std::string& name, const std::string& bytes)
  {
    machine.Write("instrument/Hard Disk/Fonts/" + name, bytes);
  }
  void Check()
  {
    // Queues the check alone. The steps for restarting and copying are inserted behind it when it
    // runs and finds differences; the last three texts are their labels.
    Args({Number(back), Number(label), Number(bar), "unused", "\\Hard Disk\\Fonts", "C:\\Setup\\Tarvex.dll",
          "Restarting...", "Copying fonts...", "Reconnecting..."});
    Call("CheckFontsForUpdates");
  }
  std::string DeviceFontText(const std::string& name)
  {
    return ReadFile(device->Root() / "Hard Disk" / "Fonts" / name);
  }
};

TEST_F(FontUpdateTest, TheSameFontsChangeNothing)
{
  DeviceFont("Arial.ttf", "arial");
  InstallerFont("arial.TTF", "arial");  // names differing only in case are one font
  Check();
  Run();
  EXPECT_TRUE(Failures().empty());
  const std::string log = device->Log();
  // The search stops at the arrow, as the result is a value computed from the font and not a fixed
  // code.
  EXPECT_NE(log.find("RunTask 0xB0000 \\Hard Disk\\Fonts\\Arial.ttf -> "), std::string::npos) << log;
  EXPECT_EQ(log.find("ShowInstallationScreen"), std::string::npos) << "no steps inserted";
  EXPECT_EQ(log.find("0x80000"), std::string::npos);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 100);
}

TEST_F(FontUpdateTest, ANewFontIsCopiedWithoutARestart)
{
  DeviceFont("Arial.ttf", "arial");
  InstallerFont("Arial.ttf", "arial");
  InstallerFont("Cyr.ttf", "cyrillic");
  Check();
  Run();
  EXPECT_TRUE(Failures().empty());
  EXPECT_EQ(DeviceFontText("Cyr.ttf"), "cyrillic");
  const std::string log = device->Log();
  EXPECT_EQ(log.find("ShowShutdownScreen"), std::string::npos) << log;
  // The unchanged font is registered as well, although only the new one had to be copied.
  EXPECT_NE(log.find("RunTask 0x80000 \\Hard Disk\\Fonts\\Arial.ttf -> 0"), std::string::npos) << log;
  EXPECT_NE(log.find("RunTask 0x80000 \\Hard Disk\\Fonts\\Cyr.ttf -> 0"), std::string::npos) << log;
}

TEST_F(FontUpdateTest, ChangedAndRemovedFontsAreDoneAcrossARestart)
{
  // Three kinds of difference at once: Arial has other contents, Gone is missing from the
  // installer's list and Cyr is missing from the device.
  DeviceFont("Arial.ttf", "old arial");
  DeviceFont("Gone.ttf", "gone");
  InstallerFont("Arial.ttf", "new arial");
  InstallerFont("Cyr.ttf", "cyrillic");  // new, beside the changed one
  Check();
  // Twice the usual time, since the run includes a restart and a second connection.
  Run(30000);
  // Adds the text of each failure to the test's output, which a bare count would not show.
  for (const auto& failure : Failures())
    ADD_FAILURE() << win::Utf16ToUtf8(failure);
  EXPECT_EQ(DeviceFontText("Arial.ttf"), "new arial");
  EXPECT_EQ(DeviceFontText("Cyr.ttf"), "cyrillic");
  EXPECT_FALSE(fs::exists(device->Root() / "Hard Disk" / "Fonts" / "Gone.ttf"));
  EXPECT_FALSE(fs::exists(device->Root() / "Hard Disk" / "@Fonts")) << "the folder has its name back";
  EXPECT_TRUE(fs::exists(device->Root() / "Temp" / "Tarvex.dll")) << "the agent copied again after the restart";
  const std::string log = device->Log();
  const size_t down = log.find("ShowShutdownScreen");
  const size_t registered = log.find("RunTask 0x80000 \\Hard Disk\\Fonts\\Arial.ttf -> 0");
  ASSERT_NE(down, std::string::npos) << log;
  ASSERT_NE(registered, std::string::npos) << log;
  // The changed font is registered after the shutdown, once the new file is in place.
  EXPECT_LT(down, registered);
  EXPECT_EQ(log.find("Gone.ttf -> 0"), std::string::npos) << "a deleted font is not registered";
  Call("CanInstallToDevice");
  EXPECT_EQ(Pop(), "1");
}

TEST_F(FontUpdateTest, AFontCheckThatFailsIsReported)
{
  // Leaves the task that examines a device font without a reply, so the comparison cannot be
  // completed.
  device->Settings("no-reply=0xB0000\n");
  DeviceFont("Arial.ttf", "arial");
  InstallerFont("Arial.ttf", "arial");
  Check();
  Run();
  const auto failures = Failures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind(u"Could not check the device fonts", 0), 0u) << win::Utf16ToUtf8(failures[0]);
  // No step was inserted: an incomplete check must not lead to a change of the fonts.
  EXPECT_EQ(device->Log().find("ShowInstallationScreen"), std::string::npos);
}

TEST_F(FontUpdateTest, WithoutADeviceNothingIsInsertedAndTheListIsEmptied)
{
  InstallerFont("Arial.ttf", "arial");
  Call("Unload");  // ends the connection; the queued steps go with it
  Call("Load");
  // No connection step is queued after this, so the font check below runs without a link.
  stack.Clear();
  InstallerFont("Cyr.ttf", "cyrillic");
  Check();
  Run();
  EXPECT_TRUE(Failures().empty());
  EXPECT_FALSE(fs::exists(device->Root() / "Hard Disk" / "Fonts" / "Cyr.ttf"));
}

TEST(Crc16Test, IsTheCcittFalseSum)
{
  const std::string check = "123456789";
  // "123456789" is the customary check input for CRC sums, and 0x29B1 is the result for this
  // variant. With no bytes the starting value 0xFFFF comes back unchanged.
  EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x29B1);
  EXPECT_EQ(Crc16(nullptr, 0), 0xFFFF);
  // Carried on in blocks it is the same.
  const uint16_t half = Crc16(reinterpret_cast<const uint8_t*>(check.data()), 4);
  // The sum of the first four bytes is the starting value for the other five.
  EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(check.data()) + 4, 5, half), 0x29B1);
}

}  // namespace

namespace {

// The installer's side played by nsis-host on a script, against the
// instrument: a package, registry values and fonts, with a restart.
TEST(NsisHostInstallTest, AScriptInstallsOnTheSimulatedInstrument)
{
  win::testing::TempMachine machine{win::MachineKind::Desktop, "nsis-install"};
  // Declared after machine and so destroyed before it: the host has ended before the folder it
  // serves goes away.
  Instrument device(machine.Root());
  device.Settings("offline=1500\nshutdown-after=300\nfree=5000000000\n");
  machine.Write("C/Setup/Tarvex.dll", ReadFile(fs::path(INSTALLER_PLUGINS_DIR) / "Tarvex.dll"));
  machine.Write("C/Setup/Reflect.cab", std::string(200000, 'c'));
  machine.Write("C/Setup/Fonts/Arial.ttf", "new arial");
  machine.Write("C/Setup/Fonts/Cyr.ttf", "cyrillic");
  machine.Write("instrument/Hard Disk/Fonts/Arial.ttf", "old arial");
  fs::remove(device.Root() / "Temp" / "Tarvex.dll");  // the script copies it
  device.Start();
  const char* binary = std::getenv("PROJECT_BINARY_DIR");
  // Without the variable the pictures go below the current folder.
  const fs::path pictures = fs::path(binary ? binary : ".") / "artifacts" / "installer";
  fs::create_directories(pictures);
  const pid_t host =
      Spawn({std::string(NSIS_HOST_PROGRAM), "--plugin-dir", std::string(INSTALLER_PLUGINS_DIR),
             (fs::path(INSTALLER_TESTS_DIR) / "devlink-install.nsh").string()},
            {"WIN_ROOT=" + machine.Root().string(), "WIN_MACHINE=desktop", "RAPI_SOCKET=" + device.Socket().string()},
            pictures);
  ASSERT_GT(host, 0);
  int status = 0;
  // The script runs in another process, so nothing has to be pumped here; the test simply waits
  // for its end.
  ASSERT_EQ(::waitpid(host, &status, 0), host);
  // The exit status has a meaning only if the process ended by itself, so that is tested first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The script's pictures are expected in the folder the process was started in.
  EXPECT_TRUE(fs::exists(pictures / "devlink-restart.png"));
  EXPECT_TRUE(fs::exists(pictures / "devlink-install.png"));
  // The host is stopped before its files are examined, so nothing is still being written.
  device.Stop();

  EXPECT_EQ(ReadFile(device.Root() / "Hard Disk" / "Fonts" / "Arial.ttf"), "new arial");
  EXPECT_EQ(ReadFile(device.Root() / "Hard Disk" / "Fonts" / "Cyr.ttf"), "cyrillic");
  // The size matches the 200000 bytes written above, so the package arrived whole.
  EXPECT_EQ(fs::file_size(device.Root() / "Hard Disk" / "Setup" / "Reflect.cab"), 200000u);
  // This test does without the fixture, so it points the registry at the instrument's hive itself.
  win::SetRegistryHive(device.Hive());
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZRV", 0, KEY_READ, &key), ERROR_SUCCESS);
  char16_t value[64] = {};
  DWORD size = sizeof value;
  EXPECT_EQ(RegQueryValueExW(key, u"DefaultLanguageDLL", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(value), u"uistrings_de.dll");
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Apps\\Reflect", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string log = device.Log();
  EXPECT_NE(log.find("RunTask 0x70000 -> 32"), std::string::npos) << log;
  EXPECT_NE(log.find("RunTask 0x80000 \\Hard Disk\\Fonts\\Cyr.ttf -> 0"), std::string::npos) << log;
}

}  // namespace
