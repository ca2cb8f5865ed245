/*
 * Lets the user drag a bar to resize the sibling control beside it. MouseDown finds that control
 * and records the press point, the starting size and the largest size; MouseMove turns the pointer
 * position into a new size, and MouseUp finishes the job. With rsUpdate the control is resized
 * during the drag, otherwise on release, with an inverted line as a preview for rsLine and
 * rsPattern. A non-null control_ marks a drag in progress, and the move and release handlers do
 * nothing without it.
 */
#include "vcl/TSplitter.h"

#include <algorithm>

#include "vcl/TWinControl.h"

namespace vcl {

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner)
{
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
  SetDefaultColor(clBtnFace);
  // The splitter captures the mouse itself for the drag.
  SetControlStyle(ControlStyle() << csCaptureMouse);
}

void TSplitter::RequestAlign()
{
  TGraphicControl::RequestAlign();
  // Only the two standard split cursors follow the alignment; a cursor chosen by the program is
  // left alone.
  if (Cursor() != crHSplit && Cursor() != crVSplit)
    return;
  SetCursor(Horizontal() ? crHSplit : crVSplit);
}

void TSplitter::Paint()
{
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  if (Beveled) {
    c->Brush()->SetColor(clBtnHighlight);
    if (Horizontal())
      c->FillRect(TRect(r.Left, r.Top, r.Left + 1, r.Bottom));
    else
      c->FillRect(TRect(r.Left, r.Top, r.Right, r.Top + 1));
    c->Brush()->SetColor(clBtnShadow);
    if (Horizontal())
      c->FillRect(TRect(r.Right - 1, r.Top, r.Right, r.Bottom));
    else
      c->FillRect(TRect(r.Left, r.Bottom - 1, r.Right, r.Bottom));
  }
  if (OnPaint)
    OnPaint(this);
}

// The visible control aligned to the same side that touches the splitter
// on the side it was aligned from.
TControl* TSplitter::FindControl()
{
  TWinControl* parent = Parent();
  if (!parent)
    return nullptr;
  // The probe point lies just outside the splitter on its aligned side: a left-aligned splitter at
  // 100 tests x 99, and a right-aligned one tests Left plus Width.
  TPoint p;
  switch (Align()) {
  case alLeft:
    p = TPoint(Left() - 1, Top());
    break;
  case alRight:
    p = TPoint(Left() + Width(), Top());
    break;
  case alTop:
    p = TPoint(Left(), Top() - 1);
    break;
  case alBottom:
    p = TPoint(Left(), Top() + Height());
    break;
  default:
    return nullptr;
  }
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == this || !c->Visible() || c->Align() != Align())
      continue;
    TRect r = c->BoundsRect();
    // A control closed to 0 still touches the splitter.
    if (r.Width() == 0)
      r.Right = r.Left + 1;
    if (r.Height() == 0)
      r.Bottom = r.Top + 1;
    if (r.Contains(p))
      return c;
  }
  return nullptr;
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft)
    return;
  control_ = FindControl();
  if (!control_)
    return;
  TWinControl* parent = Parent();
  // The press point is kept in the parent's coordinates because the splitter itself can move
  // during the drag.
  downPos_ = TPoint(X + Left(), Y + Top());
  startSize_ = Horizontal() ? control_->Width() : control_->Height();
  // Room: what the controls aligned to the two sides (but the one resized)
  // leave; the far side keeps MinSize of it.
  int room = Horizontal() ? parent->ClientWidth() : parent->ClientHeight();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == control_ || !c->Visible())
      continue;
    if (Horizontal() && (c->Align() == alLeft || c->Align() == alRight))
      room -= c->Width();
    if (!Horizontal() && (c->Align() == alTop || c->Align() == alBottom))
      room -= c->Height();
  }
  // The splitter's own thickness has been subtracted as well. In a parent 400 wide with a 3 pixel
  // splitter, no other side-aligned controls and minSize_ 30, the limit is 400 - 3 - 30 = 367.
  maxSize_ = std::max(0, room - minSize_);
  newSize_ = startSize_;
  split_ = 0;
  if (ResizeStyle == rsLine || ResizeStyle == rsPattern) {
    lineAt_ = Horizontal() ? Left() : Top();
    DrawLine();
  }
}

