/*
 * Formats a stamp of seconds since 1970 as local date and time, and makes such a stamp from the
 * system clock.
 */
#include "common/sor/SorDateTimeText.h"

#include <cstdio>
#include <ctime>

#include <windows.h>

#include "standin/filetime.h"

namespace Quendor::Sor {

std::string formatDateTime(int32_t seconds)
{
  // A negative stamp gives an empty text, as a failed conversion does.
  if (seconds < 0)
    return {};
  const std::time_t t = seconds;
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr)
    return {};
  char text[64];
  std::snprintf(text, sizeof text, "%02d.%02d.%d   %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

int32_t currentTimeStamp()
{
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const int64_t seconds = win::FileTimeToUnixSeconds(win::JoinFileTime(now.dwLowDateTime, now.dwHighDateTime));
  // Keeps the low 32 bits of the count.
  return static_cast<int32_t>(static_cast<uint32_t>(seconds));
}

}  // namespace Quendor::Sor
