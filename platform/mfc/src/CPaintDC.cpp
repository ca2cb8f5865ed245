/*
 * Brackets painting: the constructor calls BeginPaint, the destructor EndPaint, using the same
 * window and PAINTSTRUCT.
 */
#include "mfc/CPaintDC.h"

#include "SafeHwnd.h"
#include "mfc/CWnd.h"

IMPLEMENT_DYNAMIC(CPaintDC, CDC)

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(SafeHwndOf(wnd)) { Attach(::BeginPaint(m_hWnd, &m_ps)); }

CPaintDC::~CPaintDC()
{
  if (m_hDC != nullptr) {
    ReleaseHandle();
    ::EndPaint(m_hWnd, &m_ps);
  }
}
