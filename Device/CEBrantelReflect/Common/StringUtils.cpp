/*
 * Small string helpers: resource loading, splitting, suffix test and conversion to the ANSI code
 * page.
 */
#include "devui/StringUtils.h"

#include "win/codepage.h"

namespace {
constexpr const char* kAssertSource = "StringUtils";
}

CString LoadResourceString(UINT resourceId)
{
  CString result;
  FATAL_ASSERT(result.LoadString(resourceId));
  return result;
}

std::vector<CString> SplitString(const CString& text, TCHAR delimiter)
{
  std::vector<CString> pieces;
  int start = 0;
  // For "a;;b" split at the semicolon the pieces are "a", "" and "b"; empty text gives one empty
  // piece.
  for (int pos = text.Find(delimiter, 0); pos >= 0; pos = text.Find(delimiter, start)) {
    pieces.push_back(text.Mid(start, pos - start));
    start = pos + 1;
  }
  pieces.push_back(text.Mid(start));
  return pieces;
}

bool EndsWith(const CString& text, const CString& suffix)
{
  if (suffix.GetLength() > text.GetLength())
    return false;
  // An empty suffix matches any text, and case counts.
  return text.Right(suffix.GetLength()) == suffix;
}

std::optional<std::string> WideToStdString(const std::u16string& text)
{
  if (text.empty())
    return std::string();
  const int inputLen = static_cast<int>(text.size());
  BOOL usedDefault = FALSE;
  // The first call measures and already reports a character the code page lacks;
  // WC_NO_BEST_FIT_CHARS stops Windows from substituting a lookalike unnoticed.
  const int size =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), inputLen, nullptr, 0, nullptr, &usedDefault);
  if (size <= 0 || usedDefault)
    return std::nullopt;
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), inputLen, result.data(), size, nullptr, &usedDefault);
  if (usedDefault)
    return std::nullopt;
  return result;
}

std::optional<std::string> CStringToStdString(const CString& text)
{
  // The length is passed on, so embedded nulls survive.
  return WideToStdString(std::u16string(static_cast<LPCTSTR>(text), static_cast<size_t>(text.GetLength())));
}
