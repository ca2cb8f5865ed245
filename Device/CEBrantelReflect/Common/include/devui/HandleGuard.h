// Owns one system handle and releases it on every way out of a scope. The
// release function is fixed by the guard's type; null and the invalid handle
// count as holding nothing.
#pragma once

#include <windows.h>

#include "devui/FatalAssertion.h"

namespace handle_guard_detail {
constexpr const char* kAssertSource = "HandleGuard";
}

template <BOOL(WINAPI* ReleaseHandleFunc)(HANDLE)>
class HandleGuard {
public:
  explicit HandleGuard(HANDLE handle) : handle_(handle) {}
  ~HandleGuard()
  {
    using handle_guard_detail::kAssertSource;
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE)
      return;
    const BOOL result = ReleaseHandleFunc(handle_);
    FATAL_ASSERT(result);
  }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;

  HANDLE Get() const { return handle_; }
  bool Holds() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

private:
  HANDLE handle_;
};

// The release function is part of the type: a guard without one does not
// compile. (A specialisation, not a static_assert on the address: under the
// sanitizers a function's address is no constant expression.)
template <>
class HandleGuard<nullptr>;

using FindHandleGuard = HandleGuard<&FindClose>;
