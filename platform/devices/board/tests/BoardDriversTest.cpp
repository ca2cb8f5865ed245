// The back-light, beeper and auxiliary-controller drivers through
// CreateFile and DeviceIoControl, their state kept across opens.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "board/BoardDrivers.h"
#include "win/TempMachine.h"
#include "win/device.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/handle.h"

namespace {

// Shares reading and writing, so a second open is not turned away for its share mode.
HANDLE OpenDriver(const char16_t* name)
{
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

// Gives the raw text, so the tests check the format on disk as well as the values. A missing file
// gives an empty string.
std::string StateFile(const win::testing::TempMachine& machine, const char* name)
{
  std::ifstream in(machine.Root() / "Windows" / "Drivers" / name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class BoardDrivers : public ::testing::Test {
protected:
  // Once for the whole suite, because registering a name that is already taken returns false.
  static void SetUpTestSuite() { ASSERT_TRUE(RegisterBoardDrivers()); }
  // A member, so every test gets a new machine and starts without state files, while the
  // registered drivers carry on from test to test.
  win::testing::TempMachine machine_{win::MachineKind::Instrument, "board"};
};

TEST_F(BoardDrivers, BacklightLevelIsKeptAndChecked)
{
  HANDLE pmr = OpenDriver(u"PMR1:");
  ASSERT_NE(pmr, INVALID_HANDLE_VALUE);
  uint32_t level = 0;
  DWORD returned = 0;
  ASSERT_TRUE(DeviceIoControl(pmr, BacklightDriver::kGetLevel, nullptr, 0, &level, 4, &returned, nullptr));
  EXPECT_EQ(level, 3u) << "full brightness before anything was set";
  EXPECT_EQ(returned, 4u);
  uint32_t two = 2;
  ASSERT_TRUE(DeviceIoControl(pmr, BacklightDriver::kSetLevel, &two, 4, nullptr, 0, nullptr, nullptr));
  // One of the values above 3. The read after reopening shows that the refusal left the stored 2
  // alone.
  uint32_t seven = 7;
  EXPECT_FALSE(DeviceIoControl(pmr, BacklightDriver::kSetLevel, &seven, 4, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A 2-byte buffer cannot take the 4-byte level.
  EXPECT_FALSE(DeviceIoControl(pmr, BacklightDriver::kGetLevel, nullptr, 0, &level, 2, nullptr, nullptr));
  CloseHandle(pmr);

  // A new open has no memory of its own, so the 2 can only come from the driver's file.
  pmr = OpenDriver(u"PMR1:");
  ASSERT_TRUE(DeviceIoControl(pmr, BacklightDriver::kGetLevel, nullptr, 0, &level, 4, nullptr, nullptr));
  EXPECT_EQ(level, 2u);
  CloseHandle(pmr);
  EXPECT_EQ(StateFile(machine_, "backlight.txt"), "level=2\n");
}

TEST_F(BoardDrivers, BeeperSwitchesTheKeyClickAndCountsBeeps)
{
  HANDLE bpr = OpenDriver(u"BPR1:");
  ASSERT_NE(bpr, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(DeviceIoControl(bpr, BeeperDriver::kKeyClickOn, nullptr, 0, nullptr, 0, nullptr, nullptr));
  int32_t tone = 2000;
  EXPECT_TRUE(DeviceIoControl(bpr, BeeperDriver::kSoundOn, nullptr, 0, nullptr, 0, nullptr, nullptr));
  EXPECT_TRUE(DeviceIoControl(bpr, BeeperDriver::kTone, nullptr, 0, &tone, 4, nullptr, nullptr));
  EXPECT_TRUE(DeviceIoControl(bpr, BeeperDriver::kSoundOff, nullptr, 0, nullptr, 0, nullptr, nullptr));
  // A code the driver does not know, which its default case refuses.
  EXPECT_FALSE(DeviceIoControl(bpr, 0x80052099, nullptr, 0, nullptr, 0, nullptr, nullptr));
  // One kSoundOn gives beeps=1, and kSoundOff adds no line. The lines are in order of name,
  // although the key click was set first.
  EXPECT_EQ(StateFile(machine_, "beeper.txt"), "beeps=1\nkeyclick=1\ntone=2000\n");
  EXPECT_TRUE(DeviceIoControl(bpr, BeeperDriver::kKeyClickOff, nullptr, 0, nullptr, 0, nullptr, nullptr));
  // Only the key click changes; rewriting the file has to carry the other two values over.
  EXPECT_EQ(StateFile(machine_, "beeper.txt"), "beeps=1\nkeyclick=0\ntone=2000\n");
  CloseHandle(bpr);
}

TEST_F(BoardDrivers, TheAuxiliaryControllerIsThereOnlyWhereTheMachineHasIt)
{
  // The new machine has no atm.txt, and the driver takes that as the controller being absent.
  EXPECT_EQ(OpenDriver(u"ATM1:"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
  // Empty is enough, as the driver asks whether the file exists and not what it holds.
  machine_.Write("Windows/Drivers/atm.txt", "");
  HANDLE atm = OpenDriver(u"ATM1:");
  ASSERT_NE(atm, INVALID_HANDLE_VALUE);
  uint8_t in[3] = {0, 0, 0}, out[3] = {};
  // A first byte of 0 is neither command, so this only asks for the state. With no keyclick line
  // in the file the answer is 0.
  ASSERT_TRUE(DeviceIoControl(atm, AtmDriver::kExchange, in, 3, out, 3, nullptr, nullptr));
  EXPECT_EQ(out[0], 0xA5);
  EXPECT_EQ(out[1], 0);
  in[0] = AtmDriver::kKeyClickOn;
  ASSERT_TRUE(DeviceIoControl(atm, AtmDriver::kExchange, in, 3, out, 3, nullptr, nullptr));
  EXPECT_EQ(out[1], 1);
  // The exchange needs 3 bytes each way, so 2 bytes of input are refused before any command is
  // looked at.
  EXPECT_FALSE(DeviceIoControl(atm, AtmDriver::kExchange, in, 2, out, 3, nullptr, nullptr));
  CloseHandle(atm);
  // The exchange that switched the click on wrote this line; the query before it wrote nothing.
  EXPECT_EQ(StateFile(machine_, "atm.txt"), "keyclick=1\n");
}

// The light source's presence: absent without its file; present, one open at
// a time, as the reflectometer probes it (read and write, no sharing).
TEST_F(BoardDrivers, TheLightSourceOpensOnceWhereTheMachineHasIt)
{
  // Asks for the same access each time with a share mode of 0.
  auto open = [] { return CreateFileW(u"SOT1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr); };
  EXPECT_EQ(open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
  machine_.Write("Windows/Drivers/lightsource.txt", "");
  HANDLE first = open();
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  // The file exists now, so the refusal comes from the first handle still being open, as the
  // different error shows.
  EXPECT_EQ(open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // The open answers no control code, so any number would do here.
  EXPECT_FALSE(DeviceIoControl(first, 0x80000000, nullptr, 0, nullptr, 0, nullptr, nullptr));
  CloseHandle(first);
  // Closing the first handle has to free the name, or this open would fail as the second did.
  HANDLE again = open();
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

}  // namespace
