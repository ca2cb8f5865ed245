// An owning pointer whose copy copies the object: a record holding one can
// default its copy operations, so a field added later is never left out.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

template <class T>
class CopyingPtr {
public:
  CopyingPtr() = default;
  CopyingPtr(std::nullptr_t) {}
  CopyingPtr(std::unique_ptr<T> owned) : p_(std::move(owned)) {}
  CopyingPtr(const CopyingPtr& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
  CopyingPtr(CopyingPtr&&) noexcept = default;
  CopyingPtr& operator=(const CopyingPtr& other)
  {
    if (this != &other)
      p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
    return *this;
  }
  CopyingPtr& operator=(CopyingPtr&&) noexcept = default;
  ~CopyingPtr() = default;

  T* get() const { return p_.get(); }
  T* operator->() const { return p_.get(); }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { p_.reset(); }

  friend bool operator==(const CopyingPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
  std::unique_ptr<T> p_;
};
