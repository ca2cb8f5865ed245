/*
 * Gives MFC controls their own colours in two ways. The edit, static and combo classes map the
 * reflected WM_CTLCOLOR message and hand a starting background colour to their CReflectedColours
 * base. The buttons, tabs and progress bar paint themselves in DrawItem with the DC, rectangle and
 * state bits from the DRAWITEMSTRUCT. That DC is only lent, so the text painters put back the
 * font, text colour and background mode they change. Captions go through DrawCentredText.
 */
#include "devui/ColorControls.h"

#include "devui/DcStateGuard.h"
#include "devui/FontCreator.h"

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

void DrawPushFrame(CDC& dc, CRect rect, bool pushed)
{
  dc.DrawFrameControl(&rect, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
}

// Steps inside the 3D border that DrawPushFrame has just drawn, so that a coloured frame doesn't
// paint over it.
void ShrinkByEdge(CRect& rect) { rect.DeflateRect(::GetSystemMetrics(SM_CXEDGE), ::GetSystemMetrics(SM_CYEDGE)); }

void DrawOnePixelFrame(CDC& dc, const CRect& rect, COLORREF color)
{
  CBrush brush(color);
  dc.FrameRect(&rect, &brush);
}

CString WindowText(const CWnd& window)
{
  CString text;
  window.GetWindowText(text);
  return text;
}

}  // namespace

// Mixes one part colour with two parts background per channel. Black on a background of 192 gives
// (0 + 2 * 192) / 3 = 128, a mid grey.
COLORREF WashOutColor(COLORREF color, COLORREF background)
{
  return RGB((GetRValue(color) + 2 * GetRValue(background)) / 3, (GetGValue(color) + 2 * GetGValue(background)) / 3,
             (GetBValue(color) + 2 * GetBValue(background)) / 3);
}

void DrawCentredText(CDC& dc, const CString& text, CRect rect)
{
  // A caption with line breaks (the multi-line buttons) is measured and
  // drawn as its lines, each centred; drawn as one line it ran out at both
  // ends of its button.
  CRect measured = rect;
  dc.DrawText(text, &measured, DT_CALCRECT);
  // Half of the surplus goes to either side: a 60-pixel text in a 100-pixel rectangle leaves 40,
  // so each side moves in by 20. When the text is larger than the rectangle the surplus is
  // negative and DeflateRect grows it, so the text overhangs evenly instead of being cut on one
  // side.
  const int surplusX = rect.Width() - measured.Width();
  const int surplusY = rect.Height() - measured.Height();
  rect.DeflateRect(surplusX / 2, surplusY / 2);
  dc.DrawText(text, &rect, DT_CENTER);
}

// --- edit, static, combo: colours answered to the reflected request ---

IMPLEMENT_DYNAMIC(CColorEdit, CEdit)

BEGIN_MESSAGE_MAP(CColorEdit, CEdit)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CColorEdit::CColorEdit() : CReflectedColours<CEdit>(::GetSysColor(COLOR_BTNFACE)) {}

IMPLEMENT_DYNAMIC(CColorStatic, CStatic)

BEGIN_MESSAGE_MAP(CColorStatic, CStatic)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CColorStatic::CColorStatic() : CReflectedColours<CStatic>(::GetSysColor(COLOR_BTNFACE)) {}

IMPLEMENT_DYNAMIC(CColorCombo, CComboBox)

BEGIN_MESSAGE_MAP(CColorCombo, CComboBox)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CColorCombo::CColorCombo() : CReflectedColours<CComboBox>(RGB(255, 255, 255)) {}

// Returning TRUE stops the message from being dispatched, so the combo doesn't react to the mouse
// itself. Releasing the left button instead focuses the combo and posts a space key to the parent,
// which decides what a click does.
BOOL CColorCombo::PreTranslateMessage(MSG* pMsg)
{
  // The mouse and stylus messages, the later extended buttons included.
  if (pMsg->message < 0x200 || pMsg->message > 0x20D)
    return CComboBox::PreTranslateMessage(pMsg);
  if (pMsg->message == WM_LBUTTONUP) {
    SetFocus();
    if (CWnd* parent = GetParent())
      parent->PostMessage(WM_KEYDOWN, VK_SPACE, 0);
  }
  return TRUE;
}

// --- buttons ---

IMPLEMENT_DYNAMIC(CColorButton, CAutoButton)

CColorButton::CColorButton() { CreateCommonFont(font, 12, 900); }

void CColorButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
  CDC& dc = *CDC::FromHandle(lpDrawItemStruct->hDC);
  CRect rect(lpDrawItemStruct->rcItem);
  DrawPushFrame(dc, rect, (lpDrawItemStruct->itemState & ODS_SELECTED) != 0);
  ShrinkByEdge(rect);
  // Three one-pixel frames at insets 0, 2 and 4, with a one-pixel gap between neighbours. The last
  // pass doesn't deflate, so rect ends as the innermost frame's own rectangle.
  for (int frame = 0; frame < 3; ++frame) {
    DrawOnePixelFrame(dc, rect, frameColor);
    if (frame < 2)
      rect.DeflateRect(2, 2);
  }
  const CString text = WindowText(*this);
  if (text.IsEmpty())
    return;
  // Lines taller than the room inside the frames ("Активный\nмаркер - c")
  // stand on the button's face: the frames give way behind them instead of
  // striking them through.
  CRect measured = rect;
  dc.DrawText(text, &measured, DT_CALCRECT);
  if (measured.Height() > rect.Height()) {
    const CPoint centre = rect.CenterPoint();
    // Right and bottom are computed from left and top plus the full size, so an odd size loses no
    // pixel to the halving: a width of 41 runs from centre - 20 to centre + 21.
    const CRect behind(centre.x - measured.Width() / 2, centre.y - measured.Height() / 2,
                       centre.x - measured.Width() / 2 + measured.Width(),
                       centre.y - measured.Height() / 2 + measured.Height());
    dc.FillSolidRect(&behind, ::GetSysColor(COLOR_BTNFACE));
  }
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  const COLORREF oldColour = dc.SetTextColor(textColor);
  DrawCentredText(dc, text, rect);
  dc.SetTextColor(oldColour);
  dc.SetBkMode(oldMode);
}

