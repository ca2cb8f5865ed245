/*
 * Pins down the results of case mapping, string comparison and the basic length, copy and join
 * calls, for UTF-16 text and for bytes in code page 1251. Tests compare calls with fixed expected
 * values, so the tables in them state the rules. The case tests go from single characters to
 * strings changed in place and then to case-blind equality; the comparison tests add the sorting
 * order, in which case and hyphens count only after the letters. No test depends on another, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include <windows.h>

namespace {

TEST(Case, PairsOfSmallAndCapitalLetters)
{
  struct Pair {
    char16_t lower;
    char16_t upper;
  };
  // The distance between the two cases varies, so one fixed offset cannot pass: u'a' is 0x20 above
  // its capital, 0x0101 is 1 above, ё is 0x50 above, while ÿ (0xFF) lies below 0x0178.
  const Pair pairs[] = {
      {u'a', u'A'},     {u'z', u'Z'},     {u'à', u'À'}, {u'ö', u'Ö'}, {u'þ', u'Þ'}, {u'ÿ', 0x0178},
      {0x0101, 0x0100}, {0x017E, 0x017D}, {u'α', u'Α'}, {u'ω', u'Ω'}, {u'ά', u'Ά'}, {u'ώ', u'Ώ'},
      {u'а', u'А'},     {u'я', u'Я'},     {u'ё', u'Ё'}, {u'ђ', u'Ђ'}, {u'ѓ', u'Ѓ'}, {u'є', u'Є'},
      {u'ѕ', u'Ѕ'},     {u'і', u'І'},     {u'ї', u'Ї'}, {u'ј', u'Ј'}, {u'љ', u'Љ'}, {u'њ', u'Њ'},
      {u'ћ', u'Ћ'},     {u'ќ', u'Ќ'},     {u'ў', u'Ў'}, {u'џ', u'Џ'}, {u'ґ', u'Ґ'}, {0xFF41, 0xFF21},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(testing::Message() << std::hex << int(p.lower));
    EXPECT_EQ(win::ToUpper(p.lower), p.upper);
    EXPECT_EQ(win::ToLower(p.upper), p.lower);
    EXPECT_EQ(win::ToUpper(p.upper), p.upper);
    EXPECT_EQ(win::ToLower(p.lower), p.lower);
  }
  // Final sigma has a capital but is not the small letter of it.
  EXPECT_EQ(win::ToUpper(u'ς'), u'Σ');
  EXPECT_EQ(win::ToLower(u'Σ'), u'σ');
  // Signs and letters without case stay.
  for (char16_t c : {u'1', u'-', u'ß', u'µ', u'№', u'中', char16_t(0x00D7), char16_t(0x00F7)}) {
    // The signs 0x00D7 and 0x00F7 are 0x20 apart in the middle of the Latin-1 letters, so a
    // mapping by range alone would turn one into the other.
    EXPECT_EQ(win::ToUpper(c), c);
    EXPECT_EQ(win::ToLower(c), c);
  }
}

TEST(Case, WideStringsInPlaceAndSingleCharacters)
{
  WCHAR text[] = u"Съешь ещё этих мягких French булок, ґ";
  EXPECT_EQ(CharUpperW(text), text);
  EXPECT_EQ(std::u16string(text), u"СЪЕШЬ ЕЩЁ ЭТИХ МЯГКИХ FRENCH БУЛОК, Ґ");
  EXPECT_EQ(CharLowerW(text), text);
  EXPECT_EQ(std::u16string(text), u"съешь ещё этих мягких french булок, ґ");

  // A pointer with a zero high word carries one character.
  auto one = reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(u'ж'));
  // The result comes back in the pointer value itself, 0x0436 turning into 0x0416; no memory is
  // behind that value, so it must not be read through.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperW(one)), static_cast<uintptr_t>(u'Ж'));

  // The array has no NUL: the count alone bounds the work, so a count of 3 leaves the last letter
  // small.
  WCHAR buffer[] = {u'a', u'б', u'c', u'д'};
  EXPECT_EQ(CharUpperBuffW(buffer, 3), 3u);
  EXPECT_EQ(std::u16string(buffer, 4), u"AБCд");
  EXPECT_EQ(CharLowerBuffW(buffer, 4), 4u);
  EXPECT_EQ(std::u16string(buffer, 4), u"aбcд");
}

TEST(Case, AnsiStringsInCodePage1251)
{
  char text[] = "\xE0\xE1\xB8 abc \xB3\xA2\xB4";  // "абё abc іўґ"
  CharUpperA(text);
  EXPECT_STREQ(text, "\xC0\xC1\xA8 ABC \xB2\xA1\xA5");
  CharLowerA(text);
  EXPECT_STREQ(text, "\xE0\xE1\xB8 abc \xB3\xA2\xB4");
  // µ has no capital in the page; the sign stays.
  char sign[] = "\xB5\xB9";
  CharUpperA(sign);
  EXPECT_STREQ(sign, "\xB5\xB9");
  auto one = reinterpret_cast<LPSTR>(static_cast<uintptr_t>(0xFF));  // я
  // The value is taken as a byte of the code page, not as U+00FF, whose capital would be 0x0178.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperA(one)), 0xDFu);
}

TEST(Case, FoldAndEqualNoCase)
{
  EXPECT_EQ(win::FoldCase(u"Hard Disk\\Данные\\ёлка.sor"), u"HARD DISK\\ДАННЫЕ\\ЁЛКА.SOR");
  EXPECT_TRUE(win::EqualNoCase(u"UISTRINGS_RU.DLL", u"uistrings_ru.dll"));
  EXPECT_TRUE(win::EqualNoCase(u"Ёлка", u"ёЛКА"));
  EXPECT_TRUE(win::EqualNoCase(u"", u""));
  EXPECT_FALSE(win::EqualNoCase(u"ёлка", u"елка"));
  EXPECT_FALSE(win::EqualNoCase(u"abc", u"abcd"));
}

TEST(Compare, CaseInsensitiveCyrillic)
{
  EXPECT_EQ(lstrcmpiW(u"ПАРАМЕТРЫ", u"параметры"), 0);
  EXPECT_EQ(lstrcmpiW(u"Ёлка", u"ёЛКА"), 0);
  EXPECT_EQ(lstrcmpiW(u"Ґанок", u"ґАНОК"), 0);
  EXPECT_LT(lstrcmpiW(u"абв", u"АБГ"), 0);
  // Plain code unit order would give the opposite answer, as Я (0x042F) is below а (0x0430).
  EXPECT_GT(lstrcmpiW(u"Я", u"а"), 0);
  EXPECT_NE(lstrcmpiW(u"ёж", u"еж"), 0);
  EXPECT_EQ(lstrcmpiA("\xCF\xC0\xD0", "\xEF\xE0\xF0"), 0);  // ПАР / пар
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, u"SOR", -1, u"sor", -1), CSTR_EQUAL);
  // The count of 4 cuts off the x, so both sides are compared as four characters.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, u".PDF", 4, u".pdfx", 4), CSTR_EQUAL);
}

TEST(Compare, WordOrder)
{
  // Rows in ascending order; every earlier row sorts before every later one.
  const char16_t* order[] = {
      u"",  u" ", u"1", u"10", u"2", u"a", u"A", u"ab", u"Ab", u"b",
      u"é", u"f", u"z", u"е",  u"Е", u"ё", u"Ё", u"ж",  u"я",  u"Я",
  };
  const int n = static_cast<int>(std::size(order));
  for (int i = 0; i < n; ++i) {
    // Trying all 400 ordered pairs of the 20 rows also proves that swapping the arguments flips
    // the sign. Digits compare one by one ("10" before "2"), and case only breaks ties ("A" before
    // "ab").
    for (int j = 0; j < n; ++j) {
      SCOPED_TRACE(testing::Message() << i << " vs " << j);
      int r = lstrcmpW(order[i], order[j]);
      EXPECT_EQ(r, i < j ? -1 : (i > j ? 1 : 0));
    }
  }
  // "e" and "é" differ only by the accent: it outweighs the case.
  EXPECT_LT(lstrcmpW(u"E", u"é"), 0);
  EXPECT_LT(lstrcmpW(u"e", u"f"), 0);
  EXPECT_LT(lstrcmpA("a", "B"), 0);
  EXPECT_LT(lstrcmpA("\xE5", "\xB8"), 0);  // е before ё
  EXPECT_EQ(lstrcmpW(nullptr, nullptr), 0);
  EXPECT_LT(lstrcmpW(nullptr, u""), 0);
}

TEST(Compare, HyphensAndApostrophesCountLast)
{
  EXPECT_LT(lstrcmpW(u"co-op", u"cop"), 0);  // compared as "coop"
  // Without the hyphen both are "coop"; only then does the hyphen decide, and the string that has
  // it comes first.
  EXPECT_GT(lstrcmpW(u"coop", u"co-op"), 0);
  EXPECT_NE(lstrcmpW(u"coop", u"co-op"), 0);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, SORT_STRINGSORT, u"co-op", -1, u"cop", -1),
            CSTR_LESS_THAN);  // '-' is a sign and sorts before letters
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORESYMBOLS, u"a.b,c", -1, u"abc", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORENONSPACE, u"ёж", -1, u"еж", -1), CSTR_EQUAL);
}

TEST(Compare, BadArguments)
{
  SetLastError(0);
  // 0 means failure, since the real results are 1, 2 and 3.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, -1, u"a", -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0x40000000, u"a", -1, u"a", -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(Strings, LengthCopyAndJoin)
{
  EXPECT_EQ(lstrlenW(u"Путь"), 4);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenA("abc"), 3);
  EXPECT_EQ(lstrlenA(nullptr), 0);

  // Exactly large enough: 10 characters, 5 more from the join and the NUL make 16. Neither call is
  // told the size.
  WCHAR buffer[16];
  EXPECT_EQ(lstrcpyW(buffer, u"\\Hard Disk"), buffer);
  EXPECT_EQ(lstrcatW(buffer, u"\\Data"), buffer);
  EXPECT_EQ(std::u16string(buffer), u"\\Hard Disk\\Data");
}

TEST(Strings, CopyNCutsAndAlwaysTerminates)
{
  struct Case {
    int max;
    std::u16string expected;
  };
  // The size includes the NUL, so 5 keeps four characters.
  const Case cases[] = {{1, u""}, {2, u"a"}, {5, u"abcd"}, {6, u"abcde"}, {16, u"abcde"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max);
    WCHAR buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(lstrcpynW(buffer, u"abcde", c.max), buffer);
    EXPECT_EQ(std::u16string(buffer), c.expected);
    EXPECT_EQ(buffer[c.expected.size() + 1], u'#');  // nothing written past the NUL
  }
  // A size of 0 leaves no room even for the NUL, so the buffer must stay as it was.
  WCHAR untouched[2] = {u'#', u'#'};
  lstrcpynW(untouched, u"abc", 0);
  EXPECT_EQ(untouched[0], u'#');
}

}  // namespace
