/*
 * Paints a substitute caret and a blue focus frame over a standard edit control. The base class
 * does its own work first, and DrawCaretAndFrame then draws on top after painting, key releases
 * and focus notifications. Focus changes also invalidate the window, so that a full repaint
 * removes stale marks.
 */
#include "devui/FixedCaretEdit.h"

#include <algorithm>

#include "devui/DcStateGuard.h"

IMPLEMENT_DYNAMIC(CFixedCaretEdit, CEdit)

BEGIN_MESSAGE_MAP(CFixedCaretEdit, CEdit)
ON_WM_PAINT()
ON_CONTROL_REFLECT(EN_SETFOCUS, &CFixedCaretEdit::OnEditSetFocus)
ON_CONTROL_REFLECT(EN_KILLFOCUS, &CFixedCaretEdit::OnEditKillFocus)
ON_WM_KEYUP()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

void CFixedCaretEdit::OnPaint()
{
  // The default painting must come first, or it would cover the caret and frame.
  Default();
  DrawCaretAndFrame();
}

void CFixedCaretEdit::OnEditSetFocus() { DrawCaretAndFrame(); }

void CFixedCaretEdit::OnEditKillFocus() { DrawCaretAndFrame(); }

void CFixedCaretEdit::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
  CEdit::OnKeyUp(nChar, nRepCnt, nFlags);
  DrawCaretAndFrame();
}

void CFixedCaretEdit::OnSetFocus(CWnd* pOldWnd)
{
  CEdit::OnSetFocus(pOldWnd);
  Invalidate(TRUE);
}

// Erasing and repainting takes the focus frame away.
void CFixedCaretEdit::OnKillFocus(CWnd* pNewWnd)
{
  CEdit::OnKillFocus(pNewWnd);
  Invalidate(TRUE);
}

void CFixedCaretEdit::OnMouseMove(UINT nFlags, CPoint point) { CEdit::OnMouseMove(nFlags, point); }

// PtInRect leaves out the right and bottom edges, so a caret exactly on the right edge counts as
// outside and gets the substitute.
bool CFixedCaretEdit::IsCaretInClient()
{
  CRect client;
  GetClientRect(&client);
  CPoint caret;
  ::GetCaretPos(&caret);
  caret.Offset(client.left, client.top);
  return client.PtInRect(caret) != FALSE;
}

void CFixedCaretEdit::DrawCaretAndFrame()
{
  CRect client;
  GetClientRect(&client);
  CDC* dc = GetDC();
  {
    // The inner scope restores the DC before it is released.
    DcStateGuard guard(*dc);
    if (!IsCaretInClient()) {
      CString text;
      GetWindowText(text);
      int start = 0;
      int end = 0;
      GetSel(start, end);
      const int position = std::max(start, end);
      int x = client.left;
      int y = 0;
      if (!text.IsEmpty() && position != 0) {
        // Asks for the character before the caret, as there is none after the end of the text. If
        // it starts at x = 40 and is 7 wide, the line stands at 46.
        const LRESULT at = SendMessage(EM_POSFROMCHAR, position - 1, 0);
        // Measured in the edit's own font, as the edit lays its text out.
        if (CFont* font = GetFont())
          dc->SelectObject(font);
        const CSize width = dc->GetTextExtent(text.GetString() + position - 1, 1);
        // The signed casts keep negative coordinates of text scrolled out of view.
        x = static_cast<int16_t>(LOWORD(at)) + width.cx - 1;
        y = static_cast<int16_t>(HIWORD(at));
      }
      CPen caretPen(PS_SOLID, 1, dc->GetTextColor());
      dc->SelectObject(&caretPen);
      dc->MoveTo(x, y);
      dc->LineTo(x, y + client.Height());
    }
    if (::GetFocus() == m_hWnd) {
      CPen framePen(PS_SOLID, 2, RGB(0, 0, 255));
      // The hollow brush keeps Rectangle from filling over the text.
      dc->SelectStockObject(HOLLOW_BRUSH);
      dc->SelectObject(&framePen);
      dc->Rectangle(&client);
    }
  }
  ReleaseDC(dc);
}
