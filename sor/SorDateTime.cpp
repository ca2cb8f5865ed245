#include "sor/SorDateTime.h"

#include <cstdio>
#include <ctime>

uint32_t UtcTimeNow()
{
  return static_cast<uint32_t>(std::time(nullptr));
}

uint32_t LocalTimeNow()
{
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<uint32_t>(static_cast<int64_t>(now) + local.tm_gmtoff);
}

TString FormatDateTime(int32_t seconds)
{
  const std::time_t t = seconds;
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%02d.%02d.%d   %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return TString(text);
}
