/*
 * Maps case and compares text in word order, for UTF-16 strings and for ANSI strings in code page
 * 1251. The case functions share one table of ranges, and the comparison builds on them, so a
 * change to the table also changes sort order. ANSI text is widened byte by byte first, and its
 * case mapping goes back to a byte afterwards. A comparison turns each text into weights and
 * passes over them for alphabet position, accent and capital in turn, until one pass finds a
 * difference.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "codepage_tables.h"
#include "standin/text.h"
#include "win/codepage.h"
#include "win/error.h"

namespace win {

char16_t ToUpper(char16_t c)
{
  if (c < 0x80)
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  for (int i = 0; i < detail::kCaseRangeCount; ++i) {
    const auto& r = detail::kCaseRanges[i];
    // In a range with step 2 only every second code is a small letter; the codes between them do
    // not match and stay as they are.
    if (c >= r.lower && c <= r.lowerLast && (c - r.lower) % r.step == 0)
      return static_cast<char16_t>(c + r.delta);
  }
  return c;
}

char16_t ToLower(char16_t c)
{
  if (c < 0x80)
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  for (int i = 0; i < detail::kCaseRangeCount; ++i) {
    const auto& r = detail::kCaseRanges[i];
    // Such a range serves ToUpper only, so ToLower(ToUpper(c)) need not give c back.
    if (r.oneWay)
      continue;
    int upper = c - r.delta;  // the small letter this capital would come from
    if (upper >= r.lower && upper <= r.lowerLast && (upper - r.lower) % r.step == 0)
      return static_cast<char16_t>(upper);
  }
  return c;
}

// Folding to capitals, as the originals' file systems match names.
std::u16string FoldCase(std::u16string_view text)
{
  std::u16string out(text);
  for (auto& c : out)
    c = ToUpper(c);
  return out;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b)
{
  // ToUpper maps one unit to one unit, so texts of different length cannot match.
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && ToUpper(a[i]) != ToUpper(b[i]))
      return false;
  return true;
}

}  // namespace win

namespace {

// CharUpper and CharLower take either a string or a single character in the low 16 bits of the
// pointer. Nothing above those bits means a character, and null falls under this too.
bool IsSingleChar(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }

char16_t AnsiToWide(unsigned char b) { return b < 0x80 ? b : win::detail::kCp1251High[b - 0x80]; }

// The 1251 byte of a character, or -1.
int WideToAnsi(char16_t c)
{
  if (c < 0x80)
    return c;
  // The table index is the byte less 0x80, so a match at index 0x10 gives byte 0x90.
  for (int i = 0; i < 128; ++i)
    if (win::detail::kCp1251High[i] == c)
      return 0x80 + i;
  return -1;
}

// A character whose other case is not in the code page keeps its byte, so a string mapped in place
// does not change length.
unsigned char AnsiCase(unsigned char b, bool upper)
{
  char16_t w = AnsiToWide(b);
  char16_t m = upper ? win::ToUpper(w) : win::ToLower(w);
  int back = m == w ? -1 : WideToAnsi(m);
  return back < 0 ? b : static_cast<unsigned char>(back);
}

// ---- Comparison in word order -------------------------------------------

// One character's collation: alphabet position (primary), accent
// (secondary), capital (tertiary).
struct Weight {
  // The class (sign, digit, other) in the bits from 16 up, the capital form of the base character
  // below.
  uint32_t primary;
  uint8_t accent;
  uint8_t capital;
};

bool IsSymbol(char16_t c, bool letter)
{
  // Letters are ruled out first, since the range below 0x0100 contains them as well as signs.
  if (letter || (c >= u'0' && c <= u'9'))
    return false;
  return c < 0x0100 || (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F);
}

Weight WeightOf(char16_t c, DWORD flags)
{
  // Brings full-width forms down to ASCII: 0xFF21 becomes 0x41, 'A'.
  if ((flags & NORM_IGNOREWIDTH) && c >= 0xFF01 && c <= 0xFF5E)
    c = static_cast<char16_t>(c - 0xFF01 + 0x21);
  char16_t base = c;
  uint8_t accent = 0;
  if (c >= 0x00C0 && c <= 0x00FF && win::detail::kLatin1Base[c - 0x00C0]) {
    base = static_cast<char16_t>(win::detail::kLatin1Base[c - 0x00C0]);
    accent = 1;
  } else if (c == 0x0401 || c == 0x0451) {  // Ё sorts as Е with its diaeresis
    base = static_cast<char16_t>(c == 0x0401 ? 0x0415 : 0x0435);
    accent = 1;
  }
  char16_t upper = win::ToUpper(base);
  // A character is a letter when either case mapping changes it.
  bool letter = upper != base || win::ToLower(base) != base;
  // Signs sort before digits and digits before the rest: '5' gives 0x10035, while 'a' and 'A' both
  // give 0x20041 and differ only in the capital field.
  uint32_t cls = IsSymbol(c, letter) ? 0 : (c >= u'0' && c <= u'9') ? 1 : 2;
  return {(cls << 16) | upper, accent, static_cast<uint8_t>(letter && upper == base)};
}

// Characters that take part in the first passes: word order sets hyphens and
// apostrophes aside, NORM_IGNORESYMBOLS all signs.
std::vector<Weight> Weights(const char16_t* s, size_t n, DWORD flags, bool& setAside)
{
  std::vector<Weight> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char16_t c = s[i];
    if (!(flags & SORT_STRINGSORT) && (c == u'-' || c == u'\'')) {
      // Set here but not cleared, so one flag can serve both texts of a comparison.
      setAside = true;
      continue;
    }
    Weight w = WeightOf(c, flags);
    if ((flags & NORM_IGNORESYMBOLS) && (w.primary >> 16) == 0)
      continue;
    out.push_back(w);
  }
  return out;
}

// Length decides only when one list is the beginning of the other. After a primary pass of 0 both
// lists are equally long, so the later passes compare pair by pair.
template <class Field>
int ComparePass(const std::vector<Weight>& a, const std::vector<Weight>& b, Field field)
{
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto x = field(a[i]);
    auto y = field(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Each pass covers the whole text before the next begins, so a later letter outweighs an earlier
// capital: "Ab" comes before "ac" because b is before c. Returns -1, 0 or 1.
int Collate(const char16_t* a, size_t na, const char16_t* b, size_t nb, DWORD flags)
{
  bool setAside = false;
  auto wa = Weights(a, na, flags, setAside);
  auto wb = Weights(b, nb, flags, setAside);
  if (int r = ComparePass(wa, wb, [](const Weight& w) { return w.primary; }))
    return r;
  if (!(flags & NORM_IGNORENONSPACE))
    if (int r = ComparePass(wa, wb, [](const Weight& w) { return w.accent; }))
      return r;
  if (!(flags & NORM_IGNORECASE))
    if (int r = ComparePass(wa, wb, [](const Weight& w) { return w.capital; }))
      return r;
  if (setAside && !(flags & NORM_IGNORESYMBOLS)) {
    // Equal but for hyphens and apostrophes: the full texts decide.
    std::u16string fa(a, na), fb(b, nb);
    if (flags & NORM_IGNORECASE) {
      fa = win::FoldCase(fa);
      fb = win::FoldCase(fb);
    }
    // "co-op" and "coop" tie in the passes above; here '-' (0x2D) meets 'o' (0x6F), so "co-op"
    // comes first.
    int r = fa.compare(fb);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  return 0;
}

size_t WideLen(LPCWSTR s) { return win::WideLength(s); }

// Null equals null and sorts before any text, even an empty one.
int CompareOrNull(LPCWSTR a, LPCWSTR b, DWORD flags)
{
  if (!a || !b)
    return a == b ? 0 : (a ? 1 : -1);
  return Collate(a, WideLen(a), b, WideLen(b), flags);
}

std::u16string AnsiText(LPCSTR s)
{
  std::u16string out;
  for (; *s; ++s)
    out.push_back(AnsiToWide(static_cast<unsigned char>(*s)));
  return out;
}

int CompareAnsi(LPCSTR a, LPCSTR b, DWORD flags)
{
  if (!a || !b)
    return a == b ? 0 : (a ? 1 : -1);
  std::u16string wa = AnsiText(a), wb = AnsiText(b);
  return Collate(wa.data(), wa.size(), wb.data(), wb.size(), flags);
}

}  // namespace

extern "C" {

// A single character comes back in the return value; a string is changed in place and returned.
LPWSTR WINAPI CharUpperW(LPWSTR lpsz)
{
  if (IsSingleChar(lpsz))
    return reinterpret_cast<LPWSTR>(
        static_cast<uintptr_t>(win::ToUpper(static_cast<char16_t>(reinterpret_cast<uintptr_t>(lpsz)))));
  for (WCHAR* p = lpsz; *p; ++p)
    *p = win::ToUpper(*p);
  return lpsz;
}

LPWSTR WINAPI CharLowerW(LPWSTR lpsz)
{
  if (IsSingleChar(lpsz))
    return reinterpret_cast<LPWSTR>(
        static_cast<uintptr_t>(win::ToLower(static_cast<char16_t>(reinterpret_cast<uintptr_t>(lpsz)))));
  for (WCHAR* p = lpsz; *p; ++p)
    *p = win::ToLower(*p);
  return lpsz;
}

// Works by count, so it needs no terminator and goes on past embedded zeros.
DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength)
{
  if (!lpsz)
    return 0;
  for (DWORD i = 0; i < cchLength; ++i)
    lpsz[i] = win::ToUpper(lpsz[i]);
  return cchLength;
}

DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength)
{
  if (!lpsz)
    return 0;
  for (DWORD i = 0; i < cchLength; ++i)
    lpsz[i] = win::ToLower(lpsz[i]);
  return cchLength;
}

LPSTR WINAPI CharUpperA(LPSTR lpsz)
{
  if (IsSingleChar(lpsz))
    return reinterpret_cast<LPSTR>(
        static_cast<uintptr_t>(AnsiCase(static_cast<unsigned char>(reinterpret_cast<uintptr_t>(lpsz)), true)));
  for (char* p = lpsz; *p; ++p)
    *p = static_cast<char>(AnsiCase(static_cast<unsigned char>(*p), true));
  return lpsz;
}

LPSTR WINAPI CharLowerA(LPSTR lpsz)
{
  if (IsSingleChar(lpsz))
    return reinterpret_cast<LPSTR>(
        static_cast<uintptr_t>(AnsiCase(static_cast<unsigned char>(reinterpret_cast<uintptr_t>(lpsz)), false)));
  for (char* p = lpsz; *p; ++p)
    *p = static_cast<char>(AnsiCase(static_cast<unsigned char>(*p), false));
  return lpsz;
}

int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) { return CompareOrNull(lpString1, lpString2, 0); }

int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2)
{
  return CompareOrNull(lpString1, lpString2, NORM_IGNORECASE);
}

int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2) { return CompareAnsi(lpString1, lpString2, 0); }

int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) { return CompareAnsi(lpString1, lpString2, NORM_IGNORECASE); }

int WINAPI CompareStringW(LCID, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2)
{
  if (!lpString1 || !lpString2 || cchCount1 < -1 || cchCount2 < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  constexpr DWORD kKnown = NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS | NORM_IGNOREKANATYPE |
                           NORM_IGNOREWIDTH | SORT_STRINGSORT;
  if (dwCmpFlags & ~kKnown) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // -1 stands for a text that ends at its zero, while 0 is a valid empty text.
  size_t n1 = cchCount1 < 0 ? WideLen(lpString1) : static_cast<size_t>(cchCount1);
  size_t n2 = cchCount2 < 0 ? WideLen(lpString2) : static_cast<size_t>(cchCount2);
  // Shifts -1, 0 and 1 to 1, 2 and 3, which leaves 0 free to mean failure.
  return Collate(lpString1, n1, lpString2, n2, dwCmpFlags) + 2;
}

int WINAPI lstrlenW(LPCWSTR lpString) { return static_cast<int>(WideLen(lpString)); }

int WINAPI lstrlenA(LPCSTR lpString) { return lpString ? static_cast<int>(std::strlen(lpString)) : 0; }

LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2)
{
  if (!lpString1 || !lpString2)
    return nullptr;
  size_t n = WideLen(lpString2);
  // Takes the terminator along, and memmove allows the two strings to overlap.
  std::memmove(lpString1, lpString2, (n + 1) * sizeof(WCHAR));
  return lpString1;
}

LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength)
{
  if (!lpString1 || !lpString2)
    return nullptr;
  // Without room for even the terminator nothing is written.
  if (iMaxLength <= 0)
    return lpString1;
  int i = 0;
  // Leaves one place for the zero: a limit of 4 copies "abcdef" as "abc".
  for (; i < iMaxLength - 1 && lpString2[i]; ++i)
    lpString1[i] = lpString2[i];
  lpString1[i] = 0;
  return lpString1;
}

LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2)
{
  if (!lpString1 || !lpString2)
    return nullptr;
  // The caller must provide room for both texts and the zero.
  lstrcpyW(lpString1 + WideLen(lpString1), lpString2);
  return lpString1;
}

}  // extern "C"