void TSplitter::CalcSplitSize(int X, int Y, int& NewSize, int& Split)
{
  int delta = Horizontal() ? X - downPos_.X : Y - downPos_.Y;
  // A control on the right or bottom grows when the mouse moves towards smaller coordinates, so
  // the sign flips.
  if (Align() == alRight || Align() == alBottom)
    delta = -delta;
  int size = startSize_ + delta;
  // With minSize_ 30 and AutoSnap on, a size of 14 closes the control to 0, while 15 to 29 become
  // 30.
  if (size < minSize_)
    size = AutoSnap && size < minSize_ / 2 ? 0 : minSize_;
  // The upper limit is applied last, so it wins over minSize_ when the parent has little room.
  if (size > maxSize_)
    size = maxSize_;
  NewSize = size;
  Split = size - startSize_;
}

// Inverts the pixels at lineAt_, so a second call at the same place restores them. Calls must
// therefore come in pairs, and lineVisible_ records which half of the pair is due.
void TSplitter::DrawLine()
{
  TWinControl* parent = Parent();
  if (!parent || !parent->HandleAllocated())
    return;
  HDC dc = GetDC(parent->Handle());
  if (Horizontal())
    PatBlt(dc, lineAt_, Top(), Width(), Height(), DSTINVERT);
  else
    PatBlt(dc, Left(), lineAt_, Width(), Height(), DSTINVERT);
  ReleaseDC(parent->Handle(), dc);
  lineVisible_ = !lineVisible_;
}

void TSplitter::ApplySize(int NewSize)
{
  if (!control_)
    return;
  switch (Align()) {
  case alLeft:
    control_->SetWidth(NewSize);
    break;
  case alTop:
    control_->SetHeight(NewSize);
    break;
  case alRight:
    // The right edge stays fixed: a control at 300 with width 100 that grows to 150 moves to 250.
    // The bottom case does the same vertically.
    control_->SetBounds(control_->Left() + control_->Width() - NewSize, control_->Top(), NewSize, control_->Height());
    break;
  case alBottom:
    control_->SetBounds(control_->Left(), control_->Top() + control_->Height() - NewSize, control_->Width(), NewSize);
    break;
  default:
    break;
  }
  // The splitter follows its control (the parent's layout places both).
  if (Parent())
    Parent()->Realign();
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y)
{
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!control_)
    return;
  // X and Y are relative to the splitter; adding its position makes them comparable with downPos_.
  int x = X + Left(), y = Y + Top();
  int size = 0, split = 0;
  CalcSplitSize(x, y, size, split);
  bool accept = true;
  if (OnCanResize)
    OnCanResize(this, size, accept);
  if (!accept || size == newSize_)
    return;
  newSize_ = size;
  // Taken from size as it stands after OnCanResize, so that the line position matches the size to
  // be applied.
  split_ = size - startSize_;
  if (ResizeStyle == rsUpdate) {
    // Coordinates move with the splitter: keep the press point relative.
    ApplySize(newSize_);
    return;
  }
  if (ResizeStyle == rsLine || ResizeStyle == rsPattern) {
    // The old line must be erased before lineAt_ changes, or the second inversion would miss it
    // and leave a trace.
    if (lineVisible_)
      DrawLine();
    int origin = Horizontal() ? Left() : Top();
    // For a right-aligned splitter at 300, a control growing by 40 puts the line at 260.
    lineAt_ = (Align() == alRight || Align() == alBottom) ? origin - split_ : origin + split_;
    DrawLine();
  }
}

void TSplitter::StopSizing()
{
  if (lineVisible_)
    DrawLine();
  control_ = nullptr;
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!control_ || Button != mbLeft)
    return;
  // StopSizing erases the line and clears control_, but ApplySize needs control_, so it is saved
  // here and put back for that call.
  TControl* resized = control_;
  int size = newSize_;
  StopSizing();
  control_ = resized;
  // With rsUpdate the moves have already resized the control, so this applies the size only if the
  // control ended up with a different one.
  if (ResizeStyle != rsUpdate || size != (Horizontal() ? resized->Width() : resized->Height()))
    ApplySize(size);
  // Cleared before OnMoved so that the handler runs with the drag already over.
  control_ = nullptr;
  if (OnMoved)
    OnMoved(this);
}

}  // namespace vcl
