// Each control-panel program run from the staged instrument through winrun,
// on a copy of the instrument's hive; afterwards the hive and the drivers'
// state show what the program changed. The pictures stay in
// artifacts/winrun/<script>/.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/bluetooth_world.h"
#include "panelframe/PanelRegKey.h"
#include "standin/path.h"
#include "win/dpapi.h"
#include "win/heap.h"
#include "win/registry.h"
#include "win/timeapi.h"

namespace {

namespace fs = std::filesystem;

// Reads a whole file. A file that cannot be opened gives an empty string, so a missing state file
// shows up as a failed comparison and not as an exception.
std::string ReadText(const fs::path& file)
{
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Prepare builds a fresh machine folder, Run starts a program there in a process of its own, and
// Open then points this process at the same root and hive, so that the registry helpers read what
// the program left behind. Root, machine kind and hive are process-wide settings, so they have to
// be put back after each test.
class PanelRun : public ::testing::Test {
protected:
  void TearDown() override
  {
    win::SetRegistryHive({});
    win::SetMachineRoot(savedRoot_);
    win::SetMachineKind(savedKind_);
  }

  // A machine root with a copy of the staged hive.
  void Prepare(const std::string& name)
  {
    // Hive() is derived from root_, so both paths must be set before the copy below.
    out_ = fs::path(ARTIFACTS_DIR) / name;
    root_ = out_ / "root";
    std::error_code error;
    // Results of an earlier run must not pass for those of this one. The error goes unchecked
    // here, but an old hive left in place would still stop the test, because copy_file throws when
    // its target exists.
    fs::remove_all(out_, error);
    fs::create_directories(root_ / "Windows" / "Registry");
    fs::copy_file(fs::path(STAGE_INSTRUMENT_DIR) / "Windows" / "Registry" / "instrument.hive", Hive());
  }

  fs::path Hive() const { return root_ / "Windows" / "Registry" / "instrument.hive"; }

  void Write(const fs::path& relative, const std::string& text) const
  {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << text;
  }

  // Two peers with different PINs. The registry names the tests look for come from these addresses
  // in lower case without colons: 00:19:AB:CD:EF:01 becomes key0019abcdef01 and pin0019abcdef01.
  void SetPeers()
  {
    Write("peers/phone/pin.txt", "5807\n");
    Write("peers/meter/pin.txt", "0000\n");
    Write("Windows/Bluetooth/devices.txt",
          "local 00:80:98:00:00:01 \"OTDR\"\n"
          "device 00:19:AB:CD:EF:01 \"Phone\" \"" +
              (root_ / "peers" / "phone").string() +
              "\"\n"
              "device 00:11:22:33:AA:BB \"Meter\" \"" +
              (root_ / "peers" / "meter").string() + "\"\n");
  }

  // Builds the shell command line. The paths are quoted because they may contain spaces; the
  // caller adds its own redirection.
  std::string Command(const std::string& program, const std::string& script, bool virtualClock = true,
                      bool withRoot = true) const
  {
    std::string command = "\"" + std::string(WINRUN) + "\" --machine instrument --out \"" + out_.string() + "\"";
    if (withRoot)
      command += " --root \"" + root_.string() + "\"";
    if (virtualClock)
      command += " --virtual-clock";
    command += " --script \"" + std::string(SCRIPTS_DIR) + "/" + script + "\" \"" + std::string(PROGRAM_DIR) + "/" +
               program + "\"";
    return command;
  }

  // Returns the exit code of winrun itself. Prepare must have run before, since the shell opens
  // winrun.log in out_ and cannot start the command if that folder is missing.
  int Run(const std::string& program, const std::string& script, bool virtualClock = true)
  {
    const int status =
        std::system((Command(program, script, virtualClock) + " > \"" + out_.string() + "/winrun.log\" 2>&1").c_str());
    // Only now is the hive attached here, after the program has ended, so the helpers see its
    // final contents.
    Open();
    // system() gives a wait status, not an exit code: on Linux an exit code of 1 arrives as 256.
    return WEXITSTATUS(status);
  }

  // The hive and the machine of the run, for reading.
  void Open()
  {
    win::SetMachineRoot(root_);
    win::SetMachineKind(win::MachineKind::Instrument);
    win::SetRegistryHive(Hive());
  }

  // Gives 0 when the key or the value is missing. A test that expects 0 therefore needs found to
  // tell a stored 0 from no value at all.
  static DWORD Dword(HKEY root, LPCTSTR key, LPCTSTR name, bool* found = nullptr)
  {
    HKEY handle = nullptr;
    DWORD value = 0, size = sizeof value, type = 0;
    bool read = RegOpenKeyExW(root, key, 0, KEY_READ, &handle) == ERROR_SUCCESS;
    if (read) {
      read = RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
      RegCloseKey(handle);
    }
    if (found)
      *found = read;
    return value;
  }

  // Asks for the size first and then for the data. A missing key or value gives an empty vector;
  // with a missing key, type is left untouched.
  static std::vector<BYTE> Binary(HKEY root, LPCTSTR key, LPCTSTR name, DWORD* type = nullptr)
  {
    HKEY handle = nullptr;
    std::vector<BYTE> bytes;
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
      return bytes;
    DWORD size = 0, kind = 0;
    if (RegQueryValueExW(handle, name, nullptr, &kind, nullptr, &size) == ERROR_SUCCESS) {
      bytes.resize(size);
      RegQueryValueExW(handle, name, nullptr, &kind, bytes.data(), &size);
    }
    if (type)
      *type = kind;
    RegCloseKey(handle);
    return bytes;
  }

  std::string Log() const { return ReadText(out_ / "winrun.log"); }

  // "InitialDelay", "RepeatRate", "DispDly" and "BipEnable" of the keyboard.
  static std::vector<DWORD> KeyboardValues()
  {
    // The order of the names is the order of the expected lists in the tests, such as {274, 18,
    // 18, 0}.
    std::vector<DWORD> values;
    for (LPCTSTR name : {u"InitialDelay", u"RepeatRate", u"DispDly", u"BipEnable"})
      values.push_back(Dword(HKEY_CURRENT_USER, u"ControlPanel\\Keybd", name));
    return values;
  }

  fs::path root_;
  fs::path out_;
  // Read while the fixture is being constructed, before Open changes the machine, so TearDown can
  // restore the state the test started from.
  fs::path savedRoot_ = win::MachineRoot();
  win::MachineKind savedKind_ = win::CurrentMachineKind();
};

constexpr LPCTSTR kStack = u"comm\\security\\bluetooth";

// A pairing leaves the link key and the plain PIN in the stack's key, while the PIN of the dialog
// is stored only in protected form and has to be decrypted for the comparison.
TEST_F(PanelRun, BtpairingPairsWithThePeerAndKeepsThePinSealed)
{
  Prepare("btpairing");
  SetPeers();
  ASSERT_EQ(Run("btpairing", "btpairing.winrun"), 0) << Log();
  // A Bluetooth link key has 128 bits, hence 16 bytes.
  EXPECT_EQ(Binary(HKEY_LOCAL_MACHINE, kStack, u"key0019abcdef01").size(), 16u);
  EXPECT_EQ(Binary(HKEY_LOCAL_MACHINE, kStack, u"pin0019abcdef01"), (std::vector<BYTE>{'5', '8', '0', '7'}));
  DWORD type = 0;
  std::vector<BYTE> sealed = Binary(HKEY_CURRENT_USER, u"Software\\BT_Pairing\\btpairing\\Dialog", u"PIN", &type);
  ASSERT_FALSE(sealed.empty());
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  DATA_BLOB in{static_cast<DWORD>(sealed.size()), sealed.data()}, out{};
  ASSERT_TRUE(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
  // cbData counts bytes and the text is UTF-16, so the four characters of "2468" are 8 bytes. The
  // buffer was allocated by CryptUnprotectData and is released with LocalFree.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.pbData), out.cbData / 2), u"2468");
  LocalFree(out.pbData);
}

// Starts with the phone already paired, by way of a made-up link key. Afterwards that key must be
// gone, and the failed attempt with the meter must have left neither key nor PIN.
TEST_F(PanelRun, BtpairingFailsWithAWrongPinAndUnpairs)
{
  Prepare("btpairing_wrong_pin");
  SetPeers();
  // Attached early because the link key has to be in the hive before the program starts.
  Open();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kStack, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const BYTE linkKey[16] = {1};
  RegSetValueExW(key, u"key0019abcdef01", 0, REG_BINARY, linkKey, sizeof linkKey);
  RegCloseKey(key);
  // Detaches the hive again, so this process does not hold it while the program works on it. Run
  // attaches it afterwards.
  win::SetRegistryHive({});
  ASSERT_EQ(Run("btpairing", "btpairing_wrong_pin.winrun"), 0) << Log();
  EXPECT_TRUE(Binary(HKEY_LOCAL_MACHINE, kStack, u"key0019abcdef01").empty());
  EXPECT_TRUE(Binary(HKEY_LOCAL_MACHINE, kStack, u"key00112233aabb").empty());
  EXPECT_TRUE(Binary(HKEY_LOCAL_MACHINE, kStack, u"pin00112233aabb").empty()) << "the failed attempt's PIN is gone";
}

// With both timeouts switched off, the plain values disappear and the times live on under the
// "Old" names: 30 for the battery and 60 for external power.
TEST_F(PanelRun, PanelDisplaySavesTheTimesAndSetsTheLevel)
{
  Prepare("panel_display");
  ASSERT_EQ(Run("panel_display", "panel_display.winrun"), 0) << Log();
  constexpr LPCTSTR kKey = u"ControlPanel\\BackLight";
  // Starts as true so that the checks for false prove that the lookup itself failed.
  bool found = true;
  EXPECT_EQ(Dword(HKEY_CURRENT_USER, kKey, u"UseBattery"), 0u);
  Dword(HKEY_CURRENT_USER, kKey, u"BatteryTimeout", &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(Dword(HKEY_CURRENT_USER, kKey, u"OldBatteryTimeout"), 30u);
  EXPECT_EQ(Dword(HKEY_CURRENT_USER, kKey, u"UseExt"), 0u);
  Dword(HKEY_CURRENT_USER, kKey, u"ACTimeout", &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(Dword(HKEY_CURRENT_USER, kKey, u"OldACTimeout"), 60u);
  EXPECT_EQ(ReadText(root_ / "Windows" / "Drivers" / "backlight.txt"), "level=1\n");
}

// The empty atm.txt is in place before the program starts. With it no backlight state may be
// written, and BatteryTimeout keeps its 30 under its own name.
TEST_F(PanelRun, PanelDisplayWithTheAuxControllerLeavesTheBacklightAlone)
{
  Prepare("panel_display_atm");
  Write("Windows/Drivers/atm.txt", "");
  ASSERT_EQ(Run("panel_display", "panel_display_atm.winrun"), 0) << Log();
  EXPECT_FALSE(fs::exists(root_ / "Windows" / "Drivers" / "backlight.txt"));
  EXPECT_EQ(Dword(HKEY_CURRENT_USER, u"ControlPanel\\BackLight", u"BatteryTimeout"), 30u);
}

TEST_F(PanelRun, PanelKeysStoresTheDelayAndSwitchesTheClickOff)
{
  Prepare("panel_keys");
  ASSERT_EQ(Run("panel_keys", "panel_keys.winrun"), 0) << Log();
  EXPECT_EQ(KeyboardValues(), (std::vector<DWORD>{274, 18, 18, 0}));
  // The expected value is 0, which Dword also gives for a missing value, so found has to confirm
  // that KeyBeepEnable was really written.
  bool found = false;
  EXPECT_EQ(Dword(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\BPR", u"KeyBeepEnable", &found), 0u);
  EXPECT_TRUE(found);
  EXPECT_EQ(ReadText(root_ / "Windows" / "Drivers" / "beeper.txt"), "keyclick=0\n");
}

// All four values must be back at 500, 20, 20 and 1 after Cancel, including the ones that the
// dialog may have changed in between.
TEST_F(PanelRun, PanelKeysCancelRestoresTheStartValues)
{
  Prepare("panel_keys_cancel");
  ASSERT_EQ(Run("panel_keys", "panel_keys_cancel.winrun"), 0) << Log();
  EXPECT_EQ(KeyboardValues(), (std::vector<DWORD>{500, 20, 20, 1}));
  EXPECT_FALSE(fs::exists(root_ / "Windows" / "Drivers" / "beeper.txt")) << "the click is set by OK only";
}

TEST_F(PanelRun, PanelClockSetsTheChosenZoneInTheInstrumentsHive)
{
  Prepare("panel_clock");
  ASSERT_EQ(Run("panel_clock", "panel_clock.winrun"), 0) << Log();
  TIME_ZONE_INFORMATION zone{};
  // Run has attached the instrument's hive to this process, so the time calls here answer for the
  // instrument and not for the host.
  const DWORD state = GetTimeZoneInformation(&zone);
  EXPECT_EQ(zone.Bias, 0);
  EXPECT_EQ(std::u16string(zone.StandardName), u"GMT Standard Time");
  EXPECT_EQ(Dword(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Clock", u"AutoDST"), 1u);
  EXPECT_EQ(Binary(HKEY_LOCAL_MACHINE, u"Time", u"ClockOffset").size(), 8u);
  // The edited hour: the instrument's clock is an hour ahead of the real
  // time now (an hour edited past midnight wraps to the same day's first).
  SYSTEMTIME local{};
  GetLocalTime(&local);
  FILETIME file{};
  SystemTimeToFileTime(&local, &file);
  // FILETIME counts steps of 100 ns since 1601. Dividing by 10000000 gives seconds, and
  // 11644473600 is the number of seconds from 1601 to 1970, which makes the result comparable with
  // the Unix time below.
  const int64_t localSeconds =
      static_cast<int64_t>((static_cast<uint64_t>(file.dwHighDateTime) << 32 | file.dwLowDateTime) / 10000000) -
      11644473600LL;
  const int64_t realSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Bias is in minutes and is subtracted from UTC to get local time, hence the minus sign. With
  // Bias 0 and a DaylightBias of -60 in summer, the zone is 3600 seconds ahead.
  const int64_t zoneSeconds = -60 * (zone.Bias + (state == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0));
  const int64_t ahead = localSeconds - zoneSeconds - realSeconds;
  // Normally the clock is 3600 seconds ahead. Edited at 23:30 it becomes 00:30 of the same day,
  // which is 23 hours back, or -82800. The minute of tolerance covers the time that passes between
  // the edit and this check.
  EXPECT_TRUE(std::abs(ahead - 3600) < 60 || std::abs(ahead + 82800) < 60) << ahead;
}

// The double tap taught and the calibration run, then the dialog confirmed:
// by Enter, and by Escape with the calibrate button still focused (a
// forwarded Enter pressed that button again and left the dialog open).
TEST_F(PanelRun, PanelPenTeachesTheDoubleTapCalibratesAndConfirms)
{
  for (const std::string script : {"panel_pen", "panel_pen_escape"}) {
    SCOPED_TRACE(script);
    // The hive of the previous pass is still attached from Run and is let go before the next
    // machine is prepared.
    win::SetRegistryHive({});
    Prepare(script);
    ASSERT_EQ(Run("panel_pen", script + ".winrun"), 0) << Log();
    const DWORD time = Dword(HKEY_CURRENT_USER, u"ControlPanel\\Pen", u"DblTapTime");
    EXPECT_GE(time, 400u);
    EXPECT_LT(time, 500u);
    EXPECT_EQ(Dword(HKEY_CURRENT_USER, u"ControlPanel\\Pen", u"DblTapDist"), 5u);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"HARDWARE\\DEVICEMAP\\TOUCH", 0, KEY_READ, &key), ERROR_SUCCESS);
    // Without a buffer or a size the query only tells whether the value exists.
    EXPECT_EQ(RegQueryValueExW(key, u"CalibrationData", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
  }
}

TEST_F(PanelRun, WithoutTheLanguageSettingTheProgramStopsWithCodeOne)
{
  Prepare("missing_language");
  // Takes the copied hive away again, so the program starts on a machine without any stored
  // settings.
  fs::remove(Hive());
  ASSERT_EQ(Run("panel_keys", "missing_language.winrun"), 0) << Log();
}

// panel_clock holds the mutex that panel_pen shares: a panel_pen started
// meanwhile ends at once, without a window.
TEST_F(PanelRun, PanelClockAndPanelPenRunOneAtATime)
{
  Prepare("one_at_a_time");
  const fs::path rc = out_ / "clock.rc";
  // The subshell writes winrun's exit code to clock.rc once it ends, and the trailing & lets
  // system() return at once.
  std::system(("(" + Command("panel_clock", "panel_clock_held.winrun", false) + " > \"" + out_.string() +
               "/winrun.log\" 2>&1; echo $? > \"" + rc.string() + "\") &")
                  .c_str());
  // Gives panel_clock time to start and take the mutex before panel_pen is tried.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const auto start = std::chrono::steady_clock::now();
  // Started directly and not through winrun, so root and machine kind go in through the
  // environment. A program that hangs is ended after 20 seconds, and timeout then returns 124
  // instead of 0.
  const std::string pen = "WIN_ROOT=\"" + root_.string() + "\" WIN_MACHINE=instrument timeout 20 \"" +
                          std::string(PROGRAM_DIR) + "/panel_pen\"";
  const int status = std::system(pen.c_str());
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_LT(took, std::chrono::seconds(5)) << "panel_pen waited instead of ending";
  // Waits up to 20 seconds, 200 times 100 ms, for the background run to report its exit code.
  for (int i = 0; i < 200 && !fs::exists(rc); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(ReadText(rc), "0\n") << Log();
}

}  // namespace
