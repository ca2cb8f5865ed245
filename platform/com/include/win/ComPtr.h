// An owning interface pointer: one reference, released when it goes.
#pragma once

#include <utility>

#include "win/unknwn.h"

namespace win::com {

template <class T>
class Ptr {
public:
  Ptr() = default;
  // Takes over a reference the caller holds.
  explicit Ptr(T* p) : p_(p) {}
  Ptr(const Ptr& o) : p_(o.p_)
  {
    if (p_)
      p_->AddRef();
  }
  Ptr(Ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ptr& operator=(Ptr o) noexcept
  {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Ptr() { Reset(); }

  void Reset()
  {
    if (T* p = std::exchange(p_, nullptr))
      p->Release();
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out parameters: releases what it held.
  T** Out()
  {
    Reset();
    return &p_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }
  T* Detach() { return std::exchange(p_, nullptr); }

  // The object's interface I, or an empty pointer.
  template <class I>
  Ptr<I> As() const
  {
    Ptr<I> result;
    if (p_)
      p_->QueryInterface(Uuid<I>::value, result.OutVoid());
    return result;
  }

private:
  T* p_ = nullptr;
};

}  // namespace win::com
