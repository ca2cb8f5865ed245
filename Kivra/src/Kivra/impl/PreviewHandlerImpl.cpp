/*
 * Connects the host's calls to one preview pane. SetWindow must come before DoPreview, which
 * passes the object's trace to the pane and creates its window; Unload undoes this and resets both
 * data sources so the object can be given another file. The site is kept only to reach the host's
 * frame for keyboard shortcuts.
 */
#include "PreviewHandlerImpl.h"

#include <exception>

#include "Kivra/KivraShellExt.h"
#include "win/error.h"

PreviewHandlerImpl::~PreviewHandlerImpl()
{
  if (m_Site)
    m_Site->Release();
  m_Site = nullptr;
  m_Pane.destroy();
}

STDMETHODIMP PreviewHandlerImpl::SetWindow(HWND hwnd, const RECT* prc)
{
  if (!hwnd || !prc)
    return E_INVALIDARG;
  m_Pane.setParent(hwnd);
  m_Pane.setRect(*prc);
  return S_OK;
}

STDMETHODIMP PreviewHandlerImpl::SetRect(const RECT* prc)
{
  if (!prc)
    return E_INVALIDARG;
  m_Pane.setRect(*prc);
  return S_OK;
}

STDMETHODIMP PreviewHandlerImpl::DoPreview()
{
  if (!m_Pane.getParent())
    return E_FAIL;
  // Exceptions must not cross the COM boundary, so they become a failure code.
  try {
    CKivraShellExt* object = kivraShellExt(this);
    m_Pane.setTrace(object->hasValidData() ? &object->getData() : nullptr);
    m_Pane.create();
  } catch (const std::exception&) {
    return E_FAIL;
  }
  return S_OK;
}

STDMETHODIMP PreviewHandlerImpl::Unload()
{
  // The pane goes first: it was given a pointer to the object's data, which the resets below may
  // discard.
  m_Pane.destroy();
  m_Pane.setTrace(nullptr);
  CKivraShellExt* object = kivraShellExt(this);
  // Both bases bring their own SorDataProvider, so the casts choose whose reset is called.
  static_cast<InitializeWithStreamImpl*>(object)->reset();
  static_cast<PersistFileImpl*>(object)->reset();
  return S_OK;
}

STDMETHODIMP PreviewHandlerImpl::SetFocus()
{
  if (!m_Pane.getWindow())
    return E_FAIL;
  ::SetFocus(m_Pane.getWindow());
  return S_OK;
}

STDMETHODIMP PreviewHandlerImpl::QueryFocus(HWND* phwnd)
{
  if (!phwnd)
    return E_INVALIDARG;
  *phwnd = GetFocus();
  if (*phwnd)
    return S_OK;
  return HRESULT_FROM_WIN32(GetLastError());
}

STDMETHODIMP PreviewHandlerImpl::TranslateAccelerator(struct tagMSG* pmsg)
{
  // Without a site or a frame, S_FALSE says that the key was not handled here.
  if (!m_Site)
    return S_FALSE;
  IPreviewHandlerFrame* frame = nullptr;
  if (FAILED(m_Site->QueryInterface(IID_IPreviewHandlerFrame, reinterpret_cast<void**>(&frame))) || !frame)
    return S_FALSE;
  const HRESULT hr = frame->TranslateAccelerator(pmsg);
  frame->Release();
  return hr;
}

// Gives the host's window set by SetWindow, not the pane's own.
STDMETHODIMP PreviewHandlerImpl::GetWindow(HWND* phwnd)
{
  if (!phwnd)
    return E_INVALIDARG;
  *phwnd = m_Pane.getParent();
  return S_OK;
}

STDMETHODIMP PreviewHandlerImpl::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

STDMETHODIMP PreviewHandlerImpl::SetSite(IUnknown* pUnkSite)
{
  // The old site is released before the new one is taken; a null site just lets go of it.
  if (m_Site)
    m_Site->Release();
  m_Site = nullptr;
  if (!pUnkSite)
    return S_OK;
  return pUnkSite->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&m_Site));
}

STDMETHODIMP PreviewHandlerImpl::GetSite(REFIID riid, void** ppvSite)
{
  if (!ppvSite)
    return E_POINTER;
  *ppvSite = nullptr;
  if (!m_Site)
    return E_FAIL;
  // The caller receives a reference of its own and has to release it.
  return m_Site->QueryInterface(riid, ppvSite);
}
