#include "tracereport/TraceText.h"

#include <cstring>

#include "rengine/Utf8.h"
#include "sor/TSorData.h"
#include "tracereport/AssertionError.h"
#include "win/codepage.h"

namespace treport {

bool IsUtf8Trace(const TSorData& trace)
{
  const TSorBlockGeneralParameters* general = trace.GeneralParameters.get();
  return general && general->LC.c_str() && std::strcmp(general->LC.c_str(), "U8") == 0;
}

std::u16string Cp1251ToWide(const char* text)
{
  if (!text || !*text)
    return {};
  const int length = static_cast<int>(std::strlen(text));
  const int requiredBufferLen = MultiByteToWideChar(1251, 0, text, length, nullptr, 0);
  TREPORT_CHECK(requiredBufferLen != 0);
  std::u16string buffer(static_cast<size_t>(requiredBufferLen), u'\0');
  const int result = MultiByteToWideChar(1251, 0, text, length, buffer.data(), requiredBufferLen);
  TREPORT_CHECK(result == requiredBufferLen);
  return buffer;
}

std::string SorTextToUtf8(const TSorData& trace, const char* text)
{
  if (IsUtf8Trace(trace))
    return text ? text : "";
  return ToUtf8(Cp1251ToWide(text).c_str());
}

}  // namespace treport
