/*
 * Keeps one marker column between two margins and turns mouse drags into moves. SetMarkerPos
 * limits the column, erases and redraws the line, then reports the change; the margin setters go
 * through it when the marker falls outside. MouseMove captures the mouse as soon as the pointer is
 * over the marker, and MouseDown takes an existing capture as the start of a drag, without moving
 * the marker first.
 */
#include "TMarkerBox.h"

#include <algorithm>

TMarkerBox::TMarkerBox(TComponent* AOwner) : TPaintBox(AOwner)
{
  // The box takes the mouse itself, only while over the marker or dragging.
  SetControlStyle(ControlStyle() >> csCaptureMouse);
}

void TMarkerBox::DrawMarker()
{
  HDC dc = Canvas()->Handle();
  if (!dc)
    return;
  HGDIOBJ pen = SelectObject(dc, GetStockObject(WHITE_PEN));
  const int rop = SetROP2(dc, R2_XORPEN);
  MoveToEx(dc, markerPos_, 0, nullptr);
  LineTo(dc, markerPos_, ClientHeight() - 1);
  SetROP2(dc, rop);
  SelectObject(dc, pen);
}

void TMarkerBox::Paint()
{
  TPaintBox::Paint();
  DrawMarker();
}

void TMarkerBox::SetMarkerPos(int x)
{
  const int high = ClientWidth() - rightMargin_ - 1;
  // With a width of 200 and both margins 5, the column stays within 5 to 194. If the margins leave
  // no room, the left one wins.
  x = std::max(leftMargin_, std::min(x, high));
  if (x == markerPos_)
    return;
  DrawMarker();
  markerPos_ = x;
  DrawMarker();
  PositionChanged();
}

void TMarkerBox::SetLeftMargin(int m)
{
  if (m >= ClientWidth() - rightMargin_)
    return;
  leftMargin_ = m;
  if (markerPos_ < m)
    SetMarkerPos(m);
}

void TMarkerBox::SetRightMargin(int m)
{
  if (ClientWidth() - m - 1 < leftMargin_)
    return;
  rightMargin_ = m;
  if (markerPos_ > ClientWidth() - m - 1)
    SetMarkerPos(ClientWidth() - m - 1);
}

bool TMarkerBox::PointedOut(int X, int Y)
{
  if (X <= 0 || X >= Width() || Y <= 0 || Y >= Height())
    return false;
  return std::abs(X - markerPos_) < 2;
}

void TMarkerBox::PositionChanged()
{
  if (OnPositionChanged)
    OnPositionChanged(this);
}

void TMarkerBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TPaintBox::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft)
    return;
  if (MouseCapture()) {
    dragging_ = true;
    return;
  }
  SetMarkerPos(X);
  // A press beyond a margin moves the marker to the limit but starts no drag, because the limited
  // column differs from X.
  if (markerPos_ == X) {
    dragging_ = true;
    SetMouseCapture(true);
    Screen->SetCursor(crHSplit);
  }
}

void TMarkerBox::MouseMove(TShiftState Shift, int X, int Y)
{
  TPaintBox::MouseMove(Shift, X, Y);
  if (dragging_) {
    SetMarkerPos(X);
    return;
  }
  const bool over = PointedOut(X, Y);
  SetMouseCapture(over);
  Screen->SetCursor(over ? crHSplit : crDefault);
}

void TMarkerBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TPaintBox::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !dragging_)
    return;
  dragging_ = false;
  SetMouseCapture(false);
  Screen->SetCursor(PointedOut(X, Y) ? crHSplit : crDefault);
}
