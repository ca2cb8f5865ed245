/*
 * Implements one menu row as an owner-drawn button that paints its text, its highlight and a
 * triangle when it has a sub-menu. It reports focus changes to the parent menu with synchronous
 * messages, which carry the row itself on gaining the focus and the next window's handle on losing
 * it. The font is used through a pointer, so it must outlive the row.
 */
#include "appcore/FastMenuItem.h"

#include "win/gdi.h"
#include "win/user.h"

IMPLEMENT_DYNAMIC(CFastMenuItem, CButton)

BEGIN_MESSAGE_MAP(CFastMenuItem, CButton)
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_SIZE()
END_MESSAGE_MAP()

CFastMenuItem::CFastMenuItem(const CString& text, int command, HMENU subMenu, CFont* font)
    : text(text),
      command(command),
      subMenu(subMenu),
      font(font),
      hasSubMenu(subMenu != nullptr && ::IsMenu(subMenu) && ::GetMenuItemCount(subMenu) > 0)
{}

BOOL CFastMenuItem::Create(CWnd* menu, const CRect& rect, UINT id)
{
  width = rect.Width();
  return CButton::Create(text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, menu, id);
}

void CFastMenuItem::SetText(const CString& newText)
{
  // DrawItem paints this member, not the window text. Before the window exists only the member
  // changes, and Create then passes it on.
  text = newText;
  if (m_hWnd != nullptr) {
    SetWindowText(text);
    Invalidate();
  }
}

void CFastMenuItem::OnSetFocus(CWnd* pOldWnd)
{
  CButton::OnSetFocus(pOldWnd);
  Invalidate();
  // Sent last, after the row's own state is settled, since the menu may close or open a sub-menu
  // in answer.
  GetParent()->SendMessage(kFocusMessage, reinterpret_cast<WPARAM>(this), hasSubMenu ? 1 : 0);
}

void CFastMenuItem::OnKillFocus(CWnd* pNewWnd)
{
  CButton::OnKillFocus(pNewWnd);
  Invalidate();
  // A missing next window is sent as a null handle, which makes the menu look again later.
  GetParent()->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(pNewWnd != nullptr ? pNewWnd->m_hWnd : nullptr), 0);
}

void CFastMenuItem::OnSize(UINT nType, int cx, int cy)
{
  CButton::OnSize(nType, cx, cy);
  width = cx;
}

void CFastMenuItem::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  CRect rect(lpDrawItemStruct->rcItem);
  const bool focused = ::GetFocus() == m_hWnd;
  COLORREF textColour;
  if (focused) {
    dc->FillSolidRect(&rect, ::GetSysColor(COLOR_HIGHLIGHT));
    textColour = RGB(255, 255, 255);
  } else {
    textColour = ::GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  }
  if (hasSubMenu) {
    // A small triangle pointing at the sub-menu.
    const int h = rect.Height() / 2;
    const int e = ::GetSystemMetrics(SM_CYEDGE);
    // For a row 100 wide and 24 high with an edge of 2, h is 12 and the corners are (88, 9), (88,
    // 15) and (91, 12).
    const POINT points[3] = {{rect.right - h, h - e - 1}, {rect.right - h, h - e + 5}, {rect.right - h + 3, h - e + 2}};
    CBrush brush(textColour);
    CPen pen(PS_SOLID, 1, textColour);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&pen);
    dc->Polygon(points, 3);
    // The old pen and brush go back before the local ones are destroyed, because a GDI object must
    // not be deleted while it is selected.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
  }
  CFont* oldFont = font != nullptr ? dc->SelectObject(font) : nullptr;
  dc->SetTextColor(textColour);
  dc->SetBkMode(TRANSPARENT);
  CRect inner = rect;
  inner.DeflateRect(kTextMargin, kTextMargin);
  CRect measured = inner;
  // A measuring pass first, to centre the text: 100 pixels of text in 194 start 47 from the inner
  // left edge.
  dc->DrawText(text, &measured, textFormat | DT_CALCRECT);
  CRect target(inner.left + (inner.Width() - measured.Width()) / 2,
               inner.top + (inner.Height() - measured.Height()) / 2, inner.right, inner.bottom);
  dc->DrawText(text, &target, textFormat);
  if (oldFont != nullptr)
    dc->SelectObject(oldFont);
}
