// The window procedure of the common control in Header.cpp.
#pragma once

#include "win/commctrl.h"

namespace win::user::commctrl {

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace win::user::commctrl
