/*
 * Answers keyboard auto-repeat queries, applies changed pen settings and writes touch calibration
 * data, with the registry as the store between them. Current settings are read afresh at each
 * call, with defaults when a value is missing, while the selectable ranges live in memory behind a
 * mutex. A settings notification for the pen carries the registry values into the double-click
 * time and metrics. Atomic counters record notifications and calibrations for the getters at the
 * end.
 */
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "win/error.h"
#include "win/keybd.h"
#include "win/registry.h"
#include "win/sysinfo.h"
#include "win/user.h"

namespace {

std::mutex rangesLock;
std::array<INT32, 4> ranges{250, 750, 0, 30};
std::atomic<int> notifications[3];
std::atomic<int> calibrations{0};

// The fallback covers a missing key, a missing value and data that is not exactly four bytes long.
// The value's type is not looked at.
DWORD ReadDword(HKEY root, const char16_t* key, const char16_t* name, DWORD fallback)
{
  HKEY handle = nullptr;
  DWORD value = fallback;
  if (RegOpenKeyExW(root, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return fallback;
  DWORD read = 0, size = sizeof read;
  if (RegQueryValueExW(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size) == ERROR_SUCCESS &&
      size == sizeof read)
    value = read;
  RegCloseKey(handle);
  return value;
}

}  // namespace

extern "C" BOOL WINAPI KeybdGetDeviceInfo(INT iId, void* pvOutput)
{
  if (pvOutput == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::array<INT32, 4> offered;
  {
    // Copied in one go so that the four numbers belong to the same SetKeyboardAutoRepeatRanges
    // call; the registry is then read without the lock.
    std::lock_guard<std::mutex> hold(rangesLock);
    offered = ranges;
  }
  if (iId == KBDI_AUTOREPEAT_INFO_ID) {
    auto* info = static_cast<KBDI_AUTOREPEAT_INFO*>(pvOutput);
    info->CurrentInitialDelay =
        static_cast<INT32>(ReadDword(HKEY_CURRENT_USER, u"ControlPanel\\Keybd", u"InitialDelay", 500));
    info->CurrentRepeatRate =
        static_cast<INT32>(ReadDword(HKEY_CURRENT_USER, u"ControlPanel\\Keybd", u"RepeatRate", 20));
    info->cInitialDelaysSelectable = KBDI_AUTOREPEAT_SELECTIONS_RANGE;
    info->cRepeatRatesSelectable = KBDI_AUTOREPEAT_SELECTIONS_RANGE;
    return TRUE;
  }
  if (iId == KBDI_AUTOREPEAT_SELECTIONS_INFO_ID) {
    // The caller's buffer must hold four INT32: minimum and maximum delay, then minimum and
    // maximum rate.
    auto* values = static_cast<INT32*>(pvOutput);
    for (size_t i = 0; i < offered.size(); ++i)
      values[i] = offered[i];
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

extern "C" BOOL WINAPI NotifyInputSettingsChanged(DWORD code)
{
  if (code != INPUT_SETTINGS_PEN && code != INPUT_SETTINGS_KEYBOARD) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The code is the array index, so the check above must come first.
  ++notifications[code];
  if (code == INPUT_SETTINGS_PEN) {
    SetDoubleClickTime(ReadDword(HKEY_CURRENT_USER, u"ControlPanel\\Pen", u"DblTapTime", 500));
    const int distance = static_cast<int>(ReadDword(HKEY_CURRENT_USER, u"ControlPanel\\Pen", u"DblTapDist", 2));
    // The stored distance reaches to either side of the first tap and the metric is the full
    // width: the default 2 gives 4.
    win::SetSystemMetric(SM_CXDOUBLECLK, 2 * distance);
    win::SetSystemMetric(SM_CYDOUBLECLK, 2 * distance);
  }
  return TRUE;
}

// The call is counted even when the registry key cannot be opened.
extern "C" BOOL WINAPI TouchCalibrate()
{
  ++calibrations;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"HARDWARE\\DEVICEMAP\\TOUCH", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return FALSE;
  // The five targets of the calibration, as the touch driver reads them.
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  char16_t text[96];
  int n = 0;
  // Coordinates are written at four times the pixel value. A 240 by 320 screen gives
  // "480,640,120,160," for the first two points.
  const int points[5][2] = {{width / 2, height / 2},
                            {width / 8, height / 8},
                            {width / 8, height * 7 / 8},
                            {width * 7 / 8, height * 7 / 8},
                            {width * 7 / 8, height / 8}};
  for (const auto& point : points) {
    for (int coordinate : point) {
      char digits[12];
      const int length = std::snprintf(digits, sizeof digits, "%d", coordinate * 4);
      for (int i = 0; i < length; ++i)
        text[n++] = static_cast<char16_t>(digits[i]);
      text[n++] = u',';
    }
  }
  // The last comma becomes the terminator, so n already includes the NUL that a REG_SZ size must
  // count.
  text[n - 1] = u'\0';
  RegSetValueExW(key, u"CalibrationData", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                 static_cast<DWORD>(n * sizeof(char16_t)));
  RegFlushKey(key);
  RegCloseKey(key);
  return TRUE;
}

namespace win::user {

void SetKeyboardAutoRepeatRanges(INT32 minDelay, INT32 maxDelay, INT32 minRate, INT32 maxRate)
{
  std::lock_guard<std::mutex> hold(rangesLock);
  ranges = {minDelay, maxDelay, minRate, maxRate};
}

int InputSettingsNotifications(DWORD code) { return code < 3 ? notifications[code].load() : 0; }
int TouchCalibrations() { return calibrations; }

}  // namespace win::user
