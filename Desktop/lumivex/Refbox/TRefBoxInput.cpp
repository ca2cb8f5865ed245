// The trace view box's second half: marker regimes, approximation lines,
// pointer gestures and arrow keys.
#include "TRefBox.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A press that moves less than this is a tap.
constexpr int TapSlop = 3;

// The high bit of GetKeyState means that the key is down; the low bit is the toggle state and must
// not count.
bool KeyHeld(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

TRefBox::~TRefBox()
{
  // The application must not keep calling into a box that is gone.
  if (HookInstalled)
    DoExit();
}

void TRefBox::DoEnter()
{
  // The application has a single OnMessage handler, so this replaces the one that was there. The
  // lambda holds this, which is why the destructor has to unhook it.
  Application->OnMessage = [this](MSG& msg, bool& handled) { ProcessMessage(msg, handled); };
  HookInstalled = true;
}

void TRefBox::DoExit()
{
  // A box freed with the application finds no application to unhook from.
  if (HookInstalled && Application != nullptr)
    Application->OnMessage = nullptr;
  HookInstalled = false;
}

// Sets the ends only. Slope and intercept still belong to the old ends until NeedData has run, so
// drawing comes after both.
void TRefBox::SetLine(TApproxLine& line, int from, int to)
{
  line.StartPos = static_cast<int32_t>(MarkerPos(from));
  line.EndPos = static_cast<int32_t>(MarkerPos(to));
}

void TRefBox::NeedData(TApproxLine& line)
{
  if (OnApproxLineNeedData)
    OnApproxLineNeedData(&line);
}

// Leaves Kind, StartPos and EndPos alone: the target keeps its own ends and lies on the same
// straight line.
void TRefBox::CopyFit(const TApproxLine& from, TApproxLine& to)
{
  to.PointSlope = from.PointSlope;
  to.PointIntercept = from.PointIntercept;
  to.LineSlope = from.LineSlope;
  to.LineIntercept = from.LineIntercept;
}

// Leaves the old regime, then builds the new one. The lines of the old regime are drawn once more
// to take them off the canvas, which works only while their ends and fit are unchanged, so this
// comes before markers are moved. Then the markers are placed, the line ends set, the fit
// requested and the lines drawn, in that order.
void TRefBox::SetRegime(TRefRegime value)
{
  if (value == Regime)
    return;
  TMarkersBox* mb = MarkersBox;
  auto m = [mb](int i) { return mb->GetMarker(i); };
  m(1)->SetVisible(false);
  m(3)->SetVisible(false);
  switch (Regime) {
  case rgDamping:
    // Distances are kept rather than positions, so the group can be rebuilt around markers 1 and 3
    // wherever they are later. With markers at 100, 120, 150, 200 and 230 the spans are 20 and 30,
    // and the middle offset is 30.
    SavedLeftSpan = static_cast<int>(MarkerPos(1) - MarkerPos(0));
    SavedRightSpan = static_cast<int>(MarkerPos(4) - MarkerPos(3));
    SavedMiddleOffset = static_cast<int>(MarkerPos(2) - MarkerPos(1));
    DrawApproxLine(&ApproxLine);
    DrawApproxLine(&RightApproxLine);
    break;
  case rgApprox:
    DrawApproxLine(&ApproxLine);
    break;
  case rgDeadZone:
    DrawApproxLine(&ApproxLine);
    DrawApproxLine(&DeadZoneLine);
    DeadZoneMarkerOffset = static_cast<int>(MarkerPos(1) - MarkerPos(0));
    break;
  default:
    break;
  }
  m(1)->SetVisible(true);
  if (Regime == rgLandmark)
    PlaceMarker(3, MarkerPos(3));
  m(1)->SetVisible(false);
  // While the markers are being placed, MarkerPositionChanged finds rgNone and draws no half-built
  // line. The new value is stored only at the end.
  Regime = rgNone;

  if (value == rgDamping) {
    // On the first entry marker 2 goes halfway: with marker 1 at 200 and marker 3 at 600 the
    // offset is 200, so it lands on 400.
    if (SavedLeftSpan < 0) {
      SavedLeftSpan = ApproxMarkerOffset;
      SavedMiddleOffset = static_cast<int>((MarkerPos(3) - MarkerPos(1)) / 2);
    }
    if (SavedRightSpan < 0)
      SavedRightSpan = ApproxMarkerOffset;
    for (int i : {1, 3}) {
      m(i)->ShowIntersection = false;
      m(i)->SetVisible(true);
      m(i)->Height = 40;
    }
    PlaceMarker(0, MarkerPos(1) - SavedLeftSpan);
    m(0)->SetVisible(true);
    PlaceMarker(2, MarkerPos(1) + SavedMiddleOffset);
    m(2)->ShowIntersection = true;
    m(2)->SetVisible(true);
    PlaceMarker(4, MarkerPos(3) + SavedRightSpan);
    m(4)->SetVisible(true);
    SetLine(ApproxLine, 0, 1);
    NeedData(ApproxLine);
    DrawApproxLine(&ApproxLine);
    SetLine(RightApproxLine, 3, 4);
    NeedData(RightApproxLine);
    DrawApproxLine(&RightApproxLine);
  } else if (value == rgLandmark) {
    for (int i : {0, 2, 3, 4}) {
      m(i)->SetVisible(false);
      m(i)->ShowIntersection = false;
    }
    m(3)->Height = 0;
    m(1)->Height = 0;
    m(1)->ShowIntersection = true;
    m(1)->SetVisible(true);
  } else {
    for (int i : {0, 2, 4})
      m(i)->SetVisible(false);
    for (int i : {1, 3}) {
      m(i)->Height = 0;
      m(i)->ShowIntersection = false;
      m(i)->SetVisible(true);
    }
    if (value == rgApprox) {
      SetLine(ApproxLine, 1, 3);
      NeedData(ApproxLine);
      DrawApproxLine(&ApproxLine);
    } else if (value == rgDeadZone) {
      PlaceMarker(0, MarkerPos(1) - DeadZoneMarkerOffset);
      SetLine(ApproxLine, 1, 3);
      SetLine(DeadZoneLine, 0, 1);
      NeedData(ApproxLine);
      // Has to follow NeedData, which fills the fit, and precede the drawing that uses it.
      CopyFit(ApproxLine, DeadZoneLine);
      DrawApproxLine(&ApproxLine);
      DrawApproxLine(&DeadZoneLine);
      m(0)->SetVisible(true);
    } else {
      // Markers 1 and 3 meet the trace with a dot; shown again to draw it.
      for (int i : {1, 3}) {
        m(i)->SetVisible(false);
        m(i)->ShowIntersection = true;
        m(i)->SetVisible(true);
      }
    }
  }
  Regime = value;
}

// Keeps the lines attached to their markers. Each visible line is drawn with its old data to
// remove it, then gets new ends and a new fit and is drawn again. The owner is told last and finds
// the lines up to date.
void TRefBox::MarkerPositionChanged(TMarker* marker, long position)
{
  if (!ReadyForDrawing)
    return;
  if (OnApproxLineNeedData) {
    switch (Regime) {
    // This regime has no line on the screen, so only the data is renewed.
    case rgLength:
      SetLine(ApproxLine, 1, 3);
      NeedData(ApproxLine);
      break;
    case rgApprox:
      DrawApproxLine(&ApproxLine);
      SetLine(ApproxLine, 1, 3);
      NeedData(ApproxLine);
      DrawApproxLine(&ApproxLine);
      break;
    case rgDamping:
      // Only the line on the side of the moved marker changes; marker 2 belongs to neither.
      if (marker->Index == 0 || marker->Index == 1) {
        DrawApproxLine(&ApproxLine);
        SetLine(ApproxLine, 0, 1);
        NeedData(ApproxLine);
        DrawApproxLine(&ApproxLine);
      } else if (marker->Index == 3 || marker->Index == 4) {
        DrawApproxLine(&RightApproxLine);
        SetLine(RightApproxLine, 3, 4);
        NeedData(RightApproxLine);
        DrawApproxLine(&RightApproxLine);
      }
      break;
    case rgDeadZone:
      // Both lines are removed before either changes, as they share one fit.
      DrawApproxLine(&ApproxLine);
      DrawApproxLine(&DeadZoneLine);
      SetLine(ApproxLine, 1, 3);
      SetLine(DeadZoneLine, 0, 1);
      NeedData(ApproxLine);
      CopyFit(ApproxLine, DeadZoneLine);
      DrawApproxLine(&ApproxLine);
      DrawApproxLine(&DeadZoneLine);
      break;
    default:
      break;
    }
  }
  if (OnMarkerPositionChanged)
    OnMarkerPositionChanged(marker, position);
}

void TRefBox::DrawApproxLine(TApproxLine* line)
{
  if (!OnNeedValueForPosition || !line)
    return;
  TMarkersBox* mb = MarkersBox;
  TCanvas* c = mb->Canvas();
  TPen saved;
  saved.Assign(c->Pen());
  // Takes the drawing mode and style from the intersection pen; only colour and width are the
  // line's own. The canvas pen is put back at the end, since others draw with it too.
  c->Pen()->Assign(&mb->GetIntersection()->Pen);
  const bool fit = line->Kind == ApproxLineKindFit;
  c->Pen()->SetColor(fit ? ApproxLineColor : DeadZoneLineColor);
  c->Pen()->SetWidth(fit ? ApproxLineWidth : DeadZoneLineWidth);
  auto row = [&](int32_t pos) {
    // Row of the line at a position: slope 2 and intercept 100 at position 50 give the value 200,
    // which is then converted to a pixel.
    return static_cast<int>(mb->ValueToPixel(static_cast<int>(pos * line->LineSlope + line->LineIntercept)));
  };
  if (OnClipLine) {
    // The handler gets the X ends in pixels and has to fill in StartY and EndY, which are read
    // right after it. A result of 0 means that nothing is to be drawn.
    line->StartX = static_cast<double>(mb->PositionToPixel(line->StartPos));
    line->EndX = static_cast<double>(mb->PositionToPixel(line->EndPos));
    if (OnClipLine(line, c->ClipRect()) != 0) {
      c->MoveTo(static_cast<int>(ApproxLineWidth / 2 + line->StartX), static_cast<int>(line->StartY));
      c->LineTo(static_cast<int>(line->EndX), static_cast<int>(line->EndY));
    }
  } else {
    const int w = c->Pen()->Width();
    c->MoveTo(static_cast<int>(mb->PositionToPixel(line->StartPos) + w / 2), row(line->StartPos));
    c->LineTo(static_cast<int>(mb->PositionToPixel(line->EndPos)), row(line->EndPos));
  }
  // The dead zone line also gets a vertical stroke at its start, from the line to the value of the
  // trace there.
  if (!fit) {
    const int x = static_cast<int>(mb->PositionToPixel(line->StartPos));
    c->MoveTo(x, row(line->StartPos));
    c->LineTo(x, static_cast<int>(mb->ValueToPixel(OnNeedValueForPosition(line->StartPos))));
  }
  c->Pen()->Assign(&saved);
}

// Spreads the markers over the visible range. They are first moved to the right border from the
// highest index down, then placed from the lowest up, so none has to pass its neighbour. With 0 to
// 900 visible, rgDamping puts them at 299, 300, 450, 600 and 601.
void TRefBox::SetViewMarkers()
{
  const long mL = GetXBorderMin(), mR = GetXBorderMax();
  const bool damping = Regime == rgDamping;
  const bool outer4 = damping || Regime == rgDeadZone;
  if (outer4)
    PlaceMarker(4, mR);
  PlaceMarker(3, mR);
  if (damping)
    PlaceMarker(2, mR);
  PlaceMarker(1, mR);
  if (damping)
    PlaceMarker(0, mR);
  const long a = mL + (mR - mL) / 3;
  const long b = mL + (mR - mL) * 2 / 3;
  if (outer4)
    PlaceMarker(0, a - 1);
  PlaceMarker(1, a);
  if (damping)
    PlaceMarker(2, a + (b - a) / 2);
  PlaceMarker(3, b);
  if (damping)
    PlaceMarker(4, b + 1);
}

void TRefBox::ShiftMarker(int index, int direction)
{
  TMarkersBox* mb = MarkersBox;
  int s;
  // With a delay of 10 the first eleven steps are slow, as the count is tested before it is
  // raised. A call with direction 0 does not count.
  if (RepeatMouse > MarkerAccelDelay) {
    s = static_cast<int>(mb->PositionsInPixels(MarkerMoveSpeedHi));
  } else {
    if (direction != 0)
      ++RepeatMouse;
    s = static_cast<int>(mb->PositionsInPixels(MarkerMoveSpeedLo));
  }
  // A negative index stands for all markers together.
  if (index < 0) {
    if (direction != 0)
      mb->ShiftMarkers(s * direction);
    else
      mb->ShiftMarker(1, 0, true);
    return;
  }
  if (!mb->GetMarker(index))
    return;
  if (AutoMarkerJamp) {
    // The marker is brought to the border it would enter by, and the normal step below is still
    // added.
    if (direction < 0 && MarkerPos(index) > GetXBorderMax())
      PlaceMarker(index, GetXBorderMax());
    if (direction > 0 && MarkerPos(index) < GetXBorderMin())
      PlaceMarker(index, GetXBorderMin());
  }
  mb->ShiftMarker(index, s * direction, true);
}

// A quarter of the visible range in scroll bar units; data of no width
// gives a page of 1.
int TRefBox::KeyPage(bool horizontal) const
{
  const TMarkersBox* mb = MarkersBox;
  const TScrollBar* bar = horizontal ? HorzScrollBar : VertScrollBar;
  const double visible =
      horizontal ? mb->GetXBorderMax() - mb->GetXBorderMin() : mb->GetYBorderMax() - mb->GetYBorderMin();
  const double full = horizontal ? mb->GetXValueMax() - mb->GetXValueMin() : mb->GetYValueMax() - mb->GetYValueMin();
  if (full == 0)
    return 1;
  // With 2000 of 10000 visible and a bar from 0 to 1000 the page is 2000 * 0.25 * 1000 / 10000 =
  // 50. The minimum of 1 keeps a deep zoom from making the keys do nothing.
  return std::max(1, static_cast<int>(visible * 0.25 * (bar->Max() - bar->Min()) / full));
}

void TRefBox::KeyArrow(WORD key, int s)
{
  TMarkersBox* mb = MarkersBox;
  const bool shift = KeyHeld(VK_SHIFT), ctrl = KeyHeld(VK_CONTROL), alt = KeyHeld(VK_MENU);
  const bool left = key == VK_LEFT, right = key == VK_RIGHT, up = key == VK_UP;
  // Up and Right toward larger positions, Left and Down toward smaller.
  const int sign = (right || up) ? 1 : -1;
  // The order sets the priority: locked markers move together whatever is held, then Shift, Ctrl
  // and Alt are tried.
  if (mb->IsLocked()) {
    mb->ShiftMarkers(sign * s);
  } else if (shift) {
    // Left and Up share marker 0, Right and Down marker 4, so each marker has one key for either
    // direction. Without modifiers markers 1 and 3 are shared out in the same way.
    mb->ShiftMarker((left || up) ? 0 : 4, sign * s, true);
  } else if (ctrl) {
    if (left || right)
      mb->ShiftMarker(2, sign * s, true);
    else
      mb->ShiftMarkers(sign * s);
  } else if (alt) {
    const bool horizontal = left || right;
    const int page = KeyPage(horizontal);
    // Up scrolls toward the lower end of the bar, so sign, which is positive for Up, cannot be
    // used here.
    ScrollBy((left || up) ? -page : page, horizontal, true);
  } else {
    const int index = (left || up) ? 1 : 3;
    if (!mb->GetMarker(index)->GetVisible())
      return;
    // Unlike in ShiftMarker, the jump to the border takes the place of the step.
    if (AutoMarkerJamp && sign < 0 && MarkerPos(index) > GetXBorderMax())
      PlaceMarker(index, GetXBorderMax());
    else if (AutoMarkerJamp && sign > 0 && MarkerPos(index) < GetXBorderMin())
      PlaceMarker(index, GetXBorderMin());
    else
      mb->ShiftMarker(index, sign * s, true);
  }
}

void TRefBox::ProcessMessage(MSG& msg, bool& Handled)
{
  // Letting go of a key ends the acceleration. The SYSKEY messages are needed because arrows
  // pressed with Alt arrive as those.
  if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
    KeyRepeatCount = 0;
    return;
  }
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
    return;
  TMarkersBox* mb = MarkersBox;
  int s;
  if (KeyRepeatCount > MarkerAccelDelay) {
    s = static_cast<int>(mb->PositionsInPixels(MarkerMoveSpeedHi));
  } else {
    ++KeyRepeatCount;
    s = static_cast<int>(mb->PositionsInPixels(MarkerMoveSpeedLo));
  }
  Handled = false;
  const WORD key = static_cast<WORD>(msg.wParam);
  if (key != VK_LEFT && key != VK_RIGHT && key != VK_UP && key != VK_DOWN)
    return;
  KeyArrow(key, s);
  // Stops the message here, so the focused control does not act on the arrow as well.
  Handled = true;
}

