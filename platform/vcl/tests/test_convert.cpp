// Numbers to text and back with both decimal separators, and Format.
#include <gtest/gtest.h>

#include "vcl_print.h"

#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

// Settings with a decimal point and a comma between thousands, which the expected texts in the
// point columns rely on.
TFormatSettings Point()
{
  TFormatSettings fs = TFormatSettings::Invariant();
  return fs;
}

TFormatSettings Comma()
{
  TFormatSettings fs = TFormatSettings::Machine();
  // Set by hand so the expected texts, such as 1 234 567,89, do not depend on the thousand
  // separator that Machine gives.
  fs.ThousandSeparator = u' ';
  return fs;
}

}  // namespace

TEST(FormatFloat, PicturesWithBothSeparators)
{
  // A picture may have three sections, for positive, negative and zero values. Zero is judged
  // after rounding: 0.01 shown with one decimal is 0.0, so it takes the third section. -5.25 takes
  // the second, which brings its own brackets in place of the sign, and rounds to 5.3.
  struct Case {
    const char16_t* format;
    double value;
    const char16_t* point;
    const char16_t* comma;
  } cases[] = {
      {u"0.00", 3.14159, u"3.14", u"3,14"},
      {u"0.00", 2.675, u"2.68", u"2,68"},  // half away from zero on the shown digits
      {u"0.00", -2.675, u"-2.68", u"-2,68"},
      {u"0.0", 0.05, u"0.1", u"0,1"},
      {u"0.0", -0.04, u"0.0", u"0,0"},  // rounds to zero: no sign
      {u"#.##", 0.5, u".5", u",5"},
      {u"#.##", 12, u"12", u"12"},
      {u"0.###", 1.5, u"1.5", u"1,5"},
      {u"000", 7, u"007", u"007"},
      {u"#,##0.00", 1234567.891, u"1,234,567.89", u"1 234 567,89"},
      {u"#,##0", 999, u"999", u"999"},
      {u"0.00E+00", 12345.678, u"1.23E+04", u"1,23E+04"},
      {u"0.0E-0", 0.00012, u"1.2E-4", u"1,2E-4"},
      {u"0.0 'dB'", 12.34, u"12.3 dB", u"12,3 dB"},
      {u"0.0;(0.0);'zero'", -5.25, u"(5.3)", u"(5,3)"},
      {u"0.0;(0.0);'zero'", 0, u"zero", u"zero"},
      {u"0.0;(0.0);'zero'", 0.01, u"zero", u"zero"},
      {u"0", 2.5, u"3", u"3"},
      {u"0", 1e15, u"1000000000000000", u"1000000000000000"},
      {u"0.000", 0.1 + 0.2, u"0.300", u"0,300"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFloat(c.format, c.value, Point()), c.point) << UnicodeString(c.format).ToUtf8();
    EXPECT_EQ(FormatFloat(c.format, c.value, Comma()), c.comma) << UnicodeString(c.format).ToUtf8();
  }
}

TEST(FloatToStrF, FormatsWithBothSeparators)
{
  struct Case {
    double value;
    TFloatFormat format;
    // precision is the number of significant digits, digits the number of decimals or, for
    // exponents, their least length. With precision 3 and four decimals, 1.23456 keeps 1.23 and is
    // filled up to 1.2300.
    int precision, digits;
    const char16_t* point;
  } cases[] = {
      {1234.5678, ffFixed, 15, 2, u"1234.57"},
      {-0.005, ffFixed, 15, 2, u"-0.01"},
      {0.004, ffFixed, 15, 2, u"0.00"},
      {1.23456, ffFixed, 3, 4, u"1.2300"},      // precision limits the digits shown
      {123456.0, ffFixed, 4, 2, u"1.235E+05"},  // too many integer digits
      {1234567.891, ffNumber, 15, 1, u"1,234,567.9"},
      {1234.5, ffExponent, 4, 2, u"1.235E+03"},
      {0.000123, ffExponent, 3, 0, u"1.23E-4"},
      {0, ffExponent, 3, 2, u"0.00E+00"},
      {1234.5, ffGeneral, 15, 0, u"1234.5"},
      {1e20, ffGeneral, 15, 0, u"1E20"},
      {1.5e-7, ffGeneral, 15, 0, u"1.5E-7"},
      {0.00001, ffGeneral, 15, 0, u"0.00001"},
      {123456, ffGeneral, 4, 2, u"1.235E05"},
      {0.1 + 0.2, ffGeneral, 15, 0, u"0.3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, Point()), c.point) << c.value;
    // The comma text is derived from the point text by swapping separators. The point is parked as
    // # first, because turning it into a comma at once would make the next loop replace it with a
    // space. So 1,234,567.9 becomes 1 234 567,9.
    std::u16string comma = c.point;
    for (char16_t& ch : comma)
      if (ch == u'.')
        ch = u'#';
    for (char16_t& ch : comma)
      if (ch == u',')
        ch = u' ';
    for (char16_t& ch : comma)
      if (ch == u'#')
        ch = u',';
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, Comma()), comma) << c.value;
  }
}

