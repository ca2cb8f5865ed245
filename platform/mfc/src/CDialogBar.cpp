/*
 * Shows a dialog template as a bar attached to a parent window and passes on what its controls
 * report. Create loads the template, binds this object to the new window through the creation
 * hook, then sets the id, records the size and shows the bar. Afterwards WindowProc offers control
 * messages to the bar's own handlers first and to the owner second.
 */
#include "mfc/CDialogBar.h"

#include "mfc/AfxResource.h"
#include "mfc/CDialog.h"
#include "mfc/CRect.h"
#include "win/commctrl.h"

IMPLEMENT_DYNAMIC(CDialogBar, CWnd)

CDialogBar::~CDialogBar()
{
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this)
    DestroyWindow();
}

BOOL CDialogBar::Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, UINT nStyle, UINT nID)
{
  if (pParentWnd == nullptr || pParentWnd->m_hWnd == nullptr || m_hWnd != nullptr)
    return FALSE;
  // Only the CBRS_ALL bits are kept; other bits of nStyle are dropped.
  m_dwStyle = nStyle & CBRS_ALL;
  HINSTANCE hInst = AfxGetResourceHandle();
  LPCDLGTEMPLATE t = AfxLoadDialogTemplate(hInst, lpszTemplateName);
  if (t == nullptr)
    return FALSE;
  ::InitCommonControls();
  AfxHookWindowCreate(this);
  HWND hWnd = ::CreateDialogIndirectParamW(hInst, t, pParentWnd->m_hWnd, nullptr, 0);
  if (!AfxUnhookWindowCreate())
    PostNcDestroy();
  if (hWnd == nullptr) {
    if (m_hWnd != nullptr)
      Detach();
    return FALSE;
  }
  SetDlgCtrlID(static_cast<int>(nID));
  CRect rect;
  // The default size is that of the whole window in pixels, borders included, because
  // GetWindowRect measures the outer frame.
  GetWindowRect(&rect);
  m_sizeDefault = rect.Size();
  ModifyStyle(0, WS_CLIPSIBLINGS);
  SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  return TRUE;
}

BOOL CDialogBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID)
{
  return Create(pParentWnd, MAKEINTRESOURCEW(nIDTemplate), nStyle, nID);
}

LRESULT CDialogBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
  case WM_NOTIFY:
  case WM_COMMAND:
  case WM_DRAWITEM:
  case WM_MEASUREITEM:
  case WM_DELETEITEM:
  case WM_COMPAREITEM:
  case WM_VKEYTOITEM:
  case WM_CHARTOITEM: {
    LRESULT result = 0;
    // A true return means a handler took the message and result is the answer; the owner does not
    // see it then.
    if (OnWndMsg(message, wParam, lParam, &result))
      return result;
    // What the bar leaves goes to its owner.
    CWnd* owner = GetOwner();
    if (owner != nullptr && owner->m_hWnd != nullptr)
      return owner->SendMessage(message, wParam, lParam);
    return DefWindowProc(message, wParam, lParam);
  }
  default:
    return CWnd::WindowProc(message, wParam, lParam);
  }
}
