// The classes the system provides itself, whatever the registry holds (the
// originals register them with the system's own libraries).
#include "RefCount.h"
#include "com_internal.h"
#include "win/shobjidl.h"

namespace win::com::detail {

HRESULT CreateShellLink(REFIID riid, void** ppv);

namespace {

using Create = HRESULT (*)(REFIID, void**);

struct SystemClass {
  const CLSID* clsid;
  Create create;
};

const SystemClass kSystemClasses[] = {
    {&CLSID_ShellLink, CreateShellLink},
};

// A factory per call: it holds no state but its class.
class SystemFactory final : public IClassFactory {
public:
  explicit SystemFactory(Create create) : create_(create) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    return QueryChain<SystemFactory, IClassFactory>(this, riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Add(); }
  ULONG STDMETHODCALLTYPE Release() override
  {
    ULONG n = refs_.Drop();
    if (n == 0)
      delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
  {
    if (!ppv)
      return E_POINTER;
    *ppv = nullptr;
    if (outer)
      return CLASS_E_NOAGGREGATION;
    return create_(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
  RefCount refs_;
  Create create_;
};

}  // namespace

IClassFactory* SystemClassFactory(REFCLSID clsid)
{
  for (const SystemClass& c : kSystemClasses)
    if (IsEqualCLSID(*c.clsid, clsid))
      return new SystemFactory(c.create);
  return nullptr;
}

}  // namespace win::com::detail