TEST(FloatToStr, UsesTheGlobalDecimalSeparator)
{
  // The separator is global, so the settings are kept here and put back at the end for the tests
  // that follow.
  TFormatSettings saved = FormatSettings;
  DecimalSeparator = u'.';
  EXPECT_EQ(FloatToStr(-0.125), u"-0.125");
  EXPECT_EQ(FloatToStr(100), u"100");
  EXPECT_DOUBLE_EQ(StrToFloat(u"2.5"), 2.5);
  // Only the separator now in force is accepted; the other one is an error and not skipped.
  EXPECT_THROW(StrToFloat(u"2,5"), EConvertError);
  DecimalSeparator = u',';
  EXPECT_EQ(FloatToStr(-0.125), u"-0,125");
  EXPECT_DOUBLE_EQ(StrToFloat(u"2,5"), 2.5);
  EXPECT_THROW(StrToFloat(u"2.5"), EConvertError);
  FormatSettings = saved;
}

TEST(StrToFloat, AcceptsNumbersAndRejectsTheRest)
{
  const TFormatSettings fs = Point();
  // Blanks around the number are allowed, and digits may be missing on one side of the point. A
  // value too small for a double, 1e-400, becomes 0, whereas 1e400 is among the rejected ones.
  struct Good {
    const char16_t* text;
    double value;
  } good[] = {
      {u"0", 0},  {u"  -1.5  ", -1.5}, {u"+3", 3},         {u".5", 0.5},
      {u"5.", 5}, {u"1e3", 1000},      {u"1.5E-2", 0.015}, {u"1e-400", 0},
  };
  for (const Good& g : good)
    EXPECT_DOUBLE_EQ(StrToFloat(g.text, fs), g.value) << UnicodeString(g.text).ToUtf8();
  const char16_t* bad[] = {u"",    u" ",   u"abc",   u"1.2.3", u"1e",    u"1e+",
                           u"--1", u"1,5", u"1 000", u"0x10",  u"1e400", u"."};
  for (const char16_t* b : bad) {
    // A value no failed conversion would produce, so the check below shows that the variable was
    // left alone.
    double v = 7;
    EXPECT_FALSE(TryStrToFloat(b, v, fs)) << UnicodeString(b).ToUtf8();
    EXPECT_EQ(v, 7);  // untouched
    EXPECT_EQ(StrToFloatDef(b, -1, fs), -1);
  }
  // Written out as a try block because the text of the message is checked too, not just the type.
  // FAIL is reached only if nothing was thrown.
  try {
    StrToFloat(u"abc", fs);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, u"'abc' is not a valid floating point value");
  }
}

TEST(IntConversions, DecimalHexAndErrors)
{
  // Written as a subtraction because 2147483648 does not fit an int, so the smallest value cannot
  // be written as one int literal.
  EXPECT_EQ(IntToStr(-2147483647 - 1), u"-2147483648");
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
  EXPECT_EQ(StrToInt(u" -12 "), -12);
  EXPECT_EQ(StrToInt(u"$FF"), 255);
  EXPECT_EQ(StrToInt(u"0x10"), 16);
  // Hex digits are taken as the 32 bits of the number, so this gives -1. A decimal number beyond
  // 2147483647 is an error instead.
  EXPECT_EQ(StrToInt(u"$FFFFFFFF"), -1);
  EXPECT_EQ(StrToInt(u"2147483647"), 2147483647);
  EXPECT_THROW(StrToInt(u"2147483648"), EConvertError);
  EXPECT_THROW(StrToInt(u"12a"), EConvertError);
  EXPECT_THROW(StrToInt(u""), EConvertError);
  EXPECT_EQ(StrToIntDef(u"x", 5), 5);
  EXPECT_EQ(StrToInt64(u"9000000000"), 9000000000LL);
}

