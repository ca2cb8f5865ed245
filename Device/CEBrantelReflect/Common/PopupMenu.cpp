/*
 * Measures and paints the items of an owner-drawn menu as buttons with centred captions. Each
 * item's data points to a CPopupMenuData, which must stay alive as long as the menu can be shown.
 */
#include "devui/PopupMenu.h"

#include "devui/ColorControls.h"

namespace {
// The width is estimated from the caption length, not measured with the font: 12 characters give
// 120 pixels.
constexpr int kWidthPerCharacter = 10;
constexpr int kItemHeight = 35;
constexpr int kSeparatorHeight = 2;

// An item without data yields an empty caption, for which DrawItem writes no text.
CString CaptionOf(ULONG_PTR itemData)
{
  const auto* data = reinterpret_cast<const CPopupMenuData*>(itemData);
  return data != nullptr ? data->caption : CString();
}
}  // namespace

CPopupMenu::~CPopupMenu()
{
  normalFont.DeleteObject();
  highlightFont.DeleteObject();
  itemIds.clear();
  itemValues.clear();
}

void CPopupMenu::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
  const CString caption = CaptionOf(lpMeasureItemStruct->itemData);
  lpMeasureItemStruct->itemWidth = static_cast<UINT>(kWidthPerCharacter * caption.GetLength());
  // Separators carry no command.
  const bool separator = lpMeasureItemStruct->itemID == 0;
  lpMeasureItemStruct->itemHeight = separator ? kSeparatorHeight : kItemHeight;
}

void CPopupMenu::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
  CDC& dc = *CDC::FromHandle(lpDrawItemStruct->hDC);
  const UINT state = lpDrawItemStruct->itemState;
  const bool grayed = (state & ODS_GRAYED) != 0;
  const bool selected = (state & ODS_SELECTED) != 0;
  const bool focused = (state & ODS_FOCUS) != 0;
  COLORREF textColour = RGB(0, 0, 0);
  // The background colour is read here because FillSolidRect below changes the one in the DC.
  if (grayed)
    textColour = WashOutColor(RGB(0, 0, 0), dc.GetBkColor());
  const CString caption = CaptionOf(lpDrawItemStruct->itemData);
  CRect rect(lpDrawItemStruct->rcItem);
  dc.DrawFrameControl(&rect, DFC_BUTTON, DFCS_BUTTONPUSH | (grayed ? DFCS_INACTIVE : 0) | (selected ? DFCS_PUSHED : 0));
  rect.DeflateRect(::GetSystemMetrics(SM_CXEDGE), ::GetSystemMetrics(SM_CYEDGE));
  const bool highlight = highlightFirst || selected || focused;
  CFont& font = highlight ? highlightFont : normalFont;
  // A font that was never created is not selected; the text then uses the font already in the DC,
  // and there is nothing to restore.
  CFont* oldFont = font.GetSafeHandle() != nullptr ? dc.SelectObject(&font) : nullptr;
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  rect = lpDrawItemStruct->rcItem;
  rect.DeflateRect(2, 2);
  // Runs after the grayed case and overrides its colour, so a grayed item that is selected also
  // gets white text on blue.
  if (highlight) {
    dc.FillSolidRect(&rect, RGB(0, 0, 255));
    textColour = RGB(255, 255, 255);
  }
  if (!caption.IsEmpty()) {
    const COLORREF oldColour = dc.SetTextColor(textColour);
    DrawCentredText(dc, caption, rect);
    dc.SetTextColor(oldColour);
  }
  if (oldFont != nullptr)
    dc.SelectObject(oldFont);
  dc.SetBkMode(oldMode);
  // The flag lasts for a single call: the first item painted after it is set appears highlighted
  // without being selected.
  highlightFirst = false;
}
