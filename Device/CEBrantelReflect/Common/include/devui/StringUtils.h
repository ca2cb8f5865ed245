// Texts of the user interface: the language library's strings, printf-style
// formatting, splitting and joining, and the narrow form of paths for the
// trace-file and report code.
#pragma once

#include <afxwin.h>

#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devui/FatalAssertion.h"

// The string of the current language library; a missing id is fatal.
CString LoadResourceString(UINT resourceId);

template <typename... Args>
CString FormatString(LPCTSTR format, const Args&... args)
{
  CString result;
  result.Format(format, args...);
  return result;
}

// Pieces between delimiters, empty ones kept: "a,b," gives a, b and "".
std::vector<CString> SplitString(const CString& text, TCHAR delimiter);

bool EndsWith(const CString& text, const CString& suffix);

// The text in the current narrow code page; nothing when a character has no
// narrow form (a name on a card written elsewhere), so the caller can treat
// the file as unreadable instead of ending the program.
std::optional<std::string> WideToStdString(const std::u16string& text);
std::optional<std::string> CStringToStdString(const CString& text);

namespace string_utils_detail {
constexpr const char* kAssertSource = "StringUtils";
}

// The range's strings with the separator between neighbours (none when null).
template <typename Iterator>
CString JoinStrings(Iterator begin, Iterator end, LPCTSTR separator)
{
  using string_utils_detail::kAssertSource;
  FATAL_ASSERT(begin <= end);
  CString result;
  if (begin == end)
    return result;
  Iterator last = std::prev(end);
  for (Iterator it = begin; it != last; ++it) {
    result += *it;
    if (separator != nullptr)
      result += separator;
  }
  result += *last;
  return result;
}
