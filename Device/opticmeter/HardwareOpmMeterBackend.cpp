/*
 * Reads optical power and sets the switches of a meter through control calls on the "OLT1:"
 * driver. The constructor opens the handle that the other methods share, and the destructor closes
 * it. Failure to open throws, while a later failed call is a fatal assertion.
 */
#include <win/fileapi.h>

#include "OpmMeterBackend.h"
#include "devui/FatalAssertion.h"
#include "win/device.h"

namespace {
constexpr const char* kAssertSource = "OPMMeter.cpp";
}

CHardwareOpmMeterBackend::CHardwareOpmMeterBackend()
{
  hOT = CreateFileW(u"OLT1:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    0, nullptr);
  // CreateFileW reports failure with this value, not with null.
  if (hOT == INVALID_HANDLE_VALUE)
    throw OPMMeterError("Can't create OLT1 driver file");
}

CHardwareOpmMeterBackend::~CHardwareOpmMeterBackend()
{
  if (hOT != INVALID_HANDLE_VALUE)
    CloseHandle(hOT);
}

int32_t CHardwareOpmMeterBackend::ReadPower(int param)
{
  FATAL_ASSERT_TEXT(hOT != INVALID_HANDLE_VALUE, "hOT");
  uint32_t in = static_cast<uint32_t>(param);
  uint32_t sample = 0;
  DWORD returned = 0;
  const BOOL result = DeviceIoControl(hOT, kReadPower, &in, sizeof in, &sample, sizeof sample, &returned, nullptr);
  FATAL_ASSERT_TEXT(result, "Can't read power value from device");
  // Keeps the bit pattern, so a sample of 0xFFFFFFFF is returned as -1.
  return static_cast<int32_t>(sample);
}

void CHardwareOpmMeterBackend::SetSwitch(int index, bool on)
{
  FATAL_ASSERT_TEXT(hOT != INVALID_HANDLE_VALUE, "hOT");
  // The index selects a control code from a table below, so it must be checked first.
  FATAL_ASSERT_TEXT(index >= 0 && index <= 2, "Unsupported switch index");
  DWORD returned = 0;
  const BOOL result =
      DeviceIoControl(hOT, on ? kSwitchOn[index] : kSwitchOff[index], nullptr, 0, nullptr, 0, &returned, nullptr);
  FATAL_ASSERT(result);
}

void CHardwareOpmMeterBackend::Enable(bool on)
{
  FATAL_ASSERT_TEXT(hOT != INVALID_HANDLE_VALUE, "hOT");
  DWORD returned = 0;
  const BOOL result = DeviceIoControl(hOT, on ? kEnableOn : kEnableOff, nullptr, 0, nullptr, 0, &returned, nullptr);
  FATAL_ASSERT_TEXT(result, "Hardware failure: can't enable / disable power meter");
}
