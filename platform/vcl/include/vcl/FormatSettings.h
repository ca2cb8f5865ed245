// Locale settings that number and date conversions use. The process-wide
// `FormatSettings` starts with the machine's locale (Russian: decimal comma,
// no-break space between thousands, day.month.year); programs change its
// fields (DecimalSeparator = '.') at start-up. Every conversion also has an
// overload taking its own settings, for use from several threads.
#pragma once

#include "vcl/UnicodeString.h"

namespace vcl {

struct TFormatSettings {
  char16_t DecimalSeparator;
  char16_t ThousandSeparator;
  char16_t DateSeparator;
  char16_t TimeSeparator;
  UnicodeString ShortDateFormat;
  UnicodeString LongDateFormat;
  UnicodeString ShortTimeFormat;
  UnicodeString LongTimeFormat;
  UnicodeString TimeAMString;
  UnicodeString TimePMString;
  UnicodeString ShortMonthNames[12];
  UnicodeString LongMonthNames[12];
  UnicodeString ShortDayNames[7];  // Sunday first
  UnicodeString LongDayNames[7];
  char16_t ListSeparator;
  int TwoDigitYearCenturyWindow;

  // The machine's locale (Russian).
  static TFormatSettings Machine();
  // Fixed English settings: point, comma, month/day/year, AM/PM.
  static TFormatSettings Invariant();
};

extern TFormatSettings FormatSettings;

// The global names older code uses for the fields of FormatSettings.
inline char16_t& DecimalSeparator = FormatSettings.DecimalSeparator;
inline char16_t& ThousandSeparator = FormatSettings.ThousandSeparator;
inline char16_t& DateSeparator = FormatSettings.DateSeparator;
inline char16_t& TimeSeparator = FormatSettings.TimeSeparator;
inline UnicodeString& ShortDateFormat = FormatSettings.ShortDateFormat;
inline UnicodeString& LongTimeFormat = FormatSettings.LongTimeFormat;

}  // namespace vcl
