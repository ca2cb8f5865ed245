/*
 * Converts text between UnicodeString and bytes in five encodings, and picks an encoding from a
 * byte order mark. The encoding objects are globals of this file, reached through the static
 * pointers, and kind_ alone decides which branch a method takes. GetBytes writes no mark of its
 * own: a writer puts GetPreamble in front, and a reader calls FromPreamble first and skips
 * preambleSize bytes before GetString.
 */
#include "vcl/TEncoding.h"

#include "win/codepage.h"

namespace vcl {

namespace {
TEncoding gAnsi(TEncoding::Kind::Ansi);
TEncoding gAscii(TEncoding::Kind::Ascii);
TEncoding gUtf8(TEncoding::Kind::Utf8);
TEncoding gUtf16LE(TEncoding::Kind::Utf16LE);
TEncoding gUtf16BE(TEncoding::Kind::Utf16BE);
}  // namespace

TEncoding* const TEncoding::Default = &gAnsi;
TEncoding* const TEncoding::ASCII = &gAscii;
TEncoding* const TEncoding::UTF8 = &gUtf8;
TEncoding* const TEncoding::Unicode = &gUtf16LE;
TEncoding* const TEncoding::BigEndianUnicode = &gUtf16BE;

std::vector<uint8_t> TEncoding::GetPreamble() const
{
  switch (kind_) {
  case Kind::Utf8:
    return {0xEF, 0xBB, 0xBF};
  case Kind::Utf16LE:
    return {0xFF, 0xFE};
  case Kind::Utf16BE:
    return {0xFE, 0xFF};
  default:
    return {};
  }
}

std::vector<uint8_t> TEncoding::GetBytes(const UnicodeString& text) const
{
  std::vector<uint8_t> out;
  switch (kind_) {
  case Kind::Ansi: {
    // Ansi is fixed to code page 1251, whatever the system's own setting is; GetString uses the
    // same number, and the two must stay equal for text to survive a round trip.
    std::string s = win::WideToMultiByte(1251, text.u16());
    out.assign(s.begin(), s.end());
    break;
  }
  case Kind::Ascii:
    // Goes by UTF-16 units, so a character stored as a surrogate pair becomes two question marks.
    for (char16_t c : text.u16())
      out.push_back(c < 0x80 ? static_cast<uint8_t>(c) : '?');
    break;
  case Kind::Utf8: {
    std::string s = text.ToUtf8();
    out.assign(s.begin(), s.end());
    break;
  }
  case Kind::Utf16LE:
  case Kind::Utf16BE:
    for (char16_t c : text.u16()) {
      // For U+0416, lo is 0x16 and hi is 0x04: little endian writes 16 04, big endian 04 16.
      uint8_t lo = static_cast<uint8_t>(c & 0xFF), hi = static_cast<uint8_t>(c >> 8);
      if (kind_ == Kind::Utf16LE) {
        out.push_back(lo);
        out.push_back(hi);
      } else {
        out.push_back(hi);
        out.push_back(lo);
      }
    }
    break;
  }
  return out;
}

UnicodeString TEncoding::GetString(const uint8_t* bytes, size_t count) const
{
  const char* p = reinterpret_cast<const char*>(bytes);
  switch (kind_) {
  case Kind::Ansi:
    return UnicodeString(win::MultiByteToWide(1251, std::string_view(p, count)));
  case Kind::Ascii: {
    std::u16string r;
    for (size_t i = 0; i < count; ++i)
      r += bytes[i] < 0x80 ? static_cast<char16_t>(bytes[i]) : u'?';
    return UnicodeString(r);
  }
  case Kind::Utf8:
    return UnicodeString(std::string(p, count));
  case Kind::Utf16LE:
  case Kind::Utf16BE: {
    std::u16string r;
    // An odd last byte is dropped: with count 5 the pairs at 0 and 2 are read and the loop ends at
    // 4.
    for (size_t i = 0; i + 1 < count; i += 2)
      r += kind_ == Kind::Utf16LE ? static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8))
                                  : static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]);
    return UnicodeString(r);
  }
  }
  return UnicodeString();
}

TEncoding* TEncoding::FromPreamble(const uint8_t* b, size_t n, size_t& preambleSize)
{
  // Without a known mark the size stays 0 and the result is null, which leaves the choice of
  // encoding to the caller.
  preambleSize = 0;
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    preambleSize = 3;
    return UTF8;
  }
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    preambleSize = 2;
    return Unicode;
  }
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    preambleSize = 2;
    return BigEndianUnicode;
  }
  return nullptr;
}

}  // namespace vcl
