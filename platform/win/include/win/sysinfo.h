// System information the programs read: power status, memory, screen
// metrics, processor and version.
//
// Every value is this process's and can be set from C++ (tests, the
// simulator, the window system for the screen size). Until set:
// - power status: on battery (AC line offline), battery high, 100 %, 8200 mV,
//   25.0 °C, lithium-ion; life times and the backup battery unknown;
// - memory: the host's physical memory and its free part (each capped at
//   0xFFFFFFFF, as in the 32-bit originals' MEMORYSTATUS), page file and
//   virtual space 0x7FFFFFFF;
// - metrics: a 640 × 480 screen, scroll bars 17, edges 2; any other index 0;
// - version: by the machine this process plays (standin/path.h): the desktop's
//   6.1 build 7601 "Service Pack 1" (NT platform), the instrument's 6.0
//   build 0 (CE platform, no service pack); on either machine the
//   environment variable WIN_OS_VERSION ("5.1.2600") plays another desktop
//   system of the NT platform.
#pragma once

#include <string_view>

#include "win/types.h"

// ACLineStatus
#define AC_LINE_OFFLINE 0x00
#define AC_LINE_ONLINE 0x01
#define AC_LINE_BACKUP_POWER 0x02
#define AC_LINE_UNKNOWN 0xFF

// BatteryFlag, BackupBatteryFlag
#define BATTERY_FLAG_HIGH 0x01
#define BATTERY_FLAG_LOW 0x02
#define BATTERY_FLAG_CRITICAL 0x04
#define BATTERY_FLAG_CHARGING 0x08
#define BATTERY_FLAG_NO_BATTERY 0x80
#define BATTERY_FLAG_UNKNOWN 0xFF

#define BATTERY_PERCENTAGE_UNKNOWN 0xFF
#define BATTERY_LIFE_UNKNOWN 0xFFFFFFFFu

// BatteryChemistry
#define BATTERY_CHEMISTRY_ALKALINE 0x01
#define BATTERY_CHEMISTRY_NICD 0x02
#define BATTERY_CHEMISTRY_NIMH 0x03
#define BATTERY_CHEMISTRY_LION 0x04
#define BATTERY_CHEMISTRY_LIPOLY 0x05
#define BATTERY_CHEMISTRY_ZINCAIR 0x06
#define BATTERY_CHEMISTRY_UNKNOWN 0xFF

// The instrument's extended power status: 56 bytes, field for field as the
// instrument's system lays it out (voltages in mV, currents in mA,
// temperature in 0.1 °C, interval in ms).
typedef struct _SYSTEM_POWER_STATUS_EX2 {
  BYTE ACLineStatus;
  BYTE BatteryFlag;
  BYTE BatteryLifePercent;
  BYTE Reserved1;
  DWORD BatteryLifeTime;
  DWORD BatteryFullLifeTime;
  BYTE Reserved2;
  BYTE BackupBatteryFlag;
  BYTE BackupBatteryLifePercent;
  BYTE Reserved3;
  DWORD BackupBatteryLifeTime;
  DWORD BackupBatteryFullLifeTime;
  DWORD BatteryVoltage;
  DWORD BatteryCurrent;
  DWORD BatteryAverageCurrent;
  DWORD BatteryAverageInterval;
  DWORD BatterymAHourConsumed;
  DWORD BatteryTemperature;
  DWORD BackupBatteryVoltage;
  BYTE BatteryChemistry;
} SYSTEM_POWER_STATUS_EX2, *PSYSTEM_POWER_STATUS_EX2, *LPSYSTEM_POWER_STATUS_EX2;
static_assert(sizeof(SYSTEM_POWER_STATUS_EX2) == 56, "the instrument's layout");

// 32 bytes, as the 32-bit originals' (sizes in bytes).
typedef struct _MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  DWORD dwTotalPhys;
  DWORD dwAvailPhys;
  DWORD dwTotalPageFile;
  DWORD dwAvailPageFile;
  DWORD dwTotalVirtual;
  DWORD dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;
static_assert(sizeof(MEMORYSTATUS) == 32, "the originals' layout");

#ifndef SM_CXSCREEN
#define SM_CXSCREEN 0
#endif
#ifndef SM_CYSCREEN
#define SM_CYSCREEN 1
#endif
#ifndef SM_CXVSCROLL
#define SM_CXVSCROLL 2
#endif
#ifndef SM_CYHSCROLL
#define SM_CYHSCROLL 3
#endif
#ifndef SM_CXEDGE
#define SM_CXEDGE 45
#endif
#ifndef SM_CYEDGE
#define SM_CYEDGE 46
#endif

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_AMD_X8664 8664

typedef struct _SYSTEM_INFO {
  union {
    DWORD dwOemId;
    struct {
      WORD wProcessorArchitecture;
      WORD wReserved;
    };
  };
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_PLATFORM_WIN32_CE 3

#define VER_NT_WORKSTATION 0x0000001

typedef struct _OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *POSVERSIONINFOW, *LPOSVERSIONINFOW;
typedef OSVERSIONINFOW OSVERSIONINFO;
typedef LPOSVERSIONINFOW LPOSVERSIONINFO;

typedef struct _OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;
typedef OSVERSIONINFOEXW OSVERSIONINFOEX;
typedef LPOSVERSIONINFOEXW LPOSVERSIONINFOEX;

extern "C" {
// Copies min(dwLen, 56) bytes of the status and returns that count; 0 with
// ERROR_INVALID_PARAMETER for a null record or a length of 0. The refresh
// flag changes nothing: the values are always the current ones.
DWORD WINAPI GetSystemPowerStatusEx2(PSYSTEM_POWER_STATUS_EX2 pSystemPowerStatusEx2, DWORD dwLen, BOOL fUpdate);
// Sets dwLength.
void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer);
int WINAPI GetSystemMetrics(int nIndex);
void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);
// dwOSVersionInfoSize must be the size of OSVERSIONINFOW or OSVERSIONINFOEXW
// (else ERROR_INSUFFICIENT_BUFFER); the extended fields are filled for the
// latter.
BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);
// The same version as one word: major in the low byte, minor in the next,
// build (15 bits) in the high word, the top bit set outside the NT family.
DWORD WINAPI GetVersion();
// The Windows path of the system folder (win::SystemFolder); without room,
// the size needed with the NUL.
UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
}

#define GetVersionEx GetVersionExW

namespace win {

void SetPowerStatus(const SYSTEM_POWER_STATUS_EX2& status);
SYSTEM_POWER_STATUS_EX2 PowerStatus();

// Replaces the host's values (dwLength is ignored).
void SetMemoryStatus(const MEMORYSTATUS& status);
// Back to the host's values.
void ClearMemoryStatus();

void SetSystemMetric(int index, int value);

struct OsVersion {
  DWORD major = 0;
  DWORD minor = 0;
  DWORD build = 0;
  DWORD platformId = VER_PLATFORM_WIN32_NT;
  std::u16string_view servicePack;
  WORD servicePackMajor = 0;
  WORD servicePackMinor = 0;
};
// The text of servicePack is copied (at most 127 characters).
void SetOsVersion(const OsVersion& version);
// Back to the machine's version.
void ClearOsVersion();

}  // namespace win
