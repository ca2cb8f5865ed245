// The plot's arrow keys, stylus, timers and event navigation.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/EventsView.h"
#include "appcore/Ref.h"
#include "appcore/SchemePens.h"
#include "devui/FatalAssertion.h"
#include "devui/SelectionFrame.h"
#include "traceview/EventMarks.h"
#include "traceview/EventsTable.h"
#include "traceview/TracePlotCtrl.h"
#include "traceview/TracePlotHost.h"

namespace {

constexpr const char* kAssertSource = "TracePlotCtrl";
constexpr int kSpliceRegime = 3;
// ReleaseAt takes a drag as a frame only when it exceeds this in both directions: 11 by 11 pixels
// counts, while 40 by 10 goes on to the tap handling.
constexpr int kFrameMinimum = 10;
constexpr int kZoomFrameMinimum = 9;

// One plot on the instrument: the press is shared by all of them.
CPoint pressPoint{0, 0};
// Set by a press that hits an event mark and reset at the start of the next press. While it is
// set, ReleaseAt leaves markers and the frame alone.
bool eventMarkPress = false;

// The search starts before the first row and gives -1 when no row is selected, so callers must
// test for a negative index.
int SelectedRow(CEventsTable& table) { return table.List().GetNextItem(-1, LVNI_SELECTED); }

}  // namespace

// ---- keys ----

double CTracePlotCtrl::CurrentMarkerStep() const
{
  // The step goes through the current horizontal scale, so the distance in samples follows the
  // zoom. The faster step applies from the first tick of the speed-up timer until
  // StopMovingSpeedup.
  return ScaleXToSamples(speedUp ? markerStepFast : markerStepNormal);
}

// Handles one key press or repeat; what it does depends on markersMode. The four arrow handlers
// share movingSpeedupTimer, so going from one arrow to another without StopMovingSpeedup in
// between keeps the speed already reached.
LRESULT CTracePlotCtrl::OnArrowLeft()
{
  // The timer is started only when none is running. Calling SetTimer again on each key repeat
  // would restart the period, and with quick repeats the faster step would not be reached.
  if (movingSpeedupTimer == 0) {
    movingSpeedupTimer = SetTimer(kMovingSpeedupTimer, kMovingSpeedupPeriod, nullptr);
    FATAL_ASSERT_TEXT(movingSpeedupTimer, "movingSpeedupTimer");
  }
  switch (markersMode) {
  case ModeMarkers:
    MoveActiveMarkerLeft();
    break;
  case ModeEvents:
    SelectPreviousEvent();
    break;
  case ModeScroll:
    // A left step is shorter than a right one.
    ScrollTo(m_HScrollBar->GetScrollPos() - std::max(1, ScrollStep(true, 0.15)), true);
    break;
  case ModeZoom:
    Zoom(5, 0);
    break;
  default:
    break;
  }
  return 1;
}

LRESULT CTracePlotCtrl::OnArrowRight()
{
  if (movingSpeedupTimer == 0) {
    movingSpeedupTimer = SetTimer(kMovingSpeedupTimer, kMovingSpeedupPeriod, nullptr);
    FATAL_ASSERT_TEXT(movingSpeedupTimer, "movingSpeedupTimer");
  }
  switch (markersMode) {
  case ModeMarkers:
    MoveActiveMarkerRight();
    break;
  case ModeEvents:
    SelectNextEvent();
    break;
  case ModeScroll:
    // The floor of 1 keeps the key working when a quarter of the window rounds down to no scroll
    // position at all.
    ScrollTo(m_HScrollBar->GetScrollPos() + std::max(1, ScrollStep(true, 0.25)), true);
    break;
  case ModeZoom:
    Zoom(3, 0);
    break;
  default:
    break;
  }
  return 1;
}

LRESULT CTracePlotCtrl::OnArrowUp()
{
  if (movingSpeedupTimer == 0) {
    movingSpeedupTimer = SetTimer(kMovingSpeedupTimer, kMovingSpeedupPeriod, nullptr);
    FATAL_ASSERT_TEXT(movingSpeedupTimer, "movingSpeedupTimer");
  }
  switch (markersMode) {
  // Left and right already move the marker or the event selection in these two modes, which leaves
  // up and down for zooming, with both arguments given at once.
  case ModeMarkers:
  case ModeEvents:
    Zoom(3, 3);
    break;
  case ModeScroll:
    ScrollTo(m_VScrollBar->GetScrollPos() - ScrollStep(false, 0.25), false);
    break;
  case ModeZoom:
    Zoom(0, 3);
    break;
  default:
    break;
  }
  return 1;
}

