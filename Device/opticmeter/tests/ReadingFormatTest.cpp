// The texts of one reading on the power meter screen.
#include <gtest/gtest.h>

#include "../PowerReadingFormat.h"

namespace {

// The tests pass fixed powers through the formatting functions and compare the texts character by
// character, padding included. Narrow keeps the low byte of each UTF-16 unit, which is enough
// because the expected texts are plain ASCII.
std::string Narrow(const CString& text)
{
  std::string narrow;
  for (char16_t c : std::u16string(text.GetString()))
    narrow.push_back(static_cast<char>(c));
  return narrow;
}

// -10 dBm is 0.1 mW or 100000 nW, shown as "100.0 uW". The dBm floor starts below -75, so -75
// itself is still printed, and the watts text has no such floor.
TEST(ReadingFormat, PowerTexts)
{
  const struct {
    float dBm;
    const char* watts;
    const char* dbm;
  } cases[] = {
      {-10.0f, "100.0 uW", "-10.000 dBm"}, {0.0f, "1.000 mW", "  0.000 dBm"},   {3.0f, "1.995 mW", "  3.000 dBm"},
      {-60.0f, "1.000 nW", "-60.000 dBm"}, {-76.0f, "0.025 nW", "<-75.0 dBm"},  {40.0f, ">9999 mW", " 40.000 dBm"},
      {-75.0f, "0.032 nW", "-75.000 dBm"}, {-35.5f, "281.8 nW", "-35.500 dBm"}, {-25.0f, "3.162 uW", "-25.000 dBm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Narrow(FormatWattsText(DbmToNanowatts(c.dBm))), c.watts) << c.dBm;
    EXPECT_EQ(Narrow(FormatDbmText(c.dBm)), c.dbm) << c.dBm;
  }
  // The unit is chosen before rounding: 999.96 uW stays in uW although it prints as 1000.0.
  EXPECT_EQ(Narrow(FormatWattsText(999960.0f)), "1000.0 uW") << "rounds up at the fourth digit";
  EXPECT_EQ(Narrow(FormatWattsText(-5.0f)), "0.000 nW") << "a negative power shows as none";
}

TEST(ReadingFormat, ReferenceTexts)
{
  EXPECT_EQ(Narrow(FormatReferenceText(-3.0f)), "  -3.00 dBm");
  // The reference is subtracted: -10 - (-3) = -7.
  EXPECT_EQ(Narrow(FormatRelativeText(-10.0, -3.0f)), "  -7.00 dB");
  EXPECT_EQ(Narrow(FormatRelativeText(0.0, -3.0f)), "  +3.00 dB");
}

TEST(ReadingFormat, Units)
{
  EXPECT_EQ(Narrow(SelectPowerUnit(0.0f).second), "nW");
  EXPECT_EQ(Narrow(SelectPowerUnit(999.0f).second), "nW");
  // The limits belong to the larger unit.
  EXPECT_EQ(Narrow(SelectPowerUnit(1000.0f).second), "uW");
  EXPECT_EQ(Narrow(SelectPowerUnit(1000000.0f).second), "mW");
  EXPECT_FLOAT_EQ(SelectPowerUnit(2500000.0f).first, 2.5f);
}

}  // namespace
