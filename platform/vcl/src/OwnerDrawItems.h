// The owner-drawn items of a list box or combo box: the window asks for an
// item's height (WM_MEASUREITEM) and has it drawn (WM_DRAWITEM) on the
// control's canvas, with the control's font and brush and the highlight
// colours for a selected item.
#pragma once

#include <functional>

#include "vcl/TCanvas.h"
#include "vcl/TCustomListBox.h"
#include "vcl/TOwnerDrawState.h"
#include "vcl/TStringList.h"
#include "vcl/TWinControl.h"

namespace vcl::detail {

using DrawItemFunction = std::function<void(int Index, const TRect& Rect, TOwnerDrawState State)>;
using MeasureItemFunction = std::function<void(int Index, int& Height)>;

// Answers a measure request: `height`, or what `measure` makes of it when
// the items are of variable height.
void MeasureOwnerItem(MEASUREITEMSTRUCT& mis, int height, bool variable, const MeasureItemFunction& measure);

// Draws the item a draw request names with `draw` (an index outside the
// `count` items only fills the place), then the focus frame.
void DrawOwnerItem(TWinControl& control, TCanvas& canvas, const DRAWITEMSTRUCT& dis, int count,
                   const DrawItemFunction& draw);

// An item drawn by the control's OnDrawItem when that is set, else as its
// text on the filled place.
void DrawItemOrText(const TDrawItemEvent& onDrawItem, TWinControl* control, TCanvas& canvas, const TStrings& items,
                    int index, const TRect& rect, TOwnerDrawState state);

}  // namespace vcl::detail
