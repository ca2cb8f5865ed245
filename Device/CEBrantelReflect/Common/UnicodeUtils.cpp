/*
 * Converts between UTF-8 and UTF-16 with the Windows code page functions, each time with one call
 * to measure and a second to convert.
 */
#include "devui/UnicodeUtils.h"

#include "devui/FatalAssertion.h"
#include "win/codepage.h"

namespace {
constexpr const char* kAssertSource = "UnicodeUtils";
}

std::u16string Utf8ToWideString(const std::string& text)
{
  // The API returns 0 for a zero length, which the assertion below would take for a failure.
  if (text.empty())
    return {};
  const int inputLen = static_cast<int>(text.size());
  const int requiredBufferLen = MultiByteToWideChar(CP_UTF8, 0, text.data(), inputLen, nullptr, 0);
  FATAL_ASSERT(requiredBufferLen != 0);
  // The length is passed explicitly, so no terminator is counted: the two bytes of "é" give a
  // result of size 1.
  std::u16string result(static_cast<size_t>(requiredBufferLen), u'\0');
  const int converted = MultiByteToWideChar(CP_UTF8, 0, text.data(), inputLen, result.data(), requiredBufferLen);
  FATAL_ASSERT_TEXT(converted == requiredBufferLen, "result == requiredBufferLen");
  return result;
}

std::string WideToUtf8String(const std::u16string& text)
{
  if (text.empty())
    return {};
  const int inputLen = static_cast<int>(text.size());
  const int requiredBufferLen = WideCharToMultiByte(CP_UTF8, 0, text.data(), inputLen, nullptr, 0, nullptr, nullptr);
  FATAL_ASSERT(requiredBufferLen != 0);
  std::string result(static_cast<size_t>(requiredBufferLen), '\0');
  const int converted =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), inputLen, result.data(), requiredBufferLen, nullptr, nullptr);
  FATAL_ASSERT_TEXT(converted == requiredBufferLen, "result == requiredBufferLen");
  return result;
}
