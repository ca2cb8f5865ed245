/*
 * Converts between calendar fields and a TDateTime, a count of days whose fraction is the time of
 * day, and formats such values as text. Day 0 is 30 December 1899. Before it the fraction still
 * counts forward from midnight, so -1.25 is 06:00 on day -1, not 18:00 on day -2. Decoding,
 * weekday and span arithmetic take a value apart with Split and so share its rounding; formatting
 * builds on the decoders and expands patterns recursively.
 */
#include "vcl/DateTime.h"

#include <cmath>
#include <cstdio>

#include "standin/filetime.h"
#include "vcl/Exception.h"
#include "vcl/Format.h"

namespace vcl {

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kUnixEpochSerial = 25569;  // 1 January 1970

const int kMonthDays[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// Whole days (toward zero) and milliseconds of the day, rounded to the
// millisecond as a whole.
void Split(double value, int64_t& days, int64_t& ms)
{
  // Rounding the whole value before dividing lets it carry into the day: 1.999999999 becomes day 2
  // at 00:00, not day 1 at 24:00. Working on the absolute value makes -1.25 give day -1 and
  // 21600000 ms.
  int64_t total = std::llround(std::fabs(value) * kMsPerDay);
  days = total / kMsPerDay;
  ms = total % kMsPerDay;
  if (value < 0)
    days = -days;
}

}  // namespace

bool IsLeapYear(uint16_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(uint16_t year, uint16_t month)
{
  // Zero days for a bad month keeps the table index in range.
  if (month < 1 || month > 12)
    return 0;
  return kMonthDays[IsLeapYear(year)][month - 1];
}

bool TryEncodeDate(uint16_t year, uint16_t month, uint16_t day, TDateTime& result)
{
  // On failure the result is left untouched, here and in TryEncodeTime.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
    return false;
  result = TDateTime(static_cast<double>(win::DaysFromCivil(year, month, day) + kUnixEpochSerial));
  return true;
}

bool TryEncodeTime(uint16_t hour, uint16_t minute, uint16_t second, uint16_t msec, TDateTime& result)
{
  if (hour >= 24 || minute >= 60 || second >= 60 || msec >= 1000)
    return false;
  int64_t ms = ((hour * 60 + minute) * 60 + second) * 1000LL + msec;
  // 18:00 is 64800000 ms, which gives 0.75.
  result = TDateTime(static_cast<double>(ms) / kMsPerDay);
  return true;
}

TDateTime EncodeDate(uint16_t year, uint16_t month, uint16_t day)
{
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r))
    throw EConvertError(u"Invalid argument to date encode");
  return r;
}

TDateTime EncodeTime(uint16_t hour, uint16_t minute, uint16_t second, uint16_t msec)
{
  TDateTime r;
  if (!TryEncodeTime(hour, minute, second, msec, r))
    throw EConvertError(u"Invalid argument to time encode");
  return r;
}

TDateTime::TDateTime(uint16_t year, uint16_t month, uint16_t day) : Val(EncodeDate(year, month, day).Val) {}
TDateTime::TDateTime(uint16_t hour, uint16_t minute, uint16_t second, uint16_t msec)
    : Val(EncodeTime(hour, minute, second, msec).Val)
{}

void DecodeDate(TDateTime dt, uint16_t& year, uint16_t& month, uint16_t& day)
{
  int64_t days, ms;
  Split(dt.Val, days, ms);
  const win::CivilDate date = win::CivilFromDays(days - kUnixEpochSerial);
  year = static_cast<uint16_t>(date.year);
  month = static_cast<uint16_t>(date.month);
  day = static_cast<uint16_t>(date.day);
}

void DecodeTime(TDateTime dt, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec)
{
  int64_t days, ms;
  Split(dt.Val, days, ms);
  hour = static_cast<uint16_t>(ms / 3600000);
  minute = static_cast<uint16_t>(ms / 60000 % 60);
  second = static_cast<uint16_t>(ms / 1000 % 60);
  msec = static_cast<uint16_t>(ms % 1000);
}

