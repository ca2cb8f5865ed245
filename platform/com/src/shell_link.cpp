// The shell link object (CLSID_ShellLink): IShellLinkW, IShellLinkA and
// IPersistFile over the link file of ShellLinkFile.h.
#include <algorithm>
#include <cstring>
#include <vector>

#include "RefCount.h"
#include "ShellLinkFile.h"
#include "com_internal.h"
#include "win/codepage.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/handle.h"
#include "win/shobjidl.h"

namespace win::com::detail {
namespace {

std::u16string FromAnsi(LPCSTR text) { return win::MultiByteToWide(CP_ACP, text); }

// Copies a text into a caller's buffer of cch characters, cut to fit.
HRESULT CopyOut(const std::u16string& text, LPWSTR buffer, int cch)
{
  // One place is kept for the NUL, so the result is always terminated: "hello" into 4 characters
  // gives "hel", and cch of 1 gives an empty text. Being cut is not an error.
  if (!buffer || cch <= 0)
    return E_INVALIDARG;
  size_t n = std::min(text.size(), static_cast<size_t>(cch - 1));
  std::memcpy(buffer, text.data(), n * sizeof(char16_t));
  buffer[n] = 0;
  return S_OK;
}

HRESULT CopyOut(const std::u16string& text, LPSTR buffer, int cch)
{
  if (!buffer || cch <= 0)
    return E_INVALIDARG;
  // Converted before it is measured, because cch counts ANSI bytes here and a character may need
  // more than one.
  std::string ansi = win::WideToMultiByte(CP_ACP, text);
  size_t n = std::min(ansi.size(), static_cast<size_t>(cch - 1));
  std::memcpy(buffer, ansi.data(), n);
  buffer[n] = 0;
  return S_OK;
}

// Checks a copy before moving it into the field, so a null or too long text leaves the old value
// in place. The limit does not count the NUL: exactly limit characters still pass.
HRESULT Store(LPCWSTR text, size_t limit, std::u16string& field)
{
  if (!text)
    return E_INVALIDARG;
  std::u16string value = text;
  if (value.size() > limit)
    return E_INVALIDARG;
  field = std::move(value);
  return S_OK;
}

// One link held in memory as link_, read and changed through the wide and ANSI interfaces and
// moved to and from disk by IPersistFile. The ANSI setters convert and call the wide ones, so
// limits and the dirty mark are handled once. The setters that take effect pass through Changed;
// only Load and a Save to the current file clear the mark. There is no lock around link_, file_ or
// dirty_.
class ShellLink final : public IShellLinkW, public IShellLinkA, public IPersistFile {
public:
  // IUnknown (one object behind all three interfaces)
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
  {
    if (!ppv)
      return E_POINTER;
    *ppv = nullptr;
    // IUnknown must give the same pointer whichever interface is asked, as COM compares objects by
    // it. The three bases have different addresses, so each cast picks its own.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IShellLinkW))
      *ppv = static_cast<IShellLinkW*>(this);
    else if (IsEqualIID(riid, IID_IShellLinkA))
      *ppv = static_cast<IShellLinkA*>(this);
    else if (IsEqualIID(riid, IID_IPersistFile) || IsEqualIID(riid, IID_IPersist))
      *ppv = static_cast<IPersistFile*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Add(); }
  ULONG STDMETHODCALLTYPE Release() override
  {
    ULONG n = refs_.Drop();
    if (n == 0)
      delete this;
    return n;
  }

