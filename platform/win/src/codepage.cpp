/*
 * Converts text between UTF-16 and three encodings: code pages 1251 and 866 through lookup tables,
 * and UTF-8 by computation. Both API calls go the same way: check the arguments, resolve the page,
 * check the flags that page allows, convert the whole text into a temporary string, and let
 * Deliver copy it out or report its size. Because of the temporary, a call that fails on its
 * arguments, flags or invalid text leaves the output buffer untouched. The win:: helpers call the
 * API twice, first for the size and then for the text.
 */
#include "win/codepage.h"

#include <array>
#include <cstring>

#include "codepage_tables.h"
#include "standin/text.h"
#include "win/error.h"

namespace {

enum class Page { Cp1251, Cp866, Utf8, Unknown };

constexpr UINT kAnsiPage = 1251;
constexpr UINT kOemPage = 866;

// The ANSI and thread pages are fixed to 1251 and the OEM page to 866, whatever the host's locale.
Page Resolve(UINT codePage)
{
  switch (codePage) {
  case CP_ACP:
  case CP_THREAD_ACP:
  case kAnsiPage:
    return Page::Cp1251;
  case CP_OEMCP:
  case kOemPage:
    return Page::Cp866;
  case CP_UTF8:
    return Page::Utf8;
  default:
    return Page::Unknown;
  }
}

struct SingleBytePage {
  std::array<char16_t, 256> toWide{};
  // Indexed by the UTF-16 unit itself; int16_t leaves room for -1 beside the byte values 0 to 255.
  std::array<int16_t, 65536> toByte{};  // -1: the page lacks the character
};

SingleBytePage BuildPage(const char16_t (&high)[128])
{
  SingleBytePage page;
  page.toByte.fill(-1);
  for (int b = 0; b < 256; ++b) {
    char16_t c = b < 0x80 ? static_cast<char16_t>(b) : high[b - 0x80];
    page.toWide[b] = c;
    // If two bytes had the same character, the higher byte would win the way back.
    page.toByte[c] = static_cast<int16_t>(b);
  }
  return page;
}

const SingleBytePage& Tables(Page page)
{
  // Each table is built once, on the first call, and the language makes that initialization
  // thread-safe.
  static const SingleBytePage cp1251 = BuildPage(win::detail::kCp1251High);
  static const SingleBytePage cp866 = BuildPage(win::detail::kCp866High);
  return page == Page::Cp866 ? cp866 : cp1251;
}

// Plain Latin letter that a missing character falls back to, 0 when none.
char BestFit(char16_t c)
{
  if (c >= 0x00C0 && c <= 0x00FF)
    return win::detail::kLatin1Base[c - 0x00C0];
  // U+FF21, for example, gives 0xFF21 - 0xFF01 + 0x21 = 0x41, the letter A.
  if (c >= 0xFF01 && c <= 0xFF5E)  // full-width ASCII
    return static_cast<char>(c - 0xFF01 + 0x21);
  return 0;
}

void AppendCodePoint(std::u16string& out, char32_t cp)
{
  if (cp >= 0x10000) {
    // The 20 bits left are split in halves: U+1F600 becomes 0xF600, whose top part 0x3D gives D83D
    // and whose low part 0x200 gives DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Decodes UTF-8; each maximal ill-formed part becomes one U+FFFD. Returns
// false when the text holds any.
bool DecodeUtf8(const unsigned char* s, size_t n, std::u16string& out)
{
  bool valid = true;
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    char32_t cp = 0;
    // C0 and C1 could only start overlong forms, so they match no branch, as do stray continuation
    // bytes and F5 upwards; need stays 0 and the byte counts as ill-formed.
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      // The narrowed second byte shuts out overlong forms after E0 and F0, surrogates after ED and
      // values above U+10FFFF after F4.
      if (b == 0xE0)
        lo = 0xA0;
      else if (b == 0xED)
        hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0)
        lo = 0x90;
      else if (b == 0xF4)
        hi = 0x8F;
    }
    // k counts the bytes accepted so far, the lead included, and stops at the first one that does
    // not fit. In E2 82 41 it ends at 2: E2 82 becomes one U+FFFD and 41 is then read afresh as A.
    size_t k = 1;
    bool ok = need > 0;
    for (; ok && k <= static_cast<size_t>(need); ++k) {
      if (i + k >= n) {
        ok = false;
        break;
      }
      unsigned char c = s[i + k];
      unsigned char first = k == 1 ? lo : 0x80;
      unsigned char last = k == 1 ? hi : 0xBF;
      if (c < first || c > last) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (ok) {
      AppendCodePoint(out, cp);
      i += need + 1;
    } else {
      out.push_back(0xFFFD);
      valid = false;
      i += k;  // the bytes taken so far form the ill-formed part
    }
  }
  return valid;
}

bool EncodeUtf8(const char16_t* s, size_t n, std::string& out)
{
  bool valid = true;
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = s[i];
    // A high surrogate followed by a low one is joined and takes two units. Any other surrogate,
    // also a high one at the end of the text, becomes U+FFFD and makes the result false.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
      valid = false;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return valid;
}

// Number of UTF-8 bytes of a code point that starts at lead.
size_t Utf8SequenceLength(unsigned char lead)
{
  // Expects a true lead byte; Deliver meets only those, since it steps through the output of
  // EncodeUtf8 from its start.
  if (lead < 0x80)
    return 1;
  if (lead >= 0xF0)
    return 4;
  if (lead >= 0xE0)
    return 3;
  return 2;
}

// Hands a converted text to the caller under the size rules of both calls.
template <class Unit>
int Deliver(const Unit* text, size_t count, Unit* out, int outSize, bool utf8)
{
  if (count > 0x7FFFFFFF) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return 0;
  }
  // A size of 0 asks for the count needed; out is not touched and may be null.
  if (outSize == 0)
    return static_cast<int>(count);
  if (count > static_cast<size_t>(outSize)) {
    // What fits is written, whole characters only.
    size_t fit = 0;
    // Four UTF-8 bytes forming two Cyrillic letters, put into a buffer of 3, stop at fit = 2: the
    // first letter is written, and the call still returns 0.
    while (fit < count) {
      size_t step = 1;
      if constexpr (sizeof(Unit) == 1) {
        if (utf8)
          step = Utf8SequenceLength(static_cast<unsigned char>(text[fit]));
      } else {
        if (text[fit] >= 0xD800 && text[fit] <= 0xDBFF && fit + 1 < count)
          step = 2;
      }
      if (fit + step > static_cast<size_t>(outSize))
        break;
      fit += step;
    }
    std::memcpy(out, text, fit * sizeof(Unit));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, text, count * sizeof(Unit));
  return static_cast<int>(count);
}

