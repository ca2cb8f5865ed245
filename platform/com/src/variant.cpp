// VARIANT: initialising, clearing, copying and converting between types.
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "standin/text.h"
#include "win/codepage.h"
#include "win/oleauto.h"

namespace {

// A variant's value on the way from one type to another.
struct Value {
  // Tells which of the fields below counts; the others keep their defaults.
  enum class Kind { Empty, Null, Integer, Real, Bool, Text, Unknown, Dispatch } kind = Kind::Empty;
  // Wide enough for both the signed and the unsigned 64-bit range, so one comparison serves for
  // each integer type.
  __int128 integer = 0;
  double real = 0;
  bool realIsSingle = false;  // came from VT_R4: 7 significant digits as text
  bool realIsDate = false;    // came from VT_DATE: no text form here
  bool boolean = false;
  std::u16string text;
  IUnknown* unknown = nullptr;  // not owned
};

// Both limits are inclusive.
struct Range {
  __int128 min;
  __int128 max;
};

// Doubles as the test for an integer type: Write takes its integer path exactly when this returns
// true.
bool IntegerRange(VARTYPE vt, Range& range)
{
  switch (vt) {
  case VT_I1:
    range = {INT8_MIN, INT8_MAX};
    return true;
  case VT_UI1:
    range = {0, UINT8_MAX};
    return true;
  case VT_I2:
    range = {INT16_MIN, INT16_MAX};
    return true;
  case VT_UI2:
    range = {0, UINT16_MAX};
    return true;
  case VT_I4:
  case VT_INT:
    range = {INT32_MIN, INT32_MAX};
    return true;
  case VT_UI4:
  case VT_UINT:
    range = {0, UINT32_MAX};
    return true;
  case VT_I8:
    range = {INT64_MIN, INT64_MAX};
    return true;
  case VT_UI8:
    range = {0, static_cast<__int128>(UINT64_MAX)};
    return true;
  default:
    return false;
  }
}

// The decimal separator of a locale: the machine's own (Russian) and
// Russian ones use a comma, the invariant and every other one a point.
char16_t DecimalSeparator(LCID lcid)
{
  // An lcid of 0 counts as the machine's own locale, not as the invariant one.
  if (lcid == 0 || lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT)
    return u',';
  return PRIMARYLANGID(lcid) == LANG_RUSSIAN ? u',' : u'.';
}

// Strips spaces and tabs at both ends. A blank text becomes empty, which ParseNumber then refuses.
std::u16string Trim(std::u16string_view s)
{
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\t'))
    ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
    --e;
  return std::u16string(s.substr(b, e - b));
}

// A number as the locale writes it: sign, digits, the decimal separator and
// more digits, an exponent. False for anything else.
bool ParseNumber(const std::u16string& text, char16_t separator, double& result)
{
  // A copy in the form strtod reads, with a point for the locale's separator. With a comma as
  // separator, "-1,5e3" becomes "-1.5e3" and gives -1500.
  std::string plain;
  size_t i = 0;
  // Copies a run of digits and returns its length, which may be zero; the callers decide whether
  // that is allowed.
  auto digits = [&] {
    size_t start = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
      plain += static_cast<char>(text[i++]);
    return i - start;
  };
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
    plain += static_cast<char>(text[i++]);
  size_t whole = digits();
  size_t fraction = 0;
  if (i < text.size() && text[i] == separator) {
    plain += '.';
    ++i;
    fraction = digits();
  }
  // One digit on either side of the separator is enough: with a comma, ",5" and "5," pass while
  // "," alone does not.
  if (whole + fraction == 0)
    return false;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    plain += 'e';
    ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
      plain += static_cast<char>(text[i++]);
    // An exponent mark must be followed by digits, so "1e" and "1e+" are refused.
    if (digits() == 0)
      return false;
  }
  // Leftover characters refuse the whole text: where the comma separates, "1.5" stops at the point
  // and fails.
  if (i != text.size())
    return false;
  result = std::strtod(plain.c_str(), nullptr);
  return true;
}

// %G drops trailing zeros and turns to an exponent for large or tiny values: with 15 digits and a
// comma, 0.1 gives "0,1" and 1e20 gives "1E+20".
std::u16string NumberText(double value, int significant, char16_t separator)
{
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*G", significant, value);
  std::u16string text = win::Utf8ToUtf16(buffer);
  for (char16_t& c : text)
    if (c == u'.')
      c = separator;
  return text;
}

