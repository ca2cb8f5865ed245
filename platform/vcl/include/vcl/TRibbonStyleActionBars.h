// The drawing elements of the ribbon style that a program draws itself:
// the caption buttons of a maximised MDI child. Elements come in fours,
// normal, hot, pressed and inactive: 14-17 minimise, 18-21 maximise, 22-25
// restore, 26-29 close, 30-33 help; 13 and unknown numbers draw nothing.
#pragma once

#include "vcl/Types.h"

namespace vcl {

class TCanvas;

class TRibbonStyleActionBars {
public:
  static void DrawElement(TCanvas* canvas, int element, const TRect& rect);
};

}  // namespace vcl
