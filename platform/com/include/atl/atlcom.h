// ATL-style objects: the object root with its reference count and interface
// table, the coclass with its creator and cached class factory, and the
// object that ties them to the module lock.
//
//   class CThing : public CComObjectRootEx<CComSingleThreadModel>,
//                  public CComCoClass<CThing, &CLSID_Thing>, public IThing {
//     BEGIN_COM_MAP(CThing)
//       COM_INTERFACE_ENTRY(IThing)
//     END_COM_MAP()
//   };
//
// The first entry of the map also answers IUnknown; any interface not in
// the map is E_NOINTERFACE.
#pragma once

#include <cstdint>
#include <new>

#include "atl/atlbase.h"

namespace ATL {

struct _ATL_INTMAP_ENTRY {
  const IID* piid;
  void* (*cast)(void* object);  // the object's interface pointer; null ends the map
};

template <class ThreadModel>
class CComObjectRootEx {
public:
  ULONG InternalAddRef() { return ThreadModel::Increment(&m_dwRef); }
  ULONG InternalRelease() { return ThreadModel::Decrement(&m_dwRef); }
  void InternalFinalConstructAddRef() { InternalAddRef(); }
  void InternalFinalConstructRelease() { InternalRelease(); }
  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}

  static HRESULT InternalQueryInterface(void* object, const _ATL_INTMAP_ENTRY* entries, REFIID iid, void** ppv)
  {
    if (!ppv)
      return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) && entries->cast) {
      *ppv = entries->cast(object);
    } else {
      for (const _ATL_INTMAP_ENTRY* e = entries; e->cast; ++e) {
        if (IsEqualIID(*e->piid, iid)) {
          *ppv = e->cast(object);
          break;
        }
      }
    }
    if (!*ppv)
      return E_NOINTERFACE;
    static_cast<IUnknown*>(*ppv)->AddRef();
    return S_OK;
  }

protected:
  LONG m_dwRef = 0;
};

// The live object: counts its references, holds one module lock while it
// lives, and runs FinalRelease before it goes.
template <class Base>
class CComObject final : public Base {
public:
  CComObject() { _pAtlModule->Lock(); }
  ~CComObject()
  {
    // A release pair during FinalRelease must not destroy it a second time.
    this->m_dwRef = -(INT32_MAX / 2);
    this->FinalRelease();
    _pAtlModule->Unlock();
  }

  STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
  STDMETHOD_(ULONG, Release)() override
  {
    const ULONG n = this->InternalRelease();
    if (n == 0)
      delete this;
    return n;
  }
  STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override { return this->_InternalQueryInterface(iid, ppv); }
};

template <class T>
class CComCreator {
public:
  static HRESULT CreateInstance(void* pv, REFIID riid, void** ppv)
  {
    (void)pv;
    if (!ppv)
      return E_POINTER;
    *ppv = nullptr;
    T* p = new (std::nothrow) T();
    if (!p)
      return E_OUTOFMEMORY;
    p->InternalFinalConstructAddRef();
    HRESULT hr = p->FinalConstruct();
    p->InternalFinalConstructRelease();
    if (SUCCEEDED(hr))
      hr = p->QueryInterface(riid, ppv);
    if (FAILED(hr))
      delete p;
    return hr;
  }
};

// Refuses any outer object, also for IUnknown.
template <class Creator>
class CComNoAggregationCreator {
public:
  static HRESULT CreateInstance(void* pv, REFIID riid, void** ppv)
  {
    if (!ppv)
      return E_POINTER;
    *ppv = nullptr;
    if (pv)
      return CLASS_E_NOAGGREGATION;
    return Creator::CreateInstance(nullptr, riid, ppv);
  }
};

// The cached class factory: atomic count; the module's own reference keeps
// it, a second one locks the module until it is let go.
class CComClassFactory final : public IClassFactory {
public:
  explicit CComClassFactory(_ATL_CREATORFUNC create) : m_pfnCreateInstance(create) {}

  STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
  {
    if (!ppv)
      return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory))
      return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override
  {
    const ULONG n = CComMultiThreadModel::Increment(&m_dwRef);
    if (n == 2)
      _pAtlModule->Lock();
    return n;
  }
  STDMETHOD_(ULONG, Release)() override
  {
    const ULONG n = CComMultiThreadModel::Decrement(&m_dwRef);
    if (n == 1)
      _pAtlModule->Unlock();
    else if (n == 0)
      delete this;
    return n;
  }
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID iid, void** ppv) override
  {
    if (!ppv)
      return E_POINTER;
    *ppv = nullptr;
    return m_pfnCreateInstance(outer, iid, ppv);
  }
  STDMETHOD(LockServer)(BOOL lock) override
  {
    if (lock)
      _pAtlModule->Lock();
    else
      _pAtlModule->Unlock();
    return S_OK;
  }

  static HRESULT CreateInstance(_ATL_CREATORFUNC create, REFIID iid, void** ppv)
  {
    auto* factory = new (std::nothrow) CComClassFactory(create);
    if (!factory)
      return E_OUTOFMEMORY;
    // The first reference is the caller's (the module's cache).
    HRESULT hr = factory->QueryInterface(iid, ppv);
    if (FAILED(hr))
      delete factory;
    return hr;
  }

private:
  LONG m_dwRef = 0;
  _ATL_CREATORFUNC m_pfnCreateInstance;
};

// The creatable class: its creator (never aggregated) and factory.
template <class T, const CLSID* pclsid>
class CComCoClass {
public:
  typedef CComNoAggregationCreator<CComCreator<CComObject<T>>> _CreatorClass;
  static const CLSID& WINAPI GetObjectCLSID() { return *pclsid; }
  static HRESULT GetClassObject(_ATL_CREATORFUNC create, REFIID iid, void** ppv)
  {
    return CComClassFactory::CreateInstance(create, iid, ppv);
  }
  static void ObjectMain(bool) {}
};

}  // namespace ATL

#define BEGIN_COM_MAP(x)                                                \
public:                                                                 \
  typedef x _ComMapClass;                                               \
  HRESULT _InternalQueryInterface(REFIID iid, void** ppv)               \
  {                                                                     \
    return this->InternalQueryInterface(this, _GetEntries(), iid, ppv); \
  }                                                                     \
  static const ::ATL::_ATL_INTMAP_ENTRY* _GetEntries()                  \
  {                                                                     \
    static const ::ATL::_ATL_INTMAP_ENTRY _entries[] = {
#define COM_INTERFACE_ENTRY_IID(iid, I) \
  {&(iid), [](void* p) -> void* { return static_cast<I*>(static_cast<_ComMapClass*>(p)); }},
#define COM_INTERFACE_ENTRY(I) COM_INTERFACE_ENTRY_IID(__uuidof(I), I)
#define END_COM_MAP() \
  {                   \
    nullptr, nullptr  \
  }                   \
  }                   \
  ;                   \
  return _entries;    \
  }

#define OBJECT_ENTRY(clsid, T) \
  {&(clsid), &T::GetClassObject, &T::_CreatorClass::CreateInstance, nullptr, &T::ObjectMain},
#define BEGIN_OBJECT_MAP(name) inline ::ATL::_ATL_OBJMAP_ENTRY name[] = {
#define END_OBJECT_MAP()                        \
  {                                             \
    nullptr, nullptr, nullptr, nullptr, nullptr \
  }                                             \
  }                                             \
  ;
