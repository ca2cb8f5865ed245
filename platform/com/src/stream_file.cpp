// Streams over files (SHCreateStreamOnFileEx), through the file API.
#include <algorithm>
#include <cstring>
#include <string>

#include "RefCount.h"
#include "com_internal.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/handle.h"
#include "win/objbase.h"

namespace {

using win::com::detail::RefCount;

// Serves a COM stream straight from a file handle: reads, writes and seeks go to the file API, so
// the handle's own file pointer is the stream's position and no data is buffered between calls.
// SHCreateStreamOnFileEx turns the storage mode into access, share and disposition values, opens
// the file and hands the handle to a new FileStream, which closes it when the last reference goes.
// CopyTo works through Read and therefore moves the same pointer. Region locks and cloning are
// refused, and Revert does nothing.
class FileStream final : public IStream {
public:
  FileStream(HANDLE file, std::u16string name) : file_(file), name_(std::move(name)) {}
  ~FileStream() { CloseHandle(file_); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    return win::com::detail::QueryChain<FileStream, ISequentialStream, IStream>(this, riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Add(); }
  ULONG STDMETHODCALLTYPE Release() override
  {
    ULONG n = refs_.Drop();
    if (n == 0)
      delete this;
    return n;
  }

  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override
  {
    if (!pv)
      return STG_E_INVALIDPOINTER;
    DWORD got = 0;
    BOOL ok = ReadFile(file_, pv, cb, &got, nullptr);
    // The count is stored before the result is checked, so a failed read still reports what
    // arrived.
    if (pcbRead)
      *pcbRead = got;
    if (!ok)
      return STG_E_READFAULT;
    // A short read is a success with its own code: asking for 100 bytes with 30 left gives 30 and
    // S_FALSE.
    return got < cb ? S_FALSE : S_OK;
  }

  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override
  {
    if (!pv)
      return STG_E_INVALIDPOINTER;
    DWORD put = 0;
    BOOL ok = WriteFile(file_, pv, cb, &put, nullptr);
    if (pcbWritten)
      *pcbWritten = put;
    // The last error has to be read here, before another API call can replace it.
    if (!ok)
      return GetLastError() == ERROR_ACCESS_DENIED ? STG_E_ACCESSDENIED : STG_E_WRITEFAULT;
    return put < cb ? STG_E_MEDIUMFULL : S_OK;
  }

  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override
  {
    // STREAM_SEEK_END is the highest of the three origins, so one comparison refuses unknown
    // values.
    if (origin > STREAM_SEEK_END)
      return STG_E_INVALIDFUNCTION;
    LARGE_INTEGER at;
    if (!SetFilePointerEx(file_, move, &at, origin))  // the STREAM_SEEK_ values are FILE_BEGIN ...
      return STG_E_INVALIDFUNCTION;
    if (newPosition)
      newPosition->QuadPart = static_cast<ULONGLONG>(at.QuadPart);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override
  {
    LARGE_INTEGER here{}, zero{}, target{};
    // SetEndOfFile cuts or extends at the file pointer, so the pointer must travel to the new size
    // and back. With the position at 10 and a size of 100, it goes to 100, the end is set there,
    // and it returns to 10.
    if (!SetFilePointerEx(file_, zero, &here, FILE_CURRENT))
      return STG_E_SEEKERROR;
    target.QuadPart = static_cast<LONGLONG>(size.QuadPart);
    bool ok = SetFilePointerEx(file_, target, nullptr, FILE_BEGIN) && SetEndOfFile(file_);
    // This runs after a failed resize too, since the pointer may already have moved.
    SetFilePointerEx(file_, here, nullptr, FILE_BEGIN);
    return ok ? S_OK : STG_E_MEDIUMFULL;
  }

  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) override
  {
    if (!target)
      return STG_E_INVALIDPOINTER;
    ULONGLONG read = 0, written = 0;
    HRESULT hr = S_OK;
    char buffer[64 * 1024];
    // cb is an upper limit and the file's end may come first. A copy of 150,000 bytes goes in
    // rounds of 65,536, 65,536 and 18,928.
    while (read < cb.QuadPart) {
      ULONG want = static_cast<ULONG>(std::min<ULONGLONG>(sizeof buffer, cb.QuadPart - read));
      ULONG got = 0;
      // Read's S_FALSE does not count as a failure, so the last partial buffer is still written;
      // zero bytes mean the end of the file.
      if (FAILED(hr = Read(buffer, want, &got)) || got == 0)
        break;
      read += got;
      ULONG put = 0;
      hr = target->Write(buffer, got, &put);
      written += put;
      if (FAILED(hr))
        break;
    }
    // Both totals are reported after a failure as well, so the caller can see how far the copy
    // got.
    if (pcbRead)
      pcbRead->QuadPart = read;
    if (pcbWritten)
      pcbWritten->QuadPart = written;
    // The S_FALSE of a read that met the end is turned into S_OK here.
    return FAILED(hr) ? hr : S_OK;
  }

  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return FlushFileBuffers(file_) ? S_OK : STG_E_WRITEFAULT; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
  {
    return STG_E_INVALIDFUNCTION;
  }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override
  {
    if (!stat)
      return STG_E_INVALIDPOINTER;
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file_, &size))
      stat->cbSize.QuadPart = static_cast<ULONGLONG>(size.QuadPart);
    GetFileTime(file_, &stat->ctime, &stat->atime, &stat->mtime);
    // The name is a separate allocation that passes to the caller, who can avoid it with
    // STATFLAG_NONAME. The last component alone is given: C:\a\b.txt yields b.txt.
    if (!(flags & STATFLAG_NONAME)) {
      size_t slash = name_.find_last_of(u"\\/");
      std::u16string leaf = slash == std::u16string::npos ? name_ : name_.substr(slash + 1);
      if (FAILED(win::com::detail::TaskMemString(leaf, &stat->pwcsName)))
        return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) override
  {
    if (ppstm)
      *ppstm = nullptr;
    return E_NOTIMPL;
  }

private:
  RefCount refs_;
  // Owned from construction on; the destructor closes it.
  HANDLE file_;
  std::u16string name_;
};

}  // namespace

