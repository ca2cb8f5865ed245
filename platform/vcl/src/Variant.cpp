/*
 * Wraps one OLE VARIANT as an owning value type and uses it for conversions and late-bound
 * automation calls. Each constructor leaves the VARIANT initialised, the destructor clears it, and
 * assignment swaps, so a string or interface reference has one owner at a time. Conversions work
 * on a temporary copy made by ConvertedTo, which turns a failed HRESULT into a typed exception.
 * The property, function and procedure wrappers differ in the flags, arguments and result request
 * they hand to Call, which resolves the member name and invokes it.
 */
#include "vcl/Variant.h"

#include <algorithm>

#include "vcl/ComObj.h"

namespace vcl {
namespace {

// The class library's names of the variant types, for conversion errors.
const char16_t* TypeName(VARTYPE vt)
{
  // The mask strips the array and by-reference flags, so VT_ARRAY | VT_I4 is reported as Integer.
  switch (vt & VT_TYPEMASK) {
  case VT_EMPTY:
    return u"Empty";
  case VT_NULL:
    return u"Null";
  case VT_I2:
    return u"Smallint";
  case VT_I4:
    return u"Integer";
  case VT_R4:
    return u"Single";
  case VT_R8:
    return u"Double";
  case VT_CY:
    return u"Currency";
  case VT_DATE:
    return u"Date";
  case VT_BSTR:
    return u"OleStr";
  case VT_DISPATCH:
    return u"Dispatch";
  case VT_ERROR:
    return u"Error";
  case VT_BOOL:
    return u"Boolean";
  case VT_UNKNOWN:
    return u"Unknown";
  case VT_I1:
    return u"ShortInt";
  case VT_UI1:
    return u"Byte";
  case VT_UI2:
    return u"Word";
  case VT_UI4:
    return u"LongWord";
  case VT_I8:
    return u"Int64";
  case VT_UI8:
    return u"UInt64";
  default:
    return u"Unknown";
  }
}

}  // namespace

Variant::Variant() { VariantInit(&v_); }

Variant::Variant(const Variant& other)
{
  // VariantCopy clears its destination first, so the destination must already be a valid VARIANT.
  VariantInit(&v_);
  OleCheck(VariantCopy(&v_, &other.v_));
}

// Takes over the bits without a new reference; emptying the source keeps its destructor from
// releasing the same string or object.
Variant::Variant(Variant&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }

// The by-value parameter has already copied or moved the source, so after the swap its destructor
// frees the old value, and self-assignment needs no test.
Variant& Variant::operator=(Variant other) noexcept
{
  std::swap(v_, other.v_);
  return *this;
}

Variant::~Variant() { VariantClear(&v_); }

Variant::Variant(int value)
{
  VariantInit(&v_);
  v_.vt = VT_I4;
  v_.lVal = value;
}

Variant::Variant(double value)
{
  VariantInit(&v_);
  v_.vt = VT_R8;
  v_.dblVal = value;
}

Variant::Variant(bool value)
{
  VariantInit(&v_);
  v_.vt = VT_BOOL;
  // VARIANT_TRUE is -1, not 1, so the C++ bool cannot be stored directly.
  v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(const UnicodeString& value)
{
  VariantInit(&v_);
  v_.vt = VT_BSTR;
  // Passing the length keeps embedded null characters in the string.
  v_.bstrVal = SysAllocStringLen(value.c_str(), static_cast<UINT>(value.Length()));
}

Variant::Variant(const char16_t* value) : Variant(UnicodeString(value)) {}

Variant::Variant(IDispatch* object)
{
  VariantInit(&v_);
  v_.vt = VT_DISPATCH;
  v_.pdispVal = object;
  // Balances the Release that VariantClear makes. A null object still gives VT_DISPATCH, which
  // Call rejects.
  if (object)
    object->AddRef();
}

Variant Variant::FromVariant(const VARIANT& v)
{
  Variant result;
  // Unlike VariantCopy, this follows VT_BYREF, so the result holds the value itself and not a
  // pointer into the caller's storage.
  OleCheck(VariantCopyInd(&result.v_, &v));
  return result;
}

Variant Variant::Null()
{
  Variant result;
  result.v_.vt = VT_NULL;
  return result;
}

Variant Variant::ConvertedTo(VARTYPE vt, const char16_t* typeName) const
{
  Variant result;
  HRESULT hr = VariantChangeType(&result.v_, &v_, 0, vt);
  // Overflow is also a failure code, so it must be tested before FAILED. Converting the double 3e9
  // to VT_I4 ends here, while the text "abc" ends in the cast error below.
  if (hr == DISP_E_OVERFLOW)
    throw EVariantOverflowError(UnicodeString(u"Arithmetic overflow converting variant of type (") + TypeName(v_.vt) +
                                u") into type (" + typeName + u")");
  if (FAILED(hr))
    throw EVariantTypeCastError(UnicodeString(u"Could not convert variant of type (") + TypeName(v_.vt) +
                                u") into type (" + typeName + u")");
  return result;
}

Variant::operator int() const { return ConvertedTo(VT_I4, u"Integer").v_.lVal; }

Variant::operator double() const { return ConvertedTo(VT_R8, u"Double").v_.dblVal; }

Variant::operator bool() const { return ConvertedTo(VT_BOOL, u"Boolean").v_.boolVal != VARIANT_FALSE; }

Variant::operator UnicodeString() const
{
  Variant text = ConvertedTo(VT_BSTR, u"OleStr");
  // A null BSTR is a valid empty string, for which SysStringLen gives 0.
  return UnicodeString(text.v_.bstrVal ? text.v_.bstrVal : u"", static_cast<int>(SysStringLen(text.v_.bstrVal)));
}

// Hands out the pointer without AddRef, so it is good only while something else holds the object.
// Other types give null instead of a conversion.
Variant::operator IDispatch*() const { return v_.vt == VT_DISPATCH ? v_.pdispVal : nullptr; }

Variant Variant::Call(const UnicodeString& name, WORD flags, const std::vector<Variant>& args, bool wantResult) const
{
  if (v_.vt != VT_DISPATCH || !v_.pdispVal)
    throw EVariantInvalidOpError(u"Variant does not reference an automation object");
  IDispatch* object = v_.pdispVal;
  // GetIDsOfNames takes non-const strings, hence the local copy.
  std::u16string member = name.u16();
  LPOLESTR names[] = {member.data()};
  DISPID id = DISPID_UNKNOWN;
  OleCheck(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));

  // Invoke takes the arguments last first; the values stay owned by `args`.
  std::vector<VARIANT> reversed;
  for (auto it = args.rbegin(); it != args.rend(); ++it)
    reversed.push_back(it->v_);
  // A property put must name its new value with DISPID_PROPERTYPUT. Named arguments come first in
  // the array, and the reversal puts the value there: {index, value} becomes {value, index}.
  DISPID put = DISPID_PROPERTYPUT;
  bool isPut = (flags & DISPATCH_PROPERTYPUT) != 0;
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), isPut ? &put : nullptr,
                    static_cast<UINT>(reversed.size()), isPut ? 1u : 0u};
  Variant result;
  EXCEPINFO excep{};
  UINT argErr = 0;
  HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, wantResult ? &result.v_ : nullptr,
                              &excep, &argErr);
  if (hr == DISP_E_EXCEPTION) {
    // A server may postpone filling in the texts, so this has to run before any field is read.
    if (excep.pfnDeferredFillIn)
      excep.pfnDeferredFillIn(&excep);
    UnicodeString description(excep.bstrDescription ? excep.bstrDescription : u"");
    UnicodeString source(excep.bstrSource ? excep.bstrSource : u"");
    // A server reports through either scode or wCode, so a zero scode means the code is in wCode.
    HRESULT code = excep.scode ? excep.scode : static_cast<HRESULT>(excep.wCode);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    throw EOleException(description, code, source);
  }
  OleCheck(hr);
  return result;
}

