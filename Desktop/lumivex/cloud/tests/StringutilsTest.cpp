/*
 * Checks the text conversions in both directions: UTF-16 and UTF-8 with explicit lengths, and byte
 * strings and BSTR with one character per byte. Each table pairs an input with its counterpart,
 * and a row is run forward and then back.
 */
#include <gtest/gtest.h>

#include <string>

#include "cloud/Stringutils.h"
#include "win/oleauto.h"

namespace {

// Owns the BSTR for one scope; a copy would free the same string twice.
struct BstrHolder {
  BSTR Text;
  ~BstrHolder() { SysFreeString(Text); }
};

TEST(Utf8, ConvertsBothWaysWithExactLengths)
{
  const struct {
    std::u16string Wide;
    std::string Utf8;
  } cases[] = {
      {u"", ""},
      {u"\u00E9", "\xC3\xA9"},
      {u"Trace A-\u20AC", "Trace A-\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(u"ab\0", 3), std::string("ab\0", 3)},  // a counted terminator stays in
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideToUtf8(c.Wide.data(), static_cast<int>(c.Wide.size())), c.Utf8);
    EXPECT_EQ(Utf8ToWide(c.Utf8.data(), static_cast<int>(c.Utf8.size())), c.Wide);
  }
}

TEST(OneBytePerCharacter, BytesBecomeLatin1CharactersAndBack)
{
  const struct {
    std::string Bytes;
    std::u16string Bstr;
  } cases[] = {
      {"", u""},
      {"\xC3\xA9", u"\u00C3\u00A9"},
      {std::string("ab\0cd", 5), u"ab"},  // ends at the zero byte
      {"\x01\x7F\x80\xFF", u"\u0001\u007F\u0080\u00FF"},
  };
  for (const auto& c : cases) {
    BstrHolder bstr{StringToBstr(c.Bytes)};
    ASSERT_NE(bstr.Text, nullptr);
    EXPECT_EQ(std::u16string(bstr.Text), c.Bstr);
    // Only the bytes before the first zero come back: "ab\0cd" reads as two characters, so
    // substr(0, 2) expects "ab".
    EXPECT_EQ(WideToString(bstr.Text), c.Bytes.substr(0, c.Bstr.size()));
  }
  std::string every;
  for (int b = 1; b < 256; ++b)
    every.push_back(static_cast<char>(b));
  BstrHolder all{StringToBstr(every)};
  EXPECT_EQ(WideToString(all.Text), every);
}

TEST(OneBytePerCharacter, ACharacterAboveLatin1EndsTheTextWithZeros)
{
  EXPECT_EQ(WideToString(u"\u0100"), std::string(1, '\0'));
  // The length stays at five; from U+0100 on, each position becomes a zero byte.
  EXPECT_EQ(WideToString(u"ab\u0100cd"), std::string("ab\0\0\0", 5));
  EXPECT_EQ(WideToString(nullptr), "");
  EXPECT_EQ(WideToString(u""), "");
}

}  // namespace