LRESULT CTracePlotCtrl::OnArrowDown()
{
  if (movingSpeedupTimer == 0) {
    movingSpeedupTimer = SetTimer(kMovingSpeedupTimer, kMovingSpeedupPeriod, nullptr);
    FATAL_ASSERT_TEXT(movingSpeedupTimer, "movingSpeedupTimer");
  }
  switch (markersMode) {
  case ModeMarkers:
  case ModeEvents:
    Zoom(5, 5);
    break;
  case ModeScroll:
    ScrollTo(m_VScrollBar->GetScrollPos() + ScrollStep(false, 0.25), false);
    break;
  case ModeZoom:
    Zoom(0, 5);
    break;
  default:
    break;
  }
  return 1;
}

// Ends the run of key repeats. The timer id goes back to 0 because the arrow handlers read 0 as
// "not running", and speedUp is cleared so that the next press begins with the normal step. It may
// be called with no timer running.
void CTracePlotCtrl::StopMovingSpeedup()
{
  if (movingSpeedupTimer != 0) {
    FATAL_ASSERT_TEXT(KillTimer(movingSpeedupTimer), "KillTimer(movingSpeedupTimer)");
    movingSpeedupTimer = 0;
  }
  speedUp = false;
}

void CTracePlotCtrl::OnTimer(UINT_PTR id)
{
  // The speed-up timer is not stopped here. Later ticks just set the flag again until
  // StopMovingSpeedup kills the timer.
  if (id == kMovingSpeedupTimer)
    speedUp = true;
  else if (id == kHoldTimer)
    OnHoldTimer();
}

void CTracePlotCtrl::MoveActiveMarkerRight() { MoveActiveMarker(true); }

void CTracePlotCtrl::MoveActiveMarkerLeft() { MoveActiveMarker(false); }

// Returns a signed displacement for MoveAllBy, not a position. When the whole group is out of
// sight it is brought back whichever arrow was pressed; otherwise the group moves one step in the
// direction of the key.
int32_t CTracePlotCtrl::GroupTarget(bool right) const
{
  // Where the group goes when it lies outside the window: the marker that
  // lands and the fraction of the window it lands at, or one marker step.
  const auto pos = [this](int i) { return static_cast<int64_t>(markersSet->GetMarker(i)->position); };
  // Positions are widened to 64 bits because the difference of two 32-bit positions may not fit in
  // 32 bits.
  const int64_t left = view.windowLeft;
  const int64_t rightEdge = view.windowRight;
  const auto leftOf = [&](int i) { return pos(i) < left; };
  const auto rightOf = [&](int i) { return pos(i) > rightEdge; };
  const auto inside = [&](int i) { return !leftOf(i) && !rightOf(i); };
  const double edge = SampleToClientX(view.windowRight);
  // Turns a fraction of the window's width on screen into a position. With a window of 1000 to
  // 5000 drawn from client x 0, q(0.25) is 2000.
  const auto q = [&](double f) { return static_cast<int64_t>(ToPlotUnits(ClientXToSample(f * edge))); };
  const int64_t step = ToPlotUnits(CurrentMarkerStep());
  const int first = regime == kSpliceRegime ? MarkerOuterLeft : MarkerA;
  const int last = regime == kSpliceRegime ? MarkerOuterRight : MarkerB;
  // In the splice regime the outer markers can lie on both sides of the window while A, B or the
  // centre is still in view. The group then counts as visible and takes a plain step instead of
  // jumping.
  const bool middleOut = regime != kSpliceRegime || (!inside(MarkerCentre) && !inside(MarkerB) && !inside(MarkerA));
  // The marker brought to the middle when the group straddles the window. Outside the splice
  // regime it is A for a move right and B for a move left.
  const int centred = regime == kSpliceRegime ? MarkerCentre : (right ? MarkerA : MarkerB);
  int64_t delta = 0;
  // With a window of 1000 to 5000, A at 200 and B at 600, the last marker lands at 2000: the
  // displacement is 2000 - 600 = 1400, and A follows to 1600.
  if (leftOf(first) && leftOf(last))
    delta = q(0.25) - pos(last);
  else if (rightOf(first) && rightOf(last))
    delta = q(0.75) - pos(first);
  else if (leftOf(first) && rightOf(last) && middleOut)
    delta = q(0.5) - pos(centred);
  else
    delta = right ? step : -step;
  // MoveAllBy gets a 32-bit displacement, so a larger one is cut to the limit instead of wrapping
  // round to the other sign.
  return static_cast<int32_t>(std::clamp<int64_t>(delta, INT32_MIN, INT32_MAX));
}