extern "C" {

HRESULT WINAPI SHCreateStreamOnFileEx(LPCWSTR pszFile, DWORD grfMode, DWORD dwAttributes, BOOL fCreate, IStream*,
                                      IStream** ppstm)
{
  if (!ppstm)
    return E_INVALIDARG;
  *ppstm = nullptr;
  if (!pszFile)
    return E_INVALIDARG;
  DWORD access = GENERIC_READ;
  // The low two bits hold the access mode; whatever is neither write nor read-write keeps the read
  // access set above.
  if ((grfMode & 3) == STGM_WRITE)
    access = GENERIC_WRITE;
  else if ((grfMode & 3) == STGM_READWRITE)
    access = GENERIC_READ | GENERIC_WRITE;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // These bits hold the share mode. Exclusive shares nothing, and a mode without a deny value
  // leaves both reading and writing open to others.
  switch (grfMode & 0x70) {
  case STGM_SHARE_EXCLUSIVE:
    share = 0;
    break;
  case STGM_SHARE_DENY_WRITE:
    share = FILE_SHARE_READ;
    break;
  case STGM_SHARE_DENY_READ:
    share = FILE_SHARE_WRITE;
    break;
  default:
    break;
  }
  DWORD disposition = OPEN_EXISTING;
  // STGM_CREATE wins over fCreate and empties an existing file. fCreate alone keeps the contents
  // and makes a missing file just when writing was asked for; a read-only stream still needs the
  // file to exist.
  if (grfMode & STGM_CREATE)
    disposition = CREATE_ALWAYS;
  else if (fCreate)
    disposition = (access & GENERIC_WRITE) ? OPEN_ALWAYS : OPEN_EXISTING;
  HANDLE file = CreateFileW(pszFile, access, share, nullptr, disposition,
                            dwAttributes ? dwAttributes : FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return HRESULT_FROM_WIN32(GetLastError());
  *ppstm = new FileStream(file, pszFile);
  return S_OK;
}

HRESULT WINAPI SHCreateStreamOnFileW(LPCWSTR pszFile, DWORD grfMode, IStream** ppstm)
{
  // With fCreate FALSE, a missing file is made only if grfMode carries STGM_CREATE.
  return SHCreateStreamOnFileEx(pszFile, grfMode, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, ppstm);
}

}  // extern "C"
