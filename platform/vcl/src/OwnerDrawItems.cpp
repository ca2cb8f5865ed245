/*
 * Answers the measure and draw requests of owner-drawn lists, and lends the canvas the request's
 * device context for the time of one drawing.
 */
#include "OwnerDrawItems.h"

#include <algorithm>

namespace vcl::detail {

void MeasureOwnerItem(MEASUREITEMSTRUCT& mis, int height, bool variable, const MeasureItemFunction& measure)
{
  if (variable)
    measure(static_cast<int>(mis.itemID), height);
  // With variable heights, measure has changed the local copy of height; a result of 0 or less
  // becomes 1.
  mis.itemHeight = static_cast<UINT>(std::max(1, height));
}

void DrawOwnerItem(TWinControl& control, TCanvas& canvas, const DRAWITEMSTRUCT& dis, int count,
                   const DrawItemFunction& draw)
{
  TOwnerDrawState state = OwnerDrawStateFromItemState(dis.itemState);
  canvas.SetHandle(dis.hDC);
  canvas.Font()->Assign(control.Font());
  canvas.Brush()->Assign(control.Brush());
  if (state.Contains(odSelected)) {
    canvas.Brush()->SetColor(clHighlight);
    canvas.Font()->SetColor(clHighlightText);
  }
  TRect rect(dis.rcItem);
  int index = static_cast<int>(dis.itemID);
  // The itemID 0xFFFFFFFF of an empty list becomes -1, so the place is filled and draw is not
  // called.
  if (index >= 0 && index < count)
    draw(index, rect, state);
  else
    canvas.FillRect(rect);
  if (state.Contains(odFocused))
    canvas.DrawFocusRect(rect);
  // The device context belongs to this request, so the canvas must let go of it.
  canvas.SetHandle(nullptr);
}

void DrawItemOrText(const TDrawItemEvent& onDrawItem, TWinControl* control, TCanvas& canvas, const TStrings& items,
                    int index, const TRect& rect, TOwnerDrawState state)
{
  if (onDrawItem) {
    onDrawItem(control, index, rect, state);
    return;
  }
  canvas.FillRect(rect);
  if (index >= 0 && index < items.Count())
    canvas.TextOut(rect.Left + 2, rect.Top, items.Strings(index));
}

}  // namespace vcl::detail
