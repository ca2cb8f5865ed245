// Automation: BSTR, VARIANT conversions, late-bound calls through IDispatch,
// PROPVARIANT.
#include <cmath>

#include "../tests/sample_server/SampleServer.h"
#include "ComFixture.h"
#include "standin/text.h"
#include "win/ComPtr.h"
#include "win/propidl.h"

namespace {

using win::com::Ptr;

// Checks the value types of Automation first and then uses them in calls by name on the sample
// counter. I4, R8, Bool and Text build VARIANTs for the conversion table and for
// LateBinding::Call, and AsText turns one into a string for comparison. Ownership runs through all
// the tests: a VARIANT holding a BSTR must be cleared once by whoever holds it, and copies must
// not share memory with their source. Expected texts use a decimal comma unless a locale is
// passed.
TEST(Bstr, LengthPrefixAndNul)
{
  BSTR s = SysAllocString(u"Привет");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 6u);
  EXPECT_EQ(SysStringByteLen(s), 12u);
  uint32_t prefix = 0;
  // The length sits in the four bytes before the pointer and counts bytes without the terminator:
  // 6 letters of 2 bytes give 12.
  std::memcpy(&prefix, reinterpret_cast<char*>(s) - 4, 4);
  EXPECT_EQ(prefix, 12u);
  EXPECT_EQ(s[6], u'\0');
  // Embedded NULs are part of a counted string.
  BSTR counted = SysAllocStringLen(u"a\0b", 3);
  // The length comes from the prefix, so the NUL in the middle does not end the string.
  EXPECT_EQ(SysStringLen(counted), 3u);
  EXPECT_EQ(counted[2], u'b');
  // The call frees the old string and stores a new pointer in counted, so only the new one is
  // freed at the end.
  ASSERT_TRUE(SysReAllocString(&counted, u"xyz!"));
  EXPECT_EQ(std::u16string(counted), u"xyz!");
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);
  SysFreeString(counted);
  SysFreeString(s);
}

VARIANT I4(LONG v)
{
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I4;
  x.lVal = v;
  return x;
}
VARIANT R8(double v)
{
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_R8;
  x.dblVal = v;
  return x;
}
VARIANT Bool(bool v)
{
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BOOL;
  // VARIANT_TRUE is -1, not 1, which is why true converts to -1 in the cases below.
  x.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  return x;
}
// The result owns a newly allocated BSTR, so whoever receives it must call VariantClear.
VARIANT Text(const char16_t* s)
{
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BSTR;
  x.bstrVal = SysAllocString(s);
  return x;
}

std::u16string AsText(const VARIANT& v, LCID lcid = LOCALE_USER_DEFAULT, USHORT flags = 0)
{
  VARIANT out;
  VariantInit(&out);
  HRESULT hr = VariantChangeTypeEx(&out, &v, lcid, flags, VT_BSTR);
  // A failed conversion becomes a visible marker, so a comparison fails with readable output
  // instead of reading a string that was never made.
  std::u16string text = SUCCEEDED(hr) ? std::u16string(out.bstrVal, SysStringLen(out.bstrVal)) : u"<failed>";
  VariantClear(&out);
  return text;
}

