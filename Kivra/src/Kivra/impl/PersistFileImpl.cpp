/*
 * Accepts a path in Load without opening the file; the trace is fetched from the shared cache only
 * in loadData.
 */
#include "PersistFileImpl.h"

#include "Kivra/SorTraceCache.h"
#include "win/codepage.h"

bool hasSorExtension(const char16_t* name, size_t length)
{
  // The length test keeps the pointer from going before the start of a short name. ".sor" alone,
  // with length 4, passes.
  return length >= 4 && win::EqualNoCase(std::u16string_view(name + length - 4, 4), u".SOR");
}

STDMETHODIMP PersistFileImpl::GetClassID(CLSID*) { return E_NOTIMPL; }
STDMETHODIMP PersistFileImpl::IsDirty() { return E_NOTIMPL; }
STDMETHODIMP PersistFileImpl::Save(LPCOLESTR, BOOL) { return E_NOTIMPL; }
STDMETHODIMP PersistFileImpl::SaveCompleted(LPCOLESTR) { return E_NOTIMPL; }
STDMETHODIMP PersistFileImpl::GetCurFile(LPOLESTR*) { return E_NOTIMPL; }

STDMETHODIMP PersistFileImpl::Load(LPCOLESTR pszFileName, DWORD)
{
  if (!pszFileName)
    return E_FAIL;
  const size_t length = std::char_traits<char16_t>::length(pszFileName);
  // A refused name leaves the earlier path and source as they were.
  if (!hasSorExtension(pszFileName, length))
    return E_FAIL;
  m_Path.assign(pszFileName, length);
  setSource();
  return S_OK;
}

bool PersistFileImpl::loadData(Quendor::Sor::ZrvSorData& data)
{
  SorTraceCache& cache = SorTraceCache::instance();
  // Must outlive the copy below, because the entry belongs to the cache.
  auto guard = cache.lock();
  const CachedSorData& entry = cache.get(m_Path);
  // A copy of its own: the cache may drop or renew the entry later.
  data.assign(entry.data);
  return entry.valid;
}