// Moves one marker, or the whole group when the index is negative, and scrolls the window when the
// edge is reached. Both arrow directions share this code; "near" and "far" below are relative to
// the direction of travel.
void CTracePlotCtrl::MoveActiveMarker(bool right)
{
  if (VisibleActiveRef() == nullptr)
    return;
  // levelFollow is switched on just for this move and put back at the end. A return added in
  // between would have to restore it too.
  const bool savedFollow = levelFollow;
  levelFollow = true;
  const int scrollStep = std::max(1, ScrollStep(true, 0.25));
  const int32_t step = ToPlotUnits(CurrentMarkerStep());
  if (activeMarkerIndex >= 0) {
    CMarker* marker = markersSet->GetMarker(activeMarkerIndex);
    // In a window of 1000 to 5000 the quarter is 1000, so for a move right nearEdge is 2000 and
    // farEdge 4000. A marker at 300 jumps to 2000, and one at 9000 comes back to 4000 rather than
    // going further away.
    const int64_t quarter = (static_cast<int64_t>(view.windowRight) - view.windowLeft) / 4;
    const int32_t nearEdge = static_cast<int32_t>(right ? view.windowLeft + quarter : view.windowRight - quarter);
    const int32_t farEdge = static_cast<int32_t>(right ? view.windowRight - quarter : view.windowLeft + quarter);
    const bool behind = right ? marker->position < view.windowLeft : marker->position > view.windowRight;
    const bool ahead = right ? marker->position > view.windowRight : marker->position < view.windowLeft;
    if (behind)
      markersSet->MoveMarker(activeMarkerIndex, nearEdge);
    else if (ahead)
      markersSet->MoveMarker(activeMarkerIndex, farEdge);
    else
      markersSet->MoveMarkerBy(activeMarkerIndex, right ? step : -step);
    const bool atEdge = right ? marker->position >= view.windowRight : marker->position <= view.windowLeft;
    if (atEdge) {
      // Scroll first, then place the marker: the window edge is read from view after ScrollTo, so
      // the marker ends on the edge of the scrolled window and not on the old one.
      ScrollTo(m_HScrollBar->GetScrollPos() + (right ? scrollStep : -scrollStep), true);
      markersSet->MoveMarker(activeMarkerIndex, right ? view.windowRight : view.windowLeft);
    }
  } else {
    // The group moves before a reference marker is chosen, so the tests below see the new
    // positions.
    markersSet->MoveAllBy(GroupTarget(right));
    const auto strictlyInside = [this](int i) {
      const int32_t p = markersSet->GetMarker(i)->position;
      return p > view.windowLeft && p < view.windowRight;
    };
    const auto inside = [this](int i) {
      const int32_t p = markersSet->GetMarker(i)->position;
      return p >= view.windowLeft && p <= view.windowRight;
    };
    int reference = 0;
    // Picks the marker whose distance from the window edge decides about scrolling. In the splice
    // regime it is the leading outer marker, unless the three middle ones are out of view and the
    // trailing outer one is still inside.
    if (regime == kSpliceRegime) {
      const int nearOuter = right ? MarkerOuterLeft : MarkerOuterRight;
      const int farOuter = right ? MarkerOuterRight : MarkerOuterLeft;
      const bool middleOut = !inside(MarkerCentre) && !inside(MarkerB) && !inside(MarkerA);
      reference = middleOut && strictlyInside(nearOuter) ? nearOuter : farOuter;
    } else {
      const int nearMarker = right ? MarkerA : MarkerB;
      // The trailing marker is preferred: on a move right, B may leave the window while A is
      // inside, and scrolling waits until A nears the edge.
      reference = strictlyInside(nearMarker) ? nearMarker : (right ? MarkerB : MarkerA);
    }
    const double x = SampleToClientX(markersSet->GetMarker(reference)->position);
    // Scrolling starts within 10 pixels of the edge. With the right edge at x 240, a marker at 231
    // scrolls the window and one at 230 does not.
    if (right ? x + 10.0 > SampleToClientX(view.windowRight) : x - 10.0 < SampleToClientX(view.windowLeft))
      ScrollTo(m_HScrollBar->GetScrollPos() + (right ? scrollStep : -scrollStep), true);
  }
  // With the table open, the event highlight follows the marker. The move-event dialog suspends
  // this. For the group SelectNearestEvent returns without effect, as there is no single position
  // to compare.
  if (parent->IsEventsTableShown() && !parent->IsMoveEventDialogShown())
    SelectNearestEvent();
  levelFollow = savedFollow;
}

