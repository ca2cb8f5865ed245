// UnicodeString and AnsiString: 1-based indexing, clamping, the CP1251
// codec and the free text functions.
#include <gtest/gtest.h>

#include "vcl_print.h"

#include "vcl/SysUtils.h"

using namespace vcl;

// Each test builds short literal texts and compares what the string classes and free functions
// return with fixed results; the tests share no state. Positions count from one. Reading an
// element outside the text throws, while the calls that take a position and a count clamp them or
// do nothing. Calls that edit a text work on temporary copies, so one source text can serve
// several checks. The conversions between UTF-16, UTF-8 and the single-byte code page are checked
// in both directions.
TEST(UnicodeString, IndexesFromOneAndChecksBounds)
{
  UnicodeString s = u"abc";
  EXPECT_EQ(s[1], u'a');
  EXPECT_EQ(s[3], u'c');
  EXPECT_THROW(s[0], ERangeError);
  EXPECT_THROW(s[4], ERangeError);
  EXPECT_THROW(UnicodeString()[1], ERangeError);
  s[2] = u'X';
  EXPECT_EQ(s, u"aXc");
}

TEST(UnicodeString, SubStringClampsItsArguments)
{
  UnicodeString s = u"Hello";
  struct Case {
    int index, count;
    const char16_t* expected;
  } cases[] = {
      {1, 2, u"He"}, {0, 2, u"He"}, {-5, 3, u"Hel"}, {4, 100, u"lo"},
      {5, 1, u"o"},  {6, 1, u""},   {2, 0, u""},     {2, -1, u""},
  };
  // A start below 1 moves up to 1 without shortening the count, so {-5, 3} still gives three
  // characters. A count past the end is cut: {4, 100} gives the two that are left.
  for (const Case& c : cases)
    EXPECT_EQ(s.SubString(c.index, c.count), c.expected) << c.index << "," << c.count;
}

TEST(UnicodeString, PosInsertDeleteAreOneBased)
{
  UnicodeString s = u"one,two,three";
  EXPECT_EQ(s.Pos(u"two"), 5);
  EXPECT_EQ(s.Pos(u"four"), 0);
  // 0 means not found, and an empty search text counts as not found.
  EXPECT_EQ(s.Pos(u""), 0);
  EXPECT_EQ(s.LastDelimiter(u","), 8);
  // Characters 4 to 7 are ",two", so one of the two commas goes with the word.
  EXPECT_EQ(UnicodeString(s).Delete(4, 4), u"one,three");
  EXPECT_EQ(UnicodeString(s).Delete(0, 4), s);  // index before the text: nothing
  EXPECT_EQ(UnicodeString(s).Delete(12, 50), u"one,two,thr");
  EXPECT_EQ(UnicodeString(u"ac").Insert(u"b", 2), u"abc");
  // Insert clamps its index where Delete ignores a low one: 99 appends and -3 puts the text in
  // front.
  EXPECT_EQ(UnicodeString(u"ab").Insert(u"c", 99), u"abc");
  EXPECT_EQ(UnicodeString(u"bc").Insert(u"a", -3), u"abc");
}

TEST(UnicodeString, TrimAndCaseCoverCyrillic)
{
  EXPECT_EQ(UnicodeString(u" \t x y \r\n").Trim(), u"x y");
  EXPECT_EQ(UnicodeString(u"  x ").TrimLeft(), u"x ");
  EXPECT_EQ(UnicodeString(u"  x ").TrimRight(), u"  x");
  EXPECT_EQ(UnicodeString(u"Привет, World").UpperCase(), u"ПРИВЕТ, WORLD");
  EXPECT_EQ(UnicodeString(u"ЁЛКА").LowerCase(), u"ёлка");
  // The plain functions touch ASCII only, the Ansi ones every letter.
  EXPECT_EQ(UpperCase(u"abcя"), u"ABCя");
  EXPECT_EQ(AnsiUpperCase(u"abcя"), u"ABCЯ");
  EXPECT_TRUE(SameText(u"Abc", u"aBC"));
  EXPECT_FALSE(SameText(u"я", u"Я"));
  EXPECT_TRUE(AnsiSameText(u"я", u"Я"));
}

