// The task allocator: blocks carry their size in front, for IMalloc::GetSize.
#include <cstdlib>
#include <cstring>

#include "win/objbase.h"

namespace {

// Keeps the caller's block aligned as malloc's.
constexpr size_t kHeader = alignof(std::max_align_t);

size_t& SizeOf(void* block) { return *static_cast<size_t*>(static_cast<void*>(static_cast<char*>(block) - kHeader)); }

class TaskAllocator final : public IMalloc {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    if (!ppv)
      return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IMalloc))
      return E_NOINTERFACE;
    *ppv = this;
    return S_OK;
  }
  // The process's one allocator is never freed.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  void* STDMETHODCALLTYPE Alloc(SIZE_T cb) override { return CoTaskMemAlloc(cb); }
  void* STDMETHODCALLTYPE Realloc(void* pv, SIZE_T cb) override { return CoTaskMemRealloc(pv, cb); }
  void STDMETHODCALLTYPE Free(void* pv) override { CoTaskMemFree(pv); }
  SIZE_T STDMETHODCALLTYPE GetSize(void* pv) override { return pv ? SizeOf(pv) : static_cast<SIZE_T>(-1); }
  // Whether an arbitrary pointer is a block cannot be told safely here.
  int STDMETHODCALLTYPE DidAlloc(void* pv) override { return pv ? -1 : 0; }
  void STDMETHODCALLTYPE HeapMinimize() override {}
};

}  // namespace

extern "C" {

LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb)
{
  auto* raw = static_cast<char*>(std::malloc(kHeader + cb));
  if (!raw)
    return nullptr;
  void* block = raw + kHeader;
  SizeOf(block) = cb;
  return block;
}

LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb)
{
  if (!pv)
    return CoTaskMemAlloc(cb);
  if (cb == 0) {
    CoTaskMemFree(pv);
    return nullptr;
  }
  auto* raw = static_cast<char*>(std::realloc(static_cast<char*>(pv) - kHeader, kHeader + cb));
  if (!raw)
    return nullptr;  // the old block stays
  void* block = raw + kHeader;
  SizeOf(block) = cb;
  return block;
}

void WINAPI CoTaskMemFree(LPVOID pv)
{
  if (pv)
    std::free(static_cast<char*>(pv) - kHeader);
}

HRESULT WINAPI CoGetMalloc(DWORD dwMemContext, LPMALLOC* ppMalloc)
{
  static TaskAllocator allocator;
  if (!ppMalloc)
    return E_INVALIDARG;
  *ppMalloc = nullptr;
  if (dwMemContext != 1)  // MEMCTX_TASK
    return E_INVALIDARG;
  *ppMalloc = &allocator;
  return S_OK;
}

}  // extern "C"