// ---- stylus ----

void CTracePlotCtrl::OnLButtonDown(UINT flags, CPoint point)
{
  // A press is offered to the event marks first, then to the markers, and only then to the
  // selection frame, so a mark wins where it overlaps a marker.
  CCEMorvikReflectDoc& doc = Document();
  if (doc.refsList.GetRefCount() == 0)
    return;
  // The client rectangle is stored together with the timer; OnHoldTimer compares the pointer with
  // it to notice a stylus that slid off the plot.
  if (holdTimer == 0) {
    holdTimer = SetTimer(kHoldTimer, kHoldTimerPeriod, nullptr);
    pressClient = Client();
  }
  eventMarkPress = false;
  pressPoint = point;
  if (!parent->IsMoveEventDialogShown() && eventMarks->HitTest(point.x, point.y)) {
    eventMarkPress = true;
    return;
  }
  const int32_t p = ToPlotUnits(ClientXToSample(point.x));
  // The tolerance is scaled to samples at the current zoom, because the marker search compares
  // positions and not pixels.
  CMarker* hit = markersSet->FindMarkerAt(p, ToPlotUnits(ScaleXToSamples(hitTolerance)), point.y);
  if (hit == nullptr) {
    if (selectionFrame->active)
      selectionFrame->Start(point.x, point.y);
    CWnd::OnLButtonDown(flags, point);
    return;
  }
  markersSet->dragging = true;
  markersSet->draggedIndex = hit->id;
  // With the capture held, moves and the release still arrive when the stylus leaves the plot.
  // ReleaseAt gives it back.
  SetCapture();
  if (pens->markerCursor != nullptr)
    ::SetCursor(pens->markerCursor);
  // With the whole group active, the press only chooses the marker to drag by; nothing moves until
  // OnMouseMove. Otherwise the marker that was hit becomes the active one and goes to the stylus
  // at once.
  if (activeMarkerIndex != kAllMarkers) {
    const bool changed = hit->id != activeMarkerIndex;
    SetActiveMarkerIndex(hit->id);
    markersSet->MoveMarker(hit->id, p);
    if (changed) {
      Invalidate(FALSE);
      UpdateMarkersCaption();
    }
  }
}

void CTracePlotCtrl::OnMouseMove(UINT, CPoint point)
{
  if (Document().refsList.GetRefCount() == 0)
    return;
  const int32_t p = ToPlotUnits(ClientXToSample(point.x));
  if (!markersSet->dragging) {
    if (selectionFrame->tracking) {
      selectionFrame->Track(point.x, point.y);
      return;
    }
    // The hover test looks at the top edge for the outer markers.
    CMarker* hit = markersSet->FindMarkerAt(p, ToPlotUnits(ScaleXToSamples(hitTolerance)), 0);
    HCURSOR cursor = hit != nullptr ? pens->markerCursor : pens->arrowCursor;
    if (cursor != nullptr)
      ::SetCursor(cursor);
    return;
  }
  CMarker* dragged = markersSet->GetMarker(markersSet->draggedIndex);
  if (dragged == nullptr)
    return;
  // The group moves by the gap between the stylus and the dragged marker: stylus at 3200 and
  // marker at 3000 shift every marker by 200, which keeps their spacing.
  if (activeMarkerIndex == kAllMarkers)
    markersSet->MoveAllBy(
        static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(p) - dragged->position, INT32_MIN, INT32_MAX)));
  else
    markersSet->MoveMarker(dragged->id, p);
  // Scroll mode has the overlays drawn into the picture, so a marker move needs a full repaint
  // there.
  if (markersMode == ModeScroll)
    Invalidate(FALSE);
}

