// Values by name for device descriptions.
#include <map>
#include <mutex>
#include <string>

#include "ComObject.h"
#include "net/obex/ObexObjects.h"

namespace net::obex {

namespace {

class PropertyBag final : public IPropertyBag, public RefCounted<PropertyBag> {
public:
  OBEX_REFCOUNTED_METHODS

  ~PropertyBag()
  {
    // The map holds plain VARIANT structures that free nothing themselves, so their strings and
    // references are released here.
    for (auto& [name, value] : values_)
      VariantClear(&value);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    if (!ppv)
      return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IPropertyBag))
      return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IPropertyBag*>(this);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog*) override
  {
    if (!pszPropName || !pVar)
      return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    auto found = values_.find(pszPropName);
    if (found == values_.end())
      return E_INVALIDARG;
    // VariantCopy clears the target first, so the caller must have initialized pVar. The copy
    // belongs to the caller, who clears it.
    return VariantCopy(pVar, &found->second);
  }

  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR pszPropName, VARIANT* pVar) override
  {
    if (!pszPropName || !pVar)
      return E_POINTER;
    VARIANT copy;
    VariantInit(&copy);
    // Copied before the map is touched, so a failed copy leaves the old value in place.
    const HRESULT hr = VariantCopy(&copy, pVar);
    if (FAILED(hr))
      return hr;
    std::lock_guard<std::mutex> hold(lock_);
    // The entry takes over what copy owns, so copy is not cleared here. try_emplace leaves an
    // existing value alone; that one is cleared and then replaced.
    auto [at, inserted] = values_.try_emplace(pszPropName, copy);
    if (!inserted) {
      VariantClear(&at->second);
      at->second = copy;
    }
    return S_OK;
  }

private:
  std::mutex lock_;
  std::map<std::u16string, VARIANT> values_;
};

}  // namespace

// The cast gives the IPropertyBag base, which lets callers cast the result back to IPropertyBag.
IUnknown* CreatePropertyBagObject() { return static_cast<IPropertyBag*>(new PropertyBag); }

}  // namespace net::obex
