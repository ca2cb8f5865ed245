// System information: settable values behind the query functions.
#include "win/sysinfo.h"

#include "win/systemfacts.h"

#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "standin/path.h"
#include "win/error.h"

namespace {

// Answers queries about power, memory, metrics, processor and system version, mostly from one
// process-wide SystemState. The setters in namespace win replace parts of that record, and the
// query functions read it under the same mutex. Memory and version are optional there: while
// unset, memory is measured on the host at each query, and the version comes from the environment
// or the machine kind. GetSystemInfo works without the record; GetNativeSystemInfo corrects its
// answer from it.
SYSTEM_POWER_STATUS_EX2 DefaultPowerStatus()
{
  SYSTEM_POWER_STATUS_EX2 s{};
  s.ACLineStatus = AC_LINE_OFFLINE;
  s.BatteryFlag = BATTERY_FLAG_HIGH;
  s.BatteryLifePercent = 100;
  s.BatteryLifeTime = BATTERY_LIFE_UNKNOWN;
  s.BatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
  s.BackupBatteryFlag = BATTERY_FLAG_UNKNOWN;
  s.BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
  s.BackupBatteryLifeTime = BATTERY_LIFE_UNKNOWN;
  s.BackupBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
  s.BatteryVoltage = 8200;
  s.BatteryTemperature = 250;
  s.BatteryChemistry = BATTERY_CHEMISTRY_LION;
  return s;
}

// Metrics that have a value before anyone sets one.
struct MetricDefault {
  int index;
  int value;
};
// An index that is neither listed here nor set later reads as 0 in GetSystemMetrics.
constexpr MetricDefault kMetricDefaults[] = {
    {SM_CXSCREEN, 640}, {SM_CYSCREEN, 480}, {SM_CXVSCROLL, 17}, {SM_CYHSCROLL, 17}, {SM_CXEDGE, 2}, {SM_CYEDGE, 2},
};

// Owns its service pack text, so a copy taken under the lock stays valid after the lock is
// released.
struct StoredVersion {
  DWORD major, minor, build, platformId;
  std::u16string servicePack;
  WORD servicePackMajor, servicePackMinor;
};

// WIN_OS_VERSION="major.minor[.build]" plays another desktop system (the
// NT platform, no service pack), for programs started by tests.
std::optional<StoredVersion> EnvironmentVersion()
{
  const char* text = std::getenv("WIN_OS_VERSION");
  if (!text || !*text)
    return std::nullopt;
  unsigned major = 0, minor = 0, build = 0;
  // Two numbers are enough: "6.1" gives build 0, while "6" converts only one and is ignored.
  if (std::sscanf(text, "%u.%u.%u", &major, &minor, &build) < 2)
    return std::nullopt;
  return StoredVersion{major, minor, build, VER_PLATFORM_WIN32_NT, u"", 0, 0};
}

StoredVersion MachineVersion()
{
  // Read once, on the first call; later changes to the variable have no effect.
  static const std::optional<StoredVersion> fromEnvironment = EnvironmentVersion();
  if (fromEnvironment)
    return *fromEnvironment;
  // The environment takes precedence over the machine kind, which is asked again on each call.
  if (win::CurrentMachineKind() == win::MachineKind::Instrument)
    return {6, 0, 0, VER_PLATFORM_WIN32_CE, u"", 0, 0};
  return {6, 1, 7601, VER_PLATFORM_WIN32_NT, u"Service Pack 1", 1, 0};
}

// The lock guards all the other fields. It is not recursive, so a function holding it must not
// call another that takes it, such as win::PowerStatus.
struct SystemState {
  std::mutex lock;
  SYSTEM_POWER_STATUS_EX2 power = DefaultPowerStatus();
  // Empty means that each query measures the host.
  std::optional<MEMORYSTATUS> memory;
  std::map<int, int> metrics;
  // Empty means that MachineVersion decides.
  std::optional<StoredVersion> version;
  bool system64Bit = true;
  // Kept apart from the version: SetOsVersion leaves it alone, ClearOsVersion resets it.
  BYTE productType = VER_NT_WORKSTATION;

