// The window procedure of the common control in TreeView.cpp.
#pragma once

#include "win/commctrl.h"

namespace win::user::commctrl {

LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace win::user::commctrl
