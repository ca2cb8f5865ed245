/*
 * Joins the interface parts into one COM object and decides which trace they work on. Requests for
 * validity or data go through activeProvider, which picks the stream or the path provider anew on
 * each call, and the chosen provider parses on demand. A part that holds only its shared base gets
 * back to the whole object through kivraShellExt.
 */
#include "KivraShellExt.h"

#include <cstdio>
#include <cstdlib>

STDMETHODIMP CKivraShellExt::GetSupportedFeatures(int* features)
{
  if (!features)
    return E_POINTER;
  *features = getFeatures();
  return S_OK;
}

HRESULT CKivraShellExt::FinalConstruct()
{
  PersistFileImpl::ShellExtBase::FinalConstruct();
  InitializeWithStreamImpl::ShellExtBase::FinalConstruct();
  ShellExtInitImpl::ShellExtBase::FinalConstruct();
  TooltipsImpl::ShellExtBase::FinalConstruct();
  PropSheetImpl::ShellExtBase::FinalConstruct();
  IconImpl::ShellExtBase::FinalConstruct();
  ImageImpl::ShellExtBase::FinalConstruct();
  ThumbnailImpl::ShellExtBase::FinalConstruct();
  PreviewHandlerImpl::ShellExtBase::FinalConstruct();
  ColumnsImpl::ShellExtBase::FinalConstruct();
  PropStoreCapabilitiesImpl::ShellExtBase::FinalConstruct();
  PropStoreImpl::ShellExtBase::FinalConstruct();
  return S_OK;
}

void CKivraShellExt::FinalRelease()
{
  PersistFileImpl::ShellExtBase::FinalRelease();
  InitializeWithStreamImpl::ShellExtBase::FinalRelease();
  ShellExtInitImpl::ShellExtBase::FinalRelease();
  TooltipsImpl::ShellExtBase::FinalRelease();
  PropSheetImpl::ShellExtBase::FinalRelease();
  IconImpl::ShellExtBase::FinalRelease();
  ImageImpl::ShellExtBase::FinalRelease();
  ThumbnailImpl::ShellExtBase::FinalRelease();
  PreviewHandlerImpl::ShellExtBase::FinalRelease();
  ColumnsImpl::ShellExtBase::FinalRelease();
  PropStoreCapabilitiesImpl::ShellExtBase::FinalRelease();
  PropStoreImpl::ShellExtBase::FinalRelease();
}

SorDataProvider& CKivraShellExt::activeProvider()
{
  // A stream source wins even when a path was set too. With neither set, the path provider is
  // returned and reports invalid data.
  InitializeWithStreamImpl& stream = *this;
  if (stream.hasSource())
    return stream;
  PersistFileImpl& file = *this;
  return file;
}

bool CKivraShellExt::hasValidData() { return activeProvider().isValid(); }

Quendor::Sor::ZrvSorData& CKivraShellExt::getData() { return activeProvider().getData(); }

CKivraShellExt* kivraShellExt(ShellExtBase* part)
{
  // A virtual base cannot be cast down with static_cast. A null part also yields null here and
  // ends in the abort below.
  auto* derived = dynamic_cast<CKivraShellExt*>(part);
  if (derived == NULL) {
    std::fprintf(stderr, "Assertion failed: derived != NULL (KivraShellExt)\n");
    std::abort();
  }
  return derived;
}
