/*
 * Formats lengths and numbers as text, measuring first and then writing into a buffer of that
 * size.
 */
#include "traceview/DistanceText.h"

#include <cstdio>
#include <string>

#include "devui/UnicodeUtils.h"
#include "sor/TLenUnit.h"

CString FormatDistanceText(TLenUnit& lenUnit, double km)
{
  // The formatter tells the whole length: the buffer is made to fit it.
  const int32_t length = lenUnit.FormatLength(nullptr, 0, km, false);
  // One place more for the terminating null, cut off again below; a negative length ends as empty
  // text.
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  lenUnit.FormatLength(text.data(), text.size(), km, false);
  text.resize(static_cast<size_t>(length > 0 ? length : 0));
  return CString(Utf8ToWideString(text).c_str());
}

CString FormatDistanceWithUnit(TLenUnit& lenUnit, double km)
{
  return FormatDistanceText(lenUnit, km) + u" " + CString(Utf8ToWideString(lenUnit.GetCurrentName()).c_str());
}

CString FormatDecimals(double value, int decimals)
{
  // With a null buffer snprintf just counts: 3.14159 with 2 decimals gives 4, so 5 bytes are
  // reserved and "3.14" remains.
  const int length = std::snprintf(nullptr, 0, "%.*lf", decimals, value);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.*lf", decimals, value);
  text.resize(static_cast<size_t>(length));
  return CString(Utf8ToWideString(text).c_str());
}
