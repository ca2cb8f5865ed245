// Window procedures of the common controls, registered by
// InitCommonControlsEx (CommCtrlRegistry.cpp).
#pragma once

#include "win/commctrl.h"

namespace win::user::commctrl {

// Gives the class table in CommCtrlRegistry.cpp the addresses of procedures defined in other
// sources, such as DateTimePickerProc; they share the WNDPROC signature, so a table row can hold
// any of them.
LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TrackBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StatusBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK SysLinkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DateTimePickerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace win::user::commctrl
