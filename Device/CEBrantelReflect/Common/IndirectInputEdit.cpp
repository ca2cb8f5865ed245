/*
 * An edit control that turns a tap or the space key into a RequestInput call unless it is
 * read-only, and paints its background with a brush chosen at subclassing.
 */
#include "devui/IndirectInputEdit.h"

IMPLEMENT_DYNAMIC(CIndirectInputEdit, CEdit)

BEGIN_MESSAGE_MAP(CIndirectInputEdit, CEdit)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CIndirectInputEdit::~CIndirectInputEdit() { backgroundBrush.DeleteObject(); }

void CIndirectInputEdit::PreSubclassWindow()
{
  CEdit::PreSubclassWindow();
  const bool readOnly = (GetStyle() & ES_READONLY) != 0;
  const COLORREF colour = readOnly ? ::GetSysColor(COLOR_BTNFACE) : RGB(255, 255, 255);
  if (backgroundBrush.m_hObject != nullptr && colour == brushColour_)
    return;
  backgroundBrush.DeleteObject();
  backgroundBrush.CreateSolidBrush(colour);
  brushColour_ = colour;
}

HBRUSH CIndirectInputEdit::CtlColor(CDC* pDC, UINT)
{
  pDC->SetBkColor(brushColour_);
  return static_cast<HBRUSH>(backgroundBrush.GetSafeHandle());
}

BOOL CIndirectInputEdit::PreTranslateMessage(MSG* pMsg)
{
  const bool keyMessage = pMsg->message >= WM_KEYDOWN && pMsg->message <= WM_KEYLAST;
  const UINT key = static_cast<UINT>(pMsg->wParam);
  // FALSE skips CEdit's own handling and lets MFC offer the arrow key to the parent's
  // PreTranslateMessage next.
  if (keyMessage && (key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN))
    return FALSE;
  const bool asks =
      (pMsg->message == WM_KEYDOWN && key == VK_SPACE) || (pMsg->message == WM_LBUTTONDOWN && pMsg->hwnd == m_hWnd);
  if (asks && (GetStyle() & ES_READONLY) == 0) {
    RequestInput();
    SetFocus();
    // TRUE ends the message here, so the edit itself receives neither the blank nor the tap.
    return TRUE;
  }
  return CEdit::PreTranslateMessage(pMsg);
}
