// How a hand-over to the main thread wakes it: the application's window,
// when it has one, gets WM_NULL; otherwise the main thread's queue does.
#pragma once

#include "win/types.h"

namespace vcl::detail {

void SetSyncWakeWindow(HWND window);
// Forgets `window` if it is the one set.
void ClearSyncWakeWindow(HWND window);
void WakeMainThread();

}  // namespace vcl::detail
