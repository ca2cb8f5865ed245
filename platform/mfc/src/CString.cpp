/*
 * Implements a UTF-16 string on top of one std::u16string, m_text. Incoming wide text passes
 * through View, which turns null into an empty view, and narrow text is converted with the ANSI
 * code page first. Searches report a miss as -1, and most positions and counts are checked or
 * clamped instead of throwing. Operations that grow the string from a raw pointer copy the text
 * first, because it may point into m_text. GetBuffer and ReleaseBuffer form a pair around direct
 * writes.
 */
#include "mfc/CString.h"

#include <algorithm>
#include <string_view>

#include "WideFormat.h"
#include "mfc/AfxResource.h"
#include "standin/text.h"
#include "win/codepage.h"
#include "win/rsrc.h"

namespace {

// The view doesn't own its characters, so it is valid only while the source text stays unchanged.
std::u16string_view View(LPCTSTR text)
{
  if (text == nullptr)
    return {};
  return std::u16string_view(text, win::WideLength(text));
}

std::u16string FromAnsi(LPCSTR text, int length)
{
  if (text == nullptr || length <= 0)
    return {};
  return win::MultiByteToWide(CP_ACP, {text, static_cast<size_t>(length)});
}

int AnsiLength(LPCSTR text) { return text == nullptr ? 0 : lstrlenA(text); }

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Compares code unit by code unit, without language rules, and reduces the result to -1, 0 or 1.
int Ordinal(std::u16string_view a, std::u16string_view b) { return Sign(a.compare(b)); }

std::u16string Lower(std::u16string_view s)
{
  // Works on a copy, so comparing without case leaves both strings alone.
  std::u16string out(s);
  if (!out.empty())
    CharLowerBuffW(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

// The characters the run-time counts as white space.
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

CString::CString(LPCTSTR text)
{
  // A pointer value that fits in 16 bits is a resource id made by MAKEINTRESOURCE, not an address,
  // and must not be read as text. If loading fails, the string stays empty.
  if (text != nullptr && IS_INTRESOURCE(text)) {
    LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)));
    return;
  }
  m_text = View(text);
}

CString::CString(LPCTSTR text, int length)
{
  // Takes exactly length characters, embedded nulls included, so all of them must be readable.
  if (text != nullptr && length > 0)
    m_text.assign(text, static_cast<size_t>(length));
}

CString::CString(LPCSTR text) : m_text(FromAnsi(text, AnsiLength(text))) {}

CString::CString(LPCSTR text, int length) : m_text(FromAnsi(text, length)) {}

CString::CString(TCHAR ch, int repeat)
{
  if (repeat > 0)
    m_text.assign(static_cast<size_t>(repeat), ch);
}

CString& CString::operator=(LPCTSTR text)
{
  // The text may point into this string.
  std::u16string copy(View(text));
  m_text.swap(copy);
  return *this;
}

CString& CString::operator=(LPCSTR text)
{
  m_text = FromAnsi(text, AnsiLength(text));
  return *this;
}

CString& CString::operator=(TCHAR ch)
{
  m_text.assign(1, ch);
  return *this;
}

// An index outside the string reads as 0, including the one just past the end; SetAt ignores such
// an index.
TCHAR CString::GetAt(int index) const
{
  if (index < 0 || index >= GetLength())
    return 0;
  return m_text[static_cast<size_t>(index)];
}

