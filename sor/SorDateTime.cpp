#include "sor/SorDateTime.h"

#include <cstdio>

#include "win/timeapi.h"

namespace {

// Seconds from 1601-01-01 (file times) to 1970-01-01, and file-time ticks
// (100 ns) per second.
constexpr int64_t EpochOffsetSeconds = 11644473600LL;
constexpr uint64_t TicksPerSecond = 10000000ULL;

uint64_t Join(const FILETIME& t)
{
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

FILETIME Split(uint64_t ticks)
{
  FILETIME t;
  t.dwLowDateTime = static_cast<DWORD>(ticks);
  t.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return t;
}

uint32_t SecondsSince1970(const FILETIME& t)
{
  return static_cast<uint32_t>(static_cast<int64_t>(Join(t) / TicksPerSecond) - EpochOffsetSeconds);
}

}  // namespace

uint32_t UtcTimeNow()
{
  FILETIME utc;
  GetSystemTimeAsFileTime(&utc);
  return SecondsSince1970(utc);
}

uint32_t LocalTimeNow()
{
  FILETIME utc, local;
  GetSystemTimeAsFileTime(&utc);
  FileTimeToLocalFileTime(&utc, &local);
  return SecondsSince1970(local);
}

TString FormatDateTime(int32_t seconds)
{
  const FILETIME utc = Split(static_cast<uint64_t>(seconds + EpochOffsetSeconds) * TicksPerSecond);
  FILETIME local;
  SYSTEMTIME st{};
  FileTimeToLocalFileTime(&utc, &local);
  FileTimeToSystemTime(&local, &st);
  char text[64];
  std::snprintf(text, sizeof text, "%02d.%02d.%d   %02d:%02d:%02d", st.wDay, st.wMonth, st.wYear, st.wHour,
                st.wMinute, st.wSecond);
  return TString(text);
}
