// Length units: conversions, keys, the numeric edge tables of the
// formatting, and the '.' separator under any locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "sor/NumberText.h"
#include "sor/TLenUnit.h"

namespace {

// Checks how lengths, attenuations and plain numbers are converted and turned into text, mostly by
// comparing tables of inputs with exact strings. Two helpers format into a local buffer and return
// a string, so that a table row needs one comparison. The unit type belongs to each TLenUnit,
// while the unit names are shared between objects and written again when one is constructed. The
// locale is shared by the whole process, so the test that changes it sets it back before it ends.
std::string Length(TLenUnit& unit, double km, int32_t type, bool withUnit)
{
  char text[64];
  unit.FormatLengthAs(text, sizeof text, km, type, withUnit);
  return text;
}

// x is the number shown, while reference sets how coarsely it is rounded.
std::string Rounded(TLenUnit& unit, double x, double reference, bool trim)
{
  char text[64];
  unit.FormatRounded(text, sizeof text, x, reference, trim);
  return text;
}

}  // namespace

TEST(TLenUnit, ConversionsByType)
{
  TLenUnit unit;
  EXPECT_EQ(unit.GetType(), TLenUnit::Kilometre);
  struct Case {
    int32_t type;
    double from1km;
  };
  // The foot uses the rounded factor 3280.84, the kilofoot the exact 1 / 0.3048. Types 7 and -1
  // are no known unit and count as kilometres.
  for (const Case& c : {Case{0, 1.0}, Case{1, 1000.0}, Case{2, 3280.84}, Case{3, 1 / 0.3048}, Case{4, 1 / 1.609344},
                        Case{7, 1.0}, Case{-1, 1.0}}) {
    EXPECT_DOUBLE_EQ(unit.FromKmTo(1.0, c.type), c.from1km) << c.type;
    EXPECT_NEAR(unit.ToKmFrom(c.from1km, c.type), 1.0, 1e-12) << c.type;
  }
  unit.SetType(TLenUnit::Mile);
  EXPECT_DOUBLE_EQ(unit.ToKm(1.0), 1.609344);
  // The small unit that goes with the mile is the foot.
  EXPECT_DOUBLE_EQ(unit.ToSmallUnit(1.0), 3280.84);
  unit.SetType(TLenUnit::Metre);
  EXPECT_DOUBLE_EQ(unit.ToSmallUnit(1.0), 1000.0);
}

TEST(TLenUnit, KeysAndNames)
{
  TLenUnit unit;
  EXPECT_EQ(unit.FindKey("km"), 0);
  EXPECT_EQ(unit.FindKey("mt"), 1);
  EXPECT_EQ(unit.FindKey("kf"), 3);
  // Keys are case-sensitive. An unknown key gives 0, the same answer as "km", so the result alone
  // does not tell them apart.
  EXPECT_EQ(unit.FindKey("KF"), 0);
  EXPECT_EQ(unit.FindKey("xx"), 0);
  unit.SetType(TLenUnit::Foot);
  EXPECT_STREQ(unit.GetCurrentKey(), "ft");
  EXPECT_STREQ(unit.GetCurrentName(), "ft");
  EXPECT_STREQ(unit.GetSmallUnitName(), "ft");
  EXPECT_STREQ(unit.GetLevelUnitName(), "dB");
  EXPECT_STREQ(unit.GetTimeUnitName(), "ns");
  // With the foot selected, attenuation is still given per kilofoot.
  EXPECT_STREQ(unit.GetAttenuationUnit().c_str(), "dB/kf");
  // Leaves the lower-case "db" in the shared names until the next object is constructed, which
  // also restores them for later tests.
  unit.ResetNames();
  EXPECT_STREQ(unit.GetLevelUnitName(), "db");
  TLenUnit fresh;  // the names are shared; a new object writes them again
  EXPECT_STREQ(unit.GetLevelUnitName(), "dB");
}

TEST(TLenUnit, FormatLengthTable)
{
  TLenUnit unit;
  EXPECT_EQ(Length(unit, 1.5, 1, true), "1500 m");
  EXPECT_EQ(Length(unit, 1.5, 0, true), "1.50000 km");
  // 1.5 / 1.609344 = 0.93206, shown with four decimals; kilometres get five, metres and feet none.
  EXPECT_EQ(Length(unit, 1.5, 4, true), "0.9321 mi");
  EXPECT_EQ(Length(unit, 1.5, 2, false), "4921");
  EXPECT_EQ(Length(unit, 1.5, 3, true), "4.9213 kf");
  EXPECT_EQ(Length(unit, 1.5, 9, true), "1.50000 km");
  // What rounds to zero shows no minus sign; what does not keeps it.
  EXPECT_EQ(Length(unit, -0.0, 0, true), "0.00000 km");
  // At five decimals this rounds to zero, while the next value is exactly one unit of the last
  // place.
  EXPECT_EQ(Length(unit, -0.000004, 0, true), "0.00000 km");
  EXPECT_EQ(Length(unit, -0.00001, 0, true), "-0.00001 km");
}

TEST(TLenUnit, NoNegativeZeroIsShown)
{
  // The function works on finished text, with a point or a comma. The minus goes when nothing but
  // zeros follows, and also when it stands alone; "-inf" and "-nan" keep theirs.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"-0.000", "0.000"},
               {"-0", "0"},
               {"-0,00", "0,00"},
               {"-0.001", "-0.001"},
               {"-10.000", "-10.000"},
               {"-inf", "-inf"},
               {"-nan", "-nan"},
               {"0.000", "0.000"},
               {"", ""},
               {"-", ""}};
  for (const Case& c : cases)
    EXPECT_EQ(WithoutNegativeZero(c.in), c.out) << c.in;
}

