/*
 * Scrolls child controls by moving them, with one TControlScrollBar per direction. SetPosition
 * clamps a position and calls ScrollBy, which shifts every child by the difference, so a child's
 * Left and Top already include the scrolling. UpdateScrollBars works out the ranges from the
 * children when autoScroll_ is on, then lets each bar show, hide or correct itself. It runs when
 * the window is created, after each alignment and when a bar's settings change, with updatingBars_
 * stopping it from entering itself.
 */
#include "vcl/TScrollingWinControl.h"

#include <algorithm>

namespace vcl {

TControlScrollBar::TControlScrollBar(TScrollingWinControl* Control, TScrollBarKind Kind)
    : control_(Control), kind_(Kind)
{}

void TControlScrollBar::SetRange(int Value)
{
  // A range set by hand ends the automatic one; otherwise the next update would overwrite it.
  calcRange_ = false;
  range_ = std::max(0, Value);
  control_->UpdateScrollBars();
}

int TControlScrollBar::ClientExtent() const
{
  // Before there is a window the control's own size stands in for the client area.
  if (!control_->HandleAllocated())
    return kind_ == sbHorizontal ? control_->Width() : control_->Height();
  RECT r{};
  GetClientRect(control_->Handle(), &r);
  return kind_ == sbHorizontal ? r.right - r.left : r.bottom - r.top;
}

bool TControlScrollBar::IsScrollBarVisible() const { return visible_ && range_ > ClientExtent(); }

// Moves to a position between 0 and the range minus the client extent: a range of 500 in a client
// of 200 allows 0 to 300. Going from 0 to 50 gives a delta of -50, so the children move up or
// left.
void TControlScrollBar::SetPosition(int Value)
{
  int maxPos = std::max(0, range_ - ClientExtent());
  Value = std::clamp(Value, 0, maxPos);
  if (Value == position_)
    return;
  int delta = position_ - Value;
  // Stored before the children move, because UpdateScrollBars adds position_ to their places.
  position_ = Value;
  if (kind_ == sbHorizontal)
    control_->ScrollBy(delta, 0);
  else
    control_->ScrollBy(0, delta);
  if (control_->HandleAllocated())
    SetScrollPos(control_->Handle(), kind_ == sbHorizontal ? SB_HORZ : SB_VERT, position_, TRUE);
}

void TControlScrollBar::SetVisible(bool Value)
{
  if (visible_ == Value)
    return;
  visible_ = Value;
  control_->UpdateScrollBars();
}

void TControlScrollBar::Assign(TPersistent* Source)
{
  if (auto* s = dynamic_cast<TControlScrollBar*>(Source)) {
    range_ = s->range_;
    calcRange_ = s->calcRange_;
    Increment = s->Increment;
    visible_ = s->visible_;
    // Comes after the range has been copied, since the clamping depends on it; the result may
    // still differ from the source if this client area is larger.
    SetPosition(s->position_);
    control_->UpdateScrollBars();
    return;
  }
  TPersistent::Assign(Source);
}

void TControlScrollBar::Update()
{
  if (!control_->HandleAllocated())
    return;
  HWND h = control_->Handle();
  int bar = kind_ == sbHorizontal ? SB_HORZ : SB_VERT;
  int client = ClientExtent();
  bool show = visible_ && range_ > client;
  // A bar that goes away takes its offset with it: the children move back by the full position, or
  // they would stay shifted with no means of scrolling back.
  if (!show && position_ != 0) {
    int delta = position_;
    position_ = 0;
    if (kind_ == sbHorizontal)
      control_->ScrollBy(delta, 0);
    else
      control_->ScrollBy(0, delta);
  } else if (show && position_ > range_ - client) {
    SetPosition(range_ - client);
  }
  if (show) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // With the maximum at range - 1 and the page at the client extent, Windows lets the thumb
    // reach range - client: 499 - 200 + 1 = 300, the same limit as in SetPosition.
    si.nMax = range_ - 1;
    si.nPage = static_cast<UINT>(client);
    si.nPos = position_;
    SetScrollInfo(h, bar, &si, TRUE);
  }
  ShowScrollBar(h, bar, show ? TRUE : FALSE);
}

void TControlScrollBar::Scroll(UINT Code, int ThumbPos)
{
  int client = ClientExtent();
  // A page is nine tenths of the client area, so 200 pixels move by 180 and leave 20 in view for
  // orientation. At least 1 keeps it moving in a tiny window.
  int page = std::max(1, client * 9 / 10);
  switch (Code) {
  case SB_LINEUP:
    SetPosition(position_ - Increment);
    break;
  case SB_LINEDOWN:
    SetPosition(position_ + Increment);
    break;
  case SB_PAGEUP:
    SetPosition(position_ - page);
    break;
  case SB_PAGEDOWN:
    SetPosition(position_ + page);
    break;
  case SB_THUMBPOSITION:
  case SB_THUMBTRACK:
    SetPosition(ThumbPos);
    break;
  case SB_TOP:
    SetPosition(0);
    break;
  case SB_BOTTOM:
    // Past the end on purpose; SetPosition clamps it to the last position.
    SetPosition(range_);
    break;
  default:
    break;
  }
}

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner)
    : TWinControl(AOwner), horz_(this, sbHorizontal), vert_(this, sbVertical)
{
  SetControlStyle(ControlStyle() << csAcceptsControls);
}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::SetAutoScroll(bool Value)
{
  if (autoScroll_ == Value)
    return;
  autoScroll_ = Value;
  if (Value) {
    horz_.calcRange_ = true;
    vert_.calcRange_ = true;
  } else {
    horz_.calcRange_ = false;
    vert_.calcRange_ = false;
    // Zero ranges make the update below hide both bars and move the children back to their
    // unscrolled places.
    horz_.range_ = 0;
    vert_.range_ = 0;
  }
  UpdateScrollBars();
}

