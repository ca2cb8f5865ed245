// The ATL-style module of an in-process server: thread models, the module
// lock, and the object map whose class factories are made on first request
// and kept until the module ends.
//
// Header-only: every server library compiles its own copy, so the module
// pointer and the object map are the library's own (libraries are loaded
// with local symbols, as the originals' DLLs keep their data).
#pragma once

#include <atomic>
#include <mutex>

#include "win/objbase.h"

namespace ATL {

class CComSingleThreadModel {
public:
  static ULONG Increment(LONG* p) { return static_cast<ULONG>(++*p); }
  static ULONG Decrement(LONG* p) { return static_cast<ULONG>(--*p); }
};

class CComMultiThreadModel {
public:
  static ULONG Increment(LONG* p) { return static_cast<ULONG>(__atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST)); }
  static ULONG Decrement(LONG* p) { return static_cast<ULONG>(__atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST)); }
};

// Makes an object of the map's class for the interface asked; pv is the
// outer object (null without aggregation).
typedef HRESULT (*_ATL_CREATORFUNC)(void* pv, REFIID riid, void** ppv);

struct _ATL_OBJMAP_ENTRY {
  const CLSID* pclsid;
  // Makes the class factory over pfnCreateInstance.
  HRESULT (*pfnGetClassObject)(_ATL_CREATORFUNC pfnCreateInstance, REFIID riid, void** ppv);
  _ATL_CREATORFUNC pfnCreateInstance;
  IUnknown* pCF;
  void (*pfnObjectMain)(bool bStarting);
};

// The module: its lock count (live objects, server locks, factory
// references beyond the module's own) and its critical section.
class CAtlModule {
public:
  CAtlModule() = default;
  CAtlModule(const CAtlModule&) = delete;
  CAtlModule& operator=(const CAtlModule&) = delete;
  virtual ~CAtlModule() = default;

  virtual LONG Lock() { return static_cast<LONG>(CComMultiThreadModel::Increment(&m_nLockCnt)); }
  virtual LONG Unlock() { return static_cast<LONG>(CComMultiThreadModel::Decrement(&m_nLockCnt)); }
  virtual LONG GetLockCount() { return __atomic_load_n(&m_nLockCnt, __ATOMIC_SEQ_CST); }

  std::mutex m_csStaticDataInit;

protected:
  LONG m_nLockCnt = 0;
};

// The module of this library.
inline CAtlModule* _pAtlModule = nullptr;

// The DLL module over the object map that T::GetObjectMap() gives (entries
// ending with a null pclsid).
template <class T>
class CAtlDllModuleT : public CAtlModule {
public:
  CAtlDllModuleT()
  {
    _pAtlModule = this;
    for (_ATL_OBJMAP_ENTRY* e = T::GetObjectMap(); e->pclsid; ++e)
      if (e->pfnObjectMain)
        e->pfnObjectMain(true);
  }
  ~CAtlDllModuleT() override
  {
    for (_ATL_OBJMAP_ENTRY* e = T::GetObjectMap(); e->pclsid; ++e) {
      if (e->pfnObjectMain)
        e->pfnObjectMain(false);
      if (e->pCF) {
        e->pCF->Release();
        e->pCF = nullptr;
      }
    }
    if (_pAtlModule == this)
      _pAtlModule = nullptr;
  }

  HRESULT DllCanUnloadNow() { return GetLockCount() == 0 ? S_OK : S_FALSE; }

  HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
  {
    if (!ppv)
      return E_POINTER;
    *ppv = nullptr;
    for (_ATL_OBJMAP_ENTRY* e = T::GetObjectMap(); e->pclsid; ++e) {
      if (!IsEqualCLSID(*e->pclsid, rclsid))
        continue;
      {
        std::lock_guard guard(m_csStaticDataInit);
        if (!e->pCF) {
          HRESULT hr = e->pfnGetClassObject(e->pfnCreateInstance, IID_IUnknown, reinterpret_cast<void**>(&e->pCF));
          if (FAILED(hr))
            return hr;
        }
      }
      return e->pCF->QueryInterface(riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
  }
};

}  // namespace ATL
