// Windows of in-place objects: IOleWindow.
#pragma once

#include "win/unknwn.h"

// Lets a caller get an in-place object's window handle and switch its context-sensitive help mode
// on or off.
struct IOleWindow : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) = 0;
  virtual HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL fEnterMode) = 0;
};
WIN_COM_UUID(IOleWindow, 0x00000114, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

inline constexpr IID IID_IOleWindow = __uuidof(IOleWindow);
