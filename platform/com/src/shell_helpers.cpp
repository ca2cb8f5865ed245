// The shell's allocator, string copies, the path test and storage media.
#include <cstring>

#include "win/fileapi.h"
#include "win/heap.h"
#include "win/objidl.h"
#include "win/shlwapi.h"
#include "win/shobjidl.h"

extern "C" {

// Hands out COM's task allocator, so its memory and that of CoTaskMemAlloc are interchangeable.
HRESULT WINAPI SHGetMalloc(IMalloc** ppMalloc)
{
  if (!ppMalloc)
    return E_INVALIDARG;
  return CoGetMalloc(1, ppMalloc);
}

HRESULT WINAPI SHStrDupW(LPCWSTR pszSource, LPWSTR* ppwszDest)
{
  if (!ppwszDest)
    return E_INVALIDARG;
  *ppwszDest = nullptr;
  if (!pszSource)
    return E_INVALIDARG;
  // Counts the NUL, so one copy moves text and terminator: "abc" gives 4 characters, 8 bytes.
  const size_t n = std::char_traits<char16_t>::length(pszSource) + 1;
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(n * sizeof(WCHAR)));
  if (!copy)
    return E_OUTOFMEMORY;
  std::memcpy(copy, pszSource, n * sizeof(WCHAR));
  *ppwszDest = copy;
  return S_OK;
}

BOOL WINAPI PathIsDirectoryW(LPCWSTR pszPath)
{
  if (!pszPath)
    return FALSE;
  const DWORD attributes = GetFileAttributesW(pszPath);
  // The failure value has all bits set, the directory bit too, so it must be ruled out first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void WINAPI ReleaseStgMedium(LPSTGMEDIUM pmedium)
{
  if (!pmedium)
    return;
  // When pUnkForRelease is set, its owner looks after the content; freeing that here as well would
  // free it twice.
  if (pmedium->pUnkForRelease) {
    pmedium->pUnkForRelease->Release();
  } else {
    switch (pmedium->tymed) {
    case TYMED_HGLOBAL:
      if (pmedium->hGlobal)
        GlobalFree(pmedium->hGlobal);
      break;
    case TYMED_ISTREAM:
      if (pmedium->pstm)
        pmedium->pstm->Release();
      break;
    case TYMED_FILE:
      CoTaskMemFree(pmedium->lpszFileName);
      break;
    default:
      break;
    }
  }
  // With the type reset, a second call finds nothing to free.
  pmedium->tymed = TYMED_NULL;
  pmedium->hGlobal = nullptr;
  pmedium->pUnkForRelease = nullptr;
}
}
