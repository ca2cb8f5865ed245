/*
 * Opens a device driver by name through CreateFileW; presence is tested by opening the driver and
 * closing the handle again.
 */
#include "panelframe/PanelDrivers.h"

#include "win/fileapi.h"
#include "win/handle.h"

HANDLE OpenPanelDriver(const char16_t* name)
{
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

bool PanelDriverPresent(const char16_t* name)
{
  HANDLE driver = OpenPanelDriver(name);
  if (driver == INVALID_HANDLE_VALUE)
    return false;
  CloseHandle(driver);
  return true;
}