void TDateTime::DecodeDate(uint16_t* year, uint16_t* month, uint16_t* day) const
{
  uint16_t y, m, d;
  // The qualification is needed: inside the class the member of the same name hides the free
  // function. Null pointers mark fields the caller does not want.
  vcl::DecodeDate(*this, y, m, d);
  if (year)
    *year = y;
  if (month)
    *month = m;
  if (day)
    *day = d;
}

void TDateTime::DecodeTime(uint16_t* hour, uint16_t* minute, uint16_t* second, uint16_t* msec) const
{
  uint16_t h, m, s, z;
  vcl::DecodeTime(*this, h, m, s, z);
  if (hour)
    *hour = h;
  if (minute)
    *minute = m;
  if (second)
    *second = s;
  if (msec)
    *msec = z;
}

int DayOfWeek(TDateTime dt)
{
  int64_t days, ms;
  Split(dt.Val, days, ms);
  // Sunday is 1. Day 0 was a Saturday: (0 + 6) % 7 + 1 gives 7. The second + 7 and % 7 repair the
  // negative remainder before day 0: day -8 gives -2, then 5, so 6, a Friday.
  return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

TDateTime SystemTimeToDateTime(const SYSTEMTIME& st)
{
  TDateTime d = EncodeDate(st.wYear, st.wMonth, st.wDay);
  TDateTime t = EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
  // Before day 0 the time is subtracted, as the fraction grows away from zero: day -1 at 06:00 is
  // -1.25. Fields out of range have already thrown EConvertError.
  return TDateTime(d.Val >= 0 ? d.Val + t.Val : d.Val - t.Val);
}

void DateTimeToSystemTime(TDateTime dt, SYSTEMTIME& st)
{
  DecodeDate(dt, st.wYear, st.wMonth, st.wDay);
  DecodeTime(dt, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
  // SYSTEMTIME counts weekdays from Sunday as 0, DayOfWeek from 1.
  st.wDayOfWeek = static_cast<WORD>(DayOfWeek(dt) - 1);
}

TDateTime FileTimeToDateTime(const FILETIME& ft)
{
  SYSTEMTIME st;
  // A file time that cannot be converted gives a default TDateTime instead of an exception. No
  // time zone is applied, so the result is in UTC.
  if (!FileTimeToSystemTime(&ft, &st))
    return TDateTime();
  return SystemTimeToDateTime(st);
}

TDateTime Now()
{
  SYSTEMTIME st;
  GetLocalTime(&st);
  return SystemTimeToDateTime(st);
}

TDateTime Date() { return TDateTime(std::trunc(Now().Val)); }

TDateTime Time()
{
  double v = Now().Val;
  return TDateTime(v - std::trunc(v));
}

TDateTime TDateTime::CurrentDateTime() { return Now(); }
TDateTime TDateTime::CurrentDate() { return Date(); }
TDateTime TDateTime::CurrentTime() { return Time(); }

namespace {

// Moves by a time span, keeping the fraction a time of day for dates before
// the epoch too.
TDateTime AddMs(TDateTime dt, int64_t deltaMs)
{
  int64_t days, ms;
  Split(dt.Val, days, ms);
  // Milliseconds on a plain time line from the epoch.
  int64_t linear = days * kMsPerDay + ms + deltaMs;
  // Rounds down, not toward zero, so the remainder used for the fraction is not negative.
  int64_t d = linear >= 0 ? linear / kMsPerDay : -((-linear + kMsPerDay - 1) / kMsPerDay);
  double frac = static_cast<double>(linear - d * kMsPerDay) / kMsPerDay;
  return TDateTime(d >= 0 ? d + frac : d - frac);
}

}  // namespace

// kMsPerDay is 64 bits wide, so the product is too; 30 days already exceed a 32-bit int.
TDateTime IncDay(TDateTime dt, int days) { return AddMs(dt, days * kMsPerDay); }
TDateTime IncHour(TDateTime dt, int64_t hours) { return AddMs(dt, hours * 3600000); }
TDateTime IncMinute(TDateTime dt, int64_t minutes) { return AddMs(dt, minutes * 60000); }
TDateTime IncSecond(TDateTime dt, int64_t seconds) { return AddMs(dt, seconds * 1000); }

// Rounding to milliseconds first keeps floating-point error from losing a second: 999.9999 ms
// counts as 1000. Parts of a second are then dropped, so 1999 ms gives 1.
int64_t SecondsBetween(TDateTime a, TDateTime b) { return std::llround(std::fabs(a.Val - b.Val) * kMsPerDay) / 1000; }

int64_t MinutesBetween(TDateTime a, TDateTime b) { return std::llround(std::fabs(a.Val - b.Val) * kMsPerDay) / 60000; }

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }

// Pads with zeros up to width but does not cut: 7 in width 2 is 07, 123 stays 123.
std::u16string Num(int v, int width)
{
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  std::u16string r;
  for (char* p = buf; *p; ++p)
    r += static_cast<char16_t>(*p);
  return r;
}

// Tells FormatInto beforehand whether hours run to 12, as the marker usually stands after the
// hour. Quoted text is skipped, and an unclosed quote ends the search.
bool HasAmPm(const std::u16string& f)
{
  for (size_t i = 0; i < f.size(); ++i) {
    char16_t c = f[i];
    if (c == u'"' || c == u'\'') {
      size_t close = f.find(c, i + 1);
      if (close == std::u16string::npos)
        return false;
      i = close;
      continue;
    }
    std::u16string rest;
    for (size_t k = i; k < f.size() && k < i + 5; ++k)
      rest += Lower(f[k]);
    if (rest.rfind(u"am/pm", 0) == 0 || rest.rfind(u"a/p", 0) == 0 || rest.rfind(u"ampm", 0) == 0)
      return true;
  }
  return false;
}

void FormatInto(std::u16string& out, const std::u16string& f, TDateTime dt, const TFormatSettings& fs, int depth)
{
  // The settings' own patterns may contain c, t or ddddd again; the limit ends such a cycle by
  // adding nothing.
  if (depth > 2)
    return;
  uint16_t year, month, day, hour, minute, second, msec;
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, minute, second, msec);
  // Decided per pattern, so a nested time format goes by its own marker. Hour 0 shows as 12 and 13
  // as 1.
  const bool twelve = HasAmPm(f);
  int shownHour = hour;
  if (twelve) {
    shownHour = hour % 12;
    if (shownHour == 0)
      shownHour = 12;
  }
  bool afterHour = false;
  // True when the next letter, past separators, is an s. It lets the m in mm:ss mean minutes while
  // the m in mm/dd stays the month.
  auto secondsFollow = [&](size_t from) {
    for (size_t k = from; k < f.size(); ++k) {
      char16_t c = Lower(f[k]);
      if (c == u's')
        return true;
      if (c >= u'a' && c <= u'z')
        return false;
    }
    return false;
  };

  for (size_t i = 0; i < f.size();) {
    char16_t c = f[i];
    char16_t lc = Lower(c);
    size_t n = 1;
    // Measures a run of the same letter in either case; other characters are taken one at a time.
    while (i + n < f.size() && Lower(f[i + n]) == lc && lc >= u'a' && lc <= u'z')
      ++n;
    switch (lc) {
    case u'"':
    case u'\'': {
      size_t close = f.find(c, i + 1);
      // An unclosed quote takes the rest of the pattern as literal text.
      size_t end = close == std::u16string::npos ? f.size() : close;
      out += f.substr(i + 1, end - i - 1);
      i = end == f.size() ? end : end + 1;
      continue;
    }
    case u'c':
      FormatInto(out, fs.ShortDateFormat.u16(), dt, fs, depth + 1);
      // At exactly midnight the time is left out and the date stands alone.
      if (hour || minute || second || msec) {
        out += u' ';
        FormatInto(out, fs.LongTimeFormat.u16(), dt, fs, depth + 1);
      }
      i += 1;
      continue;
    case u'd':
      if (n == 1)
        out += Num(day, 1);
      else if (n == 2)
        out += Num(day, 2);
      else if (n == 3)
        out += fs.ShortDayNames[DayOfWeek(dt) - 1].u16();
      else if (n == 4)
        out += fs.LongDayNames[DayOfWeek(dt) - 1].u16();
      else if (n == 5)
        FormatInto(out, fs.ShortDateFormat.u16(), dt, fs, depth + 1);
      else
        FormatInto(out, fs.LongDateFormat.u16(), dt, fs, depth + 1);
      afterHour = false;
      break;
    case u'm':
      // One or two letters are ambiguous: minutes right after an hour or before seconds, otherwise
      // the month. Three or more are a month name.
      if (n <= 2 && (afterHour || secondsFollow(i + n)))
        out += Num(minute, static_cast<int>(n));
      else if (n <= 2)
        out += Num(month, static_cast<int>(n));
      else if (n == 3)
        out += fs.ShortMonthNames[month - 1].u16();
      else
        out += fs.LongMonthNames[month - 1].u16();
      afterHour = false;
      break;
    case u'y':
      // For 2024, y and yy give 24, longer runs give 2024.
      out += n <= 2 ? Num(year % 100, 2) : Num(year, 4);
      afterHour = false;
      break;
    case u'h':
      out += Num(shownHour, n >= 2 ? 2 : 1);
      // Separators and quoted text leave this flag set, so hh:mm still finds its minutes; most
      // other fields clear it.
      afterHour = true;
      break;
    case u'n':
      out += Num(minute, n >= 2 ? 2 : 1);
      afterHour = false;
      break;
    case u's':
      out += Num(second, n >= 2 ? 2 : 1);
      afterHour = false;
      break;
    case u'z':
      out += Num(msec, n >= 3 ? 3 : 1);
      afterHour = false;
      break;
    case u't':
      FormatInto(out, (n >= 2 ? fs.LongTimeFormat : fs.ShortTimeFormat).u16(), dt, fs, depth + 1);
      afterHour = false;
      break;
    case u'a': {
      std::u16string rest;
      for (size_t k = i; k < f.size() && k < i + 5; ++k)
        rest += Lower(f[k]);
      const bool pm = hour >= 12;
      if (rest.rfind(u"am/pm", 0) == 0) {
        // The text comes from the pattern itself, which keeps its case: in AM/PM the second half
        // starts 3 characters on. The step is the marker's length, as the run length n covers just
        // the first letter.
        std::u16string src = f.substr(i + (pm ? 3 : 0), 2);
        out += src;
        i += 5;
        continue;
      }
      if (rest.rfind(u"a/p", 0) == 0) {
        out += f[i + (pm ? 2 : 0)];
        i += 3;
        continue;
      }
      if (rest.rfind(u"ampm", 0) == 0) {
        out += (pm ? fs.TimePMString : fs.TimeAMString).u16();
        i += 4;
        continue;
      }
      out += f.substr(i, n);
      break;
    }
    case u'/':
      out += fs.DateSeparator;
      break;
    case u':':
      out += fs.TimeSeparator;
      break;
    default:
      out += f.substr(i, n);
      break;
    }
    i += n;
  }
}

}  // namespace

UnicodeString FormatDateTime(const UnicodeString& format, TDateTime dt, const TFormatSettings& settings)
{
  std::u16string out;
  // An empty pattern counts as c, the short date with the long time.
  FormatInto(out, format.IsEmpty() ? std::u16string(u"c") : format.u16(), dt, settings, 0);
  return UnicodeString(std::move(out));
}

UnicodeString FormatDateTime(const UnicodeString& format, TDateTime dt)
{
  return FormatDateTime(format, dt, FormatSettings);
}

UnicodeString DateTimeToStr(TDateTime dt) { return FormatDateTime(u"c", dt); }
UnicodeString DateToStr(TDateTime dt) { return FormatDateTime(FormatSettings.ShortDateFormat, dt); }
UnicodeString TimeToStr(TDateTime dt) { return FormatDateTime(FormatSettings.LongTimeFormat, dt); }

UnicodeString TDateTime::FormatString(const UnicodeString& format) const { return FormatDateTime(format, *this); }
UnicodeString TDateTime::DateString() const { return DateToStr(*this); }
UnicodeString TDateTime::TimeString() const { return TimeToStr(*this); }
UnicodeString TDateTime::DateTimeString() const { return DateTimeToStr(*this); }

}  // namespace vcl