std::u16string IntegerText(__int128 value)
{
  bool negative = value < 0;
  // Negating in 128 bits is exact even for the lowest 64-bit value, whose magnitude does not fit a
  // signed 64-bit integer.
  unsigned __int128 magnitude =
      negative ? static_cast<unsigned __int128>(-value) : static_cast<unsigned __int128>(value);
  std::u16string text;
  // The body runs at least once, so zero gives "0" and not an empty text.
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude);
  if (negative)
    text.insert(text.begin(), u'-');
  return text;
}

// The value a variant holds, its reference followed.
HRESULT Read(const VARIANT& v, Value& out)
{
  VARTYPE base = v.vt & VT_TYPEMASK;
  bool byRef = (v.vt & VT_BYREF) != 0;
  // Refused before the switch, so that the cases below can follow the reference without testing
  // it.
  if ((v.vt & (VT_ARRAY | VT_VECTOR)) || (byRef && !v.byref))
    return DISP_E_BADVARTYPE;
  // Picks the value from the variant itself or from behind its pointer; the pointer is followed
  // only when VT_BYREF is set.
  auto at = [&](auto direct, auto* pointer) { return byRef ? *pointer : direct; };
  using K = Value::Kind;
  switch (base) {
  case VT_EMPTY:
    out.kind = K::Empty;
    // These types have no value a reference could point to.
    return byRef ? DISP_E_BADVARTYPE : S_OK;
  case VT_NULL:
    out.kind = K::Null;
    return byRef ? DISP_E_BADVARTYPE : S_OK;
  case VT_I1:
    out.kind = K::Integer;
    out.integer = at(v.cVal, v.pcVal);
    return S_OK;
  case VT_UI1:
    out.kind = K::Integer;
    out.integer = at(v.bVal, v.pbVal);
    return S_OK;
  case VT_I2:
    out.kind = K::Integer;
    out.integer = at(v.iVal, v.piVal);
    return S_OK;
  case VT_UI2:
    out.kind = K::Integer;
    out.integer = at(v.uiVal, v.puiVal);
    return S_OK;
  case VT_I4:
    out.kind = K::Integer;
    out.integer = at(v.lVal, v.plVal);
    return S_OK;
  case VT_UI4:
    out.kind = K::Integer;
    out.integer = at(v.ulVal, v.pulVal);
    return S_OK;
  case VT_INT:
    out.kind = K::Integer;
    out.integer = at(v.intVal, v.pintVal);
    return S_OK;
  case VT_UINT:
    out.kind = K::Integer;
    out.integer = at(v.uintVal, v.puintVal);
    return S_OK;
  case VT_I8:
    out.kind = K::Integer;
    out.integer = at(v.llVal, v.pllVal);
    return S_OK;
  case VT_UI8:
    out.kind = K::Integer;
    out.integer = at(v.ullVal, v.pullVal);
    return S_OK;
  case VT_R4:
    out.kind = K::Real;
    out.real = at(v.fltVal, v.pfltVal);
    out.realIsSingle = true;
    return S_OK;
  case VT_R8:
    out.kind = K::Real;
    out.real = at(v.dblVal, v.pdblVal);
    return S_OK;
  case VT_DATE:
    out.kind = K::Real;
    out.real = at(v.date, v.pdate);
    out.realIsDate = true;
    return S_OK;
  case VT_BOOL:
    out.kind = K::Bool;
    // Anything but zero counts as true, not just VARIANT_TRUE.
    out.boolean = at(v.boolVal, v.pboolVal) != VARIANT_FALSE;
    return S_OK;
  case VT_BSTR: {
    BSTR s = at(v.bstrVal, v.pbstrVal);
    out.kind = K::Text;
    // A null BSTR is an empty text. Taking the length from SysStringLen keeps null characters
    // inside the string.
    out.text.assign(s ? s : u"", SysStringLen(s));
    return S_OK;
  }
  case VT_UNKNOWN:
    out.kind = K::Unknown;
    // Borrowed without AddRef, so the source variant must keep the object alive while the Value is
    // in use.
    out.unknown = at(v.punkVal, v.ppunkVal);
    return S_OK;
  case VT_DISPATCH:
    out.kind = K::Dispatch;
    out.unknown = at(v.pdispVal, v.ppdispVal);
    return S_OK;
  case VT_VARIANT:
    // A variant inside a variant is valid by reference only; the inner one is then read in its
    // place, with its own type and reference.
    if (!byRef || !v.pvarVal)
      return DISP_E_BADVARTYPE;
    return Read(*v.pvarVal, out);
  default:
    return DISP_E_BADVARTYPE;
  }
}

