// Streams over movable global memory (CreateStreamOnHGlobal).
#include <algorithm>
#include <cstring>

#include "RefCount.h"
#include "win/heap.h"
#include "win/objbase.h"

namespace win::com::detail {

// Also read by GetHGlobalFromStream, which must recognise its own streams.
class MemoryStream final : public IStream {
public:
  // The length is given apart from the block because the two may differ later: SetSize can shorten
  // the stream without shrinking the block.
  MemoryStream(HGLOBAL block, bool deleteOnRelease, ULONGLONG size)
      : block_(block), deleteOnRelease_(deleteOnRelease), size_(size)
  {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    if (ppv && IsEqualIID(riid, kMemoryStreamId)) {
      *ppv = this;  // no reference: only for GetHGlobalFromStream
      return S_OK;
    }
    return QueryChain<MemoryStream, ISequentialStream, IStream>(this, riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Add(); }
  ULONG STDMETHODCALLTYPE Release() override
  {
    ULONG n = refs_.Drop();
    if (n == 0) {
      // The block has to go before the object, which holds its handle. Without the flag it
      // outlives the stream and remains the caller's to free.
      if (deleteOnRelease_)
        GlobalFree(block_);
      delete this;
    }
    return n;
  }

  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override
  {
    if (!pv)
      return STG_E_INVALIDPOINTER;
    // Seek may leave the position past the end, and the comparison keeps the unsigned subtraction
    // from wrapping. With size 10, position 7 and cb 5, n is 3; at position 12 it is 0.
    ULONGLONG n = position_ < size_ ? std::min<ULONGLONG>(cb, size_ - position_) : 0;
    if (n) {
      // The address is good only while the block is locked, because growing may move the block;
      // hence it is fetched for each copy and not kept.
      auto* base = static_cast<BYTE*>(GlobalLock(block_));
      std::memcpy(pv, base + position_, n);
      GlobalUnlock(block_);
    }
    position_ += n;
    if (pcbRead)
      *pcbRead = static_cast<ULONG>(n);
    // A short read, even of zero bytes, is S_OK here, unlike in the file stream; callers must look
    // at the count to find the end.
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
  {
    if (pcbWritten)
      *pcbWritten = 0;
    if (!pv)
      return STG_E_INVALIDPOINTER;
    // Growing comes before locking, since it may replace the block. At position 6 with size 10,
    // writing 8 bytes first sets the size to 14. If that fails, the position and contents are
    // unchanged.
    if (position_ + cb > size_) {
      ULARGE_INTEGER grown;
      grown.QuadPart = position_ + cb;
      if (HRESULT hr = SetSize(grown); FAILED(hr))
        return hr;
    }
    if (cb) {
      auto* base = static_cast<BYTE*>(GlobalLock(block_));
      std::memcpy(base + position_, pv, cb);
      GlobalUnlock(block_);
    }
    position_ += cb;
    if (pcbWritten)
      *pcbWritten = cb;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override
  {
    LONGLONG base = 0;
    switch (origin) {
    case STREAM_SEEK_SET:
      base = 0;
      break;
    case STREAM_SEEK_CUR:
      base = static_cast<LONGLONG>(position_);
      break;
    case STREAM_SEEK_END:
      base = static_cast<LONGLONG>(size_);
      break;
    default:
      return STG_E_INVALIDFUNCTION;
    }
    LONGLONG target = base + move.QuadPart;
    // A target before the start is refused, but one past the end is accepted without growing the
    // stream; a later write does that.
    if (target < 0)
      return STG_E_INVALIDFUNCTION;
    position_ = static_cast<ULONGLONG>(target);
    if (newPosition)
      newPosition->QuadPart = position_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override
  {
    if (newSize.QuadPart > 0xFFFFFFFFull)
      return STG_E_MEDIUMFULL;
    // The test is against the block's size, not the stream's. A 100-byte block cut to 40 keeps its
    // memory, so going back to 80 needs no reallocation.
    if (newSize.QuadPart > GlobalSize(block_)) {
      // The result goes into a local first: when reallocation fails, the old block is still valid
      // and block_ still names it.
      HGLOBAL grown = GlobalReAlloc(block_, static_cast<SIZE_T>(newSize.QuadPart), GMEM_MOVEABLE);
      if (!grown)
        return E_OUTOFMEMORY;
      block_ = grown;
    }
    size_ = newSize.QuadPart;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) override
  {
    if (!target)
      return STG_E_INVALIDPOINTER;
    // Limited to what is left, as in Read; the target then gets it in a single Write straight from
    // the locked block.
    ULONGLONG n = position_ < size_ ? std::min<ULONGLONG>(cb.QuadPart, size_ - position_) : 0;
    auto* base = static_cast<BYTE*>(GlobalLock(block_));
    ULONG written = 0;
    HRESULT hr = target->Write(base + position_, static_cast<ULONG>(n), &written);
    GlobalUnlock(block_);
    position_ += n;
    if (pcbRead)
      pcbRead->QuadPart = n;
    if (pcbWritten)
      pcbWritten->QuadPart = written;
    return hr;
  }

  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
  {
    return STG_E_INVALIDFUNCTION;
  }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override
  {
    if (!stat)
      return STG_E_INVALIDPOINTER;
    // Zeroing leaves the name null and the times zero, whatever the flags ask for.
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = size_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) override
  {
    if (!ppstm)
      return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    return E_NOTIMPL;
  }

  // Gives the current handle, which growth may have changed since the stream was made. Ownership
  // does not pass with it.
  HGLOBAL Block() const { return block_; }

  // Not an interface: lets GetHGlobalFromStream tell its streams apart.
  static constexpr IID kMemoryStreamId = {0x6b8f9d21, 0x3c4e, 0x4f0a, {0x9a, 0x1d, 0x52, 0x7e, 0x10, 0x33, 0xc4, 0x01}};

private:
  RefCount refs_;
  HGLOBAL block_;
  bool deleteOnRelease_;
  // The stream's length, which may be less than the block's size.
  ULONGLONG size_;
  // May exceed size_ after a seek or a shrink.
  ULONGLONG position_ = 0;
};

}  // namespace win::com::detail

using win::com::detail::MemoryStream;

extern "C" {

HRESULT WINAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm)
{
  if (!ppstm)
    return E_INVALIDARG;
  *ppstm = nullptr;
  ULONGLONG size = 0;
  if (hGlobal) {
    // The whole block counts as contents, so a stream over a block just allocated for writing
    // starts at that block's size and not at zero.
    size = GlobalSize(hGlobal);
  } else {
    // The stream starts empty and grows on the first write. If fDeleteOnRelease is false, the
    // caller must fetch this block with GetHGlobalFromStream and free it.
    hGlobal = GlobalAlloc(GMEM_MOVEABLE, 0);
    if (!hGlobal)
      return E_OUTOFMEMORY;
  }
  *ppstm = new MemoryStream(hGlobal, fDeleteOnRelease != FALSE, size);
  return S_OK;
}

HRESULT WINAPI GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal)
{
  if (!pstm || !phglobal)
    return E_INVALIDARG;
  *phglobal = nullptr;
  void* self = nullptr;
  // The private id is answered by MemoryStream with its own address, which makes the cast below
  // exact. No Release follows, because that answer adds no reference.
  if (FAILED(pstm->QueryInterface(MemoryStream::kMemoryStreamId, &self)))
    return E_INVALIDARG;
  *phglobal = static_cast<MemoryStream*>(self)->Block();
  return S_OK;
}

}  // extern "C"
