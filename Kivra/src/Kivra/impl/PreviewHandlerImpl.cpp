#include "PreviewHandlerImpl.h"

STDMETHODIMP PreviewHandlerImpl::SetWindow(HWND, const RECT*) { return E_NOTIMPL; }
STDMETHODIMP PreviewHandlerImpl::SetRect(const RECT*) { return E_NOTIMPL; }
STDMETHODIMP PreviewHandlerImpl::DoPreview() { return E_NOTIMPL; }
STDMETHODIMP PreviewHandlerImpl::Unload() { return E_NOTIMPL; }
STDMETHODIMP PreviewHandlerImpl::SetFocus() { return E_NOTIMPL; }
STDMETHODIMP PreviewHandlerImpl::QueryFocus(HWND*) { return E_NOTIMPL; }
STDMETHODIMP PreviewHandlerImpl::TranslateAccelerator(struct tagMSG*) { return E_NOTIMPL; }
STDMETHODIMP PreviewHandlerImpl::GetWindow(HWND*) { return E_NOTIMPL; }
STDMETHODIMP PreviewHandlerImpl::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
STDMETHODIMP PreviewHandlerImpl::SetSite(IUnknown*) { return E_NOTIMPL; }
STDMETHODIMP PreviewHandlerImpl::GetSite(REFIID, void** ppvSite)
{
  if (ppvSite)
    *ppvSite = nullptr;
  return E_NOTIMPL;
}
