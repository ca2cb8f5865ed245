// The window procedure of the common control in ListView.cpp.
#pragma once

#include "win/commctrl.h"

namespace win::user::commctrl {

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace win::user::commctrl
