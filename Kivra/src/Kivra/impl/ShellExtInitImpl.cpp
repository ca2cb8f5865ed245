/*
 * Collects the trace files from a shell selection by reading the CF_HDROP list of the data object
 * and keeping names that are no directory and pass the extension test; without any the call fails.
 */
#include "ShellExtInitImpl.h"

#include "PersistFileImpl.h"
#include "win/heap.h"
#include "win/shellapi.h"
#include "win/shlwapi.h"

STDMETHODIMP ShellExtInitImpl::Initialize(const struct _ITEMIDLIST*, IDataObject* pdtobj, HKEY)
{
  if (!pdtobj)
    return E_INVALIDARG;
  FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  if (FAILED(pdtobj->GetData(&format, &medium)))
    return E_INVALIDARG;
  if (!GlobalLock(medium.hGlobal)) {
    ReleaseStgMedium(&medium);
    return E_INVALIDARG;
  }
  const HDROP drop = reinterpret_cast<HDROP>(medium.hGlobal);
  // This index asks for the number of names instead of one.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // A name that does not fit MAX_PATH is left out, never taken cut.
    if (DragQueryFileW(drop, i, nullptr, 0) >= MAX_PATH)
      continue;
    // The reported length leaves out the terminating null, so at most 259 characters get here.
    WCHAR name[MAX_PATH];
    const UINT length = DragQueryFileW(drop, i, name, MAX_PATH);
    if (length == 0 || PathIsDirectoryW(name) || !hasSorExtension(name, length))
      continue;
    m_Files.emplace_back(name, length);
  }
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  return m_Files.empty() ? E_FAIL : S_OK;
}
