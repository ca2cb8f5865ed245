/*
 * Builds two fixed sets of date, time and number formats, one Russian and one English, and keeps a
 * global that starts out as the Russian one. Each builder sets its own separators and patterns,
 * then passes its name tables to a shared helper that copies the months and days into the result.
 * Nothing is read from the operating system, so the user's regional settings have no effect here.
 */
#include "vcl/FormatSettings.h"

namespace vcl {

namespace {

const char16_t* const kRuLongMonths[12] = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                                           u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
const char16_t* const kRuShortMonths[12] = {u"янв", u"фев", u"мар", u"апр", u"май", u"июн",
                                            u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};
// Day tables start at Sunday, so index 0 is воскресенье and index 6 is суббота. The short and the
// English tables have to keep the same order.
const char16_t* const kRuLongDays[7] = {u"воскресенье", u"понедельник", u"вторник", u"среда",
                                        u"четверг",     u"пятница",     u"суббота"};
const char16_t* const kRuShortDays[7] = {u"Вс", u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб"};

const char16_t* const kEnLongMonths[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                           u"July",    u"August",   u"September", u"October", u"November", u"December"};
const char16_t* const kEnShortMonths[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                            u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
const char16_t* const kEnLongDays[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                        u"Thursday", u"Friday", u"Saturday"};
const char16_t* const kEnShortDays[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};

// Exactly 12 months and 7 days are read through bare pointers, so a shorter table would be read
// past its end.
void Names(TFormatSettings& s, const char16_t* const* longMonths, const char16_t* const* shortMonths,
           const char16_t* const* longDays, const char16_t* const* shortDays)
{
  for (int i = 0; i < 12; ++i) {
    s.LongMonthNames[i] = longMonths[i];
    s.ShortMonthNames[i] = shortMonths[i];
  }
  for (int i = 0; i < 7; ++i) {
    s.LongDayNames[i] = longDays[i];
    s.ShortDayNames[i] = shortDays[i];
  }
}

}  // namespace

TFormatSettings TFormatSettings::Machine()
{
  TFormatSettings s;
  s.DecimalSeparator = u',';
  // A no-break space keeps a grouped number on one line. It is a different character from the
  // space a user types.
  s.ThousandSeparator = u'\u00A0';
  s.DateSeparator = u'.';
  s.TimeSeparator = u':';
  s.ShortDateFormat = u"dd.mm.yyyy";
  s.LongDateFormat = u"d mmmm yyyy 'г.'";
  s.ShortTimeFormat = u"h:nn";
  s.LongTimeFormat = u"h:nn:ss";
  s.ListSeparator = u';';
  s.TwoDigitYearCenturyWindow = 50;
  Names(s, kRuLongMonths, kRuShortMonths, kRuLongDays, kRuShortDays);
  return s;
}

TFormatSettings TFormatSettings::Invariant()
{
  TFormatSettings s;
  s.DecimalSeparator = u'.';
  s.ThousandSeparator = u',';
  s.DateSeparator = u'/';
  s.TimeSeparator = u':';
  s.ShortDateFormat = u"mm/dd/yyyy";
  s.LongDateFormat = u"dddd, mmmm d, yyyy";
  s.ShortTimeFormat = u"hh:nn";
  s.LongTimeFormat = u"hh:nn:ss";
  s.TimeAMString = u"AM";
  s.TimePMString = u"PM";
  s.ListSeparator = u',';
  s.TwoDigitYearCenturyWindow = 50;
  Names(s, kEnLongMonths, kEnShortMonths, kEnLongDays, kEnShortDays);
  return s;
}

// Filled during static initialisation. Initialisers in other source files may run earlier and must
// not rely on its contents.
TFormatSettings FormatSettings = TFormatSettings::Machine();

}  // namespace vcl
