// The window procedure of the common control in ToolTip.cpp.
#pragma once

#include "win/commctrl.h"

namespace win::user::commctrl {

LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace win::user::commctrl
