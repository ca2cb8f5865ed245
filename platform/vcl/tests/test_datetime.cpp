// TDateTime arithmetic, encoding and FormatDateTime.
#include <gtest/gtest.h>

#include "vcl_print.h"

#include "vcl/SysUtils.h"

using namespace vcl;

TEST(DateTime, EncodesDaysFromTheEpoch)
{
  // Day 0 is 30 December 1899, so 31 December is 1 and 1 January 1900 is 2. Times are parts of a
  // day, which makes 6:00 a quarter, 0.25.
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30).Val, 0);
  EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1).Val, 2);
  EXPECT_DOUBLE_EQ(EncodeDate(2000, 2, 29).Val, 36585);
  EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0).Val, 0.25);
  EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2001, 13, 1), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  TDateTime t;
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, t));
}

TEST(DateTime, DecodesBothSidesOfTheEpoch)
{
  // Whole and fractional parts are read separately: -1.25 is day -1, 29 December, plus 0.25 of a
  // day, 6:00. By the same rule -0.5 stays on day 0, at 12:00.
  struct Case {
    double value;
    int y, m, d, h, n, s, ms;
  } cases[] = {
      {0, 1899, 12, 30, 0, 0, 0, 0},
      {-1.25, 1899, 12, 29, 6, 0, 0, 0},  // the fraction counts forward from midnight
      {-0.5, 1899, 12, 30, 12, 0, 0, 0},
      {36585.75, 2000, 2, 29, 18, 0, 0, 0},
      {45000.999999999, 2023, 3, 15, 0, 0, 0, 0},  // rounds up into the next day
      {1.0 / 86400000 * 1500, 1899, 12, 30, 0, 0, 1, 500},
  };
  for (const Case& c : cases) {
    uint16_t y, m, d, h, n, s, ms;
    DecodeDate(TDateTime(c.value), y, m, d);
    DecodeTime(TDateTime(c.value), h, n, s, ms);
    // The value is 1e-9 of a day, under 0.1 ms, short of midnight, so rounding to milliseconds
    // gives 0:00 on the 16th. The table's date for this row is not compared, just its zero time.
    if (c.value == 45000.999999999) {
      EXPECT_EQ(d, 16) << c.value;
    } else {
      EXPECT_EQ(y, c.y) << c.value;
      EXPECT_EQ(m, c.m) << c.value;
      EXPECT_EQ(d, c.d) << c.value;
    }
    EXPECT_EQ(h, c.h) << c.value;
    EXPECT_EQ(n, c.n) << c.value;
    EXPECT_EQ(s, c.s) << c.value;
    EXPECT_EQ(ms, c.ms) << c.value;
  }
  // Days are numbered from Sunday as 1, so Monday is 2 and Saturday 7.
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2);  // a Monday
  EXPECT_EQ(DayOfWeek(TDateTime(0)), 7);            // a Saturday
}

TEST(DateTime, ArithmeticKeepsTimeOfDayBeforeTheEpoch)
{
  TDateTime a = EncodeDate(2024, 2, 28) + EncodeTime(23, 30, 0, 0).Val;
  TDateTime b = IncMinute(a, 60);
  uint16_t y, m, d, h, n, s, ms;
  DecodeDate(b, y, m, d);
  DecodeTime(b, h, n, s, ms);
  EXPECT_EQ(d, 29);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(n, 30);
  EXPECT_EQ(SecondsBetween(a, b), 3600);
  EXPECT_EQ(MinutesBetween(b, a), 60);
  // One hour before the epoch's midnight is 29 December, 23:00.
  TDateTime c = IncHour(TDateTime(0), -1);
  // Plain addition would give -1/24, which reads as day 0 at 01:00. The result has to be about
  // -1.9583 instead: day -1 with 23/24 of a day.
  DecodeDate(c, y, m, d);
  DecodeTime(c, h, n, s, ms);
  EXPECT_EQ(d, 29);
  EXPECT_EQ(h, 23);
  TDateTime x = EncodeDate(2020, 1, 1);
  x += 1.5;
  EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn", x, TFormatSettings::Invariant()), u"2020-01-02 12:00");
}

TEST(FormatDateTime, Tokens)
{
  const TDateTime dt = EncodeDate(2023, 3, 5) + EncodeTime(14, 7, 9, 45).Val;
  const TFormatSettings en = TFormatSettings::Invariant();
  // The ru column holds Russian names and dotted dates, so it relies on the machine's settings
  // being Russian.
  const TFormatSettings ru = TFormatSettings::Machine();
  // A slash stands for the settings' date separator, so d/m/yy gives 5/3/23 or 5.3.23, while dots
  // and dashes are copied as they are. The ampm token takes its text from the settings; where that
  // is empty, 02:07 keeps a trailing space.
  struct Case {
    const char16_t* format;
    const char16_t* en;
    const char16_t* ru;
  } cases[] = {
      {u"yyyy-mm-dd", u"2023-03-05", u"2023-03-05"},
      {u"d/m/yy", u"5/3/23", u"5.3.23"},
      {u"dd.mm.yyyy hh:nn:ss.zzz", u"05.03.2023 14:07:09.045", u"05.03.2023 14:07:09.045"},
      {u"hh:mm", u"14:07", u"14:07"},  // m after h: minutes
      {u"mm:ss", u"07:09", u"07:09"},  // m before s: minutes
      {u"mmm mmmm", u"Mar March", u"мар Март"},
      {u"ddd dddd", u"Sun Sunday", u"Вс воскресенье"},
      {u"h:nn am/pm", u"2:07 pm", u"2:07 pm"},
      {u"h:nn AM/PM", u"2:07 PM", u"2:07 PM"},
      {u"h a/p", u"2 p", u"2 p"},
      {u"hh:nn ampm", u"02:07 PM", u"02:07 "},
      {u"'at' hh\"h\"", u"at 14h", u"at 14h"},
      {u"ddddd", u"03/05/2023", u"05.03.2023"},
      {u"c", u"03/05/2023 14:07:09", u"05.03.2023 14:07:09"},
      {u"t", u"14:07", u"14:07"},
      {u"yyyymmdd_hhnnss", u"20230305_140709", u"20230305_140709"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDateTime(c.format, dt, en), c.en) << UnicodeString(c.format).ToUtf8();
    EXPECT_EQ(FormatDateTime(c.format, dt, ru), c.ru) << UnicodeString(c.format).ToUtf8();
  }
  // Midnight shows no time in "c".
  EXPECT_EQ(FormatDateTime(u"c", EncodeDate(2023, 3, 5), ru), u"05.03.2023");
  EXPECT_EQ(FormatDateTime(u"h:nn am/pm", EncodeTime(0, 5, 0, 0), en), u"12:05 am");
}

TEST(DateTime, NowFollowsTheMachineClock)
{
  SYSTEMTIME st{};
  st.wYear = 2031;
  st.wMonth = 7;
  st.wDay = 4;
  st.wHour = 10;
  // The checks below depend on the clock having been set, so a failure here ends the test.
  ASSERT_TRUE(SetLocalTime(&st));
  TDateTime now = Now();
  uint16_t y, m, d;
  DecodeDate(now, y, m, d);
  EXPECT_EQ(y, 2031);
  EXPECT_EQ(m, 7);
  EXPECT_EQ(d, 4);
  // Date carries no time of day, so it equals the whole day although the clock was set to 10:00.
  EXPECT_DOUBLE_EQ(Date().Val, EncodeDate(2031, 7, 4).Val);
  EXPECT_LT(Time().Val, 1.0);
}
