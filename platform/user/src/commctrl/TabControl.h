// The window procedure of the common control in TabControl.cpp.
#pragma once

#include "win/commctrl.h"

namespace win::user::commctrl {

LRESULT CALLBACK TabControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace win::user::commctrl
