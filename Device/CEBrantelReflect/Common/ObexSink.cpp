/*
 * Passes device events on to a window as posted messages. The object counts its references and
 * deletes itself when the last one is released.
 */
#include "devui/ObexSink.h"

HRESULT STDMETHODCALLTYPE CObexSink::QueryInterface(REFIID riid, void** ppv)
{
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IObexSink))
    return E_NOINTERFACE;
  *ppv = static_cast<IObexSink*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE CObexSink::AddRef() { return ++refs; }

ULONG STDMETHODCALLTYPE CObexSink::Release()
{
  const ULONG left = --refs;
  if (left == 0)
    delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE CObexSink::Notify(OBEX_EVENT event, IUnknown* device, IUnknown*)
{
  if (device == nullptr)
    return S_OK;
  // This reference travels with the message, so the window that handles it must release the
  // device.
  device->AddRef();
  // A window that is gone takes no reference along.
  if (!::PostMessageW(window, kNotifyMessage, static_cast<WPARAM>(event), reinterpret_cast<LPARAM>(device)))
    device->Release();
  return S_OK;
}
