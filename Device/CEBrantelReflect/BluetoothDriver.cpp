/*
 * Opens the driver on first demand and shares the one handle; both functions take driverLock, so
 * two threads calling at once cannot open it twice.
 */
#include "BluetoothDriver.h"

#include <mutex>

#include "win/fileapi.h"

namespace {

std::mutex driverLock;
HANDLE driver = INVALID_HANDLE_VALUE;

}  // namespace

bool OpenBluetoothDriver()
{
  std::lock_guard<std::mutex> hold(driverLock);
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
