// File times (100 ns since 1601-01-01 UTC), Unix seconds and civil dates:
// the one place that knows the epochs.
#pragma once

#include <cstdint>

namespace win {

inline constexpr int64_t kFileTimeTicksPerSecond = 10000000;
inline constexpr int64_t kFileTimeTicksPerDay = kFileTimeTicksPerSecond * 86400;
// Seconds, days and file-time ticks from 1601-01-01 to 1970-01-01.
inline constexpr int64_t kUnixEpochSeconds = 11644473600;
inline constexpr int64_t kUnixEpochDays = 134774;
inline constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

// The two 32-bit halves of a FILETIME as one number and back.
constexpr uint64_t JoinFileTime(uint32_t low, uint32_t high) { return (static_cast<uint64_t>(high) << 32) | low; }
constexpr uint32_t FileTimeLow(uint64_t ticks) { return static_cast<uint32_t>(ticks & 0xFFFFFFFFu); }
constexpr uint32_t FileTimeHigh(uint64_t ticks) { return static_cast<uint32_t>(ticks >> 32); }

// Seconds since 1970 of a file time, the ticks' whole seconds taken first
// (what time() of the file time gives).
constexpr int64_t FileTimeToUnixSeconds(uint64_t ticks)
{
  return static_cast<int64_t>(ticks / kFileTimeTicksPerSecond) - kUnixEpochSeconds;
}
// Seconds since 1970 of a signed file time, the difference rounded toward
// zero (before 1970 half a second earlier is still 0).
constexpr int64_t FileTimeToUnixSecondsTruncated(int64_t ticks)
{
  return (ticks - static_cast<int64_t>(kUnixEpochAsFileTime)) / kFileTimeTicksPerSecond;
}
// File time of whole seconds since 1970 (not before it).
constexpr uint64_t UnixSecondsToFileTime(uint64_t seconds)
{
  return seconds * kFileTimeTicksPerSecond + kUnixEpochAsFileTime;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct CivilDate {
  int64_t year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};

// The proleptic Gregorian date of a day counted from 1970-01-01.
constexpr CivilDate CivilFromDays(int64_t z)
{
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

}  // namespace win
