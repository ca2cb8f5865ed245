// Stream drivers: devices named like "OTD1:" that CreateFileW opens and
// DeviceIoControl, ReadFile and WriteFile drive.
//
// Drivers live in the process that uses them: each program of the simulated
// instrument registers the drivers it needs at its start
// (win::RegisterStreamDriver, from platform/devices), and CreateFileW finds
// them by name without regard to case. A driver that says it is exclusive
// can be open once at a time on the whole machine (every process with the
// same machine root, standin/path.h): a second open, in this process or in
// another, fails with ERROR_SHARING_VIOLATION unless the driver names
// another error. The hold goes with the handle (and with a process that
// ends). Holds are the user's own: another user of the host cannot take a
// device of this user's machine.
//
// As on the instrument's system, the driver decides what the access and
// share mode of an open mean (besides exclusivity); ReadFile needs an open
// with GENERIC_READ and WriteFile one with GENERIC_WRITE (else
// ERROR_ACCESS_DENIED). A name that no driver has registered fails with
// ERROR_DEV_NOT_EXIST, the error the instrument's system gives for a device
// that is not there.
//
// Time-outs are the driver's: a read waits at most the driver's own read
// time-out and then succeeds with what came, possibly 0 bytes. A driver
// whose reads can block for long wakes them when the reading thread is asked
// to stop (win::ScopedStopCallback, win/thread.h).
//
// Unregistering a driver stops new opens; opens in progress go on until
// their handles close. A driver's objects may be called from several threads
// at once (a reader thread beside a writer), so they lock what they share.
#pragma once

#include <memory>
#include <string_view>

#include "win/error.h"
#include "win/types.h"

// Control codes: device type, access, function and method in one word.
#define CTL_CODE(DeviceType, Function, Method, Access)                                                                 \
  ((static_cast<DWORD>(DeviceType) << 16) | (static_cast<DWORD>(Access) << 14) | (static_cast<DWORD>(Function) << 2) | \
   static_cast<DWORD>(Method))
#define DEVICE_TYPE_FROM_CTL_CODE(ctrlCode) ((static_cast<DWORD>(ctrlCode) & 0xffff0000u) >> 16)
#define METHOD_FROM_CTL_CODE(ctrlCode) (static_cast<DWORD>(ctrlCode) & 3u)

#define METHOD_BUFFERED 0
#define METHOD_IN_DIRECT 1
#define METHOD_OUT_DIRECT 2
#define METHOD_NEITHER 3

#define FILE_ANY_ACCESS 0
#ifndef FILE_READ_ACCESS
#define FILE_READ_ACCESS 0x0001
#endif
#ifndef FILE_WRITE_ACCESS
#define FILE_WRITE_ACCESS 0x0002
#endif

#define FILE_DEVICE_UNKNOWN 0x00000022
#define FILE_DEVICE_SERIAL_PORT 0x0000001b
#define FILE_DEVICE_HAL 0x00000101

extern "C" {
// Calls the driver's IoControl for the open behind hDevice. The returned
// count is set to 0 first; the input buffer is writable, as some drivers
// answer in it. An OVERLAPPED is refused with ERROR_NOT_SUPPORTED (the
// instrument's system has no overlapped device calls). A handle that is no
// device fails with ERROR_INVALID_HANDLE.
BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                            LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                            LPOVERLAPPED lpOverlapped);
}

namespace win {

// One open of a driver: what a device handle reaches. Failures return FALSE
// and put the Win32 error in `error`; the caller sets it as the last error.
class DeviceOpen {
public:
  virtual ~DeviceOpen() = default;
  // Default: ERROR_INVALID_FUNCTION (a device that does not read or write).
  virtual BOOL Read(void* buffer, DWORD toRead, DWORD* read, DWORD& error);
  virtual BOOL Write(const void* buffer, DWORD toWrite, DWORD* written, DWORD& error);
  // Default: ERROR_NOT_SUPPORTED. A driver answers a short output buffer with
  // ERROR_INSUFFICIENT_BUFFER and an unknown code with ERROR_NOT_SUPPORTED
  // (or what its original answers).
  virtual BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned, DWORD& error);
};

class StreamDriver {
public:
  virtual ~StreamDriver() = default;
  // A new open, or null with `error` set to refuse it.
  virtual std::unique_ptr<DeviceOpen> Open(DWORD desiredAccess, DWORD shareMode, DWORD& error) = 0;
  // True: open once at a time on the machine.
  virtual bool Exclusive() const { return false; }
  // The error of an open refused because the driver is held.
  virtual DWORD HeldError() const { return ERROR_SHARING_VIOLATION; }
};

// Registers a driver under a device name ("OTD1:"); false when the name is no
// device name or another driver has it.
bool RegisterStreamDriver(std::u16string_view name, std::shared_ptr<StreamDriver> driver);
// False when no driver has the name.
bool UnregisterStreamDriver(std::u16string_view name);

}  // namespace win

namespace win::detail {
// True for stream-driver names such as "OTD1:" (three letters, a digit, a colon).
bool IsDeviceName(std::u16string_view name);
// Opens a registered stream driver for CreateFileW; INVALID_HANDLE_VALUE and
// the last error set when it cannot be opened.
HANDLE OpenDevice(std::u16string_view name, DWORD desiredAccess, DWORD shareMode);
}  // namespace win::detail