IMPLEMENT_DYNAMIC(CColorSetButton, CAutoButton)

CColorSetButton::CColorSetButton()
{
  CreateCommonFont(normalFont, 14, 900);
  CreateCommonFont(checkedFont, 14, 900);
}

void CColorSetButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
  CDC& dc = *CDC::FromHandle(lpDrawItemStruct->hDC);
  const UINT state = lpDrawItemStruct->itemState;
  CRect rect(lpDrawItemStruct->rcItem);
  COLORREF textColour = kBlack;
  COLORREF frameColour = buttonColor;
  if ((state & ODS_DISABLED) != 0) {
    // Read before any FillSolidRect call, because that call changes the DC's background colour and
    // the wash-out would then mix with the wrong one.
    const COLORREF background = dc.GetBkColor();
    frameColour = WashOutColor(frameColour, background);
    textColour = WashOutColor(kBlack, background);
  }
  // A checked button stays drawn as pressed after it is released.
  DrawPushFrame(dc, rect, (state & ODS_SELECTED) != 0 || checked);
  ShrinkByEdge(rect);
  if (framed) {
    DrawOnePixelFrame(dc, rect, frameColour);
    rect.DeflateRect(1, 1);
    DrawOnePixelFrame(dc, rect, frameColour);
    rect.DeflateRect(1, 1);
  } else {
    rect.DeflateRect(2, 2);
  }
  CFont* oldFont = dc.SelectObject(checked ? &checkedFont : &normalFont);
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  // Starts again from the whole item, so the highlight and the text use the same area whether or
  // not the button is framed.
  rect = lpDrawItemStruct->rcItem;
  rect.DeflateRect(2, 2);
  // highlighted wins over noFocusHighlight, and the white text set here also replaces the
  // washed-out colour of a disabled button.
  if (((state & ODS_FOCUS) != 0 && !noFocusHighlight) || highlighted) {
    dc.FillSolidRect(&rect, kBlue);
    textColour = kWhite;
  }
  const CString text = WindowText(*this);
  if (!text.IsEmpty()) {
    const COLORREF oldColour = dc.SetTextColor(textColour);
    DrawCentredText(dc, text, rect);
    dc.SetTextColor(oldColour);
  }
  dc.SelectObject(oldFont);
  dc.SetBkMode(oldMode);
}

// --- tabs and progress ---

IMPLEMENT_DYNAMIC(CColorTabCtrl, CTabCtrl)

void CColorTabCtrl::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
  CDC& dc = *CDC::FromHandle(lpDrawItemStruct->hDC);
  CRect rect(lpDrawItemStruct->rcItem);
  const int tab = static_cast<int>(lpDrawItemStruct->itemID);
  const bool selected = GetCurSel() == tab;
  // Zeroed first, so if GetItem fails lParam stays null and the tab is drawn without a caption.
  TCITEM item{};
  item.mask = TCIF_PARAM;
  GetItem(tab, &item);
  // The tab's lParam carries a pointer to a CString, not the tab's own text. That string must
  // outlive the tab, since it is read on each repaint.
  const auto* caption = reinterpret_cast<const CString*>(item.lParam);
  DrawPushFrame(dc, rect, true);
  CFont* font = selected ? &selectedFont : &normalFont;
  // A font that was never created has no handle. The DC then keeps its current font, and the null
  // oldFont tells the end of the method that there is nothing to put back.
  CFont* oldFont = font->GetSafeHandle() != nullptr ? dc.SelectObject(font) : nullptr;
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  rect.DeflateRect(2, 2);
  COLORREF textColour = kBlack;
  if (selected) {
    dc.FillSolidRect(&rect, kBlue);
    textColour = kWhite;
  }
  const COLORREF oldColour = dc.SetTextColor(textColour);
  if (caption != nullptr && !caption->IsEmpty())
    DrawCentredText(dc, *caption, rect);
  dc.SetTextColor(oldColour);
  if (oldFont != nullptr)
    dc.SelectObject(oldFont);
  dc.SetBkMode(oldMode);
}

IMPLEMENT_DYNAMIC(CColorProgressBar, CStatic)

void CColorProgressBar::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
  CDC& dc = *CDC::FromHandle(lpDrawItemStruct->hDC);
  // FillSolidRect changes the DC's background colour; the guard restores it on return.
  DcStateGuard guard(dc);
  const CRect item(lpDrawItemStruct->rcItem);
  dc.FillSolidRect(&item, backgroundColor);
  // Multiplying before dividing keeps the fraction: 250 pixels at 33 percent give 8250 / 100 = 82.
  // The bar stays within the item only for a percent from 0 to 100.
  const int width = item.Width() * percent / 100;
  dc.FillSolidRect(item.left, item.top, width, item.Height(), barColor);
}
