/*
 * A slider that maps an integer range onto a pixel ruler and back. Mouse and keyboard input ends
 * in SetValue, which clamps, stores, repaints and fires OnChange only when the value really
 * differs. PositionOf and ValueAt are the two directions of the mapping, both resting on
 * RulerStart and RulerEnd, and are shared by hit testing, dragging and painting. A drag lives in
 * dragging_ and dragOffset_ from the press on the thumb until the button is released or the
 * capture is lost.
 */
#include "vcl/TRxSlider.h"

#include <algorithm>
#include <cmath>

namespace vcl {

TRxSlider::TRxSlider(TComponent* AOwner) : TCustomControl(AOwner)
{
  SetControlStyle(TControlStyle{csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks});
  SetBounds(0, 0, 150, 40);
  SetTabStop(true);
  SetParentColor(true);
}

void TRxSlider::SetMinValue(int Value)
{
  minValue_ = Value;
  // The other limit is pushed along so that minValue_ <= maxValue_ holds, which std::clamp in
  // SetValue requires. The value is then clamped again, and OnChange fires only if that moved it.
  if (maxValue_ < minValue_)
    maxValue_ = minValue_;
  SetValue(value_);
  Invalidate();
}

void TRxSlider::SetMaxValue(int Value)
{
  maxValue_ = Value;
  if (minValue_ > maxValue_)
    minValue_ = maxValue_;
  SetValue(value_);
  Invalidate();
}

void TRxSlider::SetIncrement(int Value)
{
  // Never below 1: Snap divides by the increment, and the tick loop in Paint advances by it.
  increment_ = std::max(1, Value);
  Invalidate();
}

void TRxSlider::SetOrientation(TSliderOrientation Value)
{
  if (orientation_ == Value)
    return;
  orientation_ = Value;
  // Width and height change places, so a 150 by 40 slider becomes 40 by 150.
  SetBounds(Left(), Top(), Height(), Width());
  Invalidate();
}

void TRxSlider::SetValue(int NewValue)
{
  NewValue = std::clamp(NewValue, minValue_, maxValue_);
  if (NewValue == value_)
    return;
  value_ = NewValue;
  Invalidate();
  Change();
}

void TRxSlider::Change()
{
  if (OnChange)
    OnChange(this);
}

// Half a thumb plus a 2 pixel margin, so that the thumb still fits in the control when it is
// centred on the first value.
int TRxSlider::RulerStart() { return thumbLength() / 2 + 2; }

int TRxSlider::RulerEnd()
{
  int length = orientation_ == soHorizontal ? ClientWidth() : ClientHeight();
  // In a control too short for its thumb the ruler shrinks to length zero instead of turning
  // negative.
  return std::max(RulerStart(), length - thumbLength() / 2 - 2);
}

// Gives the pixel of a value along the ruler. With a range of 0 to 10 and a ruler from 10 to 110,
// the value 3 lies at 10 + 3 * 100 / 10 = 40. An empty range puts everything at the start and
// avoids dividing by zero.
int TRxSlider::PositionOf(int value)
{
  int span = maxValue_ - minValue_;
  if (span <= 0)
    return RulerStart();
  // Rounded to the nearest pixel along the ruler.
  return RulerStart() +
         static_cast<int>(std::lround(static_cast<double>(value - minValue_) * (RulerEnd() - RulerStart()) / span));
}

// The inverse of PositionOf: on that same ruler pixel 37 gives 2.7 and so 3. Pixels beyond either
// end are clamped to the limits, which lets a drag run outside the control.
int TRxSlider::ValueAt(int Along)
{
  int length = RulerEnd() - RulerStart();
  if (length <= 0)
    return minValue_;
  double v = minValue_ + static_cast<double>(Along - RulerStart()) * (maxValue_ - minValue_) / length;
  return std::clamp(static_cast<int>(std::lround(v)), minValue_, maxValue_);
}

// Rounds to the nearest step counted from minValue_, not from zero. The maximum stays reachable
// even when it is off the grid: with 0 to 10 and an increment of 4, 7 becomes 8 and 9 becomes 8,
// but 10 stays 10.
int TRxSlider::Snap(int value) const
{
  if (value >= maxValue_)
    return maxValue_;
  int steps = static_cast<int>(std::lround(static_cast<double>(value - minValue_) / increment_));
  return std::clamp(minValue_ + steps * increment_, minValue_, maxValue_);
}

TRect TRxSlider::ThumbRect()
{
  TRect client = ClientRect();
  int at = PositionOf(value_);
  int half = thumbLength() / 2;
  if (orientation_ == soHorizontal) {
    // Across the ruler the thumb is at most 21 pixels and leaves 2 pixels free on either side;
    // along it, it is centred on the value.
    int h = std::min(client.Height() - 4, 21);
    int top = (client.Height() - h) / 2;
    return TRect(at - half, top, at - half + thumbLength(), top + h);
  }
  int w = std::min(client.Width() - 4, 21);
  int left = (client.Width() - w) / 2;
  return TRect(left, at - half, left + w, at - half + thumbLength());
}

void TRxSlider::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled())
    return;
  if (CanFocus() && !Focused())
    SetFocus();
  int along = orientation_ == soHorizontal ? X : Y;
  TRect thumb = ThumbRect();
  if (thumb.Contains(TPoint(X, Y))) {
    dragging_ = true;
    // Remembers how far from the thumb's centre it was grabbed. MouseMove subtracts this, so that
    // the thumb does not jump to the pointer on the first move.
    dragOffset_ = along - PositionOf(value_);
    return;
  }
  // Beside the thumb: one step toward the press.
  SetValue(along < PositionOf(value_) ? value_ - increment_ : value_ + increment_);
}

