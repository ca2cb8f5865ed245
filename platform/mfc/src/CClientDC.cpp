/*
 * Borrows a window's client-area DC for the lifetime of the object.
 */
#include "mfc/CClientDC.h"

#include "SafeHwnd.h"
#include "mfc/CWnd.h"

IMPLEMENT_DYNAMIC(CClientDC, CDC)

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(SafeHwndOf(wnd)) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC()
{
  // Detach leaves ~CDC nothing to delete, since a window DC is released instead.
  if (m_hDC != nullptr)
    ::ReleaseDC(m_hWnd, Detach());
}
