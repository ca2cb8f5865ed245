// The reference count of the objects this library makes: one reference
// from the start, atomic, as the objects are used from any thread.
#pragma once

#include <atomic>

#include "win/unknwn.h"

namespace win::com::detail {

class RefCount {
public:
  ULONG Add() { return ++count_; }
  ULONG Drop() { return --count_; }

private:
  std::atomic<ULONG> count_{1};
};

// QueryInterface of an object whose interfaces are a chain of bases:
// answers IUnknown and each listed interface with the object itself.
template <class Object, class... Interfaces>
HRESULT QueryChain(Object* self, REFIID riid, void** ppv)
{
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  bool found = IsEqualIID(riid, IID_IUnknown) || (IsEqualIID(riid, Uuid<Interfaces>::value) || ...);
  if (!found)
    return E_NOINTERFACE;
  *ppv = self;
  self->AddRef();
  return S_OK;
}

}  // namespace win::com::detail