TEST(Variant, ConversionsBetweenTypes)
{
  struct Case {
    VARIANT from;
    VARTYPE to;
    HRESULT hr;
    double expected;  // the numeric result, when it succeeds
  };
  VARIANT empty;
  VariantInit(&empty);
  VARIANT null;
  VariantInit(&null);
  // VT_NULL is not the same as VT_EMPTY: in the table empty converts to 0, while null is a type
  // mismatch.
  null.vt = VT_NULL;
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Values outside the target's
  // range overflow instead of wrapping: 300 does not fit VT_UI1, and -1 does not fit VT_UI4.
  Case cases[] = {
      {R8(2.5), VT_I4, S_OK, 2},  // half to even
      {R8(3.5), VT_I4, S_OK, 4},
      {R8(-2.5), VT_I2, S_OK, -2},
      {R8(1e10), VT_I4, DISP_E_OVERFLOW, 0},
      {I4(300), VT_UI1, DISP_E_OVERFLOW, 0},
      {I4(-1), VT_UI4, DISP_E_OVERFLOW, 0},
      {I4(-4143), VT_I2, S_OK, -4143},
      {Bool(true), VT_I4, S_OK, -1},
      {I4(7), VT_BOOL, S_OK, -1},
      {Text(u" 42 "), VT_I4, S_OK, 42},
      {Text(u"1,25"), VT_R8, S_OK, 1.25},  // the machine's locale: decimal comma
      {Text(u"1.25"), VT_R8, DISP_E_TYPEMISMATCH, 0},
      {Text(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {Text(u"true"), VT_BOOL, S_OK, -1},
      {empty, VT_I4, S_OK, 0},
      {null, VT_I4, DISP_E_TYPEMISMATCH, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Case& c = cases[i];
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &c.from, 0, c.to), c.hr) << "case " << i;
    if (c.hr == S_OK) {
      VARIANT asDouble;
      VariantInit(&asDouble);
      ASSERT_EQ(out.vt, c.to) << "case " << i;
      // Each successful result is converted once more to VT_R8, so a single expected number serves
      // all target types; a VT_BOOL of true arrives as -1.
      ASSERT_EQ(VariantChangeType(&asDouble, &out, 0, VT_R8), S_OK) << "case " << i;
      EXPECT_DOUBLE_EQ(asDouble.dblVal, c.expected) << "case " << i;
    }
    VariantClear(&out);
    // The table's Text entries own BSTRs, which are freed here as each case ends.
    VariantClear(&c.from);
  }

  VARIANT third = R8(1.0 / 3);
  // The text carries 15 significant digits; only the decimal separator differs between the user's
  // locale and the invariant one.
  EXPECT_EQ(AsText(third), u"0,333333333333333");
  EXPECT_EQ(AsText(third, LOCALE_INVARIANT), u"0.333333333333333");
  VARIANT big = R8(1e20);
  EXPECT_EQ(AsText(big, 0x0409), u"1E+20");
  VARIANT yes = Bool(true);
  EXPECT_EQ(AsText(yes), u"-1");
  EXPECT_EQ(AsText(yes, LOCALE_USER_DEFAULT, VARIANT_ALPHABOOL), u"True");
  VARIANT negative = I4(-4143);
  EXPECT_EQ(AsText(negative), u"-4143");

  // In place, and by reference.
  VARIANT v = Text(u"17");
  // Source and destination are the same VARIANT, so the text has to be read before the number
  // takes its place.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 17);
  LONG target = 99;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_I4;
  // The VARIANT only points at target. VariantCopyInd follows the pointer, so the copy holds 99
  // itself and its type loses VT_BYREF.
  ref.plVal = &target;
  VARIANT copied;
  VariantInit(&copied);
  ASSERT_EQ(VariantCopyInd(&copied, &ref), S_OK);
  EXPECT_EQ(copied.vt, VT_I4);
  EXPECT_EQ(copied.lVal, 99);
  // A by-reference type is no valid target for a conversion, even when the source already has that
  // very type.
  EXPECT_EQ(VariantChangeType(&copied, &ref, 0, VT_BYREF | VT_I4), DISP_E_BADVARTYPE);
}

TEST(Variant, CopyAndClearOwnTheirContents)
{
  VARIANT a = Text(u"shared?");
  VARIANT b;
  VariantInit(&b);
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  // Different pointers show that the string was duplicated, so clearing a below leaves b readable.
  EXPECT_NE(a.bstrVal, b.bstrVal);
  EXPECT_EQ(std::u16string(b.bstrVal), u"shared?");
  ASSERT_EQ(VariantClear(&a), S_OK);
  EXPECT_EQ(a.vt, VT_EMPTY);
  EXPECT_EQ(std::u16string(b.bstrVal), u"shared?");
  VariantClear(&b);
}

// Fixture that registers the sample server and holds one counter through IDispatch alone, so its
// tests reach members only by name.
class LateBinding : public ComTest {
protected:
  void SetUp() override
  {
    // The base goes first because registration needs its hive and creation needs its apartment.
    ComTest::SetUp();
    RegisterSample();
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Sample.Counter", &clsid), S_OK);
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch, object_.OutVoid()),
        S_OK);
  }
  void TearDown() override
  {
    // The object is released before the library is let go, and both happen before the base leaves
    // the apartment.
    object_.Reset();
    CoFreeUnusedLibraries();
    ComTest::TearDown();
  }

  DISPID Id(const char16_t* name)
  {
    // GetIDsOfNames takes non-const strings, so the name is copied into a buffer that can be
    // passed.
    std::u16string n = name;
    LPOLESTR names[] = {n.data()};
    DISPID id = 0;
    EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << win::Utf16ToUtf8(name);
    return id;
  }

  // Takes over the VARIANTs in args and clears them after the call, whether it succeeded or not,
  // so callers can pass Text(...) inline. The result stays with the caller.
  HRESULT Call(const char16_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result, EXCEPINFO* excep = nullptr)
  {
    // DISPPARAMS holds arguments in reverse, so a call written (a, b) is passed as b, a.
    std::reverse(args.begin(), args.end());  // last argument first
    DISPID put = DISPID_PROPERTYPUT;
    // A property put must mark its value as the named argument DISPID_PROPERTYPUT, which the
    // counter's Invoke looks for. Other calls pass no named arguments.
    DISPPARAMS params{args.data(), flags & DISPATCH_PROPERTYPUT ? &put : nullptr, static_cast<UINT>(args.size()),
                      flags & DISPATCH_PROPERTYPUT ? 1u : 0u};
    UINT argErr = 0;
    HRESULT hr = object_->Invoke(Id(name), IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, excep, &argErr);
    for (auto& a : args)
      VariantClear(&a);
    return hr;
  }

  Ptr<IDispatch> object_;
};