TEST(TLenUnit, AttenuationsAndFibreTypes)
{
  TLenUnit unit;
  unit.SetType(TLenUnit::Kilofoot);
  // 0.35 per kilometre times 0.3048 km per kilofoot is 0.10668.
  EXPECT_NEAR(unit.AttenuationToUnit(0.35), 0.10668, 1e-12);
  EXPECT_NEAR(unit.AttenuationFromUnit(0.10668), 0.35, 1e-12);
  char text[64];
  unit.FormatAttenuation(text, sizeof text, 0.35, true, true);
  EXPECT_STREQ(text, "0.107 dB/kf");
  // With the last argument false the value stays unconverted at 0.350 and the unit is plain dB.
  unit.FormatAttenuation(text, sizeof text, 0.35, true, false);
  EXPECT_STREQ(text, "0.350 dB");
  unit.SetType(TLenUnit::Mile);
  // Attenuation uses 1.60933 for the mile, not the 1.609344 of the lengths, and this exact
  // comparison pins it.
  EXPECT_DOUBLE_EQ(unit.AttenuationToUnit(1.0), 1.60933);
  unit.SetType(12);
  // An unknown type gives attenuation 0 here, unlike lengths, which fall back to kilometres.
  EXPECT_DOUBLE_EQ(unit.AttenuationToUnit(1.0), 0.0);
  EXPECT_EQ(unit.GetDecimals(), 0);
  unit.FormatFibreType(text, sizeof text, 651, 1310);
  EXPECT_STREQ(text, "MM-1310");
  unit.FormatFibreType(text, sizeof text, 652, 1550);
  EXPECT_STREQ(text, "SM-1550");
}

TEST(TLenUnit, FormatRoundedTable)
{
  TLenUnit unit;
  struct Case {
    double x;
    double reference;
    bool trim;
    const char* text;
  };
  // Two significant digits of the reference decide the step: 1234.4 is rounded to hundreds,
  // 0.01234 to three decimals. Close below a power of ten the coarser step applies, so 0.96 gives
  // "1.0" and 950 gives "1000". Trimming removes zeros after the point, and a bare point with
  // them, but leaves "1200" whole.
  for (const Case& c : {Case{1234.4, 1234.4, false, "1200"}, Case{12.345, 12.345, false, "12"},
                        Case{0.5, 0.5, false, "0.50"}, Case{0.5, 0.5, true, "0.5"}, Case{1200, 1200, true, "1200"},
                        Case{0.96, 0.96, false, "1.0"}, Case{0.96, 0.96, true, "1"}, Case{96, 96, false, "100"},
                        Case{0.01234, 0.01234, false, "0.012"}, Case{950, 950, false, "1000"}}) {
    EXPECT_EQ(Rounded(unit, c.x, c.reference, c.trim), c.text) << c.x << " " << c.reference;
  }
  char text[64];
  unit.FormatNumber(text, sizeof text, 3.25);
  // 3.25 is exact in binary and so a true tie; the even digit wins.
  EXPECT_STREQ(text, "3.2");
}

TEST(TLenUnit, FormatRoundedBeyondIntRange)
{
  // A distance over a zero point spacing is infinite; huge and negative
  // values round as before, without an int conversion to overflow.
  TLenUnit unit;
  const double inf = std::numeric_limits<double>::infinity();
  // The negative rows fit adding half a step and cutting toward zero: -149 in steps of 10 is -14.9
  // + 0.5 = -14.4, cut to -14 and shown as "-140".
  struct Case {
    double x;
    double reference;
    const char* text;
  } cases[] = {
      {inf, inf, "inf"},
      {-inf, 5000, "-inf"},
      {std::nan(""), 500, "nan"},
      {inf, 50, "inf"},
      {1e12, 1e12, "1000000000000"},
      {3e9 + 40, 3e9, "3000000000"},
      {-3.7, 50, "-3"},
      {-0.3, 20, "0"},
      {-149, 150, "-140"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Rounded(unit, c.x, c.reference, false), c.text) << c.x << " " << c.reference;
  char text[64];
  unit.FormatNumber(text, sizeof text, inf);
  EXPECT_STREQ(text, "inf");
}

TEST(TLenUnit, DecimalPointWhateverTheLocale)
{
  const char* locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // A null result means the locale is not installed and the current one still applies. The checks
  // below run either way.
  if (locale == nullptr)
    locale = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
  TLenUnit unit;
  EXPECT_EQ(Length(unit, 1.5, 0, false), "1.50000");
  EXPECT_EQ(Rounded(unit, 0.5, 0.5, false), "0.50");
  // Must come before the skip, which returns from the test and would leave the locale changed for
  // the tests after it.
  std::setlocale(LC_NUMERIC, "C");
  if (locale == nullptr)
    GTEST_SKIP() << "no locale with a decimal comma installed";
}

TEST(TLenUnit, TextsAreCutToTheBuffer)
{
  TLenUnit unit;
  // Filled with 'x' so that a missing terminator would show up in the comparison.
  char text[4] = {'x', 'x', 'x', 'x'};
  // Returns the full length of "1.50000 km", 10, although only three characters and the NUL fit.
  EXPECT_EQ(unit.FormatLengthAs(text, sizeof text, 1.5, 0, true), 10);
  EXPECT_STREQ(text, "1.5");
}