void CString::SetAt(int index, TCHAR ch)
{
  if (index < 0 || index >= GetLength())
    return;
  m_text[static_cast<size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& text)
{
  m_text += text.m_text;
  return *this;
}

CString& CString::operator+=(LPCTSTR text) { return Append(text); }

CString& CString::operator+=(LPCSTR text)
{
  m_text += FromAnsi(text, AnsiLength(text));
  return *this;
}

CString& CString::operator+=(TCHAR ch)
{
  m_text += ch;
  return *this;
}

CString& CString::Append(LPCTSTR text)
{
  std::u16string copy(View(text));
  m_text += copy;
  return *this;
}

CString& CString::Append(LPCTSTR text, int length)
{
  if (text == nullptr || length <= 0)
    return *this;
  // Stops at the terminator if it comes before length, unlike the constructor with a length.
  size_t n = std::min(static_cast<size_t>(length), View(text).size());
  std::u16string copy(text, n);
  m_text += copy;
  return *this;
}

CString& CString::AppendChar(TCHAR ch)
{
  m_text += ch;
  return *this;
}

int CString::Compare(LPCTSTR text) const { return Ordinal(m_text, View(text)); }

// Both sides are lowered, so the order of characters between the two letter ranges, such as '_',
// is judged against lower-case letters.
int CString::CompareNoCase(LPCTSTR text) const { return Ordinal(Lower(m_text), Lower(View(text))); }

// Uses the locale's sort order, so the result may differ from Compare. Null counts as empty.
int CString::Collate(LPCTSTR text) const { return lstrcmpW(m_text.c_str(), text == nullptr ? u"" : text); }

int CString::CollateNoCase(LPCTSTR text) const { return lstrcmpiW(m_text.c_str(), text == nullptr ? u"" : text); }

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const
{
  // first is limited before count, because the room for count depends on it. On "hello", Mid(3, 5)
  // keeps 3, cuts count to 2 and gives "lo". This also keeps substr from throwing.
  first = std::clamp(first, 0, GetLength());
  count = std::clamp(count, 0, GetLength() - first);
  CString out;
  out.m_text = m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count));
  return out;
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const
{
  count = std::clamp(count, 0, GetLength());
  return Mid(GetLength() - count, count);
}

// Returns the leading run of characters found in the set. An empty set gives an empty string,
// while SpanExcluding with an empty set gives the whole string.
CString CString::SpanIncluding(LPCTSTR charSet) const
{
  size_t n = m_text.find_first_not_of(View(charSet));
  return Left(n == std::u16string::npos ? GetLength() : static_cast<int>(n));
}

CString CString::SpanExcluding(LPCTSTR charSet) const
{
  auto set = View(charSet);
  size_t n = set.empty() ? std::u16string::npos : m_text.find_first_of(set);
  return Left(n == std::u16string::npos ? GetLength() : static_cast<int>(n));
}

CString& CString::MakeUpper()
{
  // Works in place by length, so embedded nulls don't stop it.
  if (!m_text.empty())
    CharUpperBuffW(m_text.data(), static_cast<DWORD>(m_text.size()));
  return *this;
}

CString& CString::MakeLower()
{
  if (!m_text.empty())
    CharLowerBuffW(m_text.data(), static_cast<DWORD>(m_text.size()));
  return *this;
}

CString& CString::MakeReverse()
{
  std::reverse(m_text.begin(), m_text.end());
  return *this;
}

// Trimming the right end first leaves fewer characters for TrimLeft to shift down.
CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::Trim(TCHAR target) { return TrimRight(target).TrimLeft(target); }

CString& CString::Trim(LPCTSTR targets) { return TrimRight(targets).TrimLeft(targets); }

CString& CString::TrimLeft()
{
  auto it = std::find_if_not(m_text.begin(), m_text.end(), IsSpace);
  m_text.erase(m_text.begin(), it);
  return *this;
}

CString& CString::TrimLeft(TCHAR target)
{
  // If nothing but target is present, the search gives npos and erase clears the whole string.
  m_text.erase(0, m_text.find_first_not_of(target));
  return *this;
}

CString& CString::TrimLeft(LPCTSTR targets)
{
  auto set = View(targets);
  if (set.empty())
    return *this;
  m_text.erase(0, m_text.find_first_not_of(set));
  return *this;
}

CString& CString::TrimRight()
{
  auto it = std::find_if_not(m_text.rbegin(), m_text.rend(), IsSpace);
  // base() of the reverse iterator points just after the last character to keep.
  m_text.erase(it.base(), m_text.end());
  return *this;
}

CString& CString::TrimRight(TCHAR target)
{
  size_t n = m_text.find_last_not_of(target);
  // n is the last character kept, so the cut starts at n + 1; npos means there is nothing to keep.
  m_text.erase(n == std::u16string::npos ? 0 : n + 1);
  return *this;
}

CString& CString::TrimRight(LPCTSTR targets)
{
  auto set = View(targets);
  if (set.empty())
    return *this;
  size_t n = m_text.find_last_not_of(set);
  m_text.erase(n == std::u16string::npos ? 0 : n + 1);
  return *this;
}