void TRefBox::DoMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
  if (!ReadyForDrawing)
    return;
  Moved = false;
  PressPoint = LastPoint = TPoint(X, Y);
  // The owner hears of the press before a marker moves, so it still sees the old positions.
  if (OnMouseDown)
    OnMouseDown(Sender, Button, Shift, X, Y);
  TMarkersBox* mb = MarkersBox;
  if (Shift.Contains(ssAlt) || ExtRegime == erTouchScr) {
    if (Button == mbLeft) {
      // An event mark under the pointer takes the press; a band starts only where there is none.
      EventMarkHit = EventBar.DoMouseDown(Button, X, Y);
      if (!EventMarkHit)
        RubberBand->MouseDown(Button, Shift, X, Y);
    } else if (Button == mbRight) {
      Panning = true;
      // With the mouse captured, moves and the release still arrive when the pointer leaves the
      // box.
      mb->MouseCaptureControl(true, crDrag);
    }
    return;
  }
  const long position = static_cast<long>(mb->PixelToPosition(X));
  if (Shift.Contains(ssCtrl) && Regime == rgDamping) {
    PlaceMarker(2, position);
  } else if (Shift.Contains(ssShift) && (Regime == rgDamping || Regime == rgDeadZone)) {
    if (Button == mbLeft)
      PlaceMarker(0, position);
    else if (Button == mbRight && Regime == rgDamping)
      PlaceMarker(4, position);
  } else if (!Shift.Contains(ssShift) && !Shift.Contains(ssCtrl)) {
    EventMarkHit = EventBar.DoMouseDown(Button, X, Y);
    if (EventMarkHit)
      return;
    if (Button == mbLeft && mb->GetMarker(1)->GetVisible())
      PlaceMarker(1, position);
    if (Button == mbRight && mb->GetMarker(3)->GetVisible())
      PlaceMarker(3, position);
  }
}

