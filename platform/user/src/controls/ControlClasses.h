// Window procedures of the standard controls and of the dialog class,
// registered by RegisterSystemClasses.
#pragma once

#include "win/user.h"

namespace win::user::controls {

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The class of a combo box's drop-down list (a list box that does not take
// the focus and reports to its combo box).
inline constexpr const char16_t* kComboListClass = u"ComboLBox";

// Private messages between a combo box and its parts.
// LBX_SETOWNER: wParam the combo box; the list reports to it and sends
// owner-draw messages to the combo box's parent in its name.
inline constexpr UINT LBX_SETOWNER = WM_USER + 0x3F0;
// EDX_SETCOMBO: wParam the combo box whose edit this is; the edit reports
// to it and passes it the keys that open and walk the list.
inline constexpr UINT EDX_SETCOMBO = WM_USER + 0x3F1;
// CBX_LISTCHOSEN: the drop-down list tells its combo box that a click
// chose an item.
inline constexpr UINT CBX_LISTCHOSEN = WM_USER + 0x3F2;

}  // namespace win::user::controls
