#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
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
