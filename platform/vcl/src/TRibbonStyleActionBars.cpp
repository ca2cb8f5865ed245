/*
 * Draws window-button glyphs (minimise, maximise, restore, close, help), each in four states,
 * straight onto a canvas. DrawElement decodes one element number into a glyph and a state, paints
 * a filled frame for the states that have one, and hands the shape to DrawGlyph. DrawGlyph changes
 * pen, brush and font without putting them back, so DrawElement saves these settings first and
 * restores them afterwards.
 */
#include "vcl/TRibbonStyleActionBars.h"

#include <algorithm>

#include "vcl/TCanvas.h"

namespace vcl {

namespace {

// The order is part of the element numbering: DrawElement casts a quotient straight to this type.
enum Glyph { gMinimise, gMaximise, gRestore, gClose, gHelp };

void DrawGlyph(TCanvas* c, Glyph glyph, const TRect& r, TColor ink)
{
  // The glyph takes half of the shorter side, but at least 6 pixels, and is centred: in a 20 by 20
  // box the size is 10 and the margin 5.
  const int size = std::max(6, std::min(r.Width(), r.Height()) / 2);
  const int x = r.Left + (r.Width() - size) / 2;
  const int y = r.Top + (r.Height() - size) / 2;
  c->Pen()->SetColor(ink);
  c->Pen()->SetWidth(1);
  c->Brush()->SetStyle(bsClear);
  switch (glyph) {
  case gMinimise:
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(ink);
    c->FillRect(TRect(x, y + size - 2, x + size, y + size));
    break;
  case gMaximise:
    c->Rectangle(x, y, x + size, y + size);
    c->MoveTo(x, y + 1);
    c->LineTo(x + size, y + 1);
    break;
  case gRestore: {
    // With size 10, s is 7, so the two squares are offset by 3 pixels and overlap.
    const int s = size * 3 / 4;
    c->Rectangle(x + size - s, y, x + size, y + s);
    c->Brush()->SetStyle(bsSolid);
    // The front square is filled with the background, sampled at a corner the back square does not
    // reach, so that it hides the lines behind it whatever the state's fill is.
    c->Brush()->SetColor(c->Pixels(x, y + size - 1));
    c->Rectangle(x, y + size - s, x + s, y + size);
    break;
  }
  case gClose:
    c->Pen()->SetWidth(2);
    c->MoveTo(x, y);
    c->LineTo(x + size, y + size);
    c->MoveTo(x + size, y);
    c->LineTo(x, y + size);
    break;
  case gHelp:
    c->Font()->SetColor(ink);
    c->Font()->SetStyle(TFontStyles() << fsBold);
    c->TextOut(x + (size - c->TextWidth(u"?")) / 2, y + (size - c->TextHeight(u"?")) / 2, u"?");
    break;
  }
  c->Pen()->SetWidth(1);
}

}  // namespace

void TRibbonStyleActionBars::DrawElement(TCanvas* canvas, int element, const TRect& rect)
{
  if (canvas == nullptr || element < 14 || element > 33)
    return;
  // Each glyph owns four consecutive numbers from 14 on: 25 gives 11 / 4 = 2, gRestore, and 11 % 4
  // = 3, inactive.
  const Glyph glyph = static_cast<Glyph>((element - 14) / 4);
  const int state = (element - 14) % 4;  // normal, hot, pressed, inactive
  const TColor fills[4] = {clNone, static_cast<TColor>(RGB(255, 231, 162)), static_cast<TColor>(RGB(251, 140, 60)),
                           clNone};
  const TColor inks[4] = {static_cast<TColor>(RGB(32, 48, 80)), static_cast<TColor>(RGB(32, 48, 80)),
                          static_cast<TColor>(RGB(16, 16, 16)), static_cast<TColor>(RGB(140, 150, 165))};
  const TColor penColor = canvas->Pen()->Color();
  const int penWidth = canvas->Pen()->Width();
  const TColor brushColor = canvas->Brush()->Color();
  const TBrushStyle brushStyle = canvas->Brush()->Style();
  const TColor fontColor = canvas->Font()->Color();
  const TFontStyles fontStyle = canvas->Font()->Style();
  if (fills[state] != clNone) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(fills[state]);
    canvas->Pen()->SetColor(static_cast<TColor>(RGB(255, 189, 105)));
    canvas->Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
  }
  DrawGlyph(canvas, glyph, rect, inks[state]);
  canvas->Pen()->SetColor(penColor);
  canvas->Pen()->SetWidth(penWidth);
  canvas->Brush()->SetColor(brushColor);
  canvas->Brush()->SetStyle(brushStyle);
  canvas->Font()->SetColor(fontColor);
  canvas->Font()->SetStyle(fontStyle);
}

}  // namespace vcl
