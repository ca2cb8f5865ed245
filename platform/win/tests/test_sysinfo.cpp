/*
 * Checks what the Win32 calls for power, memory, screen metrics, version and processors report,
 * and how the win:: setters override them. The override tests set a value through win::, read it
 * back through the Win32 call, then restore or clear it, because the settings outlive a single
 * test in the process. With nothing set, memory figures come from the host and the version follows
 * the current machine kind. The version can also come from the environment, which is tried in a
 * child process started from this same binary.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <windows.h>

#include "standin/path.h"

namespace {

TEST(PowerStatus, LayoutOfTheInstrumentsRecord)
{
  // Offsets as the instrument's programs read the 56-byte record.
  EXPECT_EQ(offsetof(SYSTEM_POWER_STATUS_EX2, ACLineStatus), 0u);
  EXPECT_EQ(offsetof(SYSTEM_POWER_STATUS_EX2, BatteryLifePercent), 2u);
  EXPECT_EQ(offsetof(SYSTEM_POWER_STATUS_EX2, BatteryLifeTime), 4u);
  EXPECT_EQ(offsetof(SYSTEM_POWER_STATUS_EX2, BackupBatteryFlag), 13u);
  EXPECT_EQ(offsetof(SYSTEM_POWER_STATUS_EX2, BackupBatteryLifeTime), 16u);
  EXPECT_EQ(offsetof(SYSTEM_POWER_STATUS_EX2, BatteryVoltage), 24u);
  EXPECT_EQ(offsetof(SYSTEM_POWER_STATUS_EX2, BatteryTemperature), 44u);
  EXPECT_EQ(offsetof(SYSTEM_POWER_STATUS_EX2, BackupBatteryVoltage), 48u);
  EXPECT_EQ(offsetof(SYSTEM_POWER_STATUS_EX2, BatteryChemistry), 52u);
  // The step from 8 to 12 also pins the sizes to 32 bits: pointer-sized fields in a 64-bit build
  // would put dwAvailPhys at 16.
  EXPECT_EQ(offsetof(MEMORYSTATUS, dwTotalPhys), 8u);
  EXPECT_EQ(offsetof(MEMORYSTATUS, dwAvailPhys), 12u);
}

TEST(PowerStatus, ReadsWhatWasSet)
{
  // Saved first and put back on the last line, so later tests see the power state this one found.
  const SYSTEM_POWER_STATUS_EX2 saved = win::PowerStatus();
  SYSTEM_POWER_STATUS_EX2 set{};
  set.ACLineStatus = AC_LINE_UNKNOWN;
  set.BatteryFlag = BATTERY_FLAG_CHARGING;
  set.BatteryLifePercent = 80;
  set.BatteryVoltage = 7400;
  set.BatteryTemperature = 315;
  set.BatteryChemistry = BATTERY_CHEMISTRY_LION;
  win::SetPowerStatus(set);

  SYSTEM_POWER_STATUS_EX2 got;
  // The fill pattern keeps a field the call leaves unwritten from matching by chance.
  std::memset(&got, 0xEE, sizeof got);
  EXPECT_EQ(GetSystemPowerStatusEx2(&got, sizeof got, TRUE), 56u);
  EXPECT_EQ(got.ACLineStatus, AC_LINE_UNKNOWN);
  EXPECT_EQ(got.BatteryFlag, BATTERY_FLAG_CHARGING);
  EXPECT_EQ(got.BatteryLifePercent, 80);
  EXPECT_EQ(got.BatteryVoltage, 7400u);
  EXPECT_EQ(got.BatteryTemperature, 315u);

  // A shorter buffer gets the head of the record, and nothing beyond it.
  uint8_t head[8];
  std::memset(head, 0xEE, sizeof head);
  // Three bytes cover offsets 0 to 2, so the last one copied is BatteryLifePercent (80) and
  // head[3] keeps its 0xEE. The return value is the number of bytes copied, 3 here against 56 for
  // the full record.
  EXPECT_EQ(GetSystemPowerStatusEx2(reinterpret_cast<PSYSTEM_POWER_STATUS_EX2>(head), 3, FALSE), 3u);
  EXPECT_EQ(head[2], 80);
  EXPECT_EQ(head[3], 0xEE);

  // Cleared so that the error checked below can only come from this call.
  SetLastError(0);
  EXPECT_EQ(GetSystemPowerStatusEx2(nullptr, 56, TRUE), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  win::SetPowerStatus(saved);
}

TEST(MemoryStatus, HostValuesUntilSet)
{
  MEMORYSTATUS host{};
  GlobalMemoryStatus(&host);
  EXPECT_EQ(host.dwLength, 32u);
  EXPECT_GT(host.dwTotalPhys, 0u);
  EXPECT_LE(host.dwAvailPhys, host.dwTotalPhys);

  MEMORYSTATUS set{};
  set.dwTotalPhys = 128u << 20;
  set.dwAvailPhys = 40u << 20;
  // dwLength stays 0 in the record handed over, yet the read below gives 32: GlobalMemoryStatus
  // fills in the length itself.
  win::SetMemoryStatus(set);
  MEMORYSTATUS got{};
  GlobalMemoryStatus(&got);
  EXPECT_EQ(got.dwLength, 32u);
  EXPECT_EQ(got.dwTotalPhys, 128u << 20);
  EXPECT_EQ(got.dwAvailPhys, 40u << 20);

  win::ClearMemoryStatus();
  GlobalMemoryStatus(&got);
  // Only the total is compared with the first reading, since the host's available memory may
  // change between the two calls.
  EXPECT_EQ(got.dwTotalPhys, host.dwTotalPhys);
}

TEST(SystemMetrics, DefaultsAndSetValues)
{
  EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
  // An index with no metric behind it reads as 0.
  EXPECT_EQ(GetSystemMetrics(9999), 0);
  win::SetSystemMetric(SM_CXSCREEN, 800);
  win::SetSystemMetric(SM_CYSCREEN, 600);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
  // Leaves a 640 by 480 screen behind for tests that run later in the process.
  win::SetSystemMetric(SM_CXSCREEN, 640);
  win::SetSystemMetric(SM_CYSCREEN, 480);
}

TEST(Version, FollowsTheMachineUntilSet)
{
  const win::MachineKind kind = win::CurrentMachineKind();
  // One record serves both Desktop and the later override. Its size field tells GetVersionExW that
  // the longer EX form was passed, so the service pack numbers are filled too.
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof ex;

  win::SetMachineKind(win::MachineKind::Desktop);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 6u);
  EXPECT_EQ(ex.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_EQ(std::u16string(ex.szCSDVersion), u"Service Pack 1");
  EXPECT_EQ(ex.wServicePackMajor, 1);

  win::SetMachineKind(win::MachineKind::Instrument);
  OSVERSIONINFOW plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  ASSERT_TRUE(GetVersionExW(&plain));
  EXPECT_EQ(plain.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_CE));
  EXPECT_EQ(plain.szCSDVersion[0], u'\0');

  // Set while the machine is still Instrument, so reading 5.1 shows that an explicit version wins
  // over the machine kind until ClearOsVersion.
  win::OsVersion xp;
  xp.major = 5;
  xp.minor = 1;
  xp.build = 2600;
  xp.servicePack = u"Service Pack 3";
  xp.servicePackMajor = 3;
  win::SetOsVersion(xp);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 5u);
  EXPECT_EQ(ex.dwBuildNumber, 2600u);
  EXPECT_EQ(std::u16string(ex.szCSDVersion), u"Service Pack 3");
  EXPECT_EQ(ex.wServicePackMajor, 3);
  win::ClearOsVersion();

  OSVERSIONINFOW wrong{};
  // 12 matches neither form of the record, so the call must refuse it.
  wrong.dwOSVersionInfoSize = 12;
  SetLastError(0);
  EXPECT_FALSE(GetVersionExW(&wrong));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  win::SetMachineKind(kind);
}

TEST(SystemInfo, VersionWordPacksMajorMinorAndBuild)
{
  const win::MachineKind kind = win::CurrentMachineKind();
  win::SetMachineKind(win::MachineKind::Desktop);
  // The build is the high word, 7601 = 0x1DB1; the low word holds minor 1 above major 6, 0x0106.
  EXPECT_EQ(GetVersion(), 0x1DB10106u);  // 6.1 build 7601, NT family
  win::OsVersion xp;
  xp.major = 5;
  xp.minor = 1;
  xp.build = 2600;
  win::SetOsVersion(xp);
  // 2600 = 0x0A28 over 0x0105 for 5.1.
  EXPECT_EQ(GetVersion(), 0x0A280105u);
  win::ClearOsVersion();
  win::SetMachineKind(win::MachineKind::Instrument);
  // The mask keeps the top bit, set outside the NT family, and the low byte with the major
  // version; minor and build are left open.
  EXPECT_EQ(GetVersion() & 0x800000FFu, 0x80000006u);  // CE 6.0: outside the NT family
  win::SetMachineKind(kind);
}

// Run by the test below in a child with WIN_OS_VERSION set.
TEST(SystemInfo, VersionFromTheEnvironmentChild)
{
  const char* text = std::getenv("WIN_OS_VERSION");
  // In an ordinary run the variable is absent and this test steps aside.
  if (!text)
    GTEST_SKIP() << "runs as the child of VersionFromTheEnvironment";
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwMajorVersion, 5u);
  EXPECT_EQ(info.dwMinorVersion, 1u);
  EXPECT_EQ(info.dwBuildNumber, 2600u);
  EXPECT_EQ(GetVersion(), 0x0A280105u);
}

TEST(SystemInfo, VersionFromTheEnvironment)
{
  // The link names the running test binary, so the child needs no configured path. The quotes in
  // the command keep a path with spaces in one piece.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command =
      "WIN_OS_VERSION=5.1.2600 '" + self + "' --gtest_filter=SystemInfo.VersionFromTheEnvironmentChild 2>&1";
  FILE* child = popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char buffer[512];
  // Read to the end before pclose, or a child with much output could block on a full pipe.
  while (fgets(buffer, sizeof buffer, child))
    output += buffer;
  EXPECT_EQ(pclose(child), 0) << output;
  // The exit code alone is not enough: a run whose only test was skipped also ends with 0, but
  // reports no passed test.
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(SystemInfo, HostProcessors)
{
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  EXPECT_GT(info.dwPageSize, 0u);
  // Processor count and page size depend on the host and get only lower bounds; the granularity is
  // fixed at 64 KiB.
  EXPECT_EQ(info.dwAllocationGranularity, 0x10000u);
}

}  // namespace