void CTracePlotCtrl::OnLButtonUp(UINT flags, CPoint point)
{
  if (Document().refsList.GetRefCount() == 0)
    return;
  ReleaseAt(point);
  CWnd::OnLButtonUp(flags, point);
}

// Ends a press, either from OnLButtonUp or from OnHoldTimer when the stylus has left. The cases
// are tried in order: event mark, marker drag, selection frame, and last a plain tap that moves
// markers. An open move-event dialog gets the focus back on each way out.
void CTracePlotCtrl::ReleaseAt(CPoint point)
{
  const bool dialogShown = parent->IsMoveEventDialogShown();
  if (eventMarkPress) {
    if (dialogShown)
      parent->FocusMoveEventDialog();
    return;
  }
  if (holdTimer != 0) {
    KillTimer(holdTimer);
    holdTimer = 0;
  }
  // OnLButtonDown and OnMouseMove have already put the markers in place, so a drag needs only its
  // cursor and capture undone.
  if (markersSet->dragging) {
    markersSet->dragging = false;
    if (pens->arrowCursor != nullptr)
      ::SetCursor(pens->arrowCursor);
    ReleaseCapture();
    if (dialogShown)
      parent->FocusMoveEventDialog();
    return;
  }
  if (selectionFrame->tracking) {
    const bool large =
        std::abs(point.x - pressPoint.x) > kFrameMinimum && std::abs(point.y - pressPoint.y) > kFrameMinimum;
    // Finish is called for a small frame as well, and the press then goes on as a tap at the
    // release point.
    selectionFrame->Finish(point.x, point.y);
    if (large) {
      if (dialogShown)
        parent->FocusMoveEventDialog();
      return;
    }
  }
  const int32_t p = ToPlotUnits(ClientXToSample(point.x));
  if (activeMarkerIndex != kAllMarkers) {
    int reached = -1;
    // A marker reported in reached becomes active and goes to the tap. With a nonzero result but
    // no such marker, the active one goes there. A zero result with reached still -1 changes
    // nothing.
    if (markersSet->FindReachedMarker(activeMarkerIndex, p, reached) != 0 || reached != -1) {
      if (reached != -1) {
        const bool changed = reached != activeMarkerIndex;
        SetActiveMarkerIndex(reached);
        markersSet->MoveMarker(reached, p);
        if (changed) {
          Invalidate(FALSE);
          UpdateMarkersCaption();
        }
      } else {
        markersSet->MoveMarker(activeMarkerIndex, p);
      }
    }
  } else if (p >= view.rangeLeft && p <= view.rangeRight) {
    // For the group, one marker lands on the tap and the rest keep their distance from it. In the
    // splice regime that is the centre marker.
    int target = MarkerCentre;
    if (regime != kSpliceRegime) {
      const int64_t toA = std::llabs(static_cast<int64_t>(p) - markersSet->GetMarker(MarkerA)->position);
      const int64_t toB = std::llabs(static_cast<int64_t>(p) - markersSet->GetMarker(MarkerB)->position);
      // The nearer marker is taken, and A on a tie. With A at 1000, B at 3000 and a tap at 2600, B
      // is nearer, and the shift of -400 puts A at 600 and B at 2600.
      target = toB < toA ? MarkerB : MarkerA;
    }
    markersSet->MoveAllBy(static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(p) - markersSet->GetMarker(target)->position, INT32_MIN, INT32_MAX)));
    CMarker* last = markersSet->GetMarker(regime == kSpliceRegime ? MarkerOuterRight : MarkerB);
    last->SetVisible(false);
    last->SetVisible(true);
  }
  markersSet->dragging = false;
  if (dialogShown)
    parent->FocusMoveEventDialog();
  if (markersMode == ModeScroll)
    Invalidate(FALSE);
}

