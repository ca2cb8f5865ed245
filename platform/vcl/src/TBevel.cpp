#include "vcl/TBevel.h"

#include "vcl/TCanvas.h"

namespace vcl {

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner)
{
  SetControlStyle(ControlStyle() << csReplicatable);
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape Value)
{
  if (shape_ == Value)
    return;
  shape_ = Value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value)
{
  if (style_ == Value)
    return;
  style_ = Value;
  Invalidate();
}

void TBevel::Paint()
{
  TCanvas* c = Canvas();
  const int w = Width(), h = Height();
  // The first colour takes the top and left edges, the second the others.
  TColor first = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor second = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
  c->Pen()->SetWidth(1);
  c->Pen()->SetStyle(psSolid);
  auto line = [c](TColor color, int x0, int y0, int x1, int y1) {
    c->Pen()->SetColor(color);
    c->MoveTo(x0, y0);
    c->LineTo(x1, y1);
  };
  // A box whose far corner is (right, bottom), both edges drawn.
  auto box = [&](TColor a, TColor b, int left, int top, int right, int bottom) {
    line(a, left, bottom, left, top);
    line(a, left, top, right, top);
    line(b, right, top, right, bottom);
    line(b, right, bottom, left, bottom);
  };
  switch (shape_) {
  case bsBox:
    box(first, second, 0, 0, w - 1, h - 1);
    break;
  case bsFrame:
    // Two boxes one pixel apart: an etched groove (lowered) or ridge.
    box(second, second, 1, 1, w - 1, h - 1);
    box(first, first, 0, 0, w - 2, h - 2);
    break;
  case bsTopLine:
    line(first, 0, 0, w, 0);
    line(second, 0, 1, w, 1);
    break;
  case bsBottomLine:
    line(first, 0, h - 2, w, h - 2);
    line(second, 0, h - 1, w, h - 1);
    break;
  case bsLeftLine:
    line(first, 0, 0, 0, h);
    line(second, 1, 0, 1, h);
    break;
  case bsRightLine:
    line(first, w - 2, 0, w - 2, h);
    line(second, w - 1, 0, w - 1, h);
    break;
  case bsSpacer:
    break;  // only keeps its place
  }
}

}  // namespace vcl
