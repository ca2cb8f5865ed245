// The reference count and QueryInterface of the imaging objects: one
// reference from the start, atomic, as the objects are used from any thread.
#pragma once

#include <atomic>

#include "win/imaging.h"

namespace imaging {

template <class Self>
class RefCounted {
public:
  ULONG AddRefImpl() { return ++count_; }
  ULONG ReleaseImpl()
  {
    const ULONG left = --count_;
    if (left == 0)
      delete static_cast<Self*>(this);
    return left;
  }

private:
  std::atomic<ULONG> count_{1};
};

}  // namespace imaging
