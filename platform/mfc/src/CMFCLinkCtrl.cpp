/*
 * Shows a button as blue underlined text and opens its target through the shell when clicked.
 * SizeToContent switches the button to owner drawing, DrawItem paints it, and OnChildNotify
 * catches the click and picks the target.
 */
#include "mfc/CMFCLinkCtrl.h"

#include <string>

#include "win/gdi.h"
#include "win/process.h"
#include "win/user.h"

IMPLEMENT_DYNAMIC(CMFCLinkCtrl, CButton)

void CMFCLinkCtrl::SizeToContent()
{
  const UINT style = GetButtonStyle();
  // The low four bits hold the button type, so they are cleared before BS_OWNERDRAW goes in; the
  // other style bits survive.
  SetButtonStyle((style & ~0x0Fu) | BS_OWNERDRAW, TRUE);
}

void CMFCLinkCtrl::DrawItem(LPDRAWITEMSTRUCT dis)
{
  HDC dc = dis->hDC;
  RECT r = dis->rcItem;
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  FillRect(dc, &r, face);
  WCHAR text[512] = {};
  ::GetWindowTextW(m_hWnd, text, 512);
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
  // Stays zeroed if the window has no font, and the system then picks a default face.
  LOGFONTW lf{};
  if (font)
    GetObjectW(font, sizeof lf, &lf);
  lf.lfUnderline = TRUE;
  HFONT underlined = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, underlined);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 255));
  DrawTextW(dc, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  // The font must be out of the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(underlined);
}

BOOL CMFCLinkCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    CString target = m_url;
    // Without a set URL, the button's own caption serves as the target.
    if (target.IsEmpty()) {
      WCHAR text[512] = {};
      ::GetWindowTextW(m_hWnd, text, 512);
      target = text;
    }
    ShellExecuteW(GetParent() ? GetParent()->GetSafeHwnd() : nullptr, u"open", target, nullptr, nullptr, SW_SHOWNORMAL);
    if (pResult)
      *pResult = 0;
    return TRUE;
  }
  return CButton::OnChildNotify(message, wParam, lParam, pResult);
}
