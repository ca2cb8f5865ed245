/*
 * Pins down the edge cases of TwString: null and empty texts, edits beyond the end, case changes
 * and number parsing with a default. Results mostly pass through W, which copies Length() units
 * instead of stopping at the first zero, so a wrong stored length fails the comparison too.
 */
#include "utility/TwString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string W(const TwString& s) { return std::u16string(s.c_str(), static_cast<size_t>(s.Length())); }

TEST(TwString, NullAndEmptyTextsOwnABuffer)
{
  TwString s(u"abc");
  s = static_cast<const char16_t*>(nullptr);
  ASSERT_NE(s.c_str(), nullptr);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.c_str()[0], 0);
  EXPECT_TRUE(s.Equals(static_cast<const char16_t*>(nullptr)));
  EXPECT_EQ(W(TwString(static_cast<const char16_t*>(nullptr))), u"");
  EXPECT_EQ(W(TwString(int32_t{-15})), u"-15");
}

TEST(TwString, SearchAndEditing)
{
  const TwString s(u"абВГабВГ");
  // Find gives the last match: the pair stands at 0 and 4, and 4 is expected. An empty pattern
  // matches at the end, 8.
  EXPECT_EQ(s.Find(u"аб"), 4);
  EXPECT_EQ(s.Find(u""), 8);
  EXPECT_EQ(s.Find(nullptr), -1);
  EXPECT_EQ(s.Find(u"абВГабВГа"), -1);

  TwString d(u"abcde");
  // The count is cut to what is left, so 100 from position 2 removes "cde"; starting at the very
  // end removes nothing.
  d.Delete(2, 100);
  EXPECT_EQ(W(d), u"ab");
  d.Delete(2, 1);
  EXPECT_EQ(W(d), u"ab");
  EXPECT_EQ(W(TwString(u"abc").Mid(1, 0)), u"");
  EXPECT_EQ(W(TwString(u"abc").Mid(1, 10)), u"bc");
  // A negative start gives an empty text and is not moved up to 0.
  EXPECT_EQ(W(TwString(u"abc").Mid(-1, 1)), u"");

  TwString a(u"x");
  a += u"я";
  a += TwString(u"z");
  a += static_cast<const char16_t*>(nullptr);
  EXPECT_EQ(W(a), u"xяz");
  EXPECT_EQ(W(a + u"!"), u"xяz!");
  EXPECT_EQ(W(a + TwString(u"?")), u"xяz?");
}

TEST(TwString, CaseMappingAndComparison)
{
  TwString s(u"ПриВет");
  EXPECT_EQ(W(s.Upper()), u"ПРИВЕТ");
  // Upper and Lower change the object itself, so the comparisons below run on the lower-case text.
  EXPECT_EQ(W(s), u"ПРИВЕТ");
  EXPECT_EQ(W(s.Lower()), u"привет");
  EXPECT_EQ(s.CompareNoCase(u"ПРИвет"), 0);
  EXPECT_NE(s.CompareNoCase(TwString(u"приве")), 0);
  EXPECT_FALSE(s.Equals(u"ПРИВЕТ"));
}

TEST(TwString, NumbersAtTheStartOfTheText)
{
  // The default is for text that does not begin with a number; an empty text gives 0 instead, and
  // anything after the number is ignored.
  EXPECT_EQ(TwString(u"abc").ToInt(7), 7);
  EXPECT_EQ(TwString(u"").ToInt(7), 0);
  EXPECT_EQ(TwString(u"12abc").ToInt(7), 12);
  EXPECT_EQ(TwString(u"я5").ToInt(7), 7);
  EXPECT_EQ(TwString(u"2.5км").ToDouble(1.0), 2.5);
  EXPECT_EQ(TwString(u"км").ToDouble(1.0), 1.0);
  EXPECT_EQ(TwString(u"км").ToDouble(), 0.0);
}

}  // namespace