int CString::Replace(TCHAR oldChar, TCHAR newChar)
{
  int count = 0;
  for (auto& c : m_text)
    if (c == oldChar) {
      c = newChar;
      ++count;
    }
  return count;
}

int CString::Replace(LPCTSTR oldText, LPCTSTR newText)
{
  // Scans the old text and builds the new one aside, so inserted text is never searched again. In
  // "aaa", replacing "aa" with "b" finds one match at 0, continues at 2 and gives "ba".
  std::u16string from(View(oldText));
  std::u16string to(View(newText));
  // An empty search text would match at every position without moving on.
  if (from.empty())
    return 0;
  int count = 0;
  std::u16string out;
  size_t pos = 0;
  for (;;) {
    size_t hit = m_text.find(from, pos);
    if (hit == std::u16string::npos)
      break;
    out.append(m_text, pos, hit - pos);
    out += to;
    pos = hit + from.size();
    ++count;
  }
  if (count == 0)
    return 0;
  // Adds the tail after the last match.
  out.append(m_text, pos);
  m_text.swap(out);
  return count;
}

int CString::Remove(TCHAR ch)
{
  // Moves the kept characters to the front; what remains behind end is counted and then cut off.
  auto end = std::remove(m_text.begin(), m_text.end(), ch);
  int count = static_cast<int>(m_text.end() - end);
  m_text.erase(end, m_text.end());
  return count;
}

int CString::Insert(int index, TCHAR ch)
{
  // A position past the end appends, and a negative one inserts at the front. The result is the
  // new length.
  index = std::clamp(index, 0, GetLength());
  m_text.insert(static_cast<size_t>(index), 1, ch);
  return GetLength();
}

int CString::Insert(int index, LPCTSTR text)
{
  index = std::clamp(index, 0, GetLength());
  std::u16string copy(View(text));
  m_text.insert(static_cast<size_t>(index), copy);
  return GetLength();
}

int CString::Delete(int index, int count)
{
  if (index < 0)
    index = 0;
  // erase limits count to what is left, so an oversized count deletes to the end.
  if (count > 0 && index < GetLength())
    m_text.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  return GetLength();
}

int CString::Find(TCHAR ch, int start) const
{
  if (start < 0 || start >= GetLength())
    return -1;
  size_t n = m_text.find(ch, static_cast<size_t>(start));
  return n == std::u16string::npos ? -1 : static_cast<int>(n);
}

int CString::Find(LPCTSTR text, int start) const
{
  // start may equal the length here, unlike in the character search, because empty text is found
  // even at the end.
  if (start < 0 || start > GetLength() || text == nullptr)
    return -1;
  size_t n = m_text.find(View(text), static_cast<size_t>(start));
  return n == std::u16string::npos ? -1 : static_cast<int>(n);
}

int CString::ReverseFind(TCHAR ch) const
{
  size_t n = m_text.rfind(ch);
  return n == std::u16string::npos ? -1 : static_cast<int>(n);
}

int CString::FindOneOf(LPCTSTR charSet) const
{
  auto set = View(charSet);
  if (set.empty())
    return -1;
  size_t n = m_text.find_first_of(set);
  return n == std::u16string::npos ? -1 : static_cast<int>(n);
}

// Returns the next token and moves pos behind it; start with 0 and call until pos is -1. For
// "a,,b" with ",", the first call gives "a" and pos 2, the second skips the other comma and gives
// "b" with pos 4, and the third sets -1. After the last token pos may be the length, so the end
// shows up one call later.
CString CString::Tokenize(LPCTSTR tokens, int& pos) const
{
  auto set = View(tokens);
  if (pos < 0 || pos >= GetLength()) {
    pos = -1;
    return CString();
  }
  size_t start = m_text.find_first_not_of(set, static_cast<size_t>(pos));
  if (start == std::u16string::npos) {
    pos = -1;
    return CString();
  }
  // With no separators, the rest of the string is one token.
  size_t end = set.empty() ? std::u16string::npos : m_text.find_first_of(set, start);
  if (end == std::u16string::npos)
    end = m_text.size();
  CString out;
  out.m_text = m_text.substr(start, end - start);
  // Steps over one separator, but stays at the length when the token ran to the end.
  pos = static_cast<int>(end == m_text.size() ? end : end + 1);
  return out;
}

