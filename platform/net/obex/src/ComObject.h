// Reference counting shared by the service's objects.
#pragma once

#include <atomic>

#include "win/unknwn.h"

namespace net::obex {

// Counts references for COM objects atomically and deletes the object as its Derived type when the
// count reaches zero; a new object starts at one, which belongs to its creator, and the macro
// forwards the interface's AddRef and Release here.
template <class Derived>
class RefCounted {
public:
  ULONG AddRefImpl() { return ++refs_; }
  ULONG ReleaseImpl()
  {
    // The count is kept in a local because refs_ no longer exists after the delete.
    const ULONG left = --refs_;
    if (left == 0)
      delete static_cast<Derived*>(this);
    return left;
  }

private:
  std::atomic<ULONG> refs_{1};
};

#define OBEX_REFCOUNTED_METHODS                                      \
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); } \
  ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

}  // namespace net::obex
