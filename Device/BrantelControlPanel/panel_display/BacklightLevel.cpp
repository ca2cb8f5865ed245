/*
 * Asks the back-light driver for its level or sends it a new one, opening the driver for that
 * single request and closing it again, so no handle outlives a call.
 */
#include "BacklightLevel.h"

#include "panelframe/PanelDrivers.h"
#include "win/device.h"
#include "win/handle.h"

namespace {

constexpr const char16_t* kBacklightDriver = u"PMR1:";
constexpr DWORD kGetLevel = 0x8007201F;
constexpr DWORD kSetLevel = 0x80072013;
constexpr DWORD kTopLevel = 3;

}  // namespace

DWORD ReadBacklightLevel()
{
  HANDLE driver = OpenPanelDriver(kBacklightDriver);
  if (driver == INVALID_HANDLE_VALUE)
    return 0;
  DWORD level = 0;
  DWORD returned = 0;
  // A failed query gives no usable level, so the result falls back to 0, the same answer as for a
  // driver that cannot be opened.
  if (!DeviceIoControl(driver, kGetLevel, nullptr, 0, &level, sizeof level, &returned, nullptr))
    level = 0;
  CloseHandle(driver);
  return level;
}

void WriteBacklightLevel(DWORD level)
{
  HANDLE driver = OpenPanelDriver(kBacklightDriver);
  if (driver == INVALID_HANDLE_VALUE)
    return;
  DWORD sent = level <= 2 ? level : kTopLevel;
  DeviceIoControl(driver, kSetLevel, &sent, sizeof sent, nullptr, 0, nullptr, nullptr);
  CloseHandle(driver);
}
