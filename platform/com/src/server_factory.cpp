/*
 * Serves a class object's requests: it creates instances through create_ and counts server locks.
 * A new object comes with one reference, released after QueryInterface, so an object that lacks
 * the wanted interface is not kept.
 */
#include "win/ServerFactory.h"

namespace win::com {

HRESULT ServerFactory::QueryInterface(REFIID riid, void** ppv)
{
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
    return E_NOINTERFACE;
  *ppv = static_cast<IClassFactory*>(this);
  return S_OK;
}

HRESULT ServerFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  if (outer)
    return CLASS_E_NOAGGREGATION;
  IUnknown* object = create_();
  if (!object)
    return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

HRESULT ServerFactory::LockServer(BOOL lock)
{
  lock ? ++locks_ : --locks_;
  return S_OK;
}

}  // namespace win::com
