/*
 * A pair of up and down buttons that clicks on the press and repeats while held. MouseDown picks
 * the half through HalfAt, fires its event and starts a timer, whose ticks in WndProc fire the
 * event again. The half first pressed is kept in pressed_, while down_ holds what is shown and
 * repeated, and drops to sbNotDown while the mouse is off that half. Every way a press can end
 * leads to StopRepeat. A press can also move the focus to a linked control, which is tracked by
 * free notifications.
 */
#include "vcl/TRxSpinButton.h"

#include <algorithm>
#include <cstdint>

namespace vcl {
namespace {

constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstDelay = 400;  // ms before the first repeat
// Milliseconds between the later repeats.
constexpr UINT kRepeatDelay = 100;

}  // namespace

TRxSpinButton::TRxSpinButton(TComponent* AOwner) : TCustomControl(AOwner)
{
  SetControlStyle(TControlStyle{csCaptureMouse, csOpaque});
  SetBounds(0, 0, 20, 25);
}

TRxSpinButton::~TRxSpinButton()
{
  // The linked control may outlive the button and must not go on notifying it.
  if (focusControl_)
    focusControl_->RemoveFreeNotification(this);
}

void TRxSpinButton::SetKind(TSpinButtonKind Value)
{
  if (kind_ == Value)
    return;
  kind_ = Value;
  Invalidate();
}

void TRxSpinButton::SetFocusControl(TWinControl* Value)
{
  if (focusControl_ == Value)
    return;
  // The old control is released before the new one is registered, so that just the current one
  // reports its destruction to Notification.
  if (focusControl_)
    focusControl_->RemoveFreeNotification(this);
  focusControl_ = Value;
  if (Value)
    Value->FreeNotification(this);
}

void TRxSpinButton::Notification(TComponent* AComponent, TOperation Operation)
{
  TCustomControl::Notification(AComponent, Operation);
  // The linked control is going away; a pointer kept here would dangle at the next press.
  if (Operation == opRemove && AComponent == focusControl_)
    focusControl_ = nullptr;
}

// Decides which half a point belongs to. The standard kind splits at half the height: at 25 pixels
// rows 0 to 11 are the top. In a diagonal button of 20 by 25 the point (5, 5) gives 5 * 20 + 5 *
// 25 = 225, less than 500, so it is the top; a point exactly on the line counts as the bottom. The
// products are 64-bit so that they cannot overflow.
TSpinButtonState TRxSpinButton::HalfAt(int X, int Y)
{
  int w = std::max(1, Width()), h = std::max(1, Height());
  if (kind_ == bkStandard)
    return Y < h / 2 ? sbTopDown : sbBottomDown;
  // Above the diagonal from the bottom-left to the top-right corner.
  return static_cast<int64_t>(Y) * w + static_cast<int64_t>(X) * h < static_cast<int64_t>(w) * h ? sbTopDown
                                                                                                 : sbBottomDown;
}

void TRxSpinButton::TopClick()
{
  if (OnTopClick)
    OnTopClick(this);
}

void TRxSpinButton::BottomClick()
{
  if (OnBottomClick)
    OnBottomClick(this);
}

void TRxSpinButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled())
    return;
  if (focusControl_ && focusControl_->CanFocus() && !focusControl_->Focused())
    focusControl_->SetFocus();
  pressed_ = down_ = HalfAt(X, Y);
  Invalidate();
  if (down_ == sbTopDown)
    TopClick();
  else
    BottomClick();
  // The click handler has already run and may have ended the press, for example by disabling the
  // button, so pressed_ is tested again before a timer is started.
  if (HandleAllocated() && pressed_ != sbNotDown) {
    repeating_ = false;
    SetTimer(Handle(), kRepeatTimer, kFirstDelay, nullptr);
  }
}

void TRxSpinButton::MouseMove(TShiftState Shift, int X, int Y)
{
  TCustomControl::MouseMove(Shift, X, Y);
  // Without a press there is nothing to track. During one the timer keeps running even off the
  // half; its ticks then find down_ at sbNotDown and fire nothing, and coming back resumes the
  // repeat.
  if (pressed_ == sbNotDown)
    return;
  // Off its half the button shows up (and does not repeat).
  TSpinButtonState now = ClientRect().Contains(TPoint(X, Y)) && HalfAt(X, Y) == pressed_ ? pressed_ : sbNotDown;
  if (now != down_) {
    down_ = now;
    Invalidate();
  }
}

void TRxSpinButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft)
    return;
  StopRepeat();
}

// Ends a press from whatever cause and can be called when none is active: killing a timer that
// does not exist merely fails, and the repaint happens only if a half was shown down.
void TRxSpinButton::StopRepeat()
{
  if (HandleAllocated())
    KillTimer(Handle(), kRepeatTimer);
  bool was = down_ != sbNotDown;
  pressed_ = down_ = sbNotDown;
  repeating_ = false;
  if (was)
    Invalidate();
}

