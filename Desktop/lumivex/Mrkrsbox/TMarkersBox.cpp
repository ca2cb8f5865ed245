/*
 * Maps positions and values to pixels, keeps markers apart and drags them with the mouse. The
 * markers call back into the box, which gives them canvas and geometry for drawing and passes
 * their position changes on once it is ready. A press picks the marker under the pointer, mouse
 * moves go through SetMarkerPosition, and the release brings back the lock state found at the
 * press. The value limits bound the data; the border limits are the visible window that the pixel
 * mapping uses.
 */
#include "TMarkersBox.h"

#include <vector>

#include "TMarkerShiftData.h"

namespace {

bool NoModifier(TShiftState shift)
{
  return !shift.Contains(ssShift) && !shift.Contains(ssAlt) && !shift.Contains(ssCtrl);
}

}  // namespace

TMarkersBox::TMarkersBox(TComponent* AOwner, int count)
    : TPaintBox(AOwner), Intersection(std::make_unique<TIntersection>()), Markers(std::make_unique<TMarkersSet>(count))
{
  for (int i = 0; i < Markers->GetMarkersCount(); ++i) {
    TMarker* m = Markers->GetMarker(i);
    m->OnPositionChanged = [this](TMarker* marker, long p) { MarkerPositionChanged(marker, p); };
    m->OnNeedPaintData = [this](TMarker* marker, TCanvas*& c, int& x, int& y, int& top, int& bottom) {
      MarkerNeedPaintData(marker, c, x, y, top, bottom);
    };
    // Intersection is declared before Markers in the class, so it is destroyed after the markers
    // that point to it.
    m->Intersection = Intersection.get();
  }
}

void TMarkersBox::SetReadyForDrawing()
{
  ReadyForDrawing = true;
  Markers->SetReadyForDrawing();
}

void TMarkersBox::SetMarkerPosition(int i, long position, bool checkLock)
{
  TMarker* marker = Markers->GetMarker(i);
  if (!marker)
    return;
  if (Locked && checkLock) {
    // Every marker keeps its distance to the moved one; no limits apply.
    const long d = position - marker->GetPosition();
    std::vector<TMarkerShiftData> plan;
    for (int j = 0; j < Markers->GetMarkersCount(); ++j) {
      if (j == i)
        continue;
      // The plan is complete before the first SetPosition, whose handlers could otherwise change
      // positions still to be read. With markers at 10, 40 and 70, moving the second to 50 gives d
      // = 10 and sends the others to 20 and 80.
      plan.push_back({j, static_cast<int32_t>(Markers->GetMarker(j)->GetPosition() + d)});
    }
    marker->SetPosition(position);
    for (const TMarkerShiftData& s : plan)
      Markers->GetMarker(s.Index)->SetPosition(s.Position);
    return;
  }
  long p = std::max(XValueMin, std::min(position, XValueMax));
  // A visible range of 1000 over 500 pixels turns a space of 10 pixels into 21 positions. The
  // added unit keeps neighbours apart even when MinMarkersSpace is 0.
  const long space = static_cast<long>(PositionsInPixels(MinMarkersSpace));
  if (TMarker* next = Markers->GetNextMarker(i); next && p > next->GetPosition() - space)
    p = next->GetPosition() - space;
  // The lower neighbour wins, even past the end of the data.
  if (TMarker* prev = Markers->GetPrevMarker(i); prev && p < prev->GetPosition() + space)
    p = prev->GetPosition() + space;
  marker->SetPosition(p);
}

void TMarkersBox::ShiftMarker(int i, int delta, bool checkLock)
{
  SetMarkerPosition(i, Markers->GetMarker(i)->GetPosition() + delta, checkLock);
}

void TMarkersBox::ShiftMarkers(int delta)
{
  const int n = Markers->GetMarkersCount();
  if (delta != 0) {
    for (int i = n - 1; i >= 0; --i)
      ShiftMarker(i, delta, false);
  } else {
    // A zero shift puts each position through the limits and the spacing again, lowest index
    // first; the X limit setters rely on this.
    for (int i = 0; i < n; ++i)
      ShiftMarker(i, 0, false);
  }
}

void TMarkersBox::SetBorderRect(TRect r)
{
  SetXBorderMin(r.Left);
  SetYBorderMin(r.Top);
  SetXBorderMax(r.Right);
  SetYBorderMax(r.Bottom);
}

void TMarkersBox::SetValueRect(TRect r)
{
  SetXValueMin(r.Left);
  SetYValueMin(r.Top);
  SetXValueMax(r.Right);
  SetYValueMax(r.Bottom);
}

void TMarkersBox::SetXValueMin(long v)
{
  XValueMin = v;
  // Narrowing the data range pulls the visible edge in; widening it leaves the visible range as it
  // was.
  if (XBorderMin < v)
    XBorderMin = v;
  ShiftMarkers(0);
}

void TMarkersBox::SetXValueMax(long v)
{
  XValueMax = v;
  if (v < XBorderMax)
    XBorderMax = v;
  ShiftMarkers(0);
}

void TMarkersBox::SetYValueMin(long v)
{
  YValueMin = v;
  // No marker needs moving here, since marker positions lie along X only.
  if (YBorderMin < v)
    YBorderMin = v;
}