  // IShellLinkW
  HRESULT STDMETHODCALLTYPE GetPath(LPWSTR pszFile, int cch, WIN32_FIND_DATAW* pfd, DWORD) override
  {
    // Filled from what the link recorded, not from the disk, and before the path buffer is
    // checked. The other fields, such as the times, stay zero.
    if (pfd) {
      std::memset(pfd, 0, sizeof *pfd);
      pfd->dwFileAttributes = link_.targetAttributes;
      pfd->nFileSizeLow = link_.targetSize;
      CopyOut(Leaf(), pfd->cFileName, MAX_PATH);
    }
    if (HRESULT hr = CopyOut(link_.target, pszFile, cch); FAILED(hr))
      return hr;
    // S_FALSE tells a link without a target from a real path; the buffer then holds an empty text.
    return link_.target.empty() ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDList(struct _ITEMIDLIST** ppidl) override
  {
    // Cleared so that a caller who ignores the error does not free a stray pointer.
    if (ppidl)
      *ppidl = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetIDList(const struct _ITEMIDLIST*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDescription(LPWSTR pszName, int cch) override
  {
    return CopyOut(link_.description, pszName, cch);
  }
  HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR pszName) override
  {
    return Changed(Store(pszName, INFOTIPSIZE, link_.description));
  }
  HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPWSTR pszDir, int cch) override
  {
    return CopyOut(link_.workingFolder, pszDir, cch);
  }
  HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCWSTR pszDir) override
  {
    return Changed(Store(pszDir, MAX_PATH, link_.workingFolder));
  }
  HRESULT STDMETHODCALLTYPE GetArguments(LPWSTR pszArgs, int cch) override
  {
    return CopyOut(link_.arguments, pszArgs, cch);
  }
  HRESULT STDMETHODCALLTYPE SetArguments(LPCWSTR pszArgs) override
  {
    return Changed(Store(pszArgs, INFOTIPSIZE, link_.arguments));
  }
  HRESULT STDMETHODCALLTYPE GetHotkey(WORD* pwHotkey) override
  {
    if (!pwHotkey)
      return E_INVALIDARG;
    *pwHotkey = link_.hotkey;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHotkey(WORD wHotkey) override
  {
    link_.hotkey = wHotkey;
    return Changed(S_OK);
  }
  HRESULT STDMETHODCALLTYPE GetShowCmd(int* piShowCmd) override
  {
    if (!piShowCmd)
      return E_INVALIDARG;
    *piShowCmd = static_cast<int>(link_.showCommand);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetShowCmd(int iShowCmd) override
  {
    link_.showCommand = static_cast<uint32_t>(iShowCmd);
    return Changed(S_OK);
  }
  HRESULT STDMETHODCALLTYPE GetIconLocation(LPWSTR pszIconPath, int cch, int* piIcon) override
  {
    if (!piIcon)
      return E_INVALIDARG;
    *piIcon = link_.iconIndex;
    return CopyOut(link_.iconLocation, pszIconPath, cch);
  }
  HRESULT STDMETHODCALLTYPE SetIconLocation(LPCWSTR pszIconPath, int iIcon) override
  {
    // The index belongs to the path, so it changes only when the path is accepted.
    HRESULT hr = Store(pszIconPath, MAX_PATH, link_.iconLocation);
    if (SUCCEEDED(hr))
      link_.iconIndex = iIcon;
    return Changed(hr);
  }
  HRESULT STDMETHODCALLTYPE SetRelativePath(LPCWSTR pszPathRel, DWORD) override
  {
    return Changed(Store(pszPathRel, MAX_PATH, link_.relativePath));
  }
  // Only asks whether the target exists now. It shows no window, searches for no moved file and
  // changes nothing in the link, whatever flags are passed.
  HRESULT STDMETHODCALLTYPE Resolve(HWND, DWORD) override
  {
    DWORD attributes = GetFileAttributesW(link_.target.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? HRESULT_FROM_WIN32(GetLastError()) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPath(LPCWSTR pszFile) override
  {
    // The recorded attributes and size must follow the new target, so they are refreshed right
    // after it is stored. A target that does not exist is still accepted.
    HRESULT hr = Store(pszFile, MAX_PATH, link_.target);
    if (SUCCEEDED(hr))
      NoteTarget();
    return Changed(hr);
  }

  // IShellLinkA: the same link through the ANSI code page.
  HRESULT STDMETHODCALLTYPE GetPath(LPSTR pszFile, int cch, WIN32_FIND_DATAA* pfd, DWORD) override
  {
    if (pfd) {
      std::memset(pfd, 0, sizeof *pfd);
      pfd->dwFileAttributes = link_.targetAttributes;
      pfd->nFileSizeLow = link_.targetSize;
      CopyOut(Leaf(), pfd->cFileName, MAX_PATH);
    }
    if (HRESULT hr = CopyOut(link_.target, pszFile, cch); FAILED(hr))
      return hr;
    return link_.target.empty() ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDescription(LPSTR pszName, int cch) override
  {
    return CopyOut(link_.description, pszName, cch);
  }
  HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR pszName) override
  {
    // The char16_t pointer selects the wide overload, and the converted text lives until that call
    // returns. Null is caught here, before the conversion; the other ANSI setters work the same
    // way.
    return pszName ? SetDescription(FromAnsi(pszName).c_str()) : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR pszDir, int cch) override
  {
    return CopyOut(link_.workingFolder, pszDir, cch);
  }
  HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR pszDir) override
  {
    return pszDir ? SetWorkingDirectory(FromAnsi(pszDir).c_str()) : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE GetArguments(LPSTR pszArgs, int cch) override
  {
    return CopyOut(link_.arguments, pszArgs, cch);
  }
  HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR pszArgs) override
  {
    return pszArgs ? SetArguments(FromAnsi(pszArgs).c_str()) : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR pszIconPath, int cch, int* piIcon) override
  {
    if (!piIcon)
      return E_INVALIDARG;
    *piIcon = link_.iconIndex;
    return CopyOut(link_.iconLocation, pszIconPath, cch);
  }
  HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR pszIconPath, int iIcon) override
  {
    return pszIconPath ? SetIconLocation(FromAnsi(pszIconPath).c_str(), iIcon) : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE SetRelativePath(LPCSTR pszPathRel, DWORD reserved) override
  {
    return pszPathRel ? SetRelativePath(FromAnsi(pszPathRel).c_str(), reserved) : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE SetPath(LPCSTR pszFile) override
  {
    return pszFile ? SetPath(FromAnsi(pszFile).c_str()) : E_INVALIDARG;
  }

  // IPersistFile
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) override
  {
    if (!pClassID)
      return E_POINTER;
    *pClassID = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  // Reads and decodes into locals first, so a missing or malformed file leaves the current link,
  // file name and dirty mark as they were.
  HRESULT STDMETHODCALLTYPE Load(LPCOLESTR pszFileName, DWORD) override
  {
    if (!pszFileName)
      return E_INVALIDARG;
    std::vector<uint8_t> bytes;
    if (HRESULT hr = ReadAll(pszFileName, bytes); FAILED(hr))
      return hr;
    auto link = DecodeShellLink(bytes);
    if (!link)
      return E_FAIL;
    link_ = *link;
    file_ = pszFileName;
    dirty_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Save(LPCOLESTR pszFileName, BOOL fRemember) override
  {
    // A null name means the current file; with none set yet the path is empty and the call is
    // refused.
    std::u16string path = pszFileName ? std::u16string(pszFileName) : file_;
    if (path.empty())
      return E_INVALIDARG;
    if (HRESULT hr = WriteAll(path, EncodeShellLink(link_)); FAILED(hr))
      return hr;
    // Saving under another name without fRemember only writes a copy: the object keeps its file
    // and stays dirty if it was.
    if (!pszFileName || fRemember) {
      file_ = path;
      dirty_ = false;
    }
    return S_OK;
  }
  // Nothing to do, since Save closes its file before returning.
  HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* ppszFileName) override
  {
    if (!ppszFileName)
      return E_POINTER;
    *ppszFileName = nullptr;
    if (file_.empty())
      return S_FALSE;
    // The caller frees this copy with CoTaskMemFree.
    return TaskMemString(file_, ppszFileName);
  }

private:
  // Wraps a setter's result: the setter's work is done by the time this runs, and a refused value
  // does not mark the link dirty.
  HRESULT Changed(HRESULT hr)
  {
    if (SUCCEEDED(hr))
      dirty_ = true;
    return hr;
  }

  // Both kinds of slash separate: "C:\dir\a.txt" gives "a.txt". A target without any is returned
  // whole, and one that ends in a slash gives an empty name.
  std::u16string Leaf() const
  {
    size_t slash = link_.target.find_last_of(u"\\/");
    return slash == std::u16string::npos ? link_.target : link_.target.substr(slash + 1);
  }

  // The target's attributes and size as the link records them.
  void NoteTarget()
  {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(link_.target.c_str(), GetFileExInfoStandard, &data)) {
      link_.targetAttributes = data.dwFileAttributes;
      // Only the low 32 bits are kept, so a file of 5 GiB is recorded as 1 GiB.
      link_.targetSize = data.nFileSizeLow;
    } else {
      // Zeroed so that the values of the previous target do not stay with the new one.
      link_.targetAttributes = 0;
      link_.targetSize = 0;
    }
  }

  static HRESULT ReadAll(const std::u16string& path, std::vector<uint8_t>& bytes)
  {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      return HRESULT_FROM_WIN32(GetLastError());
    uint8_t buffer[4096];
    DWORD got = 0;
    HRESULT hr = S_OK;
    // A successful read of no bytes marks the end. A file of 5000 bytes takes three reads: 4096,
    // 904 and 0.
    while (true) {
      if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
        // Taken before CloseHandle, which may change the last error. The break leads to the single
        // close below.
        hr = HRESULT_FROM_WIN32(GetLastError());
        break;
      }
      if (got == 0)
        break;
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    CloseHandle(file);
    return hr;
  }

  static HRESULT WriteAll(const std::u16string& path, const std::vector<uint8_t>& bytes)
  {
    // CREATE_ALWAYS empties an existing file, so a shorter link leaves no old bytes at its end.
    // The share mode of 0 lets no one else open it during the write.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      return HRESULT_FROM_WIN32(GetLastError());
    DWORD put = 0;
    BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    HRESULT hr = ok && put == bytes.size() ? S_OK : HRESULT_FROM_WIN32(GetLastError());
    CloseHandle(file);
    return hr;
  }

  RefCount refs_;
  ShellLinkData link_;
  // The file of the last Load or remembered Save; empty for a new link.
  std::u16string file_;
  bool dirty_ = false;
};

}  // namespace

// The new object starts with the creator's reference. QueryInterface adds the caller's, and
// Release drops the first, which deletes the object if the interface was refused or ppv was null.
HRESULT CreateShellLink(REFIID riid, void** ppv)
{
  auto* link = new ShellLink;
  HRESULT hr = link->QueryInterface(riid, ppv);
  link->Release();
  return hr;
}

}  // namespace win::com::detail