void TRxSpinButton::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case WM_TIMER:
    if (Message.WParam == kRepeatTimer) {
      // The first tick replaces the long delay by the short one, since SetTimer with the same id
      // resets the running timer. A held button thus clicks at about 0, 400, 500 and 600 ms.
      if (!repeating_) {
        repeating_ = true;
        SetTimer(Handle(), kRepeatTimer, kRepeatDelay, nullptr);
      }
      if (down_ == sbTopDown)
        TopClick();
      if (down_ == sbBottomDown)
        BottomClick();
      return;
    }
    break;
  case WM_CAPTURECHANGED:
  case WM_CANCELMODE:
    // The release may never arrive once the capture is gone, so the timer has to be stopped here.
    StopRepeat();
    break;
  case CM_ENABLEDCHANGED:
    // A disabled control gets no more mouse input, so a press in progress is ended at once.
    if (!Enabled())
      StopRepeat();
    break;
  default:
    break;
  }
  TCustomControl::WndProc(Message);
}

void TRxSpinButton::Paint()
{
  TCanvas* canvas = Canvas();
  HDC dc = canvas->Handle();
  TRect r = ClientRect();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(r);
  TColor arrow = Enabled() ? clBtnText : clGrayText;
  auto drawArrow = [&](const TRect& half, bool up, bool pressed) {
    RECT e = half;
    DrawEdge(dc, &e, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // A pressed arrow moves one pixel right and down, along with the sunken edge.
    int cx = (half.Left + half.Right) / 2 + (pressed ? 1 : 0);
    int cy = (half.Top + half.Bottom) / 2 + (pressed ? 1 : 0);
    int size = std::max(1, std::min(half.Width(), half.Height()) / 4);
    canvas->Pen()->SetColor(arrow);
    canvas->Brush()->SetColor(arrow);
    TPoint tri[3];
    if (up) {
      tri[0] = TPoint(cx - size, cy + size / 2);
      tri[1] = TPoint(cx + size, cy + size / 2);
      tri[2] = TPoint(cx, cy - size / 2 - 1);
    } else {
      tri[0] = TPoint(cx - size, cy - size / 2);
      tri[1] = TPoint(cx + size, cy - size / 2);
      tri[2] = TPoint(cx, cy + size / 2 + 1);
    }
    canvas->Polygon(tri, 2);
  };
  if (kind_ == bkStandard) {
    // The same split as in HalfAt, so that the drawing matches the hit test. An odd height gives
    // the spare row to the lower half: 25 becomes 12 and 13.
    int mid = r.Height() / 2;
    drawArrow(TRect(r.Left, r.Top, r.Right, r.Top + mid), true, down_ == sbTopDown);
    drawArrow(TRect(r.Left, r.Top + mid, r.Right, r.Bottom), false, down_ == sbBottomDown);
    return;
  }
  // Diagonal: one frame, split from the bottom-left to the top-right.
  RECT e = r;
  DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
  canvas->Pen()->SetColor(clBtnShadow);
  canvas->MoveTo(r.Left, r.Bottom - 1);
  canvas->LineTo(r.Right - 1, r.Top);
  int size = std::max(2, std::min(r.Width(), r.Height()) / 5);
  canvas->Pen()->SetColor(arrow);
  canvas->Brush()->SetColor(arrow);
  // Both halves share one raised frame here, so a press shows only as a one pixel shift of its
  // arrow.
  int offTop = down_ == sbTopDown ? 1 : 0, offBottom = down_ == sbBottomDown ? 1 : 0;
  // The arrows are centred at one third and two thirds of both sides, on either side of the
  // diagonal: in a 30 by 30 button at (10, 10) and (20, 20).
  TPoint up[3] = {TPoint(r.Width() / 3 - size + offTop, r.Height() / 3 + size / 2 + offTop),
                  TPoint(r.Width() / 3 + size + offTop, r.Height() / 3 + size / 2 + offTop),
                  TPoint(r.Width() / 3 + offTop, r.Height() / 3 - size / 2 - 1 + offTop)};
  canvas->Polygon(up, 2);
  TPoint down[3] = {TPoint(2 * r.Width() / 3 - size + offBottom, 2 * r.Height() / 3 - size / 2 + offBottom),
                    TPoint(2 * r.Width() / 3 + size + offBottom, 2 * r.Height() / 3 - size / 2 + offBottom),
                    TPoint(2 * r.Width() / 3 + offBottom, 2 * r.Height() / 3 + size / 2 + 1 + offBottom)};
  canvas->Polygon(down, 2);
}

}  // namespace vcl
