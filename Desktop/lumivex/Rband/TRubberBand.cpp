/*
 * Turns a left-button drag into a focus rectangle on the canvas and reports its corners on
 * release. Press, move and release share Active, the start point and the last drawn point. A
 * second draw with the same corners removes the band, so the erase must use the stored last point,
 * not the current one.
 */
#include "TRubberBand.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Smaller bands are taken for a click that slipped.
constexpr int MinBandSize = 5;

}  // namespace

void TRubberBand::Assign(TPersistent* Source)
{
  auto* other = dynamic_cast<TRubberBand*>(Source);
  if (!other) {
    TPersistent::Assign(Source);
    return;
  }
  Canvas = other->Canvas;
  Control = other->Control;
  Enabled = other->Enabled;
  Thickness = other->Thickness;
  OnZoomRect = other->OnZoomRect;
}

void TRubberBand::NormalizeXY(int& x, int& y)
{
  if (!Control)
    return;
  x = std::clamp(x, 0, std::max(0, Control->ClientWidth()));
  y = std::clamp(y, 0, std::max(0, Control->ClientHeight()));
}

void TRubberBand::DrawRubberband(int x1, int y1, int x2, int y2)
{
  if (!Canvas)
    return;
  if (x1 > x2)
    std::swap(x1, x2);
  if (y1 > y2)
    std::swap(y1, y2);
  if (Thickness > 1) {
    for (int k = 0; k < Thickness; ++k)
      Canvas->DrawFocusRect(TRect(x1 + k, y1 + k, x2 - k, y2 - k));
  } else {
    Canvas->DrawFocusRect(TRect(x1, y1, x2, y2));
  }
}

void TRubberBand::MouseDown(TMouseButton Button, TShiftState, int X, int Y)
{
  if (!Enabled || Button != mbLeft)
    return;
  StartX = LastX = X;
  StartY = LastY = Y;
  Active = true;
}

void TRubberBand::MouseMove(TShiftState, int X, int Y)
{
  if (!Enabled || !Active)
    return;
  NormalizeXY(X, Y);
  DrawRubberband(StartX, StartY, LastX, LastY);
  DrawRubberband(StartX, StartY, X, Y);
  LastX = X;
  LastY = Y;
}

void TRubberBand::MouseUp(TMouseButton Button, TShiftState, int X, int Y)
{
  if (!Enabled || Button != mbLeft || !Active)
    return;
  Active = false;
  NormalizeXY(X, Y);
  EndX = X;
  EndY = Y;
  // What is on the screen is the band to the last move.
  DrawRubberband(StartX, StartY, LastX, LastY);
  // Both sides must reach the minimum: a band of 200 by 4 reports nothing. The corners go out
  // unsorted, start before end, so the receiver can tell a drag back from a drag forward.
  if (std::abs(StartX - X) >= MinBandSize && std::abs(StartY - Y) >= MinBandSize && OnZoomRect)
    OnZoomRect(StartX, X, StartY, Y);
}
