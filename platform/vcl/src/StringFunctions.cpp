/*
 * Trims, maps case, compares, searches, replaces and quotes UnicodeString values. PosEx and
 * ExtractQuotedStr take and give 1-based positions but work on the underlying std::u16string with
 * 0-based offsets, hence the shifts by one at their edges. The plain case functions and
 * CompareText change ASCII letters only, whereas the Ansi ones go through the win helpers or the
 * user's locale.
 */
#include "vcl/StringFunctions.h"

#include "win/codepage.h"

namespace vcl {

namespace {

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? c - 32 : c; }
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }

// Works on single code units, so the length never changes and the halves of a surrogate pair are
// mapped separately.
template <class F>
UnicodeString MapChars(const UnicodeString& s, F f)
{
  std::u16string r = s.u16();
  for (char16_t& c : r)
    c = f(c);
  return UnicodeString(std::move(r));
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int LocaleCompare(const UnicodeString& a, const UnicodeString& b, DWORD flags)
{
  int r = CompareStringW(LOCALE_USER_DEFAULT, flags, a.c_str(), a.Length(), b.c_str(), b.Length());
  // CompareStringW answers 1, 2 or 3 for less, equal and greater; taking off CSTR_EQUAL (2) gives
  // -1, 0 or 1.
  return r - CSTR_EQUAL;
}

}  // namespace

UnicodeString Trim(const UnicodeString& s)
{
  // Everything up to and including the space goes, so tabs, line breaks and other control
  // characters are cut too. A space, a tab, "ab" and a space give b = 2 and e = 4, hence "ab". A
  // blank string ends with b == e and gives an empty result.
  const std::u16string& d = s.u16();
  size_t b = 0, e = d.size();
  while (b < e && d[b] <= u' ')
    ++b;
  while (e > b && d[e - 1] <= u' ')
    --e;
  return UnicodeString(d.substr(b, e - b));
}

UnicodeString TrimLeft(const UnicodeString& s)
{
  const std::u16string& d = s.u16();
  size_t b = 0;
  while (b < d.size() && d[b] <= u' ')
    ++b;
  return UnicodeString(d.substr(b));
}

UnicodeString TrimRight(const UnicodeString& s)
{
  const std::u16string& d = s.u16();
  size_t e = d.size();
  while (e > 0 && d[e - 1] <= u' ')
    --e;
  return UnicodeString(d.substr(0, e));
}

UnicodeString UpperCase(const UnicodeString& s) { return MapChars(s, AsciiUpper); }
UnicodeString LowerCase(const UnicodeString& s) { return MapChars(s, AsciiLower); }
UnicodeString AnsiUpperCase(const UnicodeString& s) { return MapChars(s, win::ToUpper); }
UnicodeString AnsiLowerCase(const UnicodeString& s) { return MapChars(s, win::ToLower); }

int CompareStr(const UnicodeString& a, const UnicodeString& b) { return Sign(a.u16().compare(b.u16())); }
int CompareText(const UnicodeString& a, const UnicodeString& b)
{
  // Folding to upper case decides where the characters between the two alphabets sort: '_' (95)
  // comes after 'B' (66), so "a_" is greater than "ab".
  return Sign(UpperCase(a).u16().compare(UpperCase(b).u16()));
}
bool SameText(const UnicodeString& a, const UnicodeString& b) { return CompareText(a, b) == 0; }
int AnsiCompareStr(const UnicodeString& a, const UnicodeString& b) { return LocaleCompare(a, b, 0); }
int AnsiCompareText(const UnicodeString& a, const UnicodeString& b) { return LocaleCompare(a, b, NORM_IGNORECASE); }
bool AnsiSameText(const UnicodeString& a, const UnicodeString& b) { return AnsiCompareText(a, b) == 0; }

int Pos(const UnicodeString& sub, const UnicodeString& s) { return s.Pos(sub); }

int PosEx(const UnicodeString& sub, const UnicodeString& s, int offset)
{
  if (sub.IsEmpty() || offset < 1 || offset > s.Length())
    return 0;
  // Looking for "a" in "abcabc" with offset 3 starts at index 2, finds index 3 and returns 4.
  size_t p = s.u16().find(sub.u16(), offset - 1);
  return p == std::u16string::npos ? 0 : static_cast<int>(p) + 1;
}

UnicodeString StringOfChar(char16_t c, int count) { return UnicodeString(c, count); }

UnicodeString StringReplace(const UnicodeString& s, const UnicodeString& oldPattern, const UnicodeString& newPattern,
                            int flags)
{
  // An empty pattern would match without moving `from` on, and the replace-all loop would never
  // end.
  if (oldPattern.IsEmpty())
    return s;
  const bool ignoreCase = flags & rfIgnoreCase;
  std::u16string src = s.u16();
  // Matches are looked for in the folded copy but text is copied from `src`, so what lies between
  // matches keeps its case. This needs folding to leave every index where it was.
  std::u16string hay = ignoreCase ? win::FoldCase(src) : src;
  std::u16string needle = ignoreCase ? win::FoldCase(oldPattern.u16()) : oldPattern.u16();
  std::u16string out;
  size_t from = 0;
  while (true) {
    size_t p = hay.find(needle, from);
    if (p == std::u16string::npos)
      break;
    out.append(src, from, p - from);
    out += newPattern.u16();
    // The search goes on behind the match in the source, so inserted text is never searched again:
    // "aaa" with "aa" replaced by "a" gives "aa".
    from = p + needle.size();
    if (!(flags & rfReplaceAll))
      break;
  }
  out.append(src, from, std::u16string::npos);
  return UnicodeString(std::move(out));
}

UnicodeString QuotedStr(const UnicodeString& s, char16_t quote) { return AnsiQuotedStr(s, quote); }

UnicodeString AnsiQuotedStr(const UnicodeString& s, char16_t quote)
{
  std::u16string r(1, quote);
  for (char16_t c : s.u16()) {
    r += c;
    // A quote inside the text is doubled, so it's in single quotes becomes 'it''s'.
    if (c == quote)
      r += c;
  }
  r += quote;
  return UnicodeString(std::move(r));
}

// Reads the quoted text that starts at `pos` and moves `pos` just behind its closing quote. For
// 'a''b'x and pos 1 the result is a'b and pos becomes 7, the x. Without an opening quote there,
// the result is empty and `pos` stays; without a closing one, the rest of the string is taken.
UnicodeString ExtractQuotedStr(const UnicodeString& s, int& pos, char16_t quote)
{
  const std::u16string& d = s.u16();
  size_t i = pos - 1;
  // A `pos` of 0 has wrapped `i` round to a huge value, so `pos` is tested before `i` is used.
  if (pos < 1 || i >= d.size() || d[i] != quote)
    return UnicodeString();
  ++i;
  std::u16string r;
  while (i < d.size()) {
    if (d[i] == quote) {
      if (i + 1 < d.size() && d[i + 1] == quote) {
        r += quote;
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    r += d[i++];
  }
  pos = static_cast<int>(i) + 1;
  return UnicodeString(std::move(r));
}

UnicodeString AnsiDequotedStr(const UnicodeString& s, char16_t quote)
{
  int pos = 1;
  if (s.IsEmpty() || s[1] != quote)
    return s;
  // Text behind the closing quote is dropped, since `pos` is not looked at again.
  UnicodeString r = ExtractQuotedStr(s, pos, quote);
  return r;
}

}  // namespace vcl