  SystemState()
  {
    for (const auto& m : kMetricDefaults)
      metrics[m.index] = m.value;
  }
};

SystemState& State()
{
  static SystemState* state = new SystemState;  // read until the process ends
  return *state;
}

// Saturates instead of wrapping: 8 GiB would truncate to 0, but is reported as 0xFFFFFFFF.
DWORD Cap32(unsigned long long value) { return static_cast<DWORD>(std::min<unsigned long long>(value, 0xFFFFFFFFull)); }

MEMORYSTATUS HostMemoryStatus()
{
  MEMORYSTATUS m{};
  struct sysinfo info {};
  if (sysinfo(&info) == 0) {
    // The kernel counts memory in blocks of mem_unit bytes; 0 is taken as single bytes.
    const unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
    const unsigned long long total = info.totalram * unit;
    const unsigned long long avail = (info.freeram + info.bufferram) * unit;
    m.dwTotalPhys = Cap32(total);
    m.dwAvailPhys = Cap32(avail);
    // Uses the uncapped values, so the percentage holds above 4 GiB too. With 8000 total and 2000
    // available it is 100 - 25 = 75. If sysinfo fails, the load and the physical sizes stay 0.
    m.dwMemoryLoad = total ? static_cast<DWORD>(100 - avail * 100 / total) : 0;
  }
  m.dwTotalPageFile = 0x7FFFFFFF;
  m.dwAvailPageFile = 0x7FFFFFFF;
  m.dwTotalVirtual = 0x7FFFFFFF;
  m.dwAvailVirtual = 0x7FFFFFFF;
  return m;
}

}  // namespace

extern "C" DWORD WINAPI GetSystemPowerStatusEx2(PSYSTEM_POWER_STATUS_EX2 status, DWORD dwLen, BOOL)
{
  if (!status || dwLen == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A snapshot, so the copy into the caller's buffer runs outside the lock.
  SYSTEM_POWER_STATUS_EX2 current = win::PowerStatus();
  // A shorter buffer gets only the leading bytes of the structure; in a longer one the rest is
  // left untouched. The return value tells how many bytes were written.
  const DWORD count = std::min<DWORD>(dwLen, sizeof current);
  std::memcpy(status, &current, count);
  return count;
}

extern "C" void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer)
{
  if (!lpBuffer)
    return;
  std::optional<MEMORYSTATUS> set;
  {
    auto& s = State();
    std::lock_guard guard(s.lock);
    set = s.memory;
  }
  *lpBuffer = set ? *set : HostMemoryStatus();
  // Written last, so it also replaces whatever length a status passed to SetMemoryStatus carried.
  lpBuffer->dwLength = sizeof(MEMORYSTATUS);
}

extern "C" int WINAPI GetSystemMetrics(int nIndex)
{
  auto& s = State();
  std::lock_guard guard(s.lock);
  auto it = s.metrics.find(nIndex);
  return it == s.metrics.end() ? 0 : it->second;
}

extern "C" void WINAPI GetSystemInfo(LPSYSTEM_INFO info)
{
  if (!info)
    return;
  *info = SYSTEM_INFO{};
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  long page = sysconf(_SC_PAGESIZE);
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x10000));
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x7FFFFFFEFFFFull));
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  info->dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1;
  // One bit per processor: 4 give (1 << 4) - 1 = 0xF. From 64 on the shift would be as wide as the
  // type, which is undefined, so all bits are set directly.
  info->dwActiveProcessorMask =
      info->dwNumberOfProcessors >= 64 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << info->dwNumberOfProcessors) - 1;
  info->dwProcessorType = PROCESSOR_AMD_X8664;
  info->dwAllocationGranularity = 0x10000;
}

extern "C" void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO info)
{
  // Accepts null, so the check can follow it.
  GetSystemInfo(info);
  if (!info)
    return;
  auto& s = State();
  std::lock_guard guard(s.lock);
  // Only architecture and processor type change; page size, address range and processor mask stay
  // those of GetSystemInfo.
  if (!s.system64Bit) {
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    info->dwProcessorType = 586;
  }
}

extern "C" BOOL WINAPI IsWow64Process(HANDLE, PBOOL wow64)
{
  if (!wow64) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *wow64 = FALSE;  // the programs here are native 64-bit ones
  return TRUE;
}