// An object's value: its default property (DISPID_VALUE).
HRESULT ValueProperty(IUnknown* object, Value& out)
{
  if (!object)
    return DISP_E_TYPEMISMATCH;
  IDispatch* dispatch = nullptr;
  if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
    return DISP_E_TYPEMISMATCH;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result;
  // The result must be a valid empty variant before the call, as it is read and cleared
  // afterwards.
  VariantInit(&result);
  // The property is fetched without arguments and under the user's default locale, not the lcid of
  // the conversion under way.
  HRESULT hr = dispatch->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result,
                                nullptr, nullptr);
  dispatch->Release();
  if (FAILED(hr))
    return DISP_E_TYPEMISMATCH;
  Value inner;
  hr = Read(result, inner);
  // The texts are copied; an object it gives stays held by `result` only
  // while converted, so objects are refused here.
  if (SUCCEEDED(hr) && (inner.kind == Value::Kind::Unknown || inner.kind == Value::Kind::Dispatch))
    hr = DISP_E_TYPEMISMATCH;
  // The object's pointer came by value and is no longer needed, so `out` may be the very Value it
  // was taken from, as in VariantChangeTypeEx.
  if (SUCCEEDED(hr))
    out = inner;
  // Comes last because it frees what Invoke returned; the text in `inner` is a copy and survives
  // it.
  VariantClear(&result);
  return hr;
}

// Gives a whole number without regard to the target type; Write checks the range. Reals and
// numeric texts share one path, so under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
// Null and objects are a mismatch.
HRESULT ToInteger(const Value& in, LCID lcid, __int128& result)
{
  using K = Value::Kind;
  switch (in.kind) {
  case K::Empty:
    result = 0;
    return S_OK;
  case K::Integer:
    result = in.integer;
    return S_OK;
  case K::Bool:
    // True is -1, the number behind VARIANT_TRUE.
    result = in.boolean ? -1 : 0;
    return S_OK;
  case K::Real:
  case K::Text: {
    double d = in.real;
    if (in.kind == K::Text && !ParseNumber(Trim(in.text), DecimalSeparator(lcid), d))
      return DISP_E_TYPEMISMATCH;
    // The bound is 2 to the power 64, just beyond the largest integer type. It keeps the cast
    // below within range, and infinities and NaN are stopped here too.
    if (!std::isfinite(d) || std::fabs(d) >= 1.8446744073709552e19)
      return DISP_E_OVERFLOW;
    // Half to even, as the originals round.
    result = static_cast<__int128>(std::nearbyint(d));
    return S_OK;
  }
  default:
    return DISP_E_TYPEMISMATCH;
  }
}

HRESULT ToReal(const Value& in, LCID lcid, double& result)
{
  using K = Value::Kind;
  switch (in.kind) {
  case K::Empty:
    result = 0;
    return S_OK;
  case K::Integer:
    result = static_cast<double>(in.integer);
    return S_OK;
  case K::Bool:
    result = in.boolean ? -1 : 0;
    return S_OK;
  case K::Real:
    result = in.real;
    return S_OK;
  case K::Text:
    // The same parser and separator as in ToInteger, so a text that fails as a number there fails
    // here as well.
    return ParseNumber(Trim(in.text), DecimalSeparator(lcid), result) ? S_OK : DISP_E_TYPEMISMATCH;
  default:
    return DISP_E_TYPEMISMATCH;
  }
}

