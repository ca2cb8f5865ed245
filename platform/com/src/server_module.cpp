/*
 * Answers a server DLL's four entry points from one table of classes. Unloading needs a live_
 * function that reports zero and no factory with locks.
 */
#include "win/ServerModule.h"

namespace win::com {

HRESULT ServerModule::GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) const
{
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  for (const ServerClass& c : classes_)
    if (IsEqualCLSID(clsid, c.registration.clsid))
      return c.factory->QueryInterface(riid, ppv);
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerModule::CanUnloadNow() const
{
  if (live_ == nullptr || live_() != 0)
    return S_FALSE;
  for (const ServerClass& c : classes_)
    if (c.factory->Locks() != 0)
      return S_FALSE;
  return S_OK;
}

// Stops at the first failure; classes registered before it stay registered.
HRESULT ServerModule::RegisterServer() const
{
  for (const ServerClass& c : classes_) {
    const HRESULT hr = RegisterInprocServer(c.registration, module_);
    if (FAILED(hr))
      return hr;
  }
  return S_OK;
}

// Goes on after a failure so the other classes are still removed, and returns the last failure.
HRESULT ServerModule::UnregisterServer() const
{
  HRESULT result = S_OK;
  for (const ServerClass& c : classes_) {
    const HRESULT hr = UnregisterInprocServer(c.registration);
    if (FAILED(hr))
      result = hr;
  }
  return result;
}

}  // namespace win::com