void TRxSlider::MouseMove(TShiftState Shift, int X, int Y)
{
  TCustomControl::MouseMove(Shift, X, Y);
  if (!dragging_)
    return;
  int along = (orientation_ == soHorizontal ? X : Y) - dragOffset_;
  SetValue(Snap(ValueAt(along)));
}

void TRxSlider::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft)
    dragging_ = false;
}

void TRxSlider::KeyDown(WORD& Key, TShiftState Shift)
{
  TCustomControl::KeyDown(Key, Shift);
  switch (Key) {
  case VK_LEFT:
  case VK_UP:
    SetValue(value_ - increment_);
    break;
  case VK_RIGHT:
  case VK_DOWN:
    SetValue(value_ + increment_);
    break;
  case VK_HOME:
    SetValue(minValue_);
    break;
  case VK_END:
    SetValue(maxValue_);
    break;
  default:
    // Keys not handled here keep their code, while the handled ones reach the line below and are
    // zeroed to mark them as used up.
    return;
  }
  Key = 0;
}

void TRxSlider::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  // Without this answer a dialog would take the arrow keys to move the focus, and KeyDown would
  // not see them.
  case WM_GETDLGCODE:
    Message.Result = DLGC_WANTARROWS;
    return;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    // The focus rectangle drawn by Paint has to appear or vanish; the message still goes on to the
    // base class.
    Invalidate();
    break;
  case WM_CAPTURECHANGED:
    // The capture can be taken away without a button release, and the thumb would then go on
    // following the mouse.
    dragging_ = false;
    break;
  default:
    break;
  }
  TCustomControl::WndProc(Message);
}

void TRxSlider::Paint()
{
  TCanvas* canvas = Canvas();
  HDC dc = canvas->Handle();
  TRect client = ClientRect();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(client);
  bool horizontal = orientation_ == soHorizontal;
  int middle = horizontal ? client.Height() / 2 : client.Width() / 2;
  // The ruler: a sunken groove.
  RECT groove = horizontal ? RECT{RulerStart() - 2, middle - 2, RulerEnd() + 2, middle + 2}
                           : RECT{middle - 2, RulerStart() - 2, middle + 2, RulerEnd() + 2};
  DrawEdge(dc, &groove, EDGE_SUNKEN, BF_RECT);
  // A point at every step, beside the ruler.
  canvas->Pen()->SetColor(Enabled() ? clBtnText : clGrayText);
  canvas->Pen()->SetWidth(1);
  TRect thumb = ThumbRect();
  int off = horizontal ? thumb.Bottom + 2 : thumb.Right + 2;
  int ticks = 0;
  // The exit test comes after drawing, so the maximum gets its tick even off the grid: 0 to 10 by
  // 4 runs v through 0, 4, 8 and 12, and the last is drawn at 10.
  for (int v = minValue_;; v += increment_) {
    int at = PositionOf(std::min(v, maxValue_));
    if (horizontal) {
      canvas->MoveTo(at, off);
      canvas->LineTo(at, off + 3);
    } else {
      canvas->MoveTo(off, at);
      canvas->LineTo(off + 3, at);
    }
    // Past the last step; a dense ruler shows its first thousand points.
    if (v >= maxValue_ || ++ticks > 1000)
      break;
  }
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(thumb);
  RECT edge = thumb;
  DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
  if (Focused())
    canvas->DrawFocusRect(client);
}

}  // namespace vcl