void CString::FormatV(LPCTSTR format, va_list args)
{
  // The arguments may point into m_text, so it is replaced only once formatting is done.
  std::u16string out;
  mfc::detail::AppendFormatV(out, format, args);
  m_text.swap(out);
}

void CString::AppendFormatV(LPCTSTR format, va_list args)
{
  std::u16string out;
  mfc::detail::AppendFormatV(out, format, args);
  m_text += out;
}

void CString::AppendFormatRaw(LPCTSTR format, ...)
{
  // The arguments may refer to this string's own text: format aside first.
  std::u16string out;
  va_list args;
  va_start(args, format);
  mfc::detail::AppendFormatV(out, format, args);
  va_end(args);
  m_text += out;
}

BOOL CString::LoadString(UINT id) { return LoadString(AfxGetResourceHandle(), id); }

BOOL CString::LoadString(HINSTANCE instance, UINT id)
{
  LPCWSTR text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource's own text through the
  // buffer argument. That text need not end in a null, so the returned length must be used.
  int n = ::LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  // A missing or empty resource gives FALSE and leaves the old text in place.
  if (n <= 0 || text == nullptr)
    return FALSE;
  m_text.assign(text, static_cast<size_t>(n));
  return TRUE;
}

// Grows the string itself, filling with nulls: GetBuffer(5) on "abc" gives length 5 until
// ReleaseBuffer cuts it. The pointer is good until the string next changes.
LPTSTR CString::GetBuffer(int minLength)
{
  if (minLength > GetLength())
    m_text.resize(static_cast<size_t>(minLength), u'\0');
  return m_text.data();
}

LPTSTR CString::GetBufferSetLength(int length)
{
  m_text.resize(static_cast<size_t>(std::max(length, 0)), u'\0');
  return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
  if (newLength < 0) {
    // Without a given length, the text ends at the first null; if there is none, the length stays.
    size_t n = m_text.find(u'\0');
    if (n != std::u16string::npos)
      m_text.resize(n);
    return;
  }
  // Can shorten but never lengthen the string.
  m_text.resize(std::min(static_cast<size_t>(newLength), m_text.size()));
}

void CString::Preallocate(int length)
{
  // Reserves room without changing the length, so no ReleaseBuffer is needed.
  if (length > 0)
    m_text.reserve(static_cast<size_t>(length));
}

void CString::FreeExtra() { m_text.shrink_to_fit(); }

CString operator+(const CString& a, const CString& b)
{
  CString out(a);
  out += b;
  return out;
}

CString operator+(const CString& a, LPCTSTR b)
{
  CString out(a);
  out += b;
  return out;
}

CString operator+(LPCTSTR a, const CString& b)
{
  CString out(a);
  out += b;
  return out;
}

CString operator+(const CString& a, TCHAR b)
{
  CString out(a);
  out += b;
  return out;
}

CString operator+(TCHAR a, const CString& b)
{
  CString out(a);
  out += b;
  return out;
}

bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
// With the raw text on the left, the comparison runs from the CString side. Ordering operators
// below therefore flip their sign: a < b becomes b.Compare(a) > 0.
bool operator==(LPCTSTR a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
bool operator!=(const CString& a, LPCTSTR b) { return a.Compare(b) != 0; }
bool operator!=(LPCTSTR a, const CString& b) { return b.Compare(a) != 0; }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, LPCTSTR b) { return a.Compare(b) < 0; }
bool operator<(LPCTSTR a, const CString& b) { return b.Compare(a) > 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator>(const CString& a, LPCTSTR b) { return a.Compare(b) > 0; }
bool operator>(LPCTSTR a, const CString& b) { return b.Compare(a) < 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator<=(const CString& a, LPCTSTR b) { return a.Compare(b) <= 0; }
bool operator<=(LPCTSTR a, const CString& b) { return b.Compare(a) >= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
bool operator>=(const CString& a, LPCTSTR b) { return a.Compare(b) >= 0; }
bool operator>=(LPCTSTR a, const CString& b) { return b.Compare(a) <= 0; }
