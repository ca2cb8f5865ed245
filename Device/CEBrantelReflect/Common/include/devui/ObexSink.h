// The OBEX device notifications for the push dialog: each one is posted to
// the dialog's window as WM_USER+1001 (wParam the notification code, lParam
// the device's IUnknown with a reference the window releases), so the list
// is only ever touched on the user-interface thread.
#pragma once

#include <afxwin.h>

#include <atomic>

#include "win/obex.h"

class CObexSink : public IObexSink {
public:
  static constexpr UINT kNotifyMessage = WM_USER + 1001;

  // Made with no reference: the first AddRef is the owner's.
  explicit CObexSink(HWND window) : window(window) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Notify(OBEX_EVENT event, IUnknown* device, IUnknown* unused) override;

private:
  virtual ~CObexSink() = default;

  std::atomic<ULONG> refs{0};
  HWND window;
};
