#include "TCom.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/CountedRead.h"

TCom::TCom() { LineMode = 0; }

TCom::~TCom() { CloseLine(); }

int TCom::Fail(int status)
{
  Status = status;
  return status;
}

bool TCom::ApplyLine() { return SetCommState(line_, &config_.dcb) != FALSE; }

int TCom::Open()
{
  // The line's own time-out, whatever the caller asked.
  ReadTimeout = kReadTimeoutMs;
  if (Speed == 0)
    Speed = kDefaultSpeed;
  if (!Name)
    return Fail(kNoName);

  timeouts_.ReadIntervalTimeout = kReadTimeoutMs;
  timeouts_.ReadTotalTimeoutMultiplier = 0;
  timeouts_.ReadTotalTimeoutConstant = kReadTimeoutMs;
  timeouts_.WriteTotalTimeoutMultiplier = 0;
  timeouts_.WriteTotalTimeoutConstant = 0;
  Status = kOpen;
  OsError = 0;
  CloseLine();

  // "\\.\" + name in a buffer of its own size: a name that does not fit is
  // refused rather than cut to another port's name.
  const int n = std::snprintf(deviceName_, sizeof deviceName_, "%s%s", "\\\\.\\", Name.get());
  if (n < 0 || static_cast<size_t>(n) >= sizeof deviceName_) {
    deviceName_[0] = '\0';
    OsError = ERROR_FILENAME_EXCED_RANGE;
    return Fail(kCannotOpen);
  }
  if (char* suffix = std::strstr(deviceName_, kInvertedSuffix))
    *suffix = '\0';

  config_.dwSize = 52;  // the size the original structure has
  config_.wVersion = 1;
  config_.dwProviderSubType = PST_RS232;
  config_.dwProviderOffset = 0;
  config_.dwProviderSize = 0;
  // A cleared block (before the first opening) is no configuration at all:
  // the driver would refuse the open with it.
  if (config_.dcb.DCBlength != 0)
    SetDefaultCommConfigA(deviceName_, &config_, config_.dwSize);

  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    line_ = CreateFileA(deviceName_, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (line_ != INVALID_HANDLE_VALUE)
      break;
    line_ = nullptr;
    OsError = GetLastError();
    Sleep(kOpenRetryMs);
  }
  if (!line_)
    return Fail(kCannotOpen);

  if (!GetCommState(line_, &config_.dcb)) {
    OsError = GetLastError();
    return Fail(kCannotReadSettings);
  }
  config_.dcb.BaudRate = static_cast<DWORD>(Speed);
  config_.dcb.ByteSize = 8;
  config_.dcb.Parity = NOPARITY;
  config_.dcb.StopBits = ONESTOPBIT;
  config_.dcb.fRtsControl = RTS_CONTROL_DISABLE;
  if (!ApplyLine()) {
    OsError = GetLastError();
    return Fail(kCannotApplySettings);
  }
  SetCommTimeouts(line_, &timeouts_);
  return kOpen;
}

int TCom::CloseLine()
{
  if (!line_)
    return 0;
  const int result = CloseHandle(line_);
  line_ = nullptr;
  return result;
}

int TCom::Reset()
{
  config_.dcb.fDtrControl = LineMode == 1 ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  config_.dcb.fRtsControl = RTS_CONTROL_ENABLE;
  ApplyLine();
  ::Sleep(kPulseMs);
  config_.dcb.fRtsControl = RTS_CONTROL_DISABLE;
  if (!ApplyLine()) {
    OsError = GetLastError();
    Status = kCannotApplySettings;
    return 0;
  }
  if (LineMode != 1) {
    ::Sleep(static_cast<DWORD>(DrainDelayMs > 0 ? DrainDelayMs : 0));
    // Whatever the instrument still sends is not an answer to us.
    uint8_t byte = 0;
    for (int drained = 0; drained < kDrainLimit && ReadByte(byte) != 0; ++drained) {}
  }
  // The original sounds the system's simple beep here (BeepSetting); a link
  // library has no window system to sound it on.
  if (LineMode == 1) {
    ::Sleep(25);
    config_.dcb.fDtrControl = DTR_CONTROL_DISABLE;
    ApplyLine();
  }
  return 1;
}

int TCom::Write(const char* buffer, int count)
{
  int left = count > 0 ? count : 0;
  while (left > 0) {
    DWORD written = 0;
    if (!WriteFile(line_, buffer, static_cast<DWORD>(left), &written, nullptr))
      return 0;
    // A line that takes nothing would be asked again forever.
    if (written == 0)
      return 0;
    if (written > static_cast<DWORD>(left))
      written = static_cast<DWORD>(left);
    buffer += written;
    left -= static_cast<int>(written);
  }
  return 1;
}

int TCom::WriteByBlocks(const char* buffer, int count)
{
  int left = count > 0 ? count : 0;
  do {
    const int block = left <= kBlockChunk ? left : kBlockChunk;
    DWORD written = 0;
    if (!WriteFile(line_, buffer, static_cast<DWORD>(block), &written, nullptr))
      return 0;
    Sleep(kBlockPauseMs);
    if (written == 0 && left > 0)
      return 0;
    if (written > static_cast<DWORD>(block))
      written = static_cast<DWORD>(block);
    buffer += written;
    left -= static_cast<int>(written);
  } while (left > 0);
  return 1;
}

int TCom::Read(char* buffer, int count)
{
  const auto readOnce = [this](char* at, uint32_t size, uint32_t& got) {
    return ReadFile(line_, at, size, &got, nullptr) != FALSE;
  };
  return CountedRead(buffer, count, readOnce, [] {});
}

void TCom::Sleep(int ms)
{
  // The whole time asked (the original cut it modulo 65536).
  ::Sleep(ms > 0 ? static_cast<DWORD>(ms) : 0);
}

int TCom::SetupComm(int inQueue, int outQueue)
{
  return ::SetupComm(line_, static_cast<DWORD>(inQueue), static_cast<DWORD>(outQueue));
}
