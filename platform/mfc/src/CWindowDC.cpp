/*
 * Holds a device context for a whole window, released to that same window.
 */
#include "mfc/CWindowDC.h"

#include "SafeHwnd.h"
#include "mfc/CWnd.h"

IMPLEMENT_DYNAMIC(CWindowDC, CDC)

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(SafeHwndOf(wnd)) { Attach(::GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC()
{
  if (m_hDC != nullptr)
    ::ReleaseDC(m_hWnd, Detach());
}
