// The tests' sample server: one class, a counter, created through the
// classes registry as any in-process server.
#include <atomic>

#include "SampleServer.h"
#include "win/ConnectionPoints.h"
#include "win/DispatchNames.h"
#include "win/ServerModule.h"

namespace {

// Implements a reference-counted counter that can be driven through its vtable or by name through
// IDispatch, with both routes working on the same value_. Invoke converts arguments with
// DispGetParam and hands results to Return; its increment case calls Increment, so sinks on
// events_ hear of late-bound increments too. The constructor and destructor keep g_objects equal
// to the number of live counters, and g_server reads that count through its callback. Creation
// runs from g_server to g_factory, whose lambda makes the Counter.
std::atomic<long> g_objects{0};

// GetIDsOfNames looks names up here and Invoke switches on the ids, so a new member needs both an
// entry here and a case there.
const win::com::DispatchName kNames[] = {
    {u"Value", kDispValue},       {u"Increment", kDispIncrement}, {u"Scale", kDispScale},
    {u"Describe", kDispDescribe}, {u"Fail", kDispFail},
};

class Counter final : public ICounter, public IConnectionPointContainer {
public:
  Counter() : events_(*this, __uuidof(ICounterEvents)) { ++g_objects; }
  ~Counter() { --g_objects; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    // Only a null ppv is left unwritten; otherwise it is cleared first, so a refused interface
    // leaves null behind.
    if (!ppv)
      return E_POINTER;
    *ppv = nullptr;
    // IUnknown is answered with the ICounter pointer whichever interface was asked, because COM
    // compares IUnknown pointers to decide whether two interfaces belong to one object.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, __uuidof(ICounter)))
      *ppv = static_cast<ICounter*>(this);
    else if (IsEqualIID(riid, IID_IConnectionPointContainer))
      *ppv = static_cast<IConnectionPointContainer*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override
  {
    // The new count is kept in a local because refs_ is gone once the object has deleted itself.
    ULONG n = --refs_;
    if (n == 0)
      delete this;
    return n;
  }

  HRESULT STDMETHODCALLTYPE Increment(LONG by, LONG* value) override
  {
    value_ += by;
    if (value)
      *value = value_;
    LONG now = value_;
    events_.Notify<ICounterEvents>([now](ICounterEvents* sink) { sink->Changed(now); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Value(LONG* value) override
  {
    if (!value)
      return E_POINTER;
    *value = value_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override
  {
    if (!pctinfo)
      return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override
  {
    if (ppTInfo)
      *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
  {
    return win::com::LookUpDispatchNames(kNames, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* argErr) override
  {
    if (!params)
      return E_INVALIDARG;
    VARIANT arg;
    VariantInit(&arg);
    switch (id) {
    case kDispValue:
      if (flags & DISPATCH_PROPERTYPUT) {
        // A property put passes its value as a named argument, so it is fetched by
        // DISPID_PROPERTYPUT and not by position. Setting the value this way raises no Changed
        // event.
        if (HRESULT hr = DispGetParam(params, DISPID_PROPERTYPUT, VT_I4, &arg, argErr); FAILED(hr))
          return hr;
        value_ = arg.lVal;
        return S_OK;
      }
      return Return(result, VT_I4, [&](VARIANT& v) { v.lVal = value_; });
    case kDispIncrement: {
      if (HRESULT hr = DispGetParam(params, 0, VT_I4, &arg, argErr); FAILED(hr))
        return hr;
      LONG now = 0;
      Increment(arg.lVal, &now);
      return Return(result, VT_I4, [&](VARIANT& v) { v.lVal = now; });
    }
    case kDispScale:
      if (HRESULT hr = DispGetParam(params, 0, VT_R8, &arg, argErr); FAILED(hr))
        return hr;
      return Return(result, VT_R8, [&](VARIANT& v) { v.dblVal = value_ * arg.dblVal; });
    case kDispDescribe: {
      std::u16string text = u"Counter at " + std::u16string(Digits(value_));
      // The string is allocated inside the fill, which Return skips when the caller wants no
      // result, so no BSTR is left without an owner. The caller frees the one it gets.
      return Return(result, VT_BSTR, [&](VARIANT& v) { v.bstrVal = SysAllocString(text.c_str()); });
    }
    case kDispFail:
      if (excep) {
        *excep = EXCEPINFO{};
        excep->bstrSource = SysAllocString(u"Sample.Counter");
        excep->bstrDescription = SysAllocString(u"Failed on purpose");
        excep->scode = E_FAIL;
      }
      return DISP_E_EXCEPTION;
    default:
      return DISP_E_MEMBERNOTFOUND;
    }
  }

  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override
  {
    return win::com::EnumerateConnectionPoints({&events_}, ppEnum);
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override
  {
    if (!ppCP)
      return E_POINTER;
    *ppCP = nullptr;
    if (!IsEqualIID(riid, events_.Interface()))
      return CONNECT_E_NOCONNECTION;
    // The reference is added before the pointer is handed out, and the caller must release it.
    events_.AddRef();
    *ppCP = &events_;
    return S_OK;
  }

private:
  template <class Fill>
  static HRESULT Return(VARIANT* result, VARTYPE vt, Fill fill)
  {
    // The old content of result is overwritten, not cleared, so a caller that reuses a VARIANT
    // holding a BSTR must clear it first.
    if (result) {
      VariantInit(result);
      result->vt = vt;
      fill(*result);
    }
    return S_OK;
  }
  static std::u16string Digits(LONG v)
  {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
  }

  // Starts at 1 for the creator, so a new object needs no AddRef before its first Release.
  std::atomic<ULONG> refs_{1};
  LONG value_ = 0;
  win::com::ConnectionPoint events_;
};

// The cast goes through ICounter because Counter has two IUnknown bases and a direct conversion
// would be ambiguous.
win::com::ServerFactory g_factory([]() -> IUnknown* { return static_cast<ICounter*>(new Counter); });

win::com::ServerModule g_server(
    {{{CLSID_SampleCounter, u"Sample counter", u"Sample.Counter.1", u"Sample.Counter", u"Apartment"}, &g_factory}},
    []() -> long { return g_objects; });

}  // namespace

WIN_COM_SERVER_EXPORTS(g_server)
