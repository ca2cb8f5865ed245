// The class factory of an in-process server's one creatable class (what
// ATL's module gives the originals' servers): one object for the library's
// life, whose references do not keep the library; LockServer does.
#pragma once

#include <atomic>

#include "win/unknwn.h"

namespace win::com {

class ServerFactory final : public IClassFactory {
public:
  // Makes a new object with one reference, or null when out of memory.
  using Create = IUnknown* (*)();
  explicit ServerFactory(Create create) : create_(create) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // Aggregation is refused (CLASS_E_NOAGGREGATION).
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

  long Locks() const { return locks_; }

private:
  Create create_;
  std::atomic<long> locks_{0};
};

}  // namespace win::com