void TMarkersBox::SetYValueMax(long v)
{
  YValueMax = v;
  if (v < YBorderMax)
    YBorderMax = v;
}

// The "+ 1" keeps every step made from a pixel span at least one unit.
long double TMarkersBox::PositionsInPixels(double d)
{
  const int w = ClientWidth();
  if (w == 0)
    return 1;
  return static_cast<long double>(XBorderMax - XBorderMin) * d / w + 1;
}

// The unit added by PositionsInPixels less 0.5 leaves half a unit, so casting a non-negative
// result to an integer rounds it. With borders 0 to 100 over 400 pixels, pixel 203 gives 50.75 +
// 0.5 = 51.25, position 51.
long double TMarkersBox::PixelToPosition(int x) { return PositionsInPixels(x) + XBorderMin - 0.5L; }

long double TMarkersBox::PositionToPixel(long p)
{
  if (XBorderMin == XBorderMax)
    return 1;
  return static_cast<long double>(ClientWidth()) * (p - XBorderMin) / (XBorderMax - XBorderMin);
}

long double TMarkersBox::ValuesInPixels(int d)
{
  const int h = ClientHeight();
  if (h == 0)
    return 1;
  return static_cast<long double>(d) * (YBorderMax - YBorderMin) / h + 1;
}

long double TMarkersBox::PixelToValue(int y) { return ValuesInPixels(y) + YBorderMin - 0.5L; }

long double TMarkersBox::ValueToPixel(int v)
{
  if (YBorderMin == YBorderMax)
    return 1;
  // Nothing is flipped here: larger values give larger y, further down the client area.
  return static_cast<long double>(ClientHeight()) * (v - YBorderMin) / (YBorderMax - YBorderMin);
}

void TMarkersBox::MarkerPositionChanged(TMarker* marker, long position)
{
  if (ReadyForDrawing && OnMarkerPositionChanged)
    OnMarkerPositionChanged(marker, position);
}

void TMarkersBox::MarkerNeedPaintData(TMarker* marker, TCanvas*& canvas, int& x, int& y, int& top, int& bottom)
{
  canvas = Canvas();
  x = static_cast<int>(PositionToPixel(marker->GetPosition()));
  if (OnNeedValueForPosition)
    y = static_cast<int>(ValueToPixel(OnNeedValueForPosition(marker->GetPosition())));
  else
    y = ClientHeight() / 3;
  if (marker->Height != 0) {
    // Centred on the value: y 100 and Height 30 give 85 to 115.
    top = y - marker->Height / 2;
    bottom = y + marker->Height / 2;
  } else {
    top = 0;
    bottom = ClientHeight();
  }
}

void TMarkersBox::MouseCaptureControl(bool capture, TCursor cursor)
{
  SetMouseCapture(capture);
  SetCursor(cursor);
}

TMarker* TMarkersBox::MarkerAtPixel(int x, int y)
{
  // The reach is three pixels turned into positions; the added unit keeps it from falling to 0
  // when few positions fill the width.
  return Markers->FindMarkerAtPosition(static_cast<int>(PixelToPosition(x)), static_cast<int>(PositionsInPixels(3)), y);
}

void TMarkersBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  if (!ReadyForDrawing)
    return;
  if (Button == mbLeft && NoModifier(Shift)) {
    if (TMarker* m = MarkerAtPixel(X, Y)) {
      DragIndex = m->Index;
      LockedAtPress = Locked;
      // Falls back to 4 as TMarker::Draw does, so for a full-height marker the part that can be
      // grabbed matches the thick line drawn.
      const int divisor = m->SplitDivisor != 0 ? m->SplitDivisor : 4;
      // A press on a split marker's thick lower part drags them all.
      if (m->Split && Y > ClientHeight() / divisor)
        LockMarkers();
      Dragging = true;
      MouseCaptureControl(true, crHSplit);
      return;
    }
  }
  if (OnMouseDown)
    OnMouseDown(this, Button, Shift, X, Y);
}

void TMarkersBox::MouseMove(TShiftState Shift, int X, int Y)
{
  if (!ReadyForDrawing)
    return;
  if (Dragging)
    SetMarkerPosition(DragIndex, static_cast<long>(PixelToPosition(X)), true);
  else
    SetCursor(MarkerAtPixel(X, Y) ? crHSplit : crDefault);
  if (OnMouseMove)
    OnMouseMove(this, Shift, X, Y);
}

void TMarkersBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  if (!ReadyForDrawing)
    return;
  if (Button == mbLeft && Dragging && NoModifier(Shift)) {
    if (LockedAtPress)
      LockMarkers();
    else
      UnlockMarkers();
    Dragging = false;
    MouseCaptureControl(false, crDefault);
    return;
  }
  if (OnMouseUp)
    OnMouseUp(this, Button, Shift, X, Y);
}

void TMarkersBox::DblClick()
{
  if (!ReadyForDrawing)
    return;
  if (OnDblClick)
    OnDblClick(this);
}

void TMarkersBox::Paint()
{
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  c->Brush()->SetColor(Color());
  if (!ReadyForDrawing)
    return;
  // The handler paints first: the exclusive-or lines must lie over the finished picture, or
  // erasing them later would not bring it back.
  if (OnPaint)
    OnPaint(this);
  for (int i = 0; i < Markers->GetMarkersCount(); ++i)
    Markers->GetMarker(i)->Paint();
}