HRESULT ToBool(const Value& in, LCID lcid, bool& result)
{
  using K = Value::Kind;
  if (in.kind == K::Bool) {
    result = in.boolean;
    return S_OK;
  }
  // The two words are tried first, in either case of letters. Other texts fall through to the
  // number path, where "0" is false, "2" is true and "abc" is a mismatch.
  if (in.kind == K::Text) {
    std::u16string t = Trim(in.text);
    if (win::EqualNoCase(t, u"True") || win::EqualNoCase(t, u"False")) {
      result = win::EqualNoCase(t, u"True");
      return S_OK;
    }
  }
  double d = 0;
  HRESULT hr = ToReal(in, lcid, d);
  // Set even when the conversion failed; the caller must look at hr first.
  result = d != 0;
  return hr;
}

HRESULT ToText(const Value& in, LCID lcid, USHORT flags, std::u16string& result)
{
  using K = Value::Kind;
  switch (in.kind) {
  case K::Empty:
    result.clear();
    return S_OK;
  case K::Integer:
    result = IntegerText(in.integer);
    return S_OK;
  case K::Real:
    if (in.realIsDate)
      return DISP_E_TYPEMISMATCH;
    // A single widened to double shows digits it never had: 0.1 would read 0.100000001490116 with
    // 15 digits, but reads 0.1 with 7.
    result = NumberText(in.real, in.realIsSingle ? 7 : 15, DecimalSeparator(lcid));
    return S_OK;
  case K::Bool:
    // Without the flag a boolean is written as its number, the same for every locale.
    if (flags & VARIANT_ALPHABOOL)
      result = in.boolean ? u"True" : u"False";
    else
      result = in.boolean ? u"-1" : u"0";
    return S_OK;
  case K::Text:
    result = in.text;
    return S_OK;
  default:
    return DISP_E_TYPEMISMATCH;
  }
}

// Builds the target value in `out`, which must be an initialised variant that owns nothing. It is
// changed only once the conversion has succeeded, so after a failure the caller has nothing to
// release.
HRESULT Write(const Value& in, LCID lcid, USHORT flags, VARTYPE vt, VARIANT& out)
{
  using K = Value::Kind;
  // Null has no value to convert, so it can become nothing but VT_NULL.
  if (in.kind == K::Null)
    return vt == VT_NULL ? (out.vt = VT_NULL, S_OK) : DISP_E_TYPEMISMATCH;
  Range range{};
  if (IntegerRange(vt, range)) {
    __int128 n = 0;
    if (HRESULT hr = ToInteger(in, lcid, n); FAILED(hr))
      return hr;
    // Must come before the narrowing casts, which would cut the value silently: 300 for VT_UI1 is
    // an overflow here and not 44.
    if (n < range.min || n > range.max)
      return DISP_E_OVERFLOW;
    out.vt = vt;
    // The narrower members fill only part of the union; this makes the remaining bytes zero.
    out.ullVal = 0;
    switch (vt) {
    case VT_I1:
      out.cVal = static_cast<CHAR>(n);
      break;
    case VT_UI1:
      out.bVal = static_cast<BYTE>(n);
      break;
    case VT_I2:
      out.iVal = static_cast<SHORT>(n);
      break;
    case VT_UI2:
      out.uiVal = static_cast<USHORT>(n);
      break;
    case VT_I4:
      out.lVal = static_cast<LONG>(n);
      break;
    case VT_INT:
      out.intVal = static_cast<INT>(n);
      break;
    case VT_UI4:
      out.ulVal = static_cast<ULONG>(n);
      break;
    case VT_UINT:
      out.uintVal = static_cast<UINT>(n);
      break;
    case VT_I8:
      out.llVal = static_cast<LONGLONG>(n);
      break;
    // VT_UI8 is the one type left, since IntegerRange has let no other through.
    default:
      out.ullVal = static_cast<ULONGLONG>(n);
      break;
    }
    return S_OK;
  }
  switch (vt) {
  // Asking for VT_EMPTY drops the value, whatever it was, except for the Null refused above.
  case VT_EMPTY:
    out.vt = VT_EMPTY;
    return S_OK;
  case VT_R4:
  case VT_R8:
  case VT_DATE: {
    if (vt == VT_DATE && in.kind == K::Text)
      return DISP_E_TYPEMISMATCH;  // dates as text are not read here
    double d = 0;
    if (HRESULT hr = ToReal(in, lcid, d); FAILED(hr))
      return hr;
    // Finite values beyond a float's range are refused; an infinity or NaN passes through as it
    // is.
    if (vt == VT_R4 && std::isfinite(d) && std::fabs(d) > FLT_MAX)
      return DISP_E_OVERFLOW;
    out.vt = vt;
    if (vt == VT_R4)
      out.fltVal = static_cast<float>(d);
    else
      out.dblVal = d;
    return S_OK;
  }
  case VT_BOOL: {
    bool b = false;
    if (HRESULT hr = ToBool(in, lcid, b); FAILED(hr))
      return hr;
    out.vt = VT_BOOL;
    out.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  case VT_BSTR: {
    std::u16string text;
    if (HRESULT hr = ToText(in, lcid, flags, text); FAILED(hr))
      return hr;
    // The explicit length keeps null characters inside the text. The new string belongs to `out`.
    BSTR s = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!s)
      return E_OUTOFMEMORY;
    out.vt = VT_BSTR;
    out.bstrVal = s;
    return S_OK;
  }
  case VT_UNKNOWN:
  case VT_DISPATCH: {
    // An empty value becomes a null object pointer, whereas a null pointer in an object variant is
    // a mismatch below.
    if (in.kind == K::Empty) {
      out.vt = vt;
      out.punkVal = nullptr;
      return S_OK;
    }
    if ((in.kind != K::Unknown && in.kind != K::Dispatch) || !in.unknown)
      return DISP_E_TYPEMISMATCH;
    void* p = nullptr;
    // A successful QueryInterface returns a counted reference, and that reference becomes the one
    // `out` owns.
    HRESULT hr = in.unknown->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p);
    if (FAILED(hr))
      return hr;
    out.vt = vt;
    out.punkVal = static_cast<IUnknown*>(p);
    return S_OK;
  }
  default:
    return DISP_E_BADVARTYPE;
  }
}

}  // namespace

