/*
 * Opens the Bluetooth driver on first use, keeps the one handle for later calls behind a mutex,
 * and asks it for the current mode.
 */
#include "devui/BluetoothDriver.h"

#include <cstdint>
#include <cstring>
#include <mutex>

#include "win/device.h"
#include "win/error.h"
#include "win/fileapi.h"

namespace {

constexpr DWORD kGetMode = 44;
constexpr DWORD kBlockSize = 32;
constexpr DWORD kServiceNotActive = 1062;

std::mutex driverLock;
HANDLE driver = INVALID_HANDLE_VALUE;

}  // namespace

bool OpenBluetoothDriver()
{
  std::lock_guard<std::mutex> hold(driverLock);
  // A failed open leaves the invalid value in place, so the next call tries again.
  if (driver != INVALID_HANDLE_VALUE)
    return true;
  driver = CreateFileW(u"BTD0:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  return driver != INVALID_HANDLE_VALUE;
}

HANDLE BluetoothDriverHandle()
{
  std::lock_guard<std::mutex> hold(driverLock);
  return driver;
}

// Returns 0 or an error code; mode is written only on success.
DWORD GetBluetoothMode(DWORD& mode)
{
  if (!OpenBluetoothDriver())
    return kServiceNotActive;
  uint8_t block[kBlockSize] = {};
  if (!DeviceIoControl(BluetoothDriverHandle(), kGetMode, block, kBlockSize, nullptr, 0, nullptr, nullptr))
    return GetLastError();
  uint32_t answer = 0;
  std::memcpy(&answer, block, sizeof answer);
  mode = answer;
  return 0;
}

bool IsBluetoothAvailable()
{
  DWORD mode = 0;
  // A failed query counts as available; only a mode that was read can say no.
  if (GetBluetoothMode(mode) != 0)
    return true;
  return mode != 1 && mode != 4 && mode != 5;
}
