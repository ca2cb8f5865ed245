/*
 * Converts a PROPVARIANT in place to a requested type. CoerceTo picks the route: numbers travel as
 * a double from NumberOf to StoreNumber, and text is parsed to or formatted from that same double.
 * The result is built apart from the input, which is cleared only afterwards, and a failed
 * conversion leaves the value cleared.
 */
#include "CanonicalValue.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "standin/text.h"
#include "win/shlwapi.h"

namespace win::propsys {
namespace {

bool IsNumber(VARTYPE vt)
{
  switch (vt) {
  case VT_I1:
  case VT_UI1:
  case VT_I2:
  case VT_UI2:
  case VT_I4:
  case VT_UI4:
  case VT_INT:
  case VT_UINT:
  case VT_I8:
  case VT_UI8:
  case VT_R4:
  case VT_R8:
  case VT_BOOL:
    return true;
  default:
    return false;
  }
}

bool IsText(VARTYPE vt) { return vt == VT_LPWSTR || vt == VT_BSTR; }

double NumberOf(const PROPVARIANT& v)
{
  switch (v.vt) {
  case VT_I1:
    return v.cVal;
  case VT_UI1:
    return v.bVal;
  case VT_I2:
    return v.iVal;
  case VT_UI2:
    return v.uiVal;
  case VT_I4:
    return v.lVal;
  case VT_INT:
    return v.intVal;
  case VT_UI4:
    return v.ulVal;
  case VT_UINT:
    return v.uintVal;
  case VT_I8:
    return static_cast<double>(v.hVal.QuadPart);
  case VT_UI8:
    return static_cast<double>(v.uhVal.QuadPart);
  case VT_R4:
    return v.fltVal;
  case VT_R8:
    return v.dblVal;
  case VT_BOOL:
    // VARIANT_TRUE is stored as -1; here it becomes 1, so true turns into the text "1".
    return v.boolVal ? 1 : 0;
  default:
    return 0;
  }
}

std::u16string TextOf(const PROPVARIANT& v)
{
  const char16_t* p = v.vt == VT_BSTR ? v.bstrVal : v.pwszVal;
  return p ? std::u16string(p) : std::u16string();
}

HRESULT Fail(PROPVARIANT& value, HRESULT hr)
{
  PropVariantClear(&value);
  return hr;
}

// Stores a number as the target type; DISP_E_OVERFLOW when it does not fit.
HRESULT StoreNumber(VARTYPE target, double x, PROPVARIANT& out)
{
  // Integers must arrive whole: 3.5 for VT_I4 is refused, not rounded, and the finite test keeps
  // out NaN and infinity.
  auto fits = [x](double lo, double hi) { return std::isfinite(x) && x >= lo && x <= hi && x == std::trunc(x); };
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = target;
  switch (target) {
  case VT_I1:
    if (!fits(-128, 127))
      return DISP_E_OVERFLOW;
    v.cVal = static_cast<CHAR>(x);
    break;
  case VT_UI1:
    if (!fits(0, 255))
      return DISP_E_OVERFLOW;
    v.bVal = static_cast<UCHAR>(x);
    break;
  case VT_I2:
    if (!fits(-32768, 32767))
      return DISP_E_OVERFLOW;
    v.iVal = static_cast<SHORT>(x);
    break;
  case VT_UI2:
    if (!fits(0, 65535))
      return DISP_E_OVERFLOW;
    v.uiVal = static_cast<USHORT>(x);
    break;
  case VT_I4:
  case VT_INT:
    if (!fits(-2147483648.0, 2147483647.0))
      return DISP_E_OVERFLOW;
    v.lVal = static_cast<LONG>(x);
    break;
  case VT_UI4:
  case VT_UINT:
    if (!fits(0, 4294967295.0))
      return DISP_E_OVERFLOW;
    v.ulVal = static_cast<ULONG>(x);
    break;
  case VT_I8:
    // The largest int64_t rounds up to 2^63 as a double, which no longer fits the cast. The bound
    // therefore sits a little below it.
    if (!fits(-9.2e18, 9.2e18))
      return DISP_E_OVERFLOW;
    v.hVal.QuadPart = static_cast<int64_t>(x);
    break;
  case VT_UI8:
    if (!fits(0, 1.8e19))
      return DISP_E_OVERFLOW;
    v.uhVal.QuadPart = static_cast<uint64_t>(x);
    break;
  case VT_R4:
    v.fltVal = static_cast<FLOAT>(x);
    break;
  case VT_R8:
    v.dblVal = x;
    break;
  case VT_BOOL:
    v.boolVal = x != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    break;
  default:
    return DISP_E_TYPEMISMATCH;
  }
  out = v;
  return S_OK;
}

HRESULT StoreText(const std::u16string& text, PROPVARIANT& out)
{
  PROPVARIANT v;
  PropVariantInit(&v);
  // Empty text is stored as VT_EMPTY, not as an empty string.
  if (!text.empty()) {
    if (FAILED(SHStrDupW(text.c_str(), &v.pwszVal)))
      return E_OUTOFMEMORY;
    v.vt = VT_LPWSTR;
  }
  out = v;
  return S_OK;
}

}  // namespace

HRESULT CoerceTo(VARTYPE target, PROPVARIANT& value)
{
  if (value.vt == VT_EMPTY || target == VT_EMPTY)
    return S_OK;
  // Comes before the same-type test so that an empty VT_LPWSTR also becomes VT_EMPTY.
  if (target == VT_LPWSTR && IsText(value.vt)) {
    const std::u16string text = TextOf(value);
    PROPVARIANT result;
    if (HRESULT hr = StoreText(text, result); FAILED(hr))
      return Fail(value, hr);
    PropVariantClear(&value);
    value = result;
    return S_OK;
  }
  if (value.vt == target)
    return S_OK;
  PROPVARIANT result;
  HRESULT hr = DISP_E_TYPEMISMATCH;
  if (IsNumber(value.vt) && IsNumber(target)) {
    hr = StoreNumber(target, NumberOf(value), result);
  } else if (IsNumber(value.vt) && target == VT_LPWSTR) {
    char digits[64];
    const double x = NumberOf(value);
    // Writes the shortest digits that read back as the same double, such as 0.1.
    auto r = std::to_chars(digits, digits + sizeof digits, x);
    hr = StoreText(Utf8ToUtf16(std::string_view(digits, static_cast<size_t>(r.ptr - digits))), result);
  } else if (IsText(value.vt) && IsNumber(target)) {
    const std::string text = Utf16ToUtf8(TextOf(value));
    double x = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), x);
    // The whole text has to be a number: "12 " stops before the blank and stays a type mismatch,
    // while "1.5" for VT_I4 parses and then overflows in StoreNumber.
    if (!text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size())
      hr = StoreNumber(target, x, result);
  }
  if (FAILED(hr))
    return Fail(value, hr);
  // The old value may own a string, so it is released before being overwritten.
  PropVariantClear(&value);
  value = result;
  return S_OK;
}

}  // namespace win::propsys
