// The comm calls: each reaches the port's open through DeviceIoControl.
#include <cstring>

#include "serial_control.h"
#include "win/codepage.h"
#include "win/error.h"
#include "win/serial.h"

namespace {

// With no OVERLAPPED the call is synchronous, and Win32 then requires a place for the returned
// count, which is dropped here. The const_cast only satisfies the signature: the port's handler
// copies from the input and does not write to it.
BOOL Control(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize)
{
  DWORD returned = 0;
  return DeviceIoControl(h, code, const_cast<void*>(in), inSize, out, outSize, &returned, nullptr);
}

BOOL SetDefault(std::u16string_view name, LPCOMMCONFIG config, DWORD size)
{
  // The block may stop short of the provider data, since only the dcb member is used.
  if (config == nullptr || size < offsetof(COMMCONFIG, wcProviderData)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (net::serial::PortKey(name).empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DCB dcb = config->dcb;
  // The length is set here whatever the caller put in it. The other settings are not checked until
  // the port is next opened, when Start applies them; a port already open keeps its own.
  dcb.DCBlength = sizeof(DCB);
  net::serial::SetDefaultState(name, dcb);
  return TRUE;
}

BOOL GetDefault(std::u16string_view name, LPCOMMCONFIG config, LPDWORD size)
{
  // A size that is too small is answered with the needed one, so a caller can ask first, allocate,
  // and call again.
  if (size == nullptr || config == nullptr || *size < sizeof(COMMCONFIG)) {
    if (size != nullptr)
      *size = sizeof(COMMCONFIG);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memset(config, 0, sizeof(COMMCONFIG));
  config->dwSize = sizeof(COMMCONFIG);
  config->wVersion = 1;
  // A port without a stored default yields the built-in 9600 baud, 8 data bits, no parity, one
  // stop bit.
  config->dcb = net::serial::DefaultState(name);
  config->dwProviderSubType = PST_RS232;
  *size = sizeof(COMMCONFIG);
  return TRUE;
}

}  // namespace

extern "C" BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB)
{
  if (lpDCB == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The output size is the structure's own; the DCBlength the caller may have set is not
  // consulted.
  return Control(hFile, net::serial::GetState, nullptr, 0, lpDCB, sizeof(DCB));
}

extern "C" BOOL WINAPI SetCommState(HANDLE hFile, LPDCB lpDCB)
{
  if (lpDCB == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The block is input only: the driver works on a copy and leaves the caller's untouched.
  return Control(hFile, net::serial::SetState, lpDCB, sizeof(DCB), nullptr, 0);
}

extern "C" BOOL WINAPI GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts)
{
  if (lpCommTimeouts == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Control(hFile, net::serial::GetTimeouts, nullptr, 0, lpCommTimeouts, sizeof(COMMTIMEOUTS));
}

extern "C" BOOL WINAPI SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts)
{
  if (lpCommTimeouts == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Control(hFile, net::serial::SetTimeouts, lpCommTimeouts, sizeof(COMMTIMEOUTS), nullptr, 0);
}

extern "C" BOOL WINAPI SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue)
{
  // The driver copies both values in one go, so the order input, output must stay.
  const DWORD queues[2] = {dwInQueue, dwOutQueue};
  return Control(hFile, net::serial::SetQueues, queues, sizeof queues, nullptr, 0);
}

extern "C" BOOL WINAPI PurgeComm(HANDLE hFile, DWORD dwFlags)
{
  return Control(hFile, net::serial::Purge, &dwFlags, sizeof dwFlags, nullptr, 0);
}

extern "C" BOOL WINAPI ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat)
{
  // The driver packs the error word and the COMSTAT back to back. They are copied out by bytes
  // because the buffer has no alignment of its own.
  uint8_t out[sizeof(DWORD) + sizeof(COMSTAT)] = {};
  if (!Control(hFile, net::serial::ClearError, nullptr, 0, out, sizeof out))
    return FALSE;
  // Either result may be left out by passing null, and the driver is asked all the same.
  if (lpErrors != nullptr)
    std::memcpy(lpErrors, out, sizeof(DWORD));
  if (lpStat != nullptr)
    std::memcpy(lpStat, out + sizeof(DWORD), sizeof(COMSTAT));
  return TRUE;
}

extern "C" BOOL WINAPI EscapeCommFunction(HANDLE hFile, DWORD dwFunc)
{
  return Control(hFile, net::serial::Escape, &dwFunc, sizeof dwFunc, nullptr, 0);
}

extern "C" BOOL WINAPI SetDefaultCommConfigA(LPCSTR lpszName, LPCOMMCONFIG lpCC, DWORD dwSize)
{
  if (lpszName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The ANSI forms differ from the wide ones only in this conversion. The converted name lives
  // until the call returns, long enough for the view that SetDefault takes.
  return SetDefault(win::MultiByteToWide(CP_ACP, lpszName), lpCC, dwSize);
}

extern "C" BOOL WINAPI SetDefaultCommConfigW(LPCWSTR lpszName, LPCOMMCONFIG lpCC, DWORD dwSize)
{
  if (lpszName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return SetDefault(lpszName, lpCC, dwSize);
}

extern "C" BOOL WINAPI GetDefaultCommConfigA(LPCSTR lpszName, LPCOMMCONFIG lpCC, LPDWORD lpdwSize)
{
  if (lpszName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null name is refused before this point, so the conversion gets a real string, and the size
  // reply for a small buffer comes from GetDefault as in the wide form.
  return GetDefault(win::MultiByteToWide(CP_ACP, lpszName), lpCC, lpdwSize);
}

extern "C" BOOL WINAPI GetDefaultCommConfigW(LPCWSTR lpszName, LPCOMMCONFIG lpCC, LPDWORD lpdwSize)
{
  if (lpszName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return GetDefault(lpszName, lpCC, lpdwSize);
}
