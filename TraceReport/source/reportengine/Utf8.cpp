#include "rengine/Utf8.h"

#include "rengine/ReportAssert.h"
#include "win/codepage.h"

namespace treport {

std::string ToUtf8(const char16_t* text)
{
  if (!text || !*text)
    return {};
  const int requiredBufferLen = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  RENGINE_ASSERT(requiredBufferLen != 0);
  std::string buffer(static_cast<size_t>(requiredBufferLen), '\0');
  const int result =
      WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer.data(), requiredBufferLen, nullptr, nullptr);
  RENGINE_ASSERT(result == requiredBufferLen);
  // The length counted the terminator.
  buffer.resize(static_cast<size_t>(requiredBufferLen) - 1);
  return buffer;
}

std::u16string FromUtf8(const char* text)
{
  if (!text || !*text)
    return {};
  const int requiredBufferLen = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  RENGINE_ASSERT(requiredBufferLen != 0);
  std::u16string buffer(static_cast<size_t>(requiredBufferLen), u'\0');
  const int result = MultiByteToWideChar(CP_UTF8, 0, text, -1, buffer.data(), requiredBufferLen);
  RENGINE_ASSERT(result == requiredBufferLen);
  buffer.resize(static_cast<size_t>(requiredBufferLen) - 1);
  return buffer;
}

}  // namespace treport
