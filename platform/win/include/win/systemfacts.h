// System facts beyond the version that programs ask and tests set: the
// product type that GetVersionEx reports (a workstation until set) and
// whether the system is a 64-bit one (GetNativeSystemInfo; true until set).
#pragma once

#include "win/sysinfo.h"

#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

extern "C" {
// The system's processor: AMD64 on a 64-bit system, else Intel.
void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo);
// Always FALSE in *Wow64Process: every program here is a native one.
BOOL WINAPI IsWow64Process(HANDLE hProcess, PBOOL Wow64Process);
}

namespace win {

// VER_NT_WORKSTATION, VER_NT_SERVER …; ClearOsVersion goes back to a
// workstation.
void SetOsProductType(BYTE productType);
void SetSystem64Bit(bool is64Bit);

}  // namespace win