TEST_F(LateBinding, CallsByNameWithConvertedArguments)
{
  std::u16string unknown = u"NoSuchMember";
  LPOLESTR names[] = {unknown.data()};
  DISPID id = 0;
  EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
  // The failed lookup still writes the id, replacing the 0 it started with.
  EXPECT_EQ(id, DISPID_UNKNOWN);
  EXPECT_EQ(Id(u"increment"), Id(u"Increment"));  // any case

  VARIANT result;
  VariantInit(&result);
  // A text where a number is wanted is converted by the server.
  ASSERT_EQ(Call(u"Increment", DISPATCH_METHOD, {Text(u"41")}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 41);
  ASSERT_EQ(Call(u"Value", DISPATCH_PROPERTYPUT, {R8(2.5)}, nullptr), S_OK);  // 2.5 → 2
  ASSERT_EQ(Call(u"Value", DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(result.lVal, 2);
  // The text is read with a decimal comma as 1.5, and the value is 2 after the put above, so the
  // result is 3.0.
  ASSERT_EQ(Call(u"Scale", DISPATCH_METHOD, {Text(u"1,5")}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_R8);
  EXPECT_DOUBLE_EQ(result.dblVal, 3.0);
  ASSERT_EQ(Call(u"Describe", DISPATCH_METHOD, {}, &result), S_OK);
  EXPECT_EQ(std::u16string(result.bstrVal), u"Counter at 2");
  // The BSTR from Describe is freed before result is used again, since the server overwrites a
  // result without clearing it.
  VariantClear(&result);

  // Missing and unconvertible arguments, and an exception of the server.
  EXPECT_EQ(Call(u"Increment", DISPATCH_METHOD, {}, &result), DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(Call(u"Increment", DISPATCH_METHOD, {Text(u"many")}, &result), DISP_E_TYPEMISMATCH);
  EXCEPINFO excep{};
  ASSERT_EQ(Call(u"Fail", DISPATCH_METHOD, {}, &result, &excep), DISP_E_EXCEPTION);
  EXPECT_EQ(std::u16string(excep.bstrDescription), u"Failed on purpose");
  EXPECT_EQ(excep.scode, E_FAIL);
  // The strings in EXCEPINFO belong to the caller once the call has returned.
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);

  // An object converts to text through its value property... which this one
  // lacks (DISPID_VALUE is no member): a type mismatch.
  VARIANT object;
  VariantInit(&object);
  object.vt = VT_DISPATCH;
  // The pointer is borrowed without AddRef, so this VARIANT is not cleared; clearing it would
  // release a reference that object_ still owns.
  object.pdispVal = object_.Get();
  VARIANT text;
  VariantInit(&text);
  EXPECT_EQ(VariantChangeType(&text, &object, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  ASSERT_EQ(VariantChangeType(&text, &object, 0, VT_UNKNOWN), S_OK);
  EXPECT_EQ(text.vt, VT_UNKNOWN);
  // The converted VARIANT holds a reference of its own, which is released here.
  VariantClear(&text);
}

TEST(PropVariant, DeepCopiesAndClears)
{
  PROPVARIANT list;
  PropVariantInit(&list);
  list.vt = VT_VECTOR | VT_LPWSTR;
  list.calpwstr.cElems = 2;
  // The array and each string come from the task allocator because PropVariantClear frees them
  // with it.
  list.calpwstr.pElems = static_cast<LPWSTR*>(CoTaskMemAlloc(2 * sizeof(LPWSTR)));
  const char16_t* texts[] = {u"SM-652", u"1550 nm"};
  for (int i = 0; i < 2; ++i) {
    // Bytes with the terminator: the 7 characters of "1550 nm" take (7 + 1) * 2 = 16.
    size_t bytes = (std::char_traits<char16_t>::length(texts[i]) + 1) * 2;
    list.calpwstr.pElems[i] = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    std::memcpy(list.calpwstr.pElems[i], texts[i], bytes);
  }
  PROPVARIANT copy;
  ASSERT_EQ(PropVariantCopy(&copy, &list), S_OK);
  EXPECT_NE(copy.calpwstr.pElems, list.calpwstr.pElems);
  // Both levels are compared, as a copy with a new array could still share the strings.
  EXPECT_NE(copy.calpwstr.pElems[1], list.calpwstr.pElems[1]);
  ASSERT_EQ(PropVariantClear(&list), S_OK);
  EXPECT_EQ(list.vt, VT_EMPTY);
  // Read after the source has been cleared, so the copy must own its text.
  EXPECT_EQ(std::u16string(copy.calpwstr.pElems[1]), u"1550 nm");
  ASSERT_EQ(PropVariantClear(&copy), S_OK);

  PROPVARIANT odd;
  PropVariantInit(&odd);
  // VT_RECORD is not a type a PROPVARIANT may hold, so clearing reports an error instead of
  // emptying it.
  odd.vt = VT_RECORD;
  EXPECT_EQ(PropVariantClear(&odd), STG_E_INVALIDPARAMETER);
}

}  // namespace