extern "C" {

// Sets the type without looking at the old one, so it suits raw memory. On a variant that holds a
// string or an object it would lose it; that takes VariantClear.
void WINAPI VariantInit(VARIANTARG* pvarg)
{
  if (!pvarg)
    return;
  pvarg->vt = VT_EMPTY;
  pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
}

HRESULT WINAPI VariantClear(VARIANTARG* pvarg)
{
  if (!pvarg)
    return E_INVALIDARG;
  // Data behind a reference belongs to someone else, so for VT_BYREF just the type is reset.
  if (!(pvarg->vt & VT_BYREF)) {
    switch (pvarg->vt) {
    case VT_BSTR:
      SysFreeString(pvarg->bstrVal);
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (pvarg->punkVal)
        pvarg->punkVal->Release();
      break;
    default:
      // Plain types up to VT_UINT that get here own nothing and need no release. A refused type
      // returns early, leaving the variant as it was.
      if ((pvarg->vt & (VT_ARRAY | VT_VECTOR)) || (pvarg->vt & VT_TYPEMASK) > VT_UINT)
        return DISP_E_BADVARTYPE;  // arrays and records are not held here
      break;
    }
  }
  // With the type now empty, clearing again finds nothing to release twice.
  pvarg->vt = VT_EMPTY;
  return S_OK;
}

HRESULT WINAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc)
{
  if (!pvargDest || !pvargSrc)
    return E_INVALIDARG;
  if (pvargDest == pvargSrc)
    return S_OK;
  // Starts as a plain copy of the bits; what it would share with the source is then duplicated or
  // counted. The destination stays untouched until this has worked.
  VARIANT copy = *pvargSrc;
  // A reference is copied as a reference: both variants then point to the same data.
  if (!(copy.vt & VT_BYREF)) {
    if (copy.vt == VT_BSTR && copy.bstrVal) {
      copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
      if (!copy.bstrVal)
        return E_OUTOFMEMORY;
    } else if ((copy.vt == VT_UNKNOWN || copy.vt == VT_DISPATCH) && copy.punkVal) {
      // The object itself is shared, with one more reference for the copy.
      copy.punkVal->AddRef();
    } else if ((copy.vt & (VT_ARRAY | VT_VECTOR)) || (copy.vt & VT_TYPEMASK) > VT_UINT) {
      return DISP_E_BADVARTYPE;
    }
  }
  if (HRESULT hr = VariantClear(pvargDest); FAILED(hr)) {
    // The destination could not be cleared, so the string or reference just gained is given back.
    VariantClear(&copy);
    return hr;
  }
  *pvargDest = copy;
  return S_OK;
}

