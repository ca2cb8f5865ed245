#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "CsvFormatters.h"
#include "CsvTextCell.h"

namespace {

TEST(SorconvFormatters, TimeStampIsUtcCalendarText)
{
  struct Case {
    uint32_t stamp;
    const char* text;
  };
  const Case cases[] = {
      {0u, "Thu Jan 1 1970 00:00:00"},           {1700000000u, "Tue Nov 14 2023 22:13:20"},
      {951782400u, "Tue Feb 29 2000 00:00:00"},  {2147483647u, "Tue Jan 19 2038 03:14:07"},
      {2147483648u, "Tue Jan 19 2038 03:14:08"}, {4294967295u, "Sun Feb 7 2106 06:28:15"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TimeStampToText(c.stamp), c.text) << c.stamp;
}

TEST(SorconvFormatters, WavelengthTakesTwoCharactersOfTheText)
{
  EXPECT_EQ(WavelengthToText("SM", 1550), "SM 1550 nm");
  EXPECT_EQ(WavelengthToText("SMF-28", 1310), "SM 1310 nm");
  EXPECT_EQ(WavelengthToText("M", 850), "M 850 nm");
  EXPECT_EQ(WavelengthToText("", 1625), " 1625 nm");
  EXPECT_EQ(WavelengthToText("AB", -32768), "AB -32768 nm");
}

TEST(SorconvFormatters, NumbersAsPrintfGivesThem)
{
  EXPECT_EQ(DoubleToText(1.468, "", 5), "1.46800");
  EXPECT_EQ(DoubleToText(5.50335, " km", 0), "6 km");
  EXPECT_EQ(DoubleToText(-12.345f, "", 3), "-12.345");
  EXPECT_EQ(DoubleToText(-80.0, " dB", 3), "-80.000 dB");
  EXPECT_EQ(DoubleToText(0.125, "", 2), "0.12");  // round half to even, as printf
  EXPECT_EQ(DoubleToText(2.5, "", -1), "2.500000");
  EXPECT_EQ(DoubleToText(-0.0, "", 1), "-0.0");
  EXPECT_EQ(DoubleToText(std::numeric_limits<double>::infinity(), " km", 0), "inf km");
  EXPECT_EQ(DoubleToText(1e20, "", 2), "100000000000000000000.00");
  EXPECT_EQ(ShortToText(-1000, " ns"), "-1000 ns");
  EXPECT_EQ(IntToText(65535, " sec"), "65535 sec");
  EXPECT_EQ(IntToText(-7, ""), "-7");
}

// What the C library's printf makes of the value (the test runs in the
// "C" locale).
std::string Printed(double value, int precision)
{
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, "%.*f", precision < 0 ? 6 : precision, value);
  return buffer;
}

std::string Fixed(double value, int precision)
{
  char buffer[FixedTextRoom];
  return std::string(buffer, FixedText(value, precision, buffer));
}

TEST(SorconvFormatters, FixedTextIsPrintfsTextForEveryKindOfValue)
{
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double values[] = {
      0.0,
      -0.0,
      1.0,
      -1.0,
      0.5,
      1.5,
      2.5,
      -2.5,
      0.125,
      0.375,
      1e-7,
      -1e-7,
      0.0005,
      0.00049999999999999999,
      0.0015,
      2.675,
      1.005,
      9.9999995,
      99999.999995,
      -12.345f,
      0.00510,
      12.34567,
      1.46800,
      123456789.123456789,
      // Ties exact in binary at 1 to 5 decimals, and their neighbours.
      0.25,
      0.0625,
      0.03125,
      0.5 + 1e-16,
      std::nextafter(0.125, 1.0),
      std::nextafter(0.125, 0.0),
      // Whole numbers up to and past 2^53 and 2^63.
      9007199254740992.0,
      9007199254740993.0,
      9223372036854775808.0,
      1e19,
      1.8446744073709552e19,
      1e20,
      1e22,
      1e300,
      -1e300,
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::lowest(),
      std::numeric_limits<double>::min(),
      tiny,
      -tiny,
      3 * tiny,
      // Past 64 bits once scaled.
      1.8446744073709551e14,
      1.8446744073709551e12,
      184467440737.09552,
      1844674407370.9552,
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
  };
  const int precisions[] = {-1, 0, 1, 2, 3, 5, 6, 10, 16, 17, 18, 20, 40, 100};
  for (const double value : values)
    for (const int precision : precisions)
      EXPECT_EQ(Fixed(value, precision), Printed(value, precision)) << value << " at " << precision;
  // NaN's sign is the platform's choice: the text keeps what to_chars prints.
  EXPECT_EQ(Fixed(std::numeric_limits<double>::quiet_NaN(), 3).find("nan") != std::string::npos, true);
}

TEST(SorconvFormatters, FixedTextIsPrintfsTextOverManyValues)
{
  // Values of every magnitude a trace gives and far beyond, from random bits
  // and from decimal texts (whose halves make ties after scaling).
  std::mt19937_64 random(20261228);
  std::uniform_int_distribution<int> precision(0, 18);
  std::uniform_int_distribution<int> exponent(-30, 25);
  std::uniform_int_distribution<int64_t> digits(-99999999, 99999999);
  for (int i = 0; i < 200000; ++i) {
    const int p = precision(random);
    const double fromBits = std::bit_cast<double>(random());
    if (std::isfinite(fromBits)) {
      ASSERT_EQ(Fixed(fromBits, p), Printed(fromBits, p)) << fromBits;
    }
    const double scaled = static_cast<double>(digits(random)) * std::pow(10.0, exponent(random));
    ASSERT_EQ(Fixed(scaled, p), Printed(scaled, p)) << scaled;
    const double decimal = static_cast<double>(digits(random)) / 1000.0 + 0.0005;
    ASSERT_EQ(Fixed(decimal, p), Printed(decimal, p)) << decimal;
  }
}

TEST(SorconvFormatters, DecimalPointWhateverTheHostLocale)
{
  // A host program may have set a locale with a decimal comma.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  const char* const commaLocales[] = {"de_DE.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8"};
  bool switched = false;
  for (const char* name : commaLocales)
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      switched = true;
      break;
    }
  const std::string text = DoubleToText(1.5, "", 2);
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!switched)
    GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(text, "1.50");
}

TEST(SorconvTextCell, FileTextThatWouldBreakTheTableIsQuoted)
{
  struct Case {
    const char* text;
    const char* cell;
  };
  const Case cases[] = {
      // Ordinary text stays as it is.
      {"SM 1550 nm", "SM 1550 nm"},
      {" 1550 nm", " 1550 nm"},
      {"", ""},
      {"a'b", "a'b"},
      // Separator, quote and line breaks: quoted, inner quotes doubled.
      {"S, 1550 nm", "\"S, 1550 nm\""},
      {"\"M 1550 nm", "\"\"\"M 1550 nm\""},
      {"a\nb", "\"a\nb\""},
      {"a\rb", "\"a\rb\""},
      // Formula starts: quoted and made plain text by an apostrophe.
      {"=1 1550 nm", "\"'=1 1550 nm\""},
      {"+A 1550 nm", "\"'+A 1550 nm\""},
      {"-1 1550 nm", "\"'-1 1550 nm\""},
      {"@S 1550 nm", "\"'@S 1550 nm\""},
      {"\tS 1550 nm", "\"'\tS 1550 nm\""},
      {"=\" 1550 nm", "\"'=\"\" 1550 nm\""},
      // Only at the start.
      {"S= 1550 nm", "S= 1550 nm"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CsvTextCell(c.text), c.cell) << c.text;
}

}  // namespace
