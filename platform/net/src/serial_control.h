// The control codes by which the comm calls reach a serial port's open
// (through DeviceIoControl, as the original's calls reach its driver).
#pragma once

#include "win/device.h"
#include "win/serial.h"

namespace net::serial {

constexpr DWORD Control(DWORD function)
{
  return CTL_CODE(FILE_DEVICE_SERIAL_PORT, 0x900 + function, METHOD_BUFFERED, FILE_ANY_ACCESS);
}

constexpr DWORD GetState = Control(1);     // out: DCB
constexpr DWORD SetState = Control(2);     // in: DCB
constexpr DWORD GetTimeouts = Control(3);  // out: COMMTIMEOUTS
constexpr DWORD SetTimeouts = Control(4);  // in: COMMTIMEOUTS
constexpr DWORD SetQueues = Control(5);    // in: two DWORDs
constexpr DWORD Purge = Control(6);        // in: DWORD flags
constexpr DWORD ClearError = Control(7);   // out: DWORD errors, COMSTAT
constexpr DWORD Escape = Control(8);       // in: DWORD function

// The port's key: upper case, without "\\.\" and the colon ("COM3").
std::u16string PortKey(std::u16string_view name);
// The default configuration a port opens with, and setting it.
DCB DefaultState(std::u16string_view name);
void SetDefaultState(std::u16string_view name, const DCB& dcb);

}  // namespace net::serial