// Runs periodically during a press. While the pointer is over this plot it does nothing; once it
// has left, or another window lies on top, the press is ended as if released at the nearest point
// inside.
void CTracePlotCtrl::OnHoldTimer()
{
  CPoint screen;
  ::GetCursorPos(&screen);
  CPoint client = screen;
  ScreenToClient(&client);
  const CRect saved(pressClient);
  if (saved.PtInRect(client) && ::WindowFromPoint(screen) == m_hWnd)
    return;
  if (holdTimer != 0) {
    KillTimer(holdTimer);
    holdTimer = 0;
  }
  // The right and bottom of a rectangle lie just outside it: with 0 to 240, an x of 250 becomes
  // 239. The inner max keeps the upper bound from falling below the lower one for an empty
  // rectangle, which std::clamp does not allow.
  client.x = std::clamp(client.x, saved.left, std::max(saved.left, saved.right - 1));
  client.y = std::clamp(client.y, saved.top, std::max(saved.top, saved.bottom - 1));
  ReleaseAt(client);
}

LRESULT CTracePlotCtrl::OnSelectionFinished(WPARAM, LPARAM)
{
  const CSelectionFrame::Result frame = selectionFrame->result;
  const int sx = frame.x1;
  const int ex = frame.x2;
  const int sy = frame.y1;
  const int ey = frame.y2;
  eventZoomLevel = 0;
  // Must be stored before zoomAxis runs, since that writes straight into view.
  previousWindow = view;
  const bool whole = view.windowLeft == view.rangeLeft && view.windowRight == view.rangeRight &&
                     view.windowTop == view.rangeTop && view.windowBottom == view.rangeBottom;
  // A frame drawn up and to the left asks for the full range. If that is already shown, a repaint
  // is enough to remove the frame.
  if (whole && ex < sx && ey < sy) {
    Invalidate(FALSE);
    return 0;
  }
  if (std::abs(ex - sx) <= kZoomFrameMinimum || std::abs(ey - sy) <= kZoomFrameMinimum) {
    selectionFrame->EraseResult();
    return 0;
  }
  const auto zoomAxis = [this](bool backward, bool otherBackward, int from, int to, int32_t& lo, int32_t& hi,
                               int32_t min, int32_t max, double maxZoom, bool horizontal) {
    // An axis drawn backwards is reset to its full range only if the other one is backwards too. A
    // drag from (50, 80) to (150, 30) therefore zooms horizontally and leaves the vertical window
    // as it is.
    if (backward) {
      if (!otherBackward)
        return;
      lo = min;
      hi = horizontal ? zoomLimit : max;
    } else {
      // Both ends from the window as it was.
      const int32_t first = ToPlotUnits(horizontal ? ClientXToSample(from) : ClientYToLevel(from));
      const int32_t second = ToPlotUnits(horizontal ? ClientXToSample(to) : ClientYToLevel(to));
      // lo and hi refer to fields of view, which the conversions depend on. Writing lo before the
      // second conversion would measure the far end in a half-changed window.
      lo = first;
      hi = second;
      // Both ends can round to the same position at a high zoom; the extra unit keeps the window
      // from having zero width.
      if (lo == hi)
        hi = lo + 1;
    }
    const int32_t centre = static_cast<int32_t>((static_cast<int64_t>(lo) + hi) / 2);
    NormaliseWindow(lo, hi, centre, min, horizontal ? zoomLimit : max, maxZoom);
  };
  zoomAxis(ex < sx, ey < sy, sx, ex, view.windowLeft, view.windowRight, view.rangeLeft, view.rangeRight, maxZoomX,
           true);
  zoomAxis(ey < sy, ex < sx, sy, ey, view.windowTop, view.windowBottom, view.rangeTop, view.rangeBottom, maxZoomY,
           false);
  CopyViewToMarkers();
  UpdateScrollBar(true);
  UpdateScrollBar(false);
  AfterWindowChange();
  return 1;
}

// ---- event navigation ----

void CTracePlotCtrl::SelectEventAt(int index, bool highlightFirst)
{
  // Expects an index already limited to the table's rows. The flag only decides whether the mark
  // is highlighted before or after the plot is centred and the marker moved.
  if (highlightFirst)
    eventMarks->SetActiveEvent(index);
  CenterOnEvent(index);
  MoveActiveMarkerToEvent(index);
  if (!highlightFirst)
    eventMarks->SetActiveEvent(index);
  eventsTable->SelectEvent(index);
  if (eventsTable->m_hWnd != nullptr)
    eventsTable->Invalidate(FALSE);
}

