/*
 * Converts trace texts to UTF-8, choosing the source encoding from the trace's language code.
 */
#include "tracereport/TraceText.h"

#include <cstring>

#include "rengine/Utf8.h"
#include "sor/TSorData.h"
#include "win/codepage.h"

namespace treport {

bool IsUtf8Trace(const TSorData& trace)
{
  const TSorBlockGeneralParameters* general = trace.GeneralParameters.get();
  // Only an exact "U8" counts; missing general parameters or a missing code mean Windows-1251.
  return general && general->LC.c_str() && std::strcmp(general->LC.c_str(), "U8") == 0;
}

std::u16string Cp1251ToWide(const char* text)
{
  if (!text)
    return {};
  return win::MultiByteToWide(1251, text);
}

std::string SorTextToUtf8(const TSorData& trace, const char* text)
{
  // Null text gives an empty string on either path.
  if (IsUtf8Trace(trace))
    return text ? text : "";
  return ToUtf8(Cp1251ToWide(text).c_str());
}

}  // namespace treport
