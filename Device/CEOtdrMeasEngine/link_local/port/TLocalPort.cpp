#include "link_local/TLocalPort.h"

#include <cstdlib>

#include "link/CountedRead.h"

TLocalPort::~TLocalPort() { Close(); }

int TLocalPort::SetParams(const char* name, int speed, int param)
{
  TPort::SetParams(name, speed, param);
  // The driver runs at its own rate whatever the caller asked.
  Speed = kLineSpeed;
  return 0;
}

int TLocalPort::Open()
{
  Status = 0;
  // Name and time-out are kept but the instrument has one port.
  handle_ = CreateFileW(u"OTD1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    Status = 1;
    OsError = GetLastError();
    return 1;
  }
  Control(kIoctlPrepare1);
  Control(kIoctlPrepare2);
  Sleep(1000);
  Control(kIoctlPrepare3);
  Control(kIoctlPrepare4);
  Sleep(1000);
  return Status;
}

void TLocalPort::Close()
{
  if (handle_ && handle_ != INVALID_HANDLE_VALUE)
    CloseHandle(handle_);
  handle_ = nullptr;
}

void TLocalPort::Control(DWORD code)
{
  DWORD returned = 0;
  // The controls carry no data and their result is not used.
  DeviceIoControl(handle_, code, nullptr, 0, nullptr, 0, &returned, nullptr);
}

int TLocalPort::Reset()
{
  Control(kIoctlReset);
  return 1;
}

int TLocalPort::SetLed(int on)
{
  Control(on == 1 ? kIoctlLedOn : kIoctlLedOff);
  return 1;
}

bool TLocalPort::WriteOnce(const char* buffer, int count, DWORD& written)
{
  written = 0;
  if (!WriteFile(handle_, buffer, static_cast<DWORD>(count), &written, nullptr)) {
    OsError = GetLastError();
    return false;
  }
  if (written > static_cast<DWORD>(count))
    written = static_cast<DWORD>(count);
  return true;
}

int TLocalPort::Write(const char* buffer, int count)
{
  if (count < 0)
    count = 0;
  int left = count;
  do {
    DWORD written = 0;
    if (!WriteOnce(buffer, left, written))
      return 0;
    // A driver that takes nothing of a non-empty remainder would be asked
    // again forever: that is a write fault, not a slow write.
    if (written == 0 && left > 0) {
      OsError = ERROR_WRITE_FAULT;
      return 0;
    }
    buffer += written;
    left -= static_cast<int>(written);
  } while (left > 0);
  return 1;
}

int TLocalPort::WriteByBlocks(const char* buffer, int count)
{
  if (count < 0)
    count = 0;
  int left = count;
  do {
    int block = left <= kBlockChunk ? left : kBlockChunk;
    DWORD written = 0;
    if (!WriteOnce(buffer, block, written))
      return 0;
    Sleep(kBlockPauseMs);
    if (written == 0 && left > 0) {
      OsError = ERROR_WRITE_FAULT;
      return 0;
    }
    buffer += written;
    left -= static_cast<int>(written);
  } while (left > 0);
  return 1;
}

int TLocalPort::Read(char* buffer, int count)
{
  const auto readOnce = [this](char* at, uint32_t size, uint32_t& got) {
    return ReadFile(handle_, at, size, &got, nullptr) != FALSE;
  };
  return CountedRead(buffer, count, readOnce, [this] { OsError = GetLastError(); });
}

void TLocalPort::Sleep(int ms) { ::Sleep(ms > 0 ? static_cast<DWORD>(ms) : 0); }