extern "C" BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info)
{
  // The caller must fill in the size beforehand, as it tells which of the two structures the
  // buffer holds.
  if (!info ||
      (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) && info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  StoredVersion v;
  {
    auto& s = State();
    std::lock_guard guard(s.lock);
    v = s.version ? *s.version : MachineVersion();
  }
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = v.platformId;
  // Clearing the whole field supplies the terminator, since at most 127 of its 128 characters are
  // copied below.
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  std::copy_n(v.servicePack.begin(), std::min<size_t>(v.servicePack.size(), 127), info->szCSDVersion);
  // The longer structure's extra fields lie beyond a plain OSVERSIONINFOW, so they are written
  // only when the caller's size announced them.
  if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
    ex->wServicePackMajor = v.servicePackMajor;
    ex->wServicePackMinor = v.servicePackMinor;
    ex->wSuiteMask = 0;
    auto& s = State();
    std::lock_guard guard(s.lock);
    ex->wProductType = s.productType;
    ex->wReserved = 0;
  }
  return TRUE;
}

// Success returns the length without the terminator, a missing or short buffer the size needed
// with it. For a folder of 19 characters, uSize 19 returns 20 and writes nothing; uSize 20 copies
// and returns 19.
extern "C" UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize)
{
  const std::u16string folder = win::ToWindowsPath(win::SystemFolder());
  if (!lpBuffer || uSize <= folder.size())
    return static_cast<UINT>(folder.size() + 1);
  std::copy(folder.begin(), folder.end(), lpBuffer);
  lpBuffer[folder.size()] = u'\0';
  return static_cast<UINT>(folder.size());
}

// For 6.1 build 7601 (0x1DB1) on the NT platform the result is 0x1DB10106; for 6.0 build 0 on
// Windows CE it is 0x80000006.
extern "C" DWORD WINAPI GetVersion()
{
  StoredVersion v;
  {
    auto& s = State();
    std::lock_guard guard(s.lock);
    v = s.version ? *s.version : MachineVersion();
  }
  // Major in the low byte, minor in the next, the build in the high word;
  // its top bit marks a system outside the NT family.
  DWORD word = (v.major & 0xFF) | ((v.minor & 0xFF) << 8) | ((v.build & 0x7FFF) << 16);
  // The build was masked to 15 bits, so it can never set this bit by itself.
  if (v.platformId != VER_PLATFORM_WIN32_NT)
    word |= 0x80000000u;
  return word;
}

namespace win {

void SetPowerStatus(const SYSTEM_POWER_STATUS_EX2& status)
{
  auto& s = State();
  std::lock_guard guard(s.lock);
  s.power = status;
}

SYSTEM_POWER_STATUS_EX2 PowerStatus()
{
  auto& s = State();
  std::lock_guard guard(s.lock);
  return s.power;
}

void SetMemoryStatus(const MEMORYSTATUS& status)
{
  auto& s = State();
  std::lock_guard guard(s.lock);
  s.memory = status;
}

void ClearMemoryStatus()
{
  auto& s = State();
  std::lock_guard guard(s.lock);
  s.memory.reset();
}

// Overwrites a default in the same map, so the default value is not kept anywhere in the record.
void SetSystemMetric(int index, int value)
{
  auto& s = State();
  std::lock_guard guard(s.lock);
  s.metrics[index] = value;
}

void SetOsVersion(const OsVersion& version)
{
  // Built before the lock is taken. The text is cut to 127 characters, the most GetVersionExW can
  // return with a terminator.
  StoredVersion v{version.major,
                  version.minor,
                  version.build,
                  version.platformId,
                  std::u16string(version.servicePack.substr(0, 127)),
                  version.servicePackMajor,
                  version.servicePackMinor};
  auto& s = State();
  std::lock_guard guard(s.lock);
  s.version = std::move(v);
}

void SetSystem64Bit(bool is64Bit)
{
  auto& s = State();
  std::lock_guard guard(s.lock);
  s.system64Bit = is64Bit;
}

void SetOsProductType(BYTE productType)
{
  auto& s = State();
  std::lock_guard guard(s.lock);
  s.productType = productType;
}

// Undoes both SetOsVersion and SetOsProductType; the next query falls back to MachineVersion.
void ClearOsVersion()
{
  auto& s = State();
  std::lock_guard guard(s.lock);
  s.version.reset();
  s.productType = VER_NT_WORKSTATION;
}

}  // namespace win