void TRefBox::DoMouseMove(TObject*, TShiftState Shift, int X, int Y)
{
  // Measured from the press on both axes: after a press at 100, 100 a move to 102, 102 is still a
  // tap, while 103, 100 is a drag.
  if (std::abs(X - PressPoint.X) < TapSlop && std::abs(Y - PressPoint.Y) < TapSlop)
    return;
  Moved = true;
  if (Panning) {
    // Old point minus new point: a pointer moving 5 pixels to the right gives -5, the borders go
    // down and the picture follows the pointer.
    ViewAreaOffset(LastPoint.X - X, LastPoint.Y - Y);
    LastPoint = TPoint(X, Y);
  } else if (RubberBand->IsActive()) {
    RubberBand->MouseMove(Shift, X, Y);
  }
}

void TRefBox::Tap(TMouseButton Button, int X)
{
  TMarkersBox* mb = MarkersBox;
  auto at = [mb](int column) { return static_cast<long>(mb->PixelToPosition(column)); };
  if (Regime != rgDamping) {
    if (Button == mbLeft && mb->GetMarker(1)->GetVisible() && !EventMarkHit)
      PlaceMarker(1, at(X));
    if (Button == mbRight && mb->GetMarker(3)->GetVisible())
      PlaceMarker(3, at(X));
    return;
  }
  // Both branches change the lock, so its state is kept and put back at the end.
  const bool locked = mb->IsLocked();
  if (Button == mbLeft && !EventMarkHit) {
    mb->LockMarkers();
    PlaceMarker(2, at(X));
  } else if (Button == mbRight) {
    mb->UnlockMarkers();
    // Parks all markers in ascending order at the start of the data, then places them from 4 down
    // to 0, so none crosses another. A tap at column 300 asks for columns 460, 330, 300, 290 and
    // 120.
    for (int i = 0; i < MarkerCount; ++i)
      PlaceMarker(i, GetXValueMin() + i);
    const int x = PressPoint.X;
    PlaceMarker(4, at(x + 160));
    PlaceMarker(3, at(x + 30));
    PlaceMarker(2, at(x));
    PlaceMarker(1, at(x - 10));
    PlaceMarker(0, at(x - 180));
  }
  if (locked)
    mb->LockMarkers();
  else
    mb->UnlockMarkers();
}

void TRefBox::DoMouseUp(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y)
{
  // The release of any button ends the pan.
  if (Panning) {
    Panning = false;
    MarkersBox->MouseCaptureControl(false, crDefault);
  } else if (RubberBand->IsActive()) {
    RubberBand->MouseUp(Button, Shift, X, Y);
  }
  // A tap also began a band, but with so little movement it stays below the minimum size and does
  // not zoom.
  if (ExtRegime == erTouchScr && !Moved)
    Tap(Button, X);
  if (OnMouseUp)
    OnMouseUp(this, Button, Shift, X, Y);
}
