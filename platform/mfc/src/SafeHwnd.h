// The window of a CWnd pointer that may be null, without calling a member
// through a null pointer.
#pragma once

#include "mfc/CWnd.h"

inline HWND SafeHwndOf(const CWnd* pWnd) { return pWnd != nullptr ? pWnd->m_hWnd : nullptr; }
