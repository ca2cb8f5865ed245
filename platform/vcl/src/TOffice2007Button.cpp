/*
 * Draws a flat button that gets a fill and border only while the pointer is over it or it is
 * pressed. The mouse handlers and messages keep that state in mouseIn_ and pressed_ and ask for a
 * repaint, and Paint only reads it. Events go on to TGraphicControl after the state is updated.
 */
#include "vcl/TOffice2007Button.h"

namespace vcl {

namespace {

const TColor kHotFill = static_cast<TColor>(RGB(255, 231, 162));
const TColor kHotBorder = static_cast<TColor>(RGB(255, 189, 105));
const TColor kPressedFill = static_cast<TColor>(RGB(251, 140, 60));

}  // namespace

TOffice2007Button::TOffice2007Button(TComponent* AOwner) : TGraphicControl(AOwner)
{
  SetBounds(0, 0, 22, 22);
  SetParentColor(true);
}

void TOffice2007Button::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case CM_MOUSEENTER:
    mouseIn_ = true;
    Invalidate();
    break;
  case CM_MOUSELEAVE:
    mouseIn_ = false;
    Invalidate();
    break;
  case CM_ENABLEDCHANGED:
    // Otherwise a button disabled during a press would still look pressed when enabled again.
    pressed_ = false;
    Invalidate();
    break;
  default:
    break;
  }
  TGraphicControl::WndProc(Message);
}

void TOffice2007Button::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  if (Button == mbLeft && Enabled()) {
    pressed_ = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TOffice2007Button::Track(int X, int Y)
{
  // Works from the coordinates, so the state is right even without an enter or leave message, and
  // repaints only when the edge is crossed.
  const bool inside = ClientRect().Contains(TPoint(X, Y));
  if (inside != mouseIn_) {
    mouseIn_ = inside;
    Invalidate();
  }
}

void TOffice2007Button::MouseMove(TShiftState Shift, int X, int Y)
{
  Track(X, Y);
  TGraphicControl::MouseMove(Shift, X, Y);
}

void TOffice2007Button::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  Track(X, Y);
  if (Button == mbLeft && pressed_) {
    pressed_ = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TOffice2007Button::Paint()
{
  TCanvas* canvas = Canvas();
  const TRect r = ClientRect();
  if (Enabled() && (pressed_ || mouseIn_)) {
    canvas->Brush()->SetStyle(bsSolid);
    // A press dragged off the button shows the hot fill; coming back shows the pressed one again.
    canvas->Brush()->SetColor(pressed_ && mouseIn_ ? kPressedFill : kHotFill);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetColor(kHotBorder);
    canvas->Rectangle(r);
  }
  const UnicodeString caption = Caption();
  if (caption.IsEmpty())
    return;
  canvas->Font()->Assign(Font());
  if (!Enabled())
    canvas->Font()->SetColor(clGrayText);
  canvas->Brush()->SetStyle(bsClear);
  const TSize size = canvas->TextExtent(caption);
  // Centers the caption: 10 pixels of text in a width of 22 start at 6.
  canvas->TextOut((r.Width() - size.cx) / 2, (r.Height() - size.cy) / 2, caption);
}

}  // namespace vcl
