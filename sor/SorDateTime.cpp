/*
 * Turns the system clock into seconds since 1970, as UTC or shifted to local time, and formats a
 * UTC count as local text. All conversions go through FILETIME ticks.
 */
#include "sor/SorDateTime.h"

#include <cstdio>

#include "standin/filetime.h"
#include "win/timeapi.h"

namespace {

FILETIME Split(uint64_t ticks)
{
  FILETIME t;
  t.dwLowDateTime = win::FileTimeLow(ticks);
  t.dwHighDateTime = win::FileTimeHigh(ticks);
  return t;
}

uint32_t SecondsSince1970(const FILETIME& t)
{
  return static_cast<uint32_t>(win::FileTimeToUnixSeconds(win::JoinFileTime(t.dwLowDateTime, t.dwHighDateTime)));
}

}  // namespace

uint32_t UtcTimeNow()
{
  FILETIME utc;
  GetSystemTimeAsFileTime(&utc);
  return SecondsSince1970(utc);
}

// The zone shift is already in the result; FormatDateTime adds it itself and so needs the UTC
// count.
uint32_t LocalTimeNow()
{
  FILETIME utc, local;
  GetSystemTimeAsFileTime(&utc);
  FileTimeToLocalFileTime(&utc, &local);
  return SecondsSince1970(local);
}

TString FormatDateTime(int32_t seconds)
{
  // In a zone without offset, 0 gives "01.01.1970   00:00:00".
  const FILETIME utc = Split(static_cast<uint64_t>(seconds + win::kUnixEpochSeconds) * win::kFileTimeTicksPerSecond);
  FILETIME local;
  SYSTEMTIME st{};
  FileTimeToLocalFileTime(&utc, &local);
  FileTimeToSystemTime(&local, &st);
  char text[64];
  std::snprintf(text, sizeof text, "%02d.%02d.%d   %02d:%02d:%02d", st.wDay, st.wMonth, st.wYear, st.wHour, st.wMinute,
                st.wSecond);
  return TString(text);
}
