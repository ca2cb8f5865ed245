// CString: construction, searching, slicing, case, trimming, replacing,
// buffers, formatting in the wide run-time's conventions, string resources.
#include <gtest/gtest.h>

#include <afx.h>

#include <cstdint>
#include <map>
#include <string>

namespace {

// Compares CString results with exact UTF-16 text, using S to turn a CString into a
// std::u16string. S copies GetLength units instead of stopping at a terminator, so a wrong length
// fails a comparison just as wrong text does. The tests are independent of each other, but inside
// several of them a string is changed step by step, so the order of their lines matters.
std::u16string S(const CString& s) { return std::u16string(s.GetString(), static_cast<size_t>(s.GetLength())); }

TEST(CString, ConstructsFromWideNarrowAndRepeatedText)
{
  EXPECT_EQ(S(CString(u"abc")), u"abc");
  EXPECT_EQ(S(CString(u"abcdef", 3)), u"abc");
  EXPECT_EQ(S(CString(u'x', 3)), u"xxx");
  // The casts choose between the wide and the narrow constructor, as a bare nullptr would fit
  // both. Null counts as empty text.
  EXPECT_TRUE(CString(static_cast<LPCTSTR>(nullptr)).IsEmpty());
  EXPECT_TRUE(CString(static_cast<LPCSTR>(nullptr)).IsEmpty());
  // Narrow text is in the ANSI page (1251): 0xCF 0xF0 is "Пр".
  EXPECT_EQ(S(CString("\xCF\xF0iv")), u"Прiv");
  CString s;
  s = "abc";
  s += "\xE4";
  EXPECT_EQ(S(s), u"abcд");
}

TEST(CString, ConvertsToLpctstrAndCompares)
{
  CString a(u"Alpha");
  LPCTSTR p = a;
  EXPECT_EQ(std::u16string(p), u"Alpha");
  EXPECT_EQ(p[a.GetLength()], u'\0');
  EXPECT_TRUE(a == u"Alpha");
  EXPECT_TRUE(u"Alpha" == a);
  EXPECT_TRUE(a != CString(u"alpha"));
  // Compare goes by code unit: 'A' (0x41) sorts before 'a' (0x61), hence the negative result.
  EXPECT_LT(a.Compare(u"alpha"), 0);
  EXPECT_EQ(a.CompareNoCase(u"ALPHA"), 0);
  EXPECT_EQ(CString(u"Файл").CompareNoCase(u"фАЙЛ"), 0);
  EXPECT_LT(CString(u"abc").CompareNoCase(u"ABD"), 0);
  EXPECT_GT(CString(u"abd").CompareNoCase(u"ABC"), 0);
  // Usable as a map key.
  std::map<CString, int> m{{CString(u"b"), 2}, {CString(u"a"), 1}};
  // The key "a" was inserted second but comes first, so the map orders by text.
  EXPECT_EQ(m.begin()->second, 1);
}

TEST(CString, FindsCharactersAndTexts)
{
  CString s(u"a.sor.pdf");
  EXPECT_EQ(s.Find(u'.'), 1);
  // The search includes its start position: from 2 it passes the dot at 1 and finds the one at 5.
  EXPECT_EQ(s.Find(u'.', 2), 5);
  EXPECT_EQ(s.Find(u'x'), -1);
  // A start beyond either end finds nothing. It is not clamped, unlike the positions given to Mid.
  EXPECT_EQ(s.Find(u'.', 100), -1);
  EXPECT_EQ(s.Find(u'.', -1), -1);
  EXPECT_EQ(s.Find(u"sor"), 2);
  EXPECT_EQ(s.Find(u"sor", 3), -1);
  EXPECT_EQ(s.Find(u""), 0);
  EXPECT_EQ(s.ReverseFind(u'.'), 5);
  EXPECT_EQ(s.ReverseFind(u'x'), -1);
  // The earliest match in the string counts, not the order of the set: 'p' stands at 6, 'd' at 7.
  EXPECT_EQ(s.FindOneOf(u"dp"), 6);
  EXPECT_EQ(CString().ReverseFind(u'.'), -1);
}

TEST(CString, SlicesClampOutOfRangePositions)
{
  // A negative start becomes 0 without shortening the count, so {-3, 2} gives "ab". A count past
  // the end is cut, so {4, 10} gives "ef". A negative count, or a start at or after the end, gives
  // empty text.
  struct Case {
    int first, count;
    const char16_t* expected;
  } cases[] = {
      {0, 3, u"abc"}, {2, 2, u"cd"}, {4, 10, u"ef"}, {-3, 2, u"ab"}, {10, 2, u""}, {1, -1, u""}, {6, 1, u""},
  };
  CString s(u"abcdef");
  for (const auto& c : cases)
    EXPECT_EQ(S(s.Mid(c.first, c.count)), c.expected) << c.first << "," << c.count;
  EXPECT_EQ(S(s.Mid(3)), u"def");
  EXPECT_EQ(S(s.Left(2)), u"ab");
  EXPECT_EQ(S(s.Left(-1)), u"");
  EXPECT_EQ(S(s.Left(99)), u"abcdef");
  EXPECT_EQ(S(s.Right(2)), u"ef");
  EXPECT_EQ(S(s.Right(99)), u"abcdef");
  EXPECT_EQ(S(s.Right(-2)), u"");
  EXPECT_EQ(s.GetAt(1), u'b');
  EXPECT_EQ(s[5], u'f');
  EXPECT_EQ(S(s.SpanIncluding(u"abc")), u"abc");
  // The span ends at the first character from the set, here 'd' at index 3.
  EXPECT_EQ(S(s.SpanExcluding(u"dx")), u"abc");
}

TEST(CString, ChangesCaseIncludingCyrillic)
{
  CString s(u"Trace Ёлка");
  // MakeUpper changes its object in place, so a copy is used and s keeps its mixed case for the
  // next check.
  EXPECT_EQ(S(CString(s).MakeUpper()), u"TRACE ЁЛКА");
  EXPECT_EQ(S(CString(s).MakeLower()), u"trace ёлка");
  EXPECT_EQ(S(CString(u"abc").MakeReverse()), u"cba");
}

TEST(CString, TrimsWhiteSpaceAndGivenCharacters)
{
  EXPECT_EQ(S(CString(u" \t a b \r\n").Trim()), u"a b");
  EXPECT_EQ(S(CString(u"  a ").TrimLeft()), u"a ");
  EXPECT_EQ(S(CString(u"  a ").TrimRight()), u"  a");
  EXPECT_EQ(S(CString(u"   ").Trim()), u"");
  EXPECT_EQ(S(CString(u"xxaxx").Trim(u'x')), u"a");
  // The argument is a set of characters, not a sequence, so both ends are stripped whatever the
  // order.
  EXPECT_EQ(S(CString(u"-=a=-").Trim(u"=-")), u"a");
  EXPECT_EQ(S(CString(u"0012").TrimLeft(u'0')), u"12");
  EXPECT_EQ(S(CString(u"1.500").TrimRight(u"0")), u"1.5");
}

TEST(CString, ReplacesRemovesInsertsDeletes)
{
  CString s(u"a\\b\\c");
  EXPECT_EQ(s.Replace(u'\\', u'/'), 2);
  EXPECT_EQ(S(s), u"a/b/c");
  CString t(u"aaa");
  EXPECT_EQ(t.Replace(u"a", u"aa"), 3);  // replaced text is not searched again
  EXPECT_EQ(S(t), u"aaaaaa");
  EXPECT_EQ(t.Replace(u"", u"x"), 0);
  // Matches do not overlap: six letters hold three pairs.
  EXPECT_EQ(t.Replace(u"aa", u""), 3);
  EXPECT_EQ(S(t), u"");
  CString r(u"a-b-c");
  EXPECT_EQ(r.Remove(u'-'), 2);
  EXPECT_EQ(S(r), u"abc");
  // Insert and Delete return the new length, here 3 + 2 = 5.
  EXPECT_EQ(r.Insert(1, u"XY"), 5);
  EXPECT_EQ(S(r), u"aXYbc");
  // A position past the end appends instead of failing.
  EXPECT_EQ(r.Insert(99, u'!'), 6);
  EXPECT_EQ(S(r), u"aXYbc!");
  EXPECT_EQ(r.Delete(1, 2), 4);
  EXPECT_EQ(S(r), u"abc!");
  EXPECT_EQ(r.Delete(10, 2), 4);
  // The count is cut to what follows index 2, leaving two characters.
  EXPECT_EQ(r.Delete(2, 99), 2);
  EXPECT_EQ(S(r), u"ab");
}

TEST(CString, ConcatenatesAndAssignsFromItself)
{
  CString a(u"ab");
  EXPECT_EQ(S(a + u"c" + CString(u"d") + u'e'), u"abcde");
  EXPECT_EQ(S(u"x" + a), u"xab");
  EXPECT_EQ(S(u'x' + a), u"xab");
  a += a;
  EXPECT_EQ(S(a), u"abab");
  // The source points into the string's own buffer, so its text must survive while the target is
  // rewritten: "abab" from index 1 is "bab".
  a = static_cast<LPCTSTR>(a) + 1;
  EXPECT_EQ(S(a), u"bab");
  // Growing may move the buffer that the source points into. The first two units of "bab" must
  // still arrive, giving "babba".
  a.Append(a.GetString(), 2);
  EXPECT_EQ(S(a), u"babba");
}

TEST(CString, BufferRoundTrip)
{
  CString s(u"abc");
  LPTSTR p = s.GetBuffer(10);
  EXPECT_EQ(p[0], u'a');
  p[3] = u'd';
  p[4] = u'\0';
  // After direct writes the stored length is out of date; without an argument, ReleaseBuffer finds
  // it again from the terminator.
  s.ReleaseBuffer();
  EXPECT_EQ(S(s), u"abcd");
  p = s.GetBuffer(2);  // never shrinks
  EXPECT_EQ(std::u16string(p), u"abcd");
  // An explicit length cuts the text there, whatever follows in the buffer.
  s.ReleaseBuffer(2);
  EXPECT_EQ(S(s), u"ab");
  p = s.GetBufferSetLength(3);
  p[2] = u'z';
  s.ReleaseBuffer();
  EXPECT_EQ(S(s), u"abz");
  // A window-text style fill: the callee writes a NUL-terminated text.
  CString w;
  lstrcpynW(w.GetBuffer(64), u"filled", 64);
  w.ReleaseBuffer();
  EXPECT_EQ(w.GetLength(), 6);
}

TEST(CString, TokenizesAndSkipsEmptyTokens)
{
  CString s(u";a;;bc;");
  int pos = 0;
  std::u16string got;
  // Tokenize moves pos past each token and sets it to -1 when none is left, so pos, not an empty
  // token, ends the loop.
  for (CString t = s.Tokenize(u";", pos); pos != -1; t = s.Tokenize(u";", pos))
    got += S(t) + u"|";
  EXPECT_EQ(got, u"a|bc|");
}

struct FormatCase {
  const char16_t* expected;
  CString actual;
};

TEST(CString, FormatsAsTheWideRunTime)
{
  auto F = [](LPCTSTR fmt, auto... args) {
    CString s;
    s.Format(fmt, args...);
    return S(s);
  };
  CString name(u"трасса");
  // The sign counts towards the width: -42 in five places with zeros is -0042.
  EXPECT_EQ(F(u"%d|%5d|%-5d|%05d|%+d", 42, 42, 42, -42, 7), u"42|   42|42   |-0042|+7");
  EXPECT_EQ(F(u"%u %x %X %#x %o", 4000000000u, 255, 255, 255, 8), u"4000000000 ff FF 0xff 10");
  EXPECT_EQ(F(u"%ld %lu", static_cast<LONG>(-5), static_cast<DWORD>(7)), u"-5 7");
  EXPECT_EQ(
      F(u"%I64d %lld %I64u", static_cast<int64_t>(-1) << 40, static_cast<int64_t>(3), static_cast<uint64_t>(1) << 63),
      u"-1099511627776 3 9223372036854775808");
  // The h prefix keeps the low 16 bits, and 0xFFFF read as signed is -1.
  EXPECT_EQ(F(u"%hd", 65535), u"-1");
  EXPECT_EQ(F(u"%.3f %8.2f %e %g", 1.5, -2.345, 12345.678, 0.0001), u"1.500    -2.35 1.234568e+04 0.0001");
  EXPECT_EQ(F(u"%.2f", 2.5f), u"2.50");
  // The 7 shows that the argument after a long double is still read from the right place.
  EXPECT_EQ(F(u"%.1Lf|%d", static_cast<long double>(2.5), 7), u"2.5|7");
  EXPECT_EQ(F(u"[%s] [%6s] [%-6s] [%.2s]", u"ab", u"ab", u"ab", u"abc"), u"[ab] [    ab] [ab    ] [ab]");
  EXPECT_EQ(F(u"%s.sor", name), u"трасса.sor");
  // In a wide format %S and %hs take narrow text; 0xC0 is the Cyrillic А in page 1251.
  EXPECT_EQ(F(u"%S|%hs|%ls", "\xC0z", "n", u"w"), u"Аz|n|w");
  EXPECT_EQ(F(u"%c%C%lc", u'Ж', 'a', u'b'), u"Жab");
  EXPECT_EQ(F(u"%s", static_cast<LPCTSTR>(nullptr)), u"(null)");
  // Each star takes an argument ahead of its value: width 4 for 1, width 3 for 2, precision 1 for
  // 0.25. The last is an exact tie and rounds to the even digit, 0.2.
  EXPECT_EQ(F(u"%*d|%-*d|%.*f", 4, 1, 3, 2, 1, 0.25), u"   1|2  |0.2");
  // An unknown conversion loses its percent sign and keeps its letter.
  EXPECT_EQ(F(u"100%% %q"), u"100% %q");
  EXPECT_EQ(F(u"end %"), u"end %");
  EXPECT_EQ(F(u"%p", reinterpret_cast<void*>(0xABCDEF)), u"0000000000ABCDEF");
  int untouched = 5;
  // The pointer for %n is accepted but nothing is written through it.
  EXPECT_EQ(F(u"a%nb", &untouched), u"ab");
  EXPECT_EQ(untouched, 5);
}

TEST(CString, FormatMayUseItsOwnTextAndAppends)
{
  CString s(u"x");
  // The arguments are the target's own text, so the result must be complete before the old text is
  // replaced.
  s.Format(u"%s-%s", s, s);
  EXPECT_EQ(S(s), u"x-x");
  s.AppendFormat(u"+%d", 3);
  EXPECT_EQ(S(s), u"x-x+3");
  CString big;
  // The temporary lives until the end of the full expression, so its pointer is valid throughout
  // the call.
  big.Format(u"%s", static_cast<LPCTSTR>(CString(u'q', 5000)));
  EXPECT_EQ(big.GetLength(), 5000);
  big.Format(u"%01000d", 1);
  EXPECT_EQ(big.GetLength(), 1000);
}

TEST(CString, LoadStringFromAModuleWithoutStringsFails)
{
  CString s(u"kept");
  EXPECT_FALSE(s.LoadString(12345));
  EXPECT_EQ(S(s), u"kept");
  // The constructor cannot report failure, so a missing id shows as an empty string.
  EXPECT_TRUE(CString(MAKEINTRESOURCE(12345)).IsEmpty());
}

}  // namespace
