/*
 * Checks the conversions of MultiByteToWideChar and WideCharToMultiByte for pages 1251, 866 and
 * UTF-8: sizes, mappings, flags, replacement characters and error codes. Two helpers make the
 * usual pair of calls, a size query and then the conversion, and fail the test when the two counts
 * disagree; the tests of buffer limits and errors call the functions directly. Where an error code
 * is checked, the last error is set to 0 first, so that a code left by an earlier call cannot
 * satisfy the check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// Gives the 255 bytes 0x01 to 0xFF in order; zero is left out. The counter is an int because an
// unsigned char would wrap before reaching 256 and the loop would not end.
std::string AllBytes()
{
  std::string bytes;
  for (int b = 1; b < 256; ++b)
    bytes.push_back(static_cast<char>(b));
  return bytes;
}

// Passes an explicit length, so the result holds no terminator. A failed size query gives 0 and
// thus an empty string, which is also what empty input yields, since a length of 0 is refused.
std::u16string ToWide(UINT cp, const std::string& bytes, DWORD flags = 0)
{
  int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n), n);
  return out;
}

// Both calls get usedDefault, so the caller sees the value left by the conversion, not the size
// query. It has to stay null for CP_UTF8, which refuses the pointer.
std::string ToBytes(UINT cp, const std::u16string& wide, BOOL* usedDefault = nullptr, DWORD flags = 0)
{
  int n = WideCharToMultiByte(cp, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, usedDefault);
  std::string out(static_cast<size_t>(n), '\0');
  EXPECT_EQ(
      WideCharToMultiByte(cp, flags, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, usedDefault),
      n);
  return out;
}

TEST(CodePage, SystemPagesAreCyrillic)
{
  EXPECT_EQ(GetACP(), 1251u);
  EXPECT_EQ(GetOEMCP(), 866u);
  // Both pages are single-byte, so no value may be reported as the first half of a pair.
  for (int b = 0; b < 256; ++b)
    EXPECT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(b)));
}

TEST(CodePage, EveryByteSurvivesTheRoundTrip)
{
  // CP_ACP and CP_OEMCP stand for the system's pages, here 1251 and 866, and must behave like the
  // explicit numbers.
  for (UINT cp : {1251u, 866u, static_cast<UINT>(CP_ACP), static_cast<UINT>(CP_OEMCP)}) {
    SCOPED_TRACE(cp);
    std::string bytes = AllBytes();
    // The strict flag turns a byte without a mapping into a failure, so equal sizes show that all
    // 255 bytes have a character.
    std::u16string wide = ToWide(cp, bytes, MB_ERR_INVALID_CHARS);
    ASSERT_EQ(wide.size(), bytes.size());
    // Starts as TRUE so that the check below passes only if the conversion clears it.
    BOOL usedDefault = TRUE;
    EXPECT_EQ(ToBytes(cp, wide, &usedDefault, WC_NO_BEST_FIT_CHARS), bytes);
    EXPECT_FALSE(usedDefault);
    // No two bytes share a character.
    std::u16string sorted = wide;
    // Sorting brings equal characters together, which lets adjacent_find detect a duplicate.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  }
}

TEST(CodePage, KnownMappings)
{
  struct Row {
    UINT cp;
    unsigned char byte;
    char16_t wide;
  };
  // In 1251 the letters from 0xC0 lie 0x350 below their code points: 0xC0 + 0x350 = 0x0410. In 866
  // the distance is 0x390 up to 0xAF, then 0x360 from 0xE0, because box-drawing characters sit
  // between: 0xE0 + 0x360 = 0x0440. Byte 0x98 of 1251 maps to the control character of the same
  // number.
  const Row rows[] = {
      {1251, 0x41, u'A'},   {1251, 0xC0, 0x0410}, {1251, 0xFF, 0x044F}, {1251, 0xA8, 0x0401}, {1251, 0xB8, 0x0451},
      {1251, 0xB9, 0x2116}, {1251, 0x80, 0x0402}, {1251, 0x88, 0x20AC}, {1251, 0x96, 0x2013}, {1251, 0x98, 0x0098},
      {1251, 0xA0, 0x00A0}, {1251, 0xA5, 0x0490}, {1251, 0xB4, 0x0491}, {1251, 0xB2, 0x0406}, {1251, 0xAF, 0x0407},
      {1251, 0xBD, 0x0405}, {866, 0x80, 0x0410},  {866, 0x9F, 0x042F},  {866, 0xA0, 0x0430},  {866, 0xAF, 0x043F},
      {866, 0xE0, 0x0440},  {866, 0xEF, 0x044F},  {866, 0xF0, 0x0401},  {866, 0xF1, 0x0451},  {866, 0xB0, 0x2591},
      {866, 0xC4, 0x2500},  {866, 0xDB, 0x2588},  {866, 0xFC, 0x2116},  {866, 0xFF, 0x00A0},  {866, 0x7F, 0x007F},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.cp << " byte " << int(row.byte));
    char in = static_cast<char>(row.byte);
    WCHAR out = 0;
    ASSERT_EQ(MultiByteToWideChar(row.cp, 0, &in, 1, &out, 1), 1);
    EXPECT_EQ(out, row.wide);
    char back = 0;
    ASSERT_EQ(WideCharToMultiByte(row.cp, 0, &out, 1, &back, 1, nullptr, nullptr), 1);
    EXPECT_EQ(static_cast<unsigned char>(back), row.byte);
  }
}

TEST(CodePage, GlyphCharsOnlyForTheOemPage)
{
  const char in[] = {0x01, 0x03, 0x7F};
  WCHAR out[3] = {};
  // With the flag, 866 gives the pictures of the control codes: 0x01 becomes a smiling face, 0x03
  // a heart and 0x7F a house.
  ASSERT_EQ(MultiByteToWideChar(866, MB_USEGLYPHCHARS, in, 3, out, 3), 3);
  EXPECT_EQ(out[0], 0x263A);
  EXPECT_EQ(out[1], 0x2665);
  EXPECT_EQ(out[2], 0x2302);
  // Page 1251 accepts the flag but keeps the control codes as they are.
  ASSERT_EQ(MultiByteToWideChar(1251, MB_USEGLYPHCHARS, in, 3, out, 3), 3);
  EXPECT_EQ(out[0], 0x0001);
  EXPECT_EQ(out[2], 0x007F);
}

TEST(CodePage, TerminatedInputCountsItsNul)
{
  const char text[] = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет" in 1251
  // Length -1 means up to and including the NUL: six letters and the terminator make 7.
  EXPECT_EQ(MultiByteToWideChar(1251, 0, text, -1, nullptr, 0), 7);
  WCHAR out[16];
  // The filler shows which elements a call left untouched.
  std::fill(std::begin(out), std::end(out), u'#');
  ASSERT_EQ(MultiByteToWideChar(1251, 0, text, -1, out, 16), 7);
  EXPECT_EQ(std::u16string(out), u"Привет");

  // With an explicit length no terminator is added.
  std::fill(std::begin(out), std::end(out), u'#');
  ASSERT_EQ(MultiByteToWideChar(1251, 0, text, 3, out, 16), 3);
  EXPECT_EQ(out[3], u'#');

  EXPECT_EQ(WideCharToMultiByte(1251, 0, u"Привет", -1, nullptr, 0, nullptr, nullptr), 7);
  char narrow[16];
  ASSERT_EQ(WideCharToMultiByte(1251, 0, u"Привет", -1, narrow, 16, nullptr, nullptr), 7);
  EXPECT_STREQ(narrow, text);

  // "dummy_content" with its terminator: 14 bytes, as the code-page probe asks.
  EXPECT_EQ(MultiByteToWideChar(1251, 0, "dummy_content", 14, nullptr, 0), 14);
}

TEST(CodePage, TooSmallBufferFailsWithInsufficientBuffer)
{
  WCHAR wide[4] = {u'#', u'#', u'#', u'#'};
  SetLastError(0);
  // Six letters and the NUL need 7 elements, but only 4 are there.
  EXPECT_EQ(MultiByteToWideChar(1251, 0, "abcdef", -1, wide, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // The exact size is enough.
  EXPECT_EQ(MultiByteToWideChar(1251, 0, "abc", -1, wide, 4), 4);

  char narrow[3];
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(1251, 0, u"abc", -1, narrow, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  // UTF-8: a character never splits across the end of the buffer.
  char utf8[4] = {'#', '#', '#', '#'};
  SetLastError(0);
  // The text needs 1 + 2 + 2 = 5 bytes. After the first three, one byte is free, and half a letter
  // must not go into it.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"aЖЖ", 3, utf8, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(utf8[3], '#');
}

TEST(CodePage, BadArgumentsAndFlags)
{
  struct Case {
    const char* what;
    UINT cp;
    DWORD flags;
    const char* in;
    int inLen;
    bool withOut;
    int outLen;
    DWORD error;
  };
  // A bad pointer, length or page gives ERROR_INVALID_PARAMETER; a flag the page does not take, or
  // a contradictory pair, gives ERROR_INVALID_FLAGS.
  const Case cases[] = {
      {"null input", 1251, 0, nullptr, -1, true, 8, ERROR_INVALID_PARAMETER},
      {"empty length", 1251, 0, "a", 0, true, 8, ERROR_INVALID_PARAMETER},
      {"length below -1", 1251, 0, "a", -2, true, 8, ERROR_INVALID_PARAMETER},
      {"negative output", 1251, 0, "a", 1, true, -1, ERROR_INVALID_PARAMETER},
      {"output size without buffer", 1251, 0, "a", 1, false, 8, ERROR_INVALID_PARAMETER},
      {"unknown page", 12345, 0, "a", 1, true, 8, ERROR_INVALID_PARAMETER},
      {"UTF-8 with precomposed", CP_UTF8, MB_PRECOMPOSED, "a", 1, true, 8, ERROR_INVALID_FLAGS},
      {"unknown flag", 1251, 0x1000, "a", 1, true, 8, ERROR_INVALID_FLAGS},
      {"precomposed and composite", 1251, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, true, 8, ERROR_INVALID_FLAGS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WCHAR out[8];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.cp, c.flags, c.in, c.inLen, c.withOut ? out : nullptr, c.outLen), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Flags the Cyrillic pages accept.
  WCHAR out[4];
  EXPECT_EQ(MultiByteToWideChar(1251, MB_PRECOMPOSED, "ab", 2, out, 4), 2);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "ab", 2, out, 4), 2);

  char narrow[8];
  BOOL used = FALSE;
  SetLastError(0);
  // UTF-8 can encode all characters, so it refuses both a default character and the pointer that
  // reports its use.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 8, "?", nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 8, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  // The two flags are not interchangeable: WC_NO_BEST_FIT_CHARS is refused for UTF-8, and
  // WC_ERR_INVALID_CHARS for 1251.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, u"a", 1, narrow, 8, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(1251, WC_ERR_INVALID_CHARS, u"a", 1, narrow, 8, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(1251, 0, nullptr, -1, narrow, 8, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CodePage, MissingCharactersTakeTheDefault)
{
  // Ω and the CJK letter are not in 1251; Ж is.
  const std::u16string text = u"Ж\u03A9\u4E2D";
  BOOL used = FALSE;
  char out[8] = {};
  // Without a default from the caller, the page's own question mark is used, one for each missing
  // character.
  ASSERT_EQ(WideCharToMultiByte(1251, 0, text.data(), 3, out, 8, nullptr, &used), 3);
  EXPECT_EQ(std::string(out, 3), "\xC6??");
  EXPECT_TRUE(used);

  used = FALSE;
  ASSERT_EQ(WideCharToMultiByte(1251, 0, text.data(), 3, out, 8, "*", &used), 3);
  EXPECT_EQ(std::string(out, 3), "\xC6**");
  EXPECT_TRUE(used);

  // The size query reports the use of the default as well.
  used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(1251, 0, text.data(), 3, nullptr, 0, nullptr, &used), 3);
  EXPECT_TRUE(used);

  used = TRUE;
  ASSERT_EQ(WideCharToMultiByte(1251, 0, u"Ёж", 2, out, 8, nullptr, &used), 2);
  EXPECT_FALSE(used);
}

TEST(CodePage, BestFitUnlessRefused)
{
  const std::u16string text = u"café\uFF21";  // é and full-width A are not in 1251
  BOOL used = TRUE;
  // Best fit puts a similar character in place of a missing one, é as e, and does not count as use
  // of the default.
  EXPECT_EQ(ToBytes(1251, text, &used), "cafeA");
  EXPECT_FALSE(used);
  EXPECT_EQ(ToBytes(1251, text, &used, WC_NO_BEST_FIT_CHARS), "caf??");
  EXPECT_TRUE(used);
}

TEST(CodePage, Utf8RoundTrip)
{
  const std::u16string text = u"Рефлектограмма №1 \U0001F600 ok";
  std::string utf8 = ToBytes(CP_UTF8, text);
  // The cast is needed where u8 literals have the type char8_t, as in C++20.
  EXPECT_EQ(utf8, std::string(reinterpret_cast<const char*>(u8"Рефлектограмма №1 \U0001F600 ok")));
  EXPECT_EQ(ToWide(CP_UTF8, utf8), text);
  // 0xD0 0x9F is one letter in UTF-8 and two in 1251.
  EXPECT_EQ(ToWide(CP_UTF8, "\xD0\x9F"), u"П");
  EXPECT_EQ(ToWide(1251, "\xD0\x9F"), u"Р\u045F");
}

TEST(CodePage, InvalidUtf8)
{
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string wide;
  };
  // An incomplete but so far valid sequence becomes one U+FFFD: E2 82 gives one. Where the second
  // byte is not allowed after the lead, the bytes are replaced singly: E0 80 AF gives three.
  const Case cases[] = {
      {"lone continuation", "a\x80z", u"a\uFFFDz"},
      {"truncated at the end", "a\xE2\x82", u"a\uFFFD"},
      {"truncated before ASCII", "\xE2\x82z", u"\uFFFDz"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead", "\xFF", u"\uFFFD"},
      {"valid four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ToWide(CP_UTF8, c.bytes), c.wide);
    // The expected text tells whether the input is valid, as no valid row contains U+FFFD itself.
    bool valid = c.wide.find(u'\uFFFD') == std::u16string::npos;
    WCHAR out[16];
    SetLastError(0);
    int n =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()), out, 16);
    if (valid) {
      EXPECT_EQ(n, static_cast<int>(c.wide.size()));
    } else {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
  }
}

TEST(CodePage, LoneSurrogatesToUtf8)
{
  const WCHAR lone[] = {u'a', 0xD800, u'b'};
  char out[16];
  // The lone surrogate becomes U+FFFD, three bytes in UTF-8, so the total is 1 + 3 + 1 = 5.
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 3, out, 16, nullptr, nullptr), 5);
  // The literal is split because b is a hex digit and would otherwise be read as part of the \xBD
  // escape.
  EXPECT_EQ(std::string(out, 5),
            "a\xEF\xBF\xBD"
            "b");
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, out, 16, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePage, WholeTextHelpers)
{
  EXPECT_EQ(win::MultiByteToWide(1251, "\xC6\xE8\xE7\xED\xFC"), u"Жизнь");
  EXPECT_EQ(win::WideToMultiByte(1251, u"Жизнь\u03A9"), "\xC6\xE8\xE7\xED\xFC?");
  EXPECT_EQ(win::WideToMultiByte(CP_OEMCP, u"Ёж"), "\xF0\xA6");
  // The helper reports an unknown page only by an empty string, the same result as for empty
  // input.
  EXPECT_EQ(win::MultiByteToWide(777, "abc"), u"");
  EXPECT_EQ(win::MultiByteToWide(1251, ""), u"");
}

}  // namespace
