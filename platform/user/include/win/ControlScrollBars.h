// The scroll information of windows' own bars (SB_HORZ, SB_VERT), kept by
// SetScrollInfo and the calls around it (win/userctl.h).
#pragma once

#include "win/user.h"

namespace win::user {

// Frees what SetScrollInfo kept for a window; the window half calls it when
// a window goes (WM_NCDESTROY).
void ReleaseWindowScrollBars(HWND hwnd);

}  // namespace win::user