TEST(Format, DirectivesAndErrors)
{
  const TFormatSettings fs = Comma();
  EXPECT_EQ(Format(u"%d items", fs, 5), u"5 items");
  // A width pads on the left, a minus sign pads on the right, and for integers the precision is
  // the least number of digits, filled up with zeros.
  EXPECT_EQ(Format(u"%5d|%-5d|%.3d", fs, 42, 42, 7), u"   42|42   |007");
  EXPECT_EQ(Format(u"%s=%s", fs, UnicodeString(u"a"), u"б"), u"a=б");
  EXPECT_EQ(Format(u"%.2f", fs, 3.14159), u"3,14");
  EXPECT_EQ(Format(u"%n", fs, 1234567.5), u"1 234 567,50");
  EXPECT_EQ(Format(u"%e", fs, 1234.5), u"1,23450000000000E+003");
  EXPECT_EQ(Format(u"%g", fs, 0.5), u"0,5");
  // Both directives give capital letters, and -1 shows as its 32 bits.
  EXPECT_EQ(Format(u"%x %X", fs, 255, -1), u"FF FFFFFFFF");
  // An index also moves the place from which the next plain directive reads: after %0:s comes
  // argument 1, so the last %s gives b again.
  EXPECT_EQ(Format(u"%1:s %0:s %s", fs, u"a", u"b"), u"b a b");
  // The star takes the width from the arguments, so 4 is the width and 1 the number.
  EXPECT_EQ(Format(u"%*d", fs, 4, 1), u"   1");
  EXPECT_EQ(Format(u"100%%", fs), u"100%");
  EXPECT_EQ(Format(u"%.2s", fs, u"abcdef"), u"ab");
  // Arguments are not converted to suit the directive: a floating-point value for %d is an error,
  // and so is a number for %s.
  EXPECT_THROW(Format(u"%d", fs, 1.5), EConvertError);
  EXPECT_THROW(Format(u"%s", fs, 1), EConvertError);
  EXPECT_THROW(Format(u"%d %d", fs, 1), EConvertError);
  EXPECT_THROW(Format(u"%q", fs, 1), EConvertError);
  EXPECT_THROW(Format(u"50%", fs), EConvertError);
}

TEST(UnicodeStringSprintf, CFormatsWithAPointWhateverTheSettings)
{
  TFormatSettings saved = FormatSettings;
  // Set to a comma on purpose, to show that sprintf does not look at it.
  DecimalSeparator = u',';
  UnicodeString s;
  EXPECT_EQ(s.sprintf(u"%.2lf", 1.005 * 1000), u"1005.00");
  // 0.125 is exact in binary and lies halfway, so it goes to the even digit and gives 0.12, unlike
  // the picture formats, which round halves away from zero.
  EXPECT_EQ(s.sprintf(u"%.2lf dB", 0.125), u"0.12 dB");  // C rounding of the binary value
  // Here %x gives small letters, unlike the %x of Format.
  EXPECT_EQ(s.sprintf(u"%5d|%-4s|%03x|%c", 42, u"ab", 255, u'Z'), u"   42|ab  |0ff|Z");
  EXPECT_EQ(s.sprintf(u"%ld%%", 5), u"5%");
  // The precision counts characters, not bytes, so three Cyrillic letters remain.
  EXPECT_EQ(s.sprintf(u"%.3s", UnicodeString(u"Привет")), u"При");
  EXPECT_EQ(s.sprintf(u"%g", 1e20), u"1e+20");
  // A missing argument, or one of the wrong type, raises an exception here, where plain C would
  // have undefined behaviour.
  EXPECT_THROW(s.sprintf(u"%d"), EConvertError);
  EXPECT_THROW(s.sprintf(u"%d", u"text"), EConvertError);
  FormatSettings = saved;
}
