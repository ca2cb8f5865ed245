// The class library's text string: UTF-16 characters (TCHAR), usable
// wherever an LPCTSTR is expected. Narrow text given to it is read in the
// ANSI code page. Indexes and counts are in characters; positions out of
// range are clamped as the original class does.
#pragma once

#include <cstdarg>
#include <string>
#include <type_traits>

#include "win/rsrc.h"
#include "win/types.h"

class CString {
public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  // A pointer made with MAKEINTRESOURCE loads that string resource.
  CString(LPCTSTR text);
  CString(LPCTSTR text, int length);
  CString(LPCSTR text);
  CString(LPCSTR text, int length);
  CString(TCHAR ch, int repeat = 1);
  CString(std::nullptr_t) {}

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(LPCTSTR text);
  CString& operator=(LPCSTR text);
  CString& operator=(TCHAR ch);

  int GetLength() const { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  TCHAR GetAt(int index) const;
  void SetAt(int index, TCHAR ch);
  TCHAR operator[](int index) const { return GetAt(index); }
  LPCTSTR GetString() const { return m_text.c_str(); }
  operator LPCTSTR() const { return m_text.c_str(); }

  CString& operator+=(const CString& text);
  CString& operator+=(LPCTSTR text);
  CString& operator+=(LPCSTR text);
  CString& operator+=(TCHAR ch);
  CString& Append(LPCTSTR text);
  CString& Append(LPCTSTR text, int length);
  CString& AppendChar(TCHAR ch);

  // Ordinal comparison: < 0, 0 or > 0.
  int Compare(LPCTSTR text) const;
  // Ordinal comparison after folding both texts to lower case.
  int CompareNoCase(LPCTSTR text) const;
  // Comparison in the word order of the user's locale.
  int Collate(LPCTSTR text) const;
  int CollateNoCase(LPCTSTR text) const;

  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(LPCTSTR charSet) const;
  CString SpanExcluding(LPCTSTR charSet) const;

  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  CString& Trim();
  CString& Trim(TCHAR target);
  CString& Trim(LPCTSTR targets);
  CString& TrimLeft();
  CString& TrimLeft(TCHAR target);
  CString& TrimLeft(LPCTSTR targets);
  CString& TrimRight();
  CString& TrimRight(TCHAR target);
  CString& TrimRight(LPCTSTR targets);

  // Number of replacements made.
  int Replace(TCHAR oldChar, TCHAR newChar);
  int Replace(LPCTSTR oldText, LPCTSTR newText);
  int Remove(TCHAR ch);
  // New length.
  int Insert(int index, TCHAR ch);
  int Insert(int index, LPCTSTR text);
  int Delete(int index, int count = 1);

  // Index of the first match at or after start, or -1.
  int Find(TCHAR ch, int start = 0) const;
  int Find(LPCTSTR text, int start = 0) const;
  int ReverseFind(TCHAR ch) const;
  int FindOneOf(LPCTSTR charSet) const;
  // The next token delimited by any of the characters of tokens, from pos;
  // pos becomes -1 (and the result empty) when no token is left.
  CString Tokenize(LPCTSTR tokens, int& pos) const;

  // printf-style formatting (see FormatV). CString arguments may be passed
  // as they are.
  template <typename... Args>
  void Format(LPCTSTR format, const Args&... args)
  {
    // The format and the arguments may be this string's own text.
    CString out;
    out.AppendFormatRaw(format, PassArg(args)...);
    m_text.swap(out.m_text);
  }
  template <typename... Args>
  void AppendFormat(LPCTSTR format, const Args&... args)
  {
    AppendFormatRaw(format, PassArg(args)...);
  }
  // Format from a resource string.
  template <typename... Args>
  void Format(UINT formatId, const Args&... args)
  {
    CString format;
    if (format.LoadString(formatId))
      Format(static_cast<LPCTSTR>(format), args...);
  }
  // %s and %c take wide text, %S/%hs and %C/%hc narrow text; 'l' on an
  // integer means 32 bits, "ll" and "I64" 64 bits.
  void FormatV(LPCTSTR format, va_list args);
  void AppendFormatV(LPCTSTR format, va_list args);

  // The string of that id from the current resource module
  // (AfxGetResourceHandle), or from the given module. FALSE (and the
  // string unchanged) when there is no such string.
  BOOL LoadString(UINT id);
  BOOL LoadString(HINSTANCE instance, UINT id);

  // Room for at least minLength characters and a NUL, holding the current
  // text; ReleaseBuffer sets the length (-1: up to the first NUL).
  LPTSTR GetBuffer(int minLength);
  LPTSTR GetBuffer() { return GetBuffer(GetLength()); }
  LPTSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }
  void Preallocate(int length);
  void FreeExtra();

private:
  static LPCTSTR PassArg(const CString& s) { return s.GetString(); }
  template <typename T>
  static const T& PassArg(const T& v)
  {
    static_assert(std::is_trivially_copyable_v<T>, "only plain values can be formatted");
    return v;
  }
  void AppendFormatRaw(LPCTSTR format, ...);

  std::u16string m_text;
};

typedef CString CStringW;

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCTSTR b);
CString operator+(LPCTSTR a, const CString& b);
CString operator+(const CString& a, TCHAR b);
CString operator+(TCHAR a, const CString& b);

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCTSTR b);
bool operator==(LPCTSTR a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, LPCTSTR b);
bool operator!=(LPCTSTR a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, LPCTSTR b);
bool operator<(LPCTSTR a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, LPCTSTR b);
bool operator>(LPCTSTR a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator<=(const CString& a, LPCTSTR b);
bool operator<=(LPCTSTR a, const CString& b);
bool operator>=(const CString& a, const CString& b);
bool operator>=(const CString& a, LPCTSTR b);
bool operator>=(LPCTSTR a, const CString& b);
