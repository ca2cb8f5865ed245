/*
 * Reads the brightness level from the device PMR1: and returns it as a fraction of full
 * brightness, or 0.0 when the device cannot be opened.
 */
#include "appcore/DisplayBrightness.h"

#include <windows.h>

#include <cstdint>

namespace {
constexpr DWORD kGetLevel = 0x8007201F;
constexpr double kLevels[] = {0.25, 0.5, 0.75, 1.0};
}  // namespace

double GetDisplayBrightness()
{
  HANDLE driver = CreateFileW(u"PMR1:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (driver == INVALID_HANDLE_VALUE)
    return 0.0;
  // A failed query leaves level 0.
  uint32_t level = 0;
  DWORD returned = 0;
  DeviceIoControl(driver, kGetLevel, nullptr, 0, &level, sizeof level, &returned, nullptr);
  CloseHandle(driver);
  // Level 2 gives 0.75 and level 4 or more gives 0.0. A failed query, with its level 0, reads as
  // 0.25.
  return level < std::size(kLevels) ? kLevels[level] : 0.0;
}
