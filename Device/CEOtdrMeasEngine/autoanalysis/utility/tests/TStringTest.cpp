/*
 * Checks the narrow string class TString and its conversion to and from TwString in code page
 * 1251. Most tests run a table of inputs through one method and compare the whole result, with the
 * edge cases of null, empty and out-of-range arguments in the same table. Some methods return a
 * new string, while Delete, Format, Append and Lower change the object they are called on, so the
 * order of calls on one object matters.
 */
#include "utility/TString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Taking the text by Length() and not up to the zero byte makes a wrong stored length fail the
// comparison too.
std::string S(const TString& s) { return std::string(s.c_str(), static_cast<size_t>(s.Length())); }

TEST(TString, NullAndEmptyTextsOwnABuffer)
{
  // The cast picks the overload for text pointers.
  TString fromNull(static_cast<const char*>(nullptr));
  ASSERT_NE(fromNull.c_str(), nullptr);
  EXPECT_EQ(fromNull.Length(), 0);
  EXPECT_STREQ(fromNull.c_str(), "");

  TString s("abc");
  s = static_cast<const char*>(nullptr);
  ASSERT_NE(s.c_str(), nullptr);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_TRUE(s.Equals(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(TString().Equals(""));
}

TEST(TString, ConstructionFromValues)
{
  EXPECT_EQ(S(TString("hello", 3)), "hel");
  EXPECT_EQ(S(TString(static_cast<const char*>(nullptr), 3)), "");
  EXPECT_EQ(S(TString('x')), "x");
  // The braces fix the integer type and with it the constructor: 5000000000 below does not fit
  // into 32 bits.
  EXPECT_EQ(S(TString(int32_t{-42})), "-42");
  EXPECT_EQ(S(TString(int64_t{5000000000})), "5000000000");
  EXPECT_EQ(S(TString(1.5)), "1.500000");
  // Six decimals as in "%f": the value rounds to zero, but its sign stays.
  EXPECT_EQ(S(TString(-0.0000004)), "-0.000000");
}

TEST(TString, CopiesAreDeepAndSelfAssignmentKeepsText)
{
  TString a("abc");
  TString b(a);
  EXPECT_NE(a.c_str(), b.c_str());
  b.Append("d");
  EXPECT_EQ(S(a), "abc");
  TString c = a.Copy();
  EXPECT_NE(c.c_str(), a.c_str());
  const TString& same = a;
  a = same;
  EXPECT_EQ(S(a), "abc");
  // The source is the string's own buffer, so the assignment must copy the text before it lets the
  // old buffer go.
  a = a.c_str();
  EXPECT_EQ(S(a), "abc");
}

TEST(TString, FindReturnsLastOccurrenceAndFindFromTheFirst)
{
  const TString s("abXYcdXYef");
  // "XY" stands at 2 and 6. Find gives the last place, FindFrom the first at or after the start: 3
  // leads to 6, and 7 is already past the last match.
  EXPECT_EQ(s.Find("XY"), 6);
  EXPECT_EQ(s.FindFrom("XY", 0), 2);
  EXPECT_EQ(s.FindFrom("XY", 3), 6);
  EXPECT_EQ(s.FindFrom("XY", 7), -1);

  struct Case {
    const char* needle;
    int32_t expected;
  };
  // An empty needle counts as found at the very end, so the result is the length, 10.
  const Case finds[] = {
      {"zz", -1}, {nullptr, -1}, {"abXYcdXYefg", -1}, {"", 10}, {"abXYcdXYef", 0}, {"f", 9},
  };
  for (const auto& c : finds)
    EXPECT_EQ(s.Find(c.needle), c.expected) << (c.needle ? c.needle : "null");

  struct FromCase {
    const char* needle;
    int32_t start;
    int32_t expected;
  };
  // Unlike Find, FindFrom finds no empty needle. A start below 0 or equal to the length gives -1
  // and is not moved into range.
  const FromCase froms[] = {
      {"XY", -1, -1}, {"XY", 10, -1}, {"", 0, -1}, {nullptr, 0, -1}, {"ef", 8, 8}, {"a", 0, 0},
  };
  for (const auto& c : froms)
    EXPECT_EQ(s.FindFrom(c.needle, c.start), c.expected) << c.start;
}

TEST(TString, DeleteAndMidClampToTheString)
{
  struct DeleteCase {
    const char* text;
    int32_t index, count;
    const char* expected;
  };
  // A count that is too large is cut to the end of the text, but a negative index is not raised to
  // 0: the call then changes nothing, as with a count of 0 or less.
  const DeleteCase deletes[] = {
      {"abcde", 2, 100, "ab"},   {"abcde", 5, 1, "abcde"}, {"abcde", -1, 2, "abcde"}, {"abcde", 1, 0, "abcde"},
      {"abcde", 1, -3, "abcde"}, {"abcde", 1, 2, "ade"},   {"abcde", 0, 5, ""},
  };
  for (const auto& c : deletes) {
    TString s(c.text);
    s.Delete(c.index, c.count);
    EXPECT_EQ(S(s), c.expected) << c.index << "," << c.count;
    EXPECT_EQ(s.Length(), static_cast<int32_t>(std::string(c.expected).size()));
  }

  struct MidCase {
    const char* text;
    int32_t index, count;
    const char* expected;
  };
  // Mid follows the same rules as Delete, with an empty result where Delete would change nothing.
  const MidCase mids[] = {
      {"abc", 1, 0, ""},  {"abc", 1, 10, "bc"}, {"abc", 3, 1, ""},
      {"abc", -1, 2, ""}, {"abc", 0, -1, ""},   {"abc", 0, 2, "ab"},
  };
  for (const auto& c : mids)
    EXPECT_EQ(S(TString(c.text).Mid(c.index, c.count)), c.expected);
}

TEST(TString, TrimRemovesControlCodesAndBlanksButKeepsCyrillic)
{
  // 0xC0 and 0xFF are the 1251 letters А and я.
  const TString s(" \t\x01\xC0x\xFF\r\n ");
  EXPECT_EQ(S(s.TrimLeft()), "\xC0x\xFF\r\n ");
  EXPECT_EQ(S(s.TrimRight()), " \t\x01\xC0x\xFF");
  EXPECT_EQ(S(s.Trim()), "\xC0x\xFF");
  EXPECT_EQ(S(TString(" \t ").Trim()), "");
  EXPECT_EQ(S(TString().TrimLeft()), "");
}

TEST(TString, FormatReplacesOnlyWithNonEmptyText)
{
  TString s("old");
  // An empty result leaves the old text standing, so Format cannot be used to clear a string.
  s.Format("%s", "");
  EXPECT_EQ(S(s), "old");
  s.Format("%d-%s-%.2f", 7, "x", 2.5);
  EXPECT_EQ(S(s), "7-x-2.50");
  // Longer than a 32 KiB scratch buffer: still formatted whole.
  s.Format("%40000d", 1);
  // The width pads the number with 39999 blanks, so the digit is the last character.
  EXPECT_EQ(s.Length(), 40000);
  EXPECT_EQ(s.c_str()[39999], '1');
}

TEST(TString, SplitYieldsEmptyMiddlePiecesButNoEmptyLastPiece)
{
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  // A separator closes a piece, and what follows the last one counts only if it is not empty: ","
  // gives one empty piece, "a,b," two pieces and "" none.
  const Case cases[] = {
      {"a,,b", {"a", "", "b"}}, {"a,b,", {"a", "b"}}, {",a", {"", "a"}}, {"abc", {"abc"}}, {"", {}}, {",", {""}},
  };
  for (const auto& c : cases) {
    TStringArray list;
    // Split appends to the list, so this entry must stay first and the pieces start at index 1.
    list.push_back(std::make_unique<TString>("kept"));
    TString(c.text).Split(&list, ",");
    ASSERT_EQ(list.size(), c.pieces.size() + 1) << c.text;
    EXPECT_EQ(S(*list[0]), "kept");
    for (size_t i = 0; i < c.pieces.size(); ++i)
      EXPECT_EQ(S(*list[i + 1]), c.pieces[i]) << c.text;
  }
  // A null list is accepted.
  TString("a,b").Split(nullptr, ",");
}

TEST(TString, NumbersAtTheStartOfTheText)
{
  struct IntCase {
    const char* text;
    int32_t def;
    int32_t expected;
  };
  // Empty text gives 0 and not the default, whereas a single blank gives the default. The ini
  // getters differ: there an empty value gives the default.
  const IntCase ints[] = {
      {"abc", 7, 7}, {"", 7, 0}, {"12abc", 7, 12}, {"  -3", 7, -3}, {"+4", 7, 4}, {" ", 7, 7},
  };
  for (const auto& c : ints)
    EXPECT_EQ(TString(c.text).ToInt(c.def), c.expected) << c.text;
  EXPECT_EQ(TString("x").ToInt(), 0);

  struct DoubleCase {
    const char* text;
    double def;
    double expected;
  };
  // The same rule for empty text holds here. A comma ends the number, so "3,5" is 3.
  const DoubleCase doubles[] = {
      {"1.25dB", 9, 1.25}, {"", 9, 0}, {"dB", 9, 9}, {" -2e3", 9, -2000}, {"3,5", 9, 3},
  };
  for (const auto& c : doubles)
    EXPECT_EQ(TString(c.text).ToDouble(c.def), c.expected) << c.text;
}

TEST(TString, AppendAndConcatenate)
{
  TString s("ab");
  s += static_cast<const char*>(nullptr);
  EXPECT_EQ(S(s), "ab");
  s += "cd";
  s += TString("e");
  EXPECT_EQ(S(s), "abcde");
  // The argument is the string itself, so its text must still be readable while the new buffer is
  // filled.
  s.Append(s);
  EXPECT_EQ(S(s), "abcdeabcde");
  const TString t("x");
  EXPECT_EQ(S(t + "y"), "xy");
  EXPECT_EQ(S(t + static_cast<const char*>(nullptr)), "x");
  EXPECT_EQ(S(t + TString("z")), "xz");
  EXPECT_EQ(S(t), "x");
}

TEST(TString, CaseMappingAndComparisonCoverCyrillic)
{
  // "Привет" and "пРИВЕТ" in 1251.
  TString s("\xCF\xF0\xE8\xE2\xE5\xF2 Ab");
  const TString lower = s.Lower();
  EXPECT_EQ(S(lower), "\xEF\xF0\xE8\xE2\xE5\xF2 ab");
  // Lower changes the string itself and also returns the result.
  EXPECT_EQ(S(s), S(lower));
  EXPECT_EQ(S(s.Upper()), "\xCF\xD0\xC8\xC2\xC5\xD2 AB");
  EXPECT_EQ(s.CompareNoCase("\xEF\xD0\xC8\xC2\xC5\xD2 aB"), 0);
  // The sign comes from the first difference once case is ignored: c is before d, although 'c' has
  // a higher code than 'D'.
  EXPECT_LT(TString("abc").CompareNoCase("ABD"), 0);
  EXPECT_GT(TString("abd").CompareNoCase(TString("ABC")), 0);
  EXPECT_EQ(S(TString().Lower()), "");
}

TEST(TString, EqualsComparesWholeTexts)
{
  EXPECT_TRUE(TString("abc").Equals("abc"));
  EXPECT_FALSE(TString("abc").Equals("ab"));
  EXPECT_FALSE(TString("ab").Equals("abc"));
  EXPECT_FALSE(TString("abc").Equals("ABC"));
  EXPECT_TRUE(TString("abc").Equals(TString("abc")));
  EXPECT_FALSE(TString("abc").Equals(TString("abd")));
}

TEST(StringConversion, CyrillicRoundTripsThroughCodePage1251)
{
  const TwString wide(u"Трасса Ёё №1");
  const TString narrow = ToNarrowString(wide);
  // The literal is split before the 1 because a hex escape takes all the hex digits that follow,
  // and "\xB91" would be read as one character.
  EXPECT_EQ(S(narrow),
            "\xD2\xF0\xE0\xF1\xF1\xE0 \xA8\xB8 \xB9"
            "1");
  EXPECT_EQ(narrow.Length(), 12);
  const TwString back = ToWideString(narrow);
  EXPECT_TRUE(back.Equals(u"Трасса Ёё №1"));
  EXPECT_EQ(back.Length(), 12);
  EXPECT_EQ(ToNarrowString(TwString()).Length(), 0);
  EXPECT_EQ(ToWideString(TString()).Length(), 0);
}

TEST(StringConversion, CharactersOutsideThePageBecomeQuestionMarks)
{
  const TString narrow = ToNarrowString(TwString(u"a\u4E2Db"));
  // The character is one UTF-16 unit and becomes one question mark, so the length stays 3.
  EXPECT_EQ(S(narrow), "a?b");
}

}  // namespace
