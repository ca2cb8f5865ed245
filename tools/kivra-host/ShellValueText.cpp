/*
 * Turns the values that shell handlers return into console text. Property values and column values
 * have separate functions because they come in different structures, and both choose the member to
 * read by the type tag vt. Neither frees anything, so clearing the value stays with the caller. A
 * type without a text form gives "(unshown type)", which keeps it apart from an empty value.
 */
#include "ShellValueText.h"

#include <charconv>
#include <cstdio>

#include "standin/text.h"
#include "win/timeapi.h"

namespace {

std::string localTime(const FILETIME& utc)
{
  FILETIME local;
  SYSTEMTIME st;
  // Either conversion can fail on a time out of range; "?" is then shown in place of a date.
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st))
    return "?";
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                st.wSecond);
  return text;
}

std::string number(double x)
{
  char digits[64];
  // Without a format, to_chars writes the shortest digits that read back as the same double, such
  // as "0.1" or "1550", whatever the locale. It adds no terminator, so the end is taken from
  // r.ptr.
  auto r = std::to_chars(digits, digits + sizeof digits, x);
  return std::string(digits, r.ptr);
}

}  // namespace

const char* varTypeName(VARTYPE vt)
{
  switch (vt) {
  case VT_EMPTY:
    return "VT_EMPTY";
  case VT_R8:
    return "VT_R8";
  case VT_UI4:
    return "VT_UI4";
  case VT_I4:
    return "VT_I4";
  case VT_BSTR:
    return "VT_BSTR";
  case VT_LPWSTR:
    return "VT_LPWSTR";
  case VT_LPSTR:
    return "VT_LPSTR";
  case VT_FILETIME:
    return "VT_FILETIME";
  case VT_BOOL:
    return "VT_BOOL";
  default:
    return "VT_?";
  }
}

std::string propVariantText(const PROPVARIANT& value)
{
  switch (value.vt) {
  case VT_EMPTY:
    return "";
  case VT_R8:
    return number(value.dblVal);
  case VT_UI4:
    return std::to_string(value.ulVal);
  case VT_I4:
    return std::to_string(value.lVal);
  case VT_LPWSTR:
    return value.pwszVal ? win::Utf16ToUtf8(value.pwszVal) : "";
  case VT_BSTR:
    return value.bstrVal ? win::Utf16ToUtf8(value.bstrVal) : "";
  case VT_FILETIME:
    return localTime(value.filetime);
  case VT_BOOL:
    // VARIANT_TRUE is -1, so the test is for non-zero and not for 1.
    return value.boolVal ? "yes" : "no";
  default:
    return "(unshown type)";
  }
}

std::string variantText(const VARIANT& value)
{
  if (value.vt == VT_BSTR)
    return value.bstrVal ? win::Utf16ToUtf8(value.bstrVal) : "";
  if (value.vt == VT_EMPTY)
    return "";
  return "(unshown type)";
}
