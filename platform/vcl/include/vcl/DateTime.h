// TDateTime: days since 30 December 1899 in the integer part, the time of
// day as the fraction (for dates before the epoch the fraction still counts
// forward from midnight: -1.25 is 29 December 1899, 06:00).
#pragma once

#include <cstdint>

#include "vcl/FormatSettings.h"
#include "vcl/UnicodeString.h"
#include "win/timeapi.h"
#include "win/types.h"

namespace vcl {

class TDateTime {
public:
  TDateTime() = default;
  TDateTime(double value) : Val(value) {}
  TDateTime(uint16_t year, uint16_t month, uint16_t day);                     // EncodeDate
  TDateTime(uint16_t hour, uint16_t minute, uint16_t second, uint16_t msec);  // EncodeTime

  operator double() const { return Val; }
  TDateTime& operator+=(double days)
  {
    Val += days;
    return *this;
  }
  TDateTime& operator-=(double days)
  {
    Val -= days;
    return *this;
  }

  void DecodeDate(uint16_t* year, uint16_t* month, uint16_t* day) const;
  void DecodeTime(uint16_t* hour, uint16_t* minute, uint16_t* second, uint16_t* msec) const;
  UnicodeString FormatString(const UnicodeString& format) const;
  UnicodeString DateString() const;
  UnicodeString TimeString() const;
  UnicodeString DateTimeString() const;

  static TDateTime CurrentDateTime();
  static TDateTime CurrentDate();
  static TDateTime CurrentTime();

  double Val = 0;
};

// Invalid parts throw EConvertError.
TDateTime EncodeDate(uint16_t year, uint16_t month, uint16_t day);
TDateTime EncodeTime(uint16_t hour, uint16_t minute, uint16_t second, uint16_t msec);
bool TryEncodeDate(uint16_t year, uint16_t month, uint16_t day, TDateTime& result);
bool TryEncodeTime(uint16_t hour, uint16_t minute, uint16_t second, uint16_t msec, TDateTime& result);
void DecodeDate(TDateTime dt, uint16_t& year, uint16_t& month, uint16_t& day);
void DecodeTime(TDateTime dt, uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& msec);
// 1 = Sunday … 7 = Saturday.
int DayOfWeek(TDateTime dt);
bool IsLeapYear(uint16_t year);
int DaysInAMonth(uint16_t year, uint16_t month);

// Local time of the machine (the injectable clock of standin/clock.h).
TDateTime Now();
TDateTime Date();
TDateTime Time();

TDateTime SystemTimeToDateTime(const SYSTEMTIME& st);
void DateTimeToSystemTime(TDateTime dt, SYSTEMTIME& st);
TDateTime FileTimeToDateTime(const FILETIME& ft);  // a local-time FILETIME

TDateTime IncDay(TDateTime dt, int days = 1);
TDateTime IncHour(TDateTime dt, int64_t hours = 1);
TDateTime IncMinute(TDateTime dt, int64_t minutes = 1);
TDateTime IncSecond(TDateTime dt, int64_t seconds = 1);
int64_t SecondsBetween(TDateTime a, TDateTime b);
int64_t MinutesBetween(TDateTime a, TDateTime b);

// Format tokens (letters in either case): c (short date and long time),
// d dd ddd dddd ddddd (short date) dddddd (long date), m mm mmm mmmm (minutes
// when right after h or before s), yy yyyy, h hh, n nn, s ss, z zzz, t tt
// (short and long time), am/pm a/p ampm (12-hour clock), / and : (the
// settings' separators), '...' and "..." literal text.
UnicodeString FormatDateTime(const UnicodeString& format, TDateTime dt);
UnicodeString FormatDateTime(const UnicodeString& format, TDateTime dt, const TFormatSettings& settings);
UnicodeString DateTimeToStr(TDateTime dt);
UnicodeString DateToStr(TDateTime dt);
UnicodeString TimeToStr(TDateTime dt);

}  // namespace vcl
