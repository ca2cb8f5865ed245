#include "CsvFormatters.h"

#include <charconv>
#include <cstdio>

#include "standin/filetime.h"
#include "win/timeapi.h"

namespace {

const char* const DayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const MonthNames[12] = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
};

}  // namespace

std::string TimeStampToText(uint32_t timeStamp)
{
  const uint64_t ticks = win::UnixSecondsToFileTime(timeStamp);
  FILETIME fileTime;
  fileTime.dwLowDateTime = win::FileTimeLow(ticks);
  fileTime.dwHighDateTime = win::FileTimeHigh(ticks);
  SYSTEMTIME time{};
  FileTimeToSystemTime(&fileTime, &time);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s %s %d %d %02d:%02d:%02d", DayNames[time.wDayOfWeek % 7],
                MonthNames[(time.wMonth + 11) % 12], time.wDay, time.wYear, time.wHour, time.wMinute, time.wSecond);
  return buffer;
}

std::string WavelengthToText(const std::string& text, int32_t number)
{
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.2s %d nm", text.c_str(), number);
  return buffer;
}

std::string DoubleToText(double value, const std::string& suffix, int precision)
{
  // to_chars prints as "%.*lf" does in the "C" locale, whatever locale the
  // host program has set. The buffer holds any double at these precisions.
  char buffer[512];
  const int digits = precision < 0 ? 6 : (precision > 100 ? 100 : precision);
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
  return std::string(buffer, result.ptr) + suffix;
}

std::string ShortToText(int16_t value, const std::string& suffix)
{
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%hd", value);
  return buffer + suffix;
}

std::string IntToText(int32_t value, const std::string& suffix)
{
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  return buffer + suffix;
}
