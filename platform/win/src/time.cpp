/*
 * Serves the Win32 calls for time, time zones, ticks and sleeping from one process clock. Times
 * pass through a 64-bit count of 100-ns ticks since 1601, with conversions to and from SYSTEMTIME,
 * FILETIME and DOS dates around it. Setting the time leaves the clock alone: SetUtc keeps the
 * difference as a process-wide offset, which UtcNow adds to every reading. On the instrument that
 * offset is also stored in the registry, and a zone stored there takes precedence over the TZ of
 * the process when local time is worked out.
 */
#include "win/thread.h"
#include "win/timeapi.h"
#include "win/timezoneapi.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>

#include "standin/clock.h"
#include "standin/filetime.h"
#include "standin/path.h"
#include "standin/text.h"
#include "time_offset.h"
#include "win/error.h"
#include "win/registry.h"

namespace {

constexpr int64_t kTicksPerSecond = win::kFileTimeTicksPerSecond;
constexpr int64_t kTicksPerDay = win::kFileTimeTicksPerDay;
using win::kUnixEpochDays;
using win::kUnixEpochSeconds;

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table directly; Valid tests that range before it
// calls this.
int DaysInMonth(int64_t year, int month)
{
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Gate for ToTicks. Years before 1601 would give negative ticks. wDayOfWeek is not checked,
// because ToTicks derives nothing from it.
bool Valid(const SYSTEMTIME& st)
{
  return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 &&
         st.wMilliseconds < 1000;
}

// Expects fields that passed Valid. For 1601-01-02 00:00:01.500, one day gives 864000000000, one
// second 10000000 and 500 ms 5000000, together 864015000000.
uint64_t ToTicks(const SYSTEMTIME& st)
{
  int64_t days = win::DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kUnixEpochDays;
  int64_t seconds = st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
  return static_cast<uint64_t>(days * kTicksPerDay + seconds * kTicksPerSecond + st.wMilliseconds * 10000);
}

// Valid for every value below 2^63.
SYSTEMTIME FromTicks(uint64_t ticks)
{
  int64_t t = static_cast<int64_t>(ticks);
  int64_t days = t / kTicksPerDay;
  int64_t rest = t % kTicksPerDay;
  const win::CivilDate date = win::CivilFromDays(days - kUnixEpochDays);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(date.year);
  st.wMonth = static_cast<WORD>(date.month);
  st.wDay = static_cast<WORD>(date.day);
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
  st.wMinute = static_cast<WORD>(rest / (60 * kTicksPerSecond) % 60);
  st.wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
  // Whatever is below a millisecond is dropped here, so a FILETIME taken through SYSTEMTIME and
  // back can come out up to 9999 ticks smaller.
  st.wMilliseconds = static_cast<WORD>(rest / 10000 % 1000);
  return st;
}

uint64_t Join(const FILETIME& ft) { return win::JoinFileTime(ft.dwLowDateTime, ft.dwHighDateTime); }

FILETIME Split(uint64_t v) { return {win::FileTimeLow(v), win::FileTimeHigh(v)}; }

// The instrument keeps its clock and its time zone in its own hive, never
// the host's: HKEY_LOCAL_MACHINE "Time", "ClockOffset" (8 bytes, 100-ns
// units ahead of the real time) and "TimeZoneInformation" (the structure).
constexpr const char16_t* kTimeKey = u"Time";
constexpr const char16_t* kClockOffsetValue = u"ClockOffset";
constexpr const char16_t* kZoneValue = u"TimeZoneInformation";

bool OnInstrument() { return win::CurrentMachineKind() == win::MachineKind::Instrument; }

bool ReadTimeValue(const char16_t* name, void* data, DWORD size)
{
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTimeKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  // read goes in as the room available and comes back as the stored size. Another type or size
  // counts as no value, so a caller never takes a partly filled structure for a good one.
  DWORD type = 0, read = size;
  const bool ok = RegQueryValueExW(key, name, nullptr, &type, static_cast<BYTE*>(data), &read) == ERROR_SUCCESS &&
                  type == REG_BINARY && read == size;
  RegCloseKey(key);
  return ok;
}

bool WriteTimeValue(const char16_t* name, const void* data, DWORD size)
{
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTimeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const bool ok = RegSetValueExW(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// The process's UTC time: the clock plus what SetSystemTime moved it by (on
// the instrument, what any program moved the instrument's clock by).
uint64_t UtcNow()
{
  auto& loaded = win::detail::ProcessTimeOffsetLoaded();
  // The stored offset is fetched once. A missing value also marks it as loaded, which leaves the
  // offset as it was and spares later calls the registry.
  if (!loaded.load() && OnInstrument()) {
    int64_t stored = 0;
    if (ReadTimeValue(kClockOffsetValue, &stored, sizeof stored))
      win::detail::ProcessTimeOffset() = stored;
    loaded = true;
  }
  // A negative offset works through unsigned wrap-around: adding -10 as 2^64 - 10 takes ten ticks
  // away.
  return win::GetClock()->UtcNow() + static_cast<uint64_t>(win::detail::ProcessTimeOffset().load());
}

void SetUtc(uint64_t utc)
{
  // With the clock at 1000 and a wanted time of 1600 the offset is 600. The old offset plays no
  // part, so repeated settings do not add up.
  const int64_t offset = static_cast<int64_t>(utc - win::GetClock()->UtcNow());
  win::detail::ProcessTimeOffset() = offset;
  // Without this mark the next UtcNow on the instrument could read the registry and replace the
  // offset just set.
  win::detail::ProcessTimeOffsetLoaded() = true;
  if (OnInstrument())
    WriteTimeValue(kClockOffsetValue, &offset, sizeof offset);
}

// Empty off the instrument and when no zone of the right type and size is stored; callers then
// fall back on TZ.
std::optional<TIME_ZONE_INFORMATION> StoredZone()
{
  if (!OnInstrument())
    return std::nullopt;
  TIME_ZONE_INFORMATION zone{};
  if (!ReadTimeValue(kZoneValue, &zone, sizeof zone))
    return std::nullopt;
  return zone;
}

time_t UnixSeconds(uint64_t ticks) { return static_cast<time_t>(win::FileTimeToUnixSeconds(ticks)); }

// Seconds that local time is ahead of UTC at a UTC instant (TZ of the process).
long LocalOffsetAt(time_t t)
{
  // localtime_r need not look at TZ itself, so this call is what makes a changed TZ count. An
  // instant that cannot be converted is treated as UTC.
  tzset();
  tm local{};
  if (!localtime_r(&t, &local))
    return 0;
  return local.tm_gmtoff;
}

// Keeps at most 31 units and fills the rest with zeros, so the name is always terminated. A null
// name becomes an empty one.
void CopyName(WCHAR (&out)[32], const char* name)
{
  std::u16string wide = win::Utf8ToUtf16(name ? name : "");
  size_t n = std::min<size_t>(wide.size(), 31);
  for (size_t i = 0; i < 32; ++i)
    out[i] = i < n ? wide[i] : u'\0';
}

// First second at which the offset differs from the one at `from`, with
// from < to and the offsets at both ends different.
time_t FindChange(time_t from, time_t to)
{
  long before = LocalOffsetAt(from);
  // Bisection: from keeps the old offset and to a different one until they are neighbours. With a
  // change at 105 between 100 and 108, mid is 104, 106, then 105, and 105 is returned. A whole day
  // takes about 17 steps.
  while (to - from > 1) {
    time_t mid = from + (to - from) / 2;
    if (LocalOffsetAt(mid) == before)
      from = mid;
    else
      to = mid;
  }
  return to;
}

// The rule form of a change: month, day of week, week of the month (5: the
// last), local wall-clock time before the change.
SYSTEMTIME RuleOf(time_t change, long offsetBefore)
{
  uint64_t local =
      static_cast<uint64_t>((static_cast<int64_t>(change) + offsetBefore + kUnixEpochSeconds)) * kTicksPerSecond;
  SYSTEMTIME st = FromTicks(local);
  // Days 1 to 7 are week 1, so the 8th gives 7 / 7 + 1 = 2.
  WORD week = static_cast<WORD>((st.wDay - 1) / 7 + 1);
  // A date with no same weekday after it in the month is stored as the last one: 25 October is the
  // fourth, but 25 + 7 exceeds 31, so it becomes 5. This needs the real day and year, so it comes
  // before both are overwritten.
  if (st.wDay + 7 > DaysInMonth(st.wYear, st.wMonth))
    week = 5;
  st.wDay = week;
  // Year 0 marks the recurring form. With a year left in, RuleInstant would read wDay as a date
  // instead of a week.
  st.wYear = 0;
  return st;
}

// The UTC instant at which a yearly rule (month, day of week, week 1-5 with
// 5 the last, local time) falls in the year, given the offset in force
// before it (minutes, UTC = local + bias).
uint64_t RuleInstant(const SYSTEMTIME& rule, int year, LONG biasBefore)
{
  SYSTEMTIME first{};
  first.wYear = static_cast<WORD>(year);
  first.wMonth = rule.wMonth;
  first.wDay = 1;
  const int64_t firstDay = win::DaysFromCivil(year, rule.wMonth, 1) + kUnixEpochDays;
  const int firstWeekday = static_cast<int>((firstDay + 1) % 7);
  // First the distance to the first matching weekday, then whole weeks. In a month that starts on
  // a Friday, the fifth Sunday is 1 + 2 + 28 = 31. Week 0 is taken as week 1.
  int day = 1 + (rule.wDayOfWeek - firstWeekday + 7) % 7 + (std::max<int>(rule.wDay, 1) - 1) * 7;
  // Week 5 may run past the month's end; stepping back by weeks lands on the last such weekday, so
  // 31 in a 30-day month becomes 24.
  while (day > DaysInMonth(year, rule.wMonth))
    day -= 7;
  // A rule with a year names a fixed date, so its wDay replaces the computed day.
  if (rule.wYear != 0)
    day = rule.wDay;
  first.wDay = static_cast<WORD>(day);
  first.wHour = rule.wHour;
  first.wMinute = rule.wMinute;
  first.wSecond = rule.wSecond;
  // With a bias of -60 minutes, a rule at 02:00 local time falls at 01:00 UTC.
  return static_cast<uint64_t>(static_cast<int64_t>(ToTicks(first)) + biasBefore * 60 * kTicksPerSecond);
}

// TIME_ZONE_ID_* of the zone at a UTC instant.
DWORD ZoneState(const TIME_ZONE_INFORMATION& zone, uint64_t utc)
{
  // Month 0 in either date means the zone has no daylight saving. It must be caught before
  // RuleInstant, which needs a real month.
  if (zone.DaylightDate.wMonth == 0 || zone.StandardDate.wMonth == 0)
    return TIME_ZONE_ID_UNKNOWN;
  const LONG standard = zone.Bias + zone.StandardBias;
  const LONG daylight = zone.Bias + zone.DaylightBias;
  // The year is that of local standard time: at a bias of -60, 23:30 UTC on 31 December already
  // belongs to the next year's rules.
  const int year = FromTicks(static_cast<uint64_t>(static_cast<int64_t>(utc) - standard * 60 * kTicksPerSecond)).wYear;
  // Each rule is written in the wall clock that it ends, so the start of daylight time uses the
  // standard bias and the return uses the daylight bias.
  const uint64_t daylightStart = RuleInstant(zone.DaylightDate, year, standard);
  const uint64_t standardStart = RuleInstant(zone.StandardDate, year, daylight);
  // Where daylight time spans New Year, as in the southern hemisphere, its start comes after its
  // end in the year, so the standard period is tested and negated. The instant of a change belongs
  // to the new state.
  const bool inDaylight = daylightStart < standardStart ? (utc >= daylightStart && utc < standardStart)
                                                        : !(utc >= standardStart && utc < daylightStart);
  return inDaylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

// Minutes to add to UTC for local time.
int64_t ZoneOffsetMinutes(const TIME_ZONE_INFORMATION& zone, uint64_t utc)
{
  const DWORD state = ZoneState(zone, utc);
  // Bias leads from local time to UTC, hence the sign. Bias -60 with DaylightBias -60 gives 120 in
  // summer. A zone without daylight saving uses StandardBias.
  return -(zone.Bias + (state == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias));
}

// Ticks that local time is ahead of UTC at the instant.
int64_t LocalOffsetTicks(uint64_t utc)
{
  if (const auto zone = StoredZone())
    return ZoneOffsetMinutes(*zone, utc) * 60 * kTicksPerSecond;
  return LocalOffsetAt(UnixSeconds(utc)) * kTicksPerSecond;
}

}  // namespace

extern "C" {

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
  if (lpSystemTime)
    *lpSystemTime = FromTicks(UtcNow());
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
  if (!lpSystemTime)
    return;
  // One reading serves both the time and its offset, so a change of offset between two readings
  // cannot mix them.
  uint64_t utc = UtcNow();
  *lpSystemTime = FromTicks(utc + static_cast<uint64_t>(LocalOffsetTicks(utc)));
}

BOOL WINAPI SetSystemTime(const SYSTEMTIME* lpSystemTime)
{
  if (!lpSystemTime || !Valid(*lpSystemTime)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SetUtc(ToTicks(*lpSystemTime));
  return TRUE;
}

BOOL WINAPI SetLocalTime(const SYSTEMTIME* lpSystemTime)
{
  if (!lpSystemTime || !Valid(*lpSystemTime)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (const auto zone = StoredZone()) {
    // The offset of the instant itself: found from the standard offset and
    // checked once more against the rules.
    const int64_t local = static_cast<int64_t>(ToTicks(*lpSystemTime));
    // With Bias -60 and DaylightBias -60, noon in July first gives 11:00 UTC. That instant is in
    // daylight time, so the offset becomes 120 minutes and the result 10:00 UTC.
    uint64_t utc = static_cast<uint64_t>(local + (zone->Bias + zone->StandardBias) * 60 * kTicksPerSecond);
    utc = static_cast<uint64_t>(local - ZoneOffsetMinutes(*zone, utc) * 60 * kTicksPerSecond);
    SetUtc(utc);
    return TRUE;
  }
  // mktime applies the zone's rules for that date (and settles a time that
  // falls into a daylight-saving gap).
  tzset();
  tm local{};
  local.tm_year = lpSystemTime->wYear - 1900;
  local.tm_mon = lpSystemTime->wMonth - 1;
  local.tm_mday = lpSystemTime->wDay;
  local.tm_hour = lpSystemTime->wHour;
  local.tm_min = lpSystemTime->wMinute;
  local.tm_sec = lpSystemTime->wSecond;
  // A negative value leaves it to mktime to find out whether daylight time is in force.
  local.tm_isdst = -1;
  local.tm_wday = -1;  // stays so only when mktime fails
  time_t t = mktime(&local);
  // The returned -1 cannot show failure, as it is also the valid second before 1970 began; the
  // untouched weekday can.
  if (local.tm_wday == -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // mktime works in whole seconds, so the milliseconds are added back here.
  SetUtc(static_cast<uint64_t>((static_cast<int64_t>(t) + kUnixEpochSeconds) * kTicksPerSecond +
                               lpSystemTime->wMilliseconds * 10000));
  return TRUE;
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime)
{
  if (lpSystemTimeAsFileTime)
    *lpSystemTimeAsFileTime = Split(UtcNow());
}

// The cast keeps the low 32 bits, so the count starts again from 0 after about 49.7 days.
DWORD WINAPI GetTickCount() { return static_cast<DWORD>(win::GetClock()->TickMs()); }

ULONGLONG WINAPI GetTickCount64() { return win::GetClock()->TickMs(); }

void WINAPI Sleep(DWORD dwMilliseconds)
{
  // INFINITE is the largest DWORD; passed on as a number it would be a sleep of about 49.7 days.
  if (dwMilliseconds == INFINITE) {
    // Only a stop request of the calling thread ends it.
    win::detail::InterruptibleSleep(INFINITE);
    return;
  }
  win::GetClock()->Sleep(dwMilliseconds);
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
  if (!lpPerformanceCount) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  lpPerformanceCount->QuadPart = static_cast<LONGLONG>(win::GetClock()->PerformanceCounter());
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
  if (!lpFrequency) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  lpFrequency->QuadPart = kTicksPerSecond;
  return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime)
{
  if (!lpSystemTime || !lpFileTime || !Valid(*lpSystemTime)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpFileTime = Split(ToTicks(*lpSystemTime));
  return TRUE;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime)
{
  // With the top bit set the value is 2^63 or more, which FromTicks would turn into a negative
  // count.
  if (!lpFileTime || !lpSystemTime || (lpFileTime->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpSystemTime = FromTicks(Join(*lpFileTime));
  return TRUE;
}

// Uses the offset in force now, not the one at the given time: a January time converted in July
// gets the summer offset.
BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime)
{
  if (!lpFileTime || !lpLocalFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpLocalFileTime = Split(Join(*lpFileTime) + static_cast<uint64_t>(LocalOffsetTicks(UtcNow())));
  return TRUE;
}

// Takes off the present offset, so it undoes FileTimeToLocalFileTime as long as the offset has not
// changed in between.
BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime)
{
  if (!lpLocalFileTime || !lpFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpFileTime = Split(Join(*lpLocalFileTime) - static_cast<uint64_t>(LocalOffsetTicks(UtcNow())));
  return TRUE;
}

// Both pointers must be valid, as they are read without a test. The order is that of the unsigned
// 64-bit values.
LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2)
{
  uint64_t a = Join(*lpFileTime1), b = Join(*lpFileTime2);
  return a < b ? -1 : (a > b ? 1 : 0);
}

BOOL WINAPI FileTimeToDosDateTime(const FILETIME* lpFileTime, LPWORD lpFatDate, LPWORD lpFatTime)
{
  if (!lpFileTime || !lpFatDate || !lpFatTime || (lpFileTime->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SYSTEMTIME st = FromTicks(Join(*lpFileTime));
  // The year has seven bits counted from 1980, so 2107 is the last that fits. 2024-03-31 packs to
  // 44, 3 and 31, or 0x587F. Seconds are halved, so 31 comes back as 30.
  if (st.wYear < 1980 || st.wYear > 2107) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpFatDate = static_cast<WORD>(((st.wYear - 1980) << 9) | (st.wMonth << 5) | st.wDay);
  *lpFatTime = static_cast<WORD>((st.wHour << 11) | (st.wMinute << 5) | (st.wSecond / 2));
  return TRUE;
}

BOOL WINAPI DosDateTimeToFileTime(WORD wFatDate, WORD wFatTime, LPFILETIME lpFileTime)
{
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(1980 + (wFatDate >> 9));
  st.wMonth = static_cast<WORD>((wFatDate >> 5) & 0x0F);
  st.wDay = static_cast<WORD>(wFatDate & 0x1F);
  st.wHour = static_cast<WORD>(wFatTime >> 11);
  st.wMinute = static_cast<WORD>((wFatTime >> 5) & 0x3F);
  st.wSecond = static_cast<WORD>((wFatTime & 0x1F) * 2);
  // The bit fields can hold impossible values such as month 0 or second 62; the Valid test in this
  // call rejects them, and a null target too.
  return SystemTimeToFileTime(&st, lpFileTime);
}

DWORD WINAPI GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation)
{
  if (!lpTimeZoneInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  if (const auto zone = StoredZone()) {
    *lpTimeZoneInformation = *zone;
    return ZoneState(*zone, UtcNow());
  }
  tzset();
  TIME_ZONE_INFORMATION tzi{};
  CopyName(tzi.StandardName, tzname[0]);
  CopyName(tzi.DaylightName, tzname[1]);
  time_t now = UnixSeconds(UtcNow());
  tm local{};
  localtime_r(&now, &local);

  // The changes of offset in the present year, found day by day.
  SYSTEMTIME jan1{};
  jan1.wYear = static_cast<WORD>(local.tm_year + 1900);
  jan1.wMonth = 1;
  jan1.wDay = 1;
  time_t start = UnixSeconds(ToTicks(jan1));
  time_t changes[2] = {0, 0};
  int count = 0;
  // Compares each day's start with the next one's and narrows a differing day down to the second.
  // A third change ends the search, as it already rules out a plain daylight pattern.
  for (time_t t = start; t < start + 366 * 86400 && count <= 2; t += 86400) {
    if (LocalOffsetAt(t) != LocalOffsetAt(t + 86400)) {
      if (count < 2)
        changes[count] = FindChange(t, t + 86400);
      ++count;
    }
  }
  // After the second change the offset must be January's again; two shifts that do not return are
  // no daylight saving.
  if (count != 2 || LocalOffsetAt(start) != LocalOffsetAt(changes[1])) {
    // No yearly daylight saving: one bias all year.
    tzi.Bias = static_cast<LONG>(-local.tm_gmtoff / 60);
    *lpTimeZoneInformation = tzi;
    return TIME_ZONE_ID_UNKNOWN;
  }
  long a = LocalOffsetAt(changes[0]), b = LocalOffsetAt(changes[1]);
  // The larger offset is taken as daylight time, whichever comes first in the year. Offsets of
  // 3600 and 7200 seconds give Bias -60 and DaylightBias -60.
  long standard = std::min(a, b), daylight = std::max(a, b);
  tzi.Bias = static_cast<LONG>(-standard / 60);
  tzi.StandardBias = 0;
  tzi.DaylightBias = static_cast<LONG>(-(daylight - standard) / 60);
  for (time_t change : changes) {
    // The offset at the change is already the new one, so it tells which rule this is; RuleOf gets
    // the other, because rules are written in the old wall clock.
    if (LocalOffsetAt(change) == daylight)
      tzi.DaylightDate = RuleOf(change, standard);
    else
      tzi.StandardDate = RuleOf(change, daylight);
  }
  *lpTimeZoneInformation = tzi;
  return local.tm_gmtoff == daylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

BOOL WINAPI SetTimeZoneInformation(const TIME_ZONE_INFORMATION* lpTimeZoneInformation)
{
  if (!lpTimeZoneInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The desktop's zone is the host's; only the instrument keeps its own.
  if (!OnInstrument()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The instrument's clock runs in local time: a new zone keeps the wall
  // clock and moves UTC.
  SYSTEMTIME local{};
  // Must come before the write: GetLocalTime looks up the stored zone at each call and would
  // otherwise answer in the new one.
  GetLocalTime(&local);
  if (!WriteTimeValue(kZoneValue, lpTimeZoneInformation, sizeof *lpTimeZoneInformation)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Resolves the saved wall clock in the new zone. At 12:00, going from Bias 0 to Bias -60 moves
  // UTC from 12:00 to 11:00.
  return SetLocalTime(&local);
}

}  // extern "C"