void CTracePlotCtrl::SelectPreviousEvent()
{
  const int rows = eventsTable->GetEventsNum();
  const int selected = SelectedRow(*eventsTable);
  if (rows == 0 || selected < 0)
    return;
  // On the first row the index stays 0, so the key centres the first event again.
  SelectEventAt(std::max(selected - 1, 0), true);
}

void CTracePlotCtrl::SelectNextEvent()
{
  const int rows = eventsTable->GetEventsNum();
  const int selectedEventIndex = SelectedRow(*eventsTable);
  if (rows == 0 || selectedEventIndex < 0)
    return;
  FATAL_ASSERT(selectedEventIndex + 1 <= eventsTable->GetEventsNum());
  // With 5 rows and row 4 selected, min(5, 4) gives 4: the last event is selected again rather
  // than passed.
  SelectEventAt(std::min(selectedEventIndex + 1, rows - 1), false);
}

void CTracePlotCtrl::SelectCurrentEvent()
{
  const int rows = eventsTable->GetEventsNum();
  const int selectedEventIndex = SelectedRow(*eventsTable);
  if (rows == 0 || selectedEventIndex < 0)
    return;
  FATAL_ASSERT(selectedEventIndex < eventsTable->GetEventsNum());
  SelectEventAt(selectedEventIndex, false);
}

void CTracePlotCtrl::SelectLastEvent()
{
  const int rows = eventsTable->GetEventsNum();
  if (rows == 0)
    return;
  const int last = rows - 1;
  CenterOnEvent(last);
  MoveActiveMarkerToEvent(last);
  eventMarks->SetActiveEvent(last);
  // A negative activeIndex after SetActiveEvent means that no mark is active; the table then falls
  // back to its first row and takes the focus.
  if (eventMarks->activeIndex < 0) {
    if (eventsTable->List().m_hWnd != nullptr)
      eventsTable->List().SetFocus();
    eventsTable->SelectEvent(0);
  }
  needsRebuild = true;
  if (m_hWnd != nullptr)
    Invalidate(FALSE);
}

void CTracePlotCtrl::MoveActiveMarkerToEvent(int eventIndex)
{
  CRef* ref = VisibleActiveRef();
  if (ref == nullptr || activeMarkerIndex < 0 || eventIndex < 0 || eventIndex >= ref->GetEventsView().GetEventsNum())
    return;
  const KeyEventRecord event = ref->GetEventsView().GetEvent(eventIndex);
  // Event positions are in kilometres and marker positions in units of 1e-5 km, so 12.5 km becomes
  // 1250000.
  markersSet->GetMarker(activeMarkerIndex)->SetPosition(ToPlotUnits(event.position * 100000.0));
}

void CTracePlotCtrl::SelectNearestEvent()
{
  CRef* ref = VisibleActiveRef();
  if (ref == nullptr || activeMarkerIndex < 0)
    return;
  const CEventsView& events = ref->GetEventsView();
  const int count = events.GetEventsNum();
  if (count == 0)
    return;
  const double markerKm = markersSet->GetMarker(activeMarkerIndex)->position * 1e-5;
  double best = DBL_MAX;
  int nearest = -1;
  for (int i = 0; i < count; ++i) {
    const double distance = std::fabs(events.GetEvent(i).position - markerKm);
    // The last of equal distances wins; NaN never does.
    if (distance <= best) {
      best = distance;
      nearest = i;
    }
  }
  // nearest is still -1 if every distance was NaN, and the highlight then stays where it was.
  if (nearest >= 0)
    eventMarks->SetActiveEvent(nearest);
}

LRESULT CTracePlotCtrl::OnEventMarkSelected(WPARAM index, LPARAM)
{
  const int i = static_cast<int>(index);
  // The marks and the table are checked separately because their counts may differ, for instance
  // while one of them is being refilled.
  if (i < 0 || i >= eventMarks->GetCount() || eventMarks->GetItem(i) == nullptr || i >= eventsTable->GetEventsNum())
    return 0;
  eventsTable->SelectEvent(i);
  return 1;
}