Variant Variant::OlePropertyGet(const UnicodeString& name) const { return Call(name, DISPATCH_PROPERTYGET, {}, true); }

Variant Variant::OlePropertyGet(const UnicodeString& name, TAutoArgsBase& args) const
{
  // The result is also kept in the argument object, where the caller can read it after the call.
  return args.GetRetVariant() = Call(name, DISPATCH_PROPERTYGET, args.Arguments(), true);
}

void Variant::OlePropertySet(const UnicodeString& name, const Variant& value) const
{
  Call(name, DISPATCH_PROPERTYPUT, {value}, false);
}

void Variant::OlePropertySet(const UnicodeString& name, TAutoArgsBase& args) const
{
  Call(name, DISPATCH_PROPERTYPUT, args.Arguments(), false);
}

Variant Variant::OleFunction(const UnicodeString& name) const
{
  // Both flags are passed because a late-bound caller cannot tell a method from a property read
  // with the same syntax.
  return Call(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, true);
}

Variant Variant::OleFunction(const UnicodeString& name, TAutoArgsBase& args) const
{
  return args.GetRetVariant() = Call(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args.Arguments(), true);
}

void Variant::OleProcedure(const UnicodeString& name) const { Call(name, DISPATCH_METHOD, {}, false); }

void Variant::OleProcedure(const UnicodeString& name, TAutoArgsBase& args) const
{
  Call(name, DISPATCH_METHOD, args.Arguments(), false);
}

Variant& TAutoArgsBase::operator[](int index)
{
  // Indexes are 1-based: 1 is args_[0], while 0 and Count() + 1 throw.
  if (index < 1 || index > Count())
    throw ERangeError(u"Argument index out of range");
  return args_[static_cast<size_t>(index - 1)];
}

}  // namespace vcl