TEST(UnicodeString, NarrowLiteralsAreUtf8AndConversionsWork)
{
  UnicodeString s = "Длина 5";
  // Length counts UTF-16 units, not the 12 bytes of the UTF-8 literal (five letters of two bytes,
  // a space and a digit).
  EXPECT_EQ(s.Length(), 7);
  EXPECT_EQ(s.ToUtf8(), "Длина 5");
  EXPECT_EQ(UnicodeString(42), u"42");
  EXPECT_EQ(UnicodeString(u"  17 ").ToInt(), 17);
  EXPECT_EQ(UnicodeString(u"x").ToIntDef(-1), -1);
  EXPECT_THROW(UnicodeString(u"1.5x").ToInt(), EConvertError);
  // An empty string still gives a pointer to a terminator, not null.
  EXPECT_STREQ(reinterpret_cast<const char*>(UnicodeString().c_str()), "");
}

TEST(AnsiString, Cp1251RoundTripOfCyrillic)
{
  const char16_t* text = u"Съешь же ещё этих мягких французских булок, да выпей чаю. Ёё №";
  AnsiString a = UnicodeString(text);
  // One byte a character, the letters of code page 1251.
  EXPECT_EQ(a.Length(), UnicodeString(text).Length());
  EXPECT_EQ(static_cast<unsigned char>(a[1]), 0xD1);            // С
  EXPECT_EQ(static_cast<unsigned char>(a.str().back()), 0xB9);  // №
  EXPECT_EQ(a.ToUnicode(), text);
  // Every byte decodes to a character and encodes back to itself.
  std::string all;
  // The counter is an int because an unsigned char could never reach 256 and the loop would not
  // end.
  for (int b = 1; b < 256; ++b)
    all += static_cast<char>(b);
  EXPECT_EQ(AnsiString(AnsiString(all).ToUnicode()).str(), all);
  // What the page lacks becomes '?'.
  EXPECT_EQ(AnsiString(UnicodeString(u"a€中")).str(), "a\x88?");
}

TEST(AnsiString, IndexingAndCaseOfBytes)
{
  AnsiString a = UnicodeString(u"абв");
  EXPECT_THROW(a[0], ERangeError);
  EXPECT_EQ(a.UpperCase().ToUnicode(), u"АБВ");
  EXPECT_EQ(a.SubString(2, 5).ToUnicode(), u"бв");
  EXPECT_EQ(AnsiString(" x ").Trim(), "x");
}

TEST(StringFunctions, ReplaceQuoteAndDequote)
{
  EXPECT_EQ(StringReplace(u"a.b.c", u".", u",", rfReplaceAll), u"a,b,c");
  // Without rfReplaceAll the first match alone is replaced.
  EXPECT_EQ(StringReplace(u"a.b.c", u".", u",", 0), u"a,b.c");
  EXPECT_EQ(StringReplace(u"Abc aBC", u"bc", u"-", rfReplaceAll | rfIgnoreCase), u"A- a-");
  EXPECT_EQ(QuotedStr(u"it's"), u"'it''s'");
  EXPECT_EQ(AnsiDequotedStr(u"\"a\"\"b\"", u'"'), u"a\"b");
  // The search starts at character 3 but the result counts from the start of the text. 7 lies past
  // the six characters, which gives 0.
  EXPECT_EQ(PosEx(u"a", u"banana", 3), 4);
  EXPECT_EQ(PosEx(u"a", u"banana", 7), 0);
  // Locale order puts ё among the е's; ordinal order after я.
  EXPECT_LT(AnsiCompareText(u"ёж", u"жук"), 0);
  // Ordinal order compares code units: ё is U+0451 and ж is U+0436.
  EXPECT_GT(CompareStr(u"ёж", u"жук"), 0);
  EXPECT_LT(CompareStr(u"B", u"a"), 0);
}

TEST(Exception, CarriesItsMessage)
{
  try {
    throw EConvertError(u"Ошибка");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, u"Ошибка");
    EXPECT_STREQ(e.what(), "Ошибка");
  }
  EXPECT_THROW(Abort(), EAbort);
}