bool Overlap(const void* a, size_t aBytes, const void* b, size_t bBytes)
{
  auto pa = reinterpret_cast<uintptr_t>(a);
  auto pb = reinterpret_cast<uintptr_t>(b);
  // The ranges are half-open, so buffers that merely touch do not overlap.
  return pa < pb + bBytes && pb < pa + aBytes;
}

}  // namespace

extern "C" UINT WINAPI GetACP() { return kAnsiPage; }

extern "C" UINT WINAPI GetOEMCP() { return kOemPage; }

// Both the ANSI and the OEM page are single-byte, so no byte can lead a pair.
extern "C" BOOL WINAPI IsDBCSLeadByte(BYTE) { return FALSE; }

extern "C" int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                          LPWSTR lpWideCharStr, int cchWideChar)
{
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the terminator is converted and counted too; with an explicit length the output gets a
  // terminator only if the input holds one.
  size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  if (cchWideChar > 0 && Overlap(lpMultiByteStr, length, lpWideCharStr, static_cast<size_t>(cchWideChar) * 2)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Page page = Resolve(CodePage);
  if (page == Page::Unknown) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  std::u16string wide;
  // Enough for every page: no sequence yields more units than it has bytes, and four UTF-8 bytes
  // give two.
  wide.reserve(length);
  if (page == Page::Utf8) {
    if (dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    // Without the flag, ill-formed input is no failure and its U+FFFD marks are passed on.
    if (!DecodeUtf8(bytes, length, wide) && (dwFlags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    constexpr DWORD kKnown = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    if ((dwFlags & ~kKnown) || ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE))) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    // Every byte of both pages has a character, so MB_ERR_INVALID_CHARS
    // never fails here.
    const auto& table = Tables(page).toWide;
    bool glyphs = (dwFlags & MB_USEGLYPHCHARS) && page == Page::Cp866;
    for (size_t i = 0; i < length; ++i) {
      unsigned char b = bytes[i];
      // Byte 0 is left to the ordinary table, so a terminator stays a terminator.
      if (glyphs && b > 0 && b < 0x20)
        wide.push_back(win::detail::kCp866Glyphs[b]);
      else if (glyphs && b == 0x7F)
        wide.push_back(win::detail::kCp866Glyphs[32]);
      else
        wide.push_back(table[b]);
    }
  }
  return Deliver(wide.data(), wide.size(), lpWideCharStr, cchWideChar, false);
}

extern "C" int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                          LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                          LPBOOL lpUsedDefaultChar)
{
  if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t length = cchWideChar == -1 ? win::WideLength(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
  // Sizes are compared in bytes, hence the wide length doubled.
  if (cbMultiByte > 0 && Overlap(lpWideCharStr, length * 2, lpMultiByteStr, static_cast<size_t>(cbMultiByte))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Page page = Resolve(CodePage);
  if (page == Page::Unknown) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string narrow;
  narrow.reserve(length);
  if (page == Page::Utf8) {
    if (dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
    // UTF-8 has no default character.
    if (lpDefaultChar || lpUsedDefaultChar) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (!EncodeUtf8(lpWideCharStr, length, narrow) && (dwFlags & WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    return Deliver(narrow.data(), narrow.size(), lpMultiByteStr, cbMultiByte, true);
  }
  constexpr DWORD kKnown = WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
  if (dwFlags & ~kKnown) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // Cleared before the loop, which can then only set it; a call that merely asks for the size
  // reports it as well.
  if (lpUsedDefaultChar)
    *lpUsedDefaultChar = FALSE;
  // Only the first byte of the caller's default is used.
  const char fallback = lpDefaultChar ? lpDefaultChar[0] : '?';
  const bool bestFit = !(dwFlags & WC_NO_BEST_FIT_CHARS);
  const auto& table = Tables(page).toByte;
  for (size_t i = 0; i < length; ++i) {
    // Units are looked up one by one, so the halves of a surrogate pair are each replaced
    // separately.
    int16_t b = table[lpWideCharStr[i]];
    if (b >= 0) {
      narrow.push_back(static_cast<char>(b));
      continue;
    }
    // A best fit does not count as use of the default character: U+FF21 becomes A and the flag
    // stays FALSE.
    char fit = bestFit ? BestFit(lpWideCharStr[i]) : 0;
    if (fit) {
      narrow.push_back(fit);
    } else {
      narrow.push_back(fallback);
      if (lpUsedDefaultChar)
        *lpUsedDefaultChar = TRUE;
    }
  }
  return Deliver(narrow.data(), narrow.size(), lpMultiByteStr, cbMultiByte, false);
}

namespace win {

std::u16string MultiByteToWide(UINT codePage, std::string_view text)
{
  if (text.empty() || text.size() > 0x7FFFFFFF)
    return {};
  // The length is passed explicitly, so embedded zeros survive and no terminator is added. An
  // unknown page gives n = 0 and thus an empty string.
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  if (n > 0)
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string WideToMultiByte(UINT codePage, std::u16string_view text)
{
  if (text.empty() || text.size() > 0x7FFFFFFF)
    return {};
  // Flags of 0 allow best fits and put '?' for what the page lacks; in UTF-8, lone surrogates
  // become U+FFFD.
  int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  if (n > 0)
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace win