void TScrollingWinControl::CreateParams(TCreateParams& Params) { TWinControl::CreateParams(Params); }

void TScrollingWinControl::CreatedWindow()
{
  TWinControl::CreatedWindow();
  UpdateScrollBars();
}

void TScrollingWinControl::UpdateScrollBars()
{
  // Showing a bar changes the client size and can lead back here through AlignControls, so a
  // nested call is ignored.
  if (updatingBars_ || !HandleAllocated())
    return;
  updatingBars_ = true;
  try {
    if (autoScroll_) {
      // The extent of the children in unscrolled coordinates.
      int right = 0, bottom = 0;
      for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        // Hidden children do not widen the range.
        if (!c->Visible())
          continue;
        // Children stretched across the width take it from the client area, so counting them would
        // tie the range to the very size it is compared with. The vertical test below does the
        // same for the height. Adding the position undoes the scrolling: a child at -30 with width
        // 100 and position 30 ends at 100.
        if (c->Align() != alTop && c->Align() != alBottom && c->Align() != alClient)
          right = std::max(right, c->Left() + c->Width() + horz_.position_);
        if (c->Align() != alLeft && c->Align() != alRight && c->Align() != alClient)
          bottom = std::max(bottom, c->Top() + c->Height() + vert_.position_);
      }
      if (horz_.calcRange_)
        horz_.range_ = right;
      if (vert_.calcRange_)
        vert_.range_ = bottom;
    }
    horz_.Update();
    // Second, so that it measures the height left after the horizontal bar has been shown or
    // hidden.
    vert_.Update();
  } catch (...) {
    // If the flag stayed set, all later updates would be skipped.
    updatingBars_ = false;
    throw;
  }
  updatingBars_ = false;
}

void TScrollingWinControl::AlignControls(TControl* AControl, TRect& Rect)
{
  TWinControl::AlignControls(AControl, Rect);
  // Comes after the base class has placed the children, since the ranges are read from their final
  // bounds.
  UpdateScrollBars();
}

void TScrollingWinControl::ScrollBy(int DeltaX, int DeltaY)
{
  if (DeltaX == 0 && DeltaY == 0)
    return;
  // Holds layout back while the children move one by one. Every way out has to match this with
  // EnableAlign, hence the catch below.
  DisableAlign();
  try {
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      c->anchoring_ = true;
      c->SetBounds(c->Left() + DeltaX, c->Top() + DeltaY, c->Width(), c->Height());
      c->anchoring_ = false;
    }
  } catch (...) {
    EnableAlign();
    throw;
  }
  // The moves are the scrolling itself, not a layout request.
  SetControlState(ControlState() >> csAlignmentNeeded);
  EnableAlign();
  Invalidate();
}

void TScrollingWinControl::ScrollInView(TControl* AControl)
{
  if (!AControl || !ContainsControl(AControl) || !HandleAllocated())
    return;
  TRect r = AControl->BoundsRect();
  // A nested control's bounds are relative to its own parent, so each parent's offset is added
  // until they are relative to this control.
  for (TWinControl* p = AControl->Parent(); p && p != this; p = p->Parent()) {
    r.Left += p->Left();
    r.Right += p->Left();
    r.Top += p->Top();
    r.Bottom += p->Top();
  }
  TRect client = ClientRect();
  // Scrolls only as far as needed. In a client 200 wide, a control from 150 to 260 scrolls by
  // min(150, 60) = 60. One from 20 to 320 is too wide to fit and scrolls by min(20, 120) = 20,
  // which keeps its left edge in view.
  if (r.Left < 0)
    horz_.SetPosition(horz_.position_ + r.Left);
  else if (r.Right > client.Width())
    horz_.SetPosition(horz_.position_ + std::min(r.Left, r.Right - client.Width()));
  if (r.Top < 0)
    vert_.SetPosition(vert_.position_ + r.Top);
  else if (r.Bottom > client.Height())
    vert_.SetPosition(vert_.position_ + std::min(r.Top, r.Bottom - client.Height()));
}

void TScrollingWinControl::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case WM_HSCROLL:
  case WM_VSCROLL:
    // Zero means the window's own bar. Scroll bar controls send their handle here, and those
    // messages go on to the base class.
    if (Message.LParam == 0) {
      TControlScrollBar& bar = Message.Msg == WM_HSCROLL ? horz_ : vert_;
      // The low word is the scroll code and the high word the thumb place, which Scroll uses only
      // for the two thumb codes.
      bar.Scroll(LOWORD(Message.WParam), static_cast<short>(HIWORD(Message.WParam)));
      Message.Result = 0;
      return;
    }
    break;
  default:
    break;
  }
  TWinControl::WndProc(Message);
}

}  // namespace vcl
