#include "Stringutils.h"

#include <vector>

#include "win/codepage.h"
#include "win/oleauto.h"

// The one-byte form is fixed to Latin-1 rather than the C library's locale:
// setlocale is process-wide, races other threads and would change how
// numbers print; Latin-1 maps every byte to one character and back.

std::string WideToUtf8(const WCHAR* text, int length)
{
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0)
    return {};
  std::string result(static_cast<size_t>(size), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr) == 0)
    return {};
  return result;
}

std::u16string Utf8ToWide(const char* bytes, int length)
{
  int size = MultiByteToWideChar(CP_UTF8, 0, bytes, length, nullptr, 0);
  if (size <= 0)
    return {};
  std::u16string result(static_cast<size_t>(size), u'\0');
  if (MultiByteToWideChar(CP_UTF8, 0, bytes, length, result.data(), size) == 0)
    return {};
  return result;
}

BSTR StringToBstr(const std::string& text)
{
  std::u16string wide;
  wide.reserve(text.size());
  for (char c : text) {
    if (c == '\0')
      break;
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  return SysAllocString(wide.c_str());
}

std::string WideToString(const WCHAR* text)
{
  if (!text)
    return {};
  size_t length = 0;
  while (text[length] != 0)
    ++length;
  std::string result(length, '\0');
  for (size_t i = 0; i < length && text[i] <= 0xFF; ++i)
    result[i] = static_cast<char>(text[i]);
  return result;
}