// Like VariantCopy, but the result holds the value itself in place of a reference to it.
HRESULT WINAPI VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc)
{
  if (!pvarDest || !pvargSrc)
    return E_INVALIDARG;
  if (!(pvargSrc->vt & VT_BYREF))
    return VariantCopy(pvarDest, pvargSrc);
  VARTYPE base = pvargSrc->vt & VT_TYPEMASK;
  // The inner variant may be a reference again, so the same rules are applied to it.
  if (base == VT_VARIANT)
    return pvargSrc->pvarVal ? VariantCopyInd(pvarDest, pvargSrc->pvarVal) : E_INVALIDARG;
  // Converting to the type it already has does the copying: Read follows the reference, and Write
  // makes a variant with its own string or object reference.
  return VariantChangeType(pvarDest, pvargSrc, 0, base);
}

HRESULT WINAPI VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid, USHORT wFlags,
                                   VARTYPE vt)
{
  if (!pvargDest || !pvarSrc)
    return E_INVALIDARG;
  if (vt & (VT_BYREF | VT_ARRAY | VT_VECTOR))
    return DISP_E_BADVARTYPE;
  Value value;
  if (HRESULT hr = Read(*pvarSrc, value); FAILED(hr))
    return hr;
  // An object becomes a plain value only through its default property, which replaces `value`
  // here. Between the two object types the pointer is kept and Write queries it for the other
  // interface.
  if ((value.kind == Value::Kind::Dispatch || value.kind == Value::Kind::Unknown) && vt != VT_UNKNOWN &&
      vt != VT_DISPATCH) {
    if (wFlags & VARIANT_NOVALUEPROP)
      return DISP_E_TYPEMISMATCH;
    if (HRESULT hr = ValueProperty(value.unknown, value); FAILED(hr))
      return hr;
  }
  // The result is built apart from the destination, which therefore keeps its old value if the
  // conversion fails.
  VARIANT result;
  VariantInit(&result);
  if (HRESULT hr = Write(value, lcid, wFlags, vt, result); FAILED(hr))
    return hr;
  // The source may be the destination: it is read before this.
  if (HRESULT hr = VariantClear(pvargDest); FAILED(hr)) {
    // Drops the new value when the destination refuses to be cleared, or its string or reference
    // would leak.
    VariantClear(&result);
    return hr;
  }
  *pvargDest = result;
  return S_OK;
}

HRESULT WINAPI VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt)
{
  return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}

HRESULT WINAPI DispGetParam(DISPPARAMS* pdispparams, UINT position, VARTYPE vtTarg, VARIANT* pvarResult, UINT* puArgErr)
{
  if (!pdispparams || !pvarResult)
    return E_INVALIDARG;
  // Arguments come last first; named ones are the first cNamedArgs.
  UINT index = pdispparams->cArgs;
  for (UINT i = 0; i < pdispparams->cNamedArgs; ++i)
    if (pdispparams->rgdispidNamedArgs && pdispparams->rgdispidNamedArgs[i] == static_cast<DISPID>(position))
      index = i;
  // With three arguments of which one is named, rgvarg[0] is the named one and two are positional:
  // position 0 is rgvarg[2] and position 1 is rgvarg[1].
  UINT positional = pdispparams->cArgs - pdispparams->cNamedArgs;
  if (index == pdispparams->cArgs && position < positional)
    index = pdispparams->cArgs - 1 - position;
  // The index still equals cArgs when neither search found the argument.
  if (index >= pdispparams->cArgs)
    return DISP_E_PARAMNOTFOUND;
  // The old contents are not released. The conversion clears its destination, so raw memory from
  // the caller has to be made a valid variant first.
  VariantInit(pvarResult);
  HRESULT hr = VariantChangeType(pvarResult, &pdispparams->rgvarg[index], 0, vtTarg);
  if (FAILED(hr)) {
    // Reports the place in rgvarg, which runs backwards, and not the position asked for.
    if (puArgErr)
      *puArgErr = index;
    if (hr == DISP_E_BADVARTYPE)
      hr = DISP_E_TYPEMISMATCH;
  }
  return hr;
}

}  // extern "C"
