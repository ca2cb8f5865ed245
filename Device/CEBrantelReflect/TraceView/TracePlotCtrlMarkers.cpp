// The plot's markers, regimes, approximation lines and marker values.
#include <algorithm>

#include "analysis/EventParameters.h"
#include "analysis/LineFits.h"
#include "analysis/LineGeometry.h"
#include "analysis/LinkTotals.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/EventsView.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/Ref.h"
#include "appcore/SchemePens.h"
#include "appcore/TraceViewResources.h"
#include "devui/FatalAssertion.h"
#include "devui/StringUtils.h"
#include "sor/TLenUnit.h"
#include "traceview/DistanceText.h"
#include "traceview/MarkerSpan.h"
#include "traceview/MarkersInfoBar.h"
#include "traceview/PrevDialog.h"
#include "traceview/TracePlotCtrl.h"
#include "traceview/TracePlotHost.h"

namespace {

constexpr const char* kAssertSource = "TracePlotCtrl";
constexpr int kApproximationPenSlot = 10;
constexpr int kRegimeDistance = 0;
constexpr int kRegimeTwoPoint = 1;
constexpr int kRegimeLeastSquares = 2;
constexpr int kRegimeSplice = 3;
constexpr int kRegimeReflectance = 4;
constexpr int kRegimeReturnLoss = 5;
constexpr int kRegimeDeadZone = 6;
constexpr int kRegimeEventEditing = 11;
// The move-event dialog's number for the whole group, one past the marker indexes 0 to 4.
// NextActiveMarker and UpdateMarkersCaption translate between it and kAllMarkers.
constexpr int kAllMarkersForDialog = 5;
constexpr int kValueTextLimit = 8;
// Passed to OnMarkerMoved in place of a marker index to refresh the values without redoing the
// approximation lines.
constexpr WPARAM kAllMarkersMoved = 999;
// A value the markers cannot measure where they stand.
const CString kNotMeasurable(u"---");

CString Decimals3(double value) { return FormatDecimals(value, 3); }

}  // namespace

// Marker positions count units of 1e-5 km, so 250000 is 2.5 km before the conversion to time.
// There must be a visible active trace; the callers check that beforehand.
double CTracePlotCtrl::MarkerTime(int marker) const
{
  CRef* ref = VisibleActiveRef();
  return ref->Data->DistanceToTime(markersSet->GetMarker(marker)->position * 1e-5);
}

double CTracePlotCtrl::MarkerLevel(int marker) const
{
  CRef* ref = VisibleActiveRef();
  // The level of the data point of the marker's distance. A marker taken to
  // an event stands just before the event's point; interpolated, one on a
  // reflection's start read the edge instead of the fibre before it.
  return ref->Data->LevelAtTime(MarkerTime(marker), false);
}

// The index is held both here and in the marker set. Setting activeMarkerIndex directly would let
// the two drift apart.
void CTracePlotCtrl::SetActiveMarkerIndex(int index)
{
  activeMarkerIndex = index;
  markersSet->SetActiveMarker(index);
}

LRESULT CTracePlotCtrl::OnMarkerRedraw(WPARAM index, LPARAM)
{
  markersSet->UpdateMarkerGeometry(static_cast<int>(index));
  return 1;
}

LRESULT CTracePlotCtrl::OnMarkerMoved(WPARAM index, LPARAM)
{
  // The lines come first: three of the regimes compute their values from the fitted slopes and
  // intercepts, which would otherwise belong to the marker's old position.
  if (index != kAllMarkersMoved)
    RedrawApproximationLines(static_cast<int>(index));
  CRef* ref = VisibleActiveRef();
  if (ref == nullptr)
    return 1;
  CMarkersInfoBar& bar = *m_BottomPanel;
  // Without data points there is no level to read at a marker, so the values are blanked and the
  // measuring code is not entered.
  if (ref->Data->DataPoints->GetPointsCount() == 0) {
    bar.value1.Empty();
    bar.value2.Empty();
    bar.value3.Empty();
    if (bar.m_hWnd != nullptr)
      bar.UpdateData(FALSE);
    if (m_hWnd != nullptr)
      Invalidate(FALSE);
    return 1;
  }
  FillMarkerValues();
  // UpdateData(FALSE) copies the value strings to the controls and needs a window; without one the
  // strings are still filled and wait in the panel.
  if (bar.m_hWnd != nullptr) {
    bar.UpdateData(FALSE);
    bar.Invalidate(FALSE);
  }
  if (m_PrevDlg->HasCanvas())
    m_PrevDlg->DrawMarkers(markersSet->GetMarker(MarkerA)->position, markersSet->GetMarker(MarkerB)->position);
  return 1;
}

// With no visible trace this gives a default span, so callers need not test for null.
MarkerSpan CTracePlotCtrl::ActiveMarkerSpan() const
{
  CRef* ref = VisibleActiveRef();
  return ref != nullptr ? MarkerSpan::Of(*ref->Data, ref->GetEventsView()) : MarkerSpan{};
}

// Fills the three texts for the current regime. value1 is the distance from A to B throughout, and
// it is negative when A lies beyond B. OnMarkerMoved calls this only after checking that there is
// a trace with points.
void CTracePlotCtrl::FillMarkerValues()
{
  CMarkersInfoBar& bar = *m_BottomPanel;
  TSorData& data = *VisibleActiveRef()->Data;
  const auto km = [this](int marker) { return markersSet->GetMarker(marker)->position * 1e-5; };
  // The first operand is made a double before subtracting, so that two distant 32-bit positions
  // cannot overflow.
  const double abKm =
      (static_cast<double>(markersSet->GetMarker(MarkerB)->position) - markersSet->GetMarker(MarkerA)->position) * 1e-5;
  bar.value1 = FormatDistanceText(*LenUnit, abKm);
  bar.value2.Empty();
  bar.value3.Empty();
  const CString distanceA = FormatDistanceText(*LenUnit, km(MarkerA));
  if (parent->IsMoveEventDialogShown()) {
    double distances[CMarkersSet::kMarkersCount];
    for (int i = 0; i < CMarkersSet::kMarkersCount; ++i)
      distances[i] = km(i);
    parent->MoveEventDialogRefreshDistance(distances);
  }
  // Zero when A and B coincide; the per-length values below are then left empty instead of
  // dividing by zero.
  const double abUnits = LenUnit->FromKm(abKm);
  const MarkerSpan span = ActiveMarkerSpan();
  const auto at = [this](int marker) { return markersSet->GetMarker(marker)->position; };
  switch (regime) {
  case kRegimeTwoPoint:
  case kRegimeReturnLoss: {
    // Positive when the trace falls from A to B. Levels of 20.0 and 18.5 give a loss of 1.500, and
    // over a distance of 5 units the slope shown is 0.300.
    const double loss = MarkerLevel(MarkerA) - MarkerLevel(MarkerB);
    bar.value2 = Decimals3(loss);
    if (regime == kRegimeReturnLoss)
      bar.value3 = Decimals3(CalcOrl(data, MarkerTime(MarkerA), MarkerTime(MarkerB)));
    else if (abUnits != 0)
      bar.value3 = Decimals3(loss / abUnits);
    break;
  }
  case kRegimeLeastSquares: {
    // The fitted line's level at A minus its level at B; the intercept cancels out. With a slope
    // of -0.2 and times 10 and 30, the result is -20 * -0.2 = 4.000.
    const double loss = (MarkerTime(MarkerA) - MarkerTime(MarkerB)) * lines[0].slope;
    bar.value2 = Decimals3(loss);
    if (abUnits != 0)
      bar.value3 = Decimals3(loss / abUnits);
    break;
  }
  case kRegimeSplice: {
    // The gap between the left and the right line, both extended to the centre marker. Equal
    // slopes with intercepts of 30.0 and 29.5 give 0.500 wherever the centre stands.
    const double splice =
        (lines[0].slope - lines[1].slope) * MarkerTime(MarkerCentre) + lines[0].intercept - lines[1].intercept;
    // Each line needs its whole fit window on the usable part of the trace, and the centre has to
    // be on the trace as well; otherwise dashes appear instead of a number.
    const bool measurable = span.HoldsFitWindow(at(MarkerOuterLeft), at(MarkerA)) &&
                            span.HoldsFitWindow(at(MarkerB), at(MarkerOuterRight)) && span.Holds(at(MarkerCentre));
    bar.value2 = measurable ? Decimals3(splice) : kNotMeasurable;
    bar.value3 = FormatDistanceText(*LenUnit, km(MarkerCentre)).Left(kValueTextLimit);
    break;
  }
  case kRegimeReflectance: {
    // Here B is expected on the peak and A before it, so the difference is taken the other way
    // round from a loss. A height of zero or less is no reflection, and ReflectanceAt is not
    // called for it.
    const double height = MarkerLevel(MarkerB) - MarkerLevel(MarkerA);
    const bool measurable = height > 0 && span.Holds(at(MarkerA)) && span.Holds(at(MarkerB));
    bar.value2 = measurable ? Decimals3(ReflectanceAt(data, MarkerTime(MarkerB), height)) : kNotMeasurable;
    bar.value3 = distanceA.Left(kValueTextLimit);
    break;
  }
  case kRegimeDeadZone: {
    // The line fitted from A to B is carried back to the outer left marker, and the value is how
    // far the trace stands above it there. lines[2] holds a copy of the coefficients of lines[0].
    const double fitted = lines[2].slope * MarkerTime(MarkerOuterLeft) + lines[2].intercept;
    // The outer left marker must not be past A, as the line is meant to be extended backwards from
    // the fit window.
    const bool measurable = span.HoldsFitWindow(at(MarkerA), at(MarkerB)) && span.Holds(at(MarkerOuterLeft)) &&
                            at(MarkerOuterLeft) <= at(MarkerA);
    bar.value2 = measurable ? Decimals3(MarkerLevel(MarkerOuterLeft) - fitted) : kNotMeasurable;
    bar.value3 = FormatDistanceText(*LenUnit, km(MarkerOuterLeft));
    break;
  }
  default:
    break;
  }
}

// Produces two forms of the same line: slope and intercept over time, used for the values, and
// plotSlope and plotOffset over marker position, used for drawing. With no visible trace the old
// coefficients remain.
void CTracePlotCtrl::FitApproximationLine(ApproximationLine& line)
{
  CRef* ref = VisibleActiveRef();
  if (ref == nullptr)
    return;
  const TSorData& data = *ref->Data;
  const double t1 = data.DistanceToTime(line.start * 1e-5);
  const double t2 = data.DistanceToTime(line.end * 1e-5);
  FitLine(data, t1, t2, line.slope, line.intercept);
  // The fitted level is scaled by 1000 before LevelToPlotY. Both ends are converted one by one,
  // and the plot form is then derived from those two points.
  const double y1 = LevelToPlotY((line.slope * t1 + line.intercept) * 1000);
  const double y2 = LevelToPlotY((line.slope * t2 + line.intercept) * 1000);
  CalcLineCoefficients(line.start, y1, line.end, y2, line.plotSlope, line.plotOffset);
}

// Draws in XOR mode, so a second call with unchanged coordinates erases the line. Callers rely on
// this: they call it once with the old line, change the line, and call it again.
void CTracePlotCtrl::DrawApproximationLine(ApproximationLine& line, CDC* dc)
{
  if (dc == nullptr)
    dc = GetClientDC();
  // A reversed line is skipped both when drawing and when erasing, so the XOR pairs still match.
  if (dc == nullptr || line.start > line.end)
    return;
  const CRect client = Client();
  line.clientStartX = SampleToClientX(line.start);
  line.clientEndX = SampleToClientX(line.end);
  line.clientStartY = LevelToClientY(line.plotSlope * line.start + line.plotOffset);
  line.clientEndY = LevelToClientY(line.plotSlope * line.end + line.plotOffset);
  // Clipping works on copies; the line keeps its unclipped client coordinates, and the vertical
  // stroke below starts from those.
  double x1 = line.clientStartX;
  double y1 = line.clientStartY;
  double x2 = line.clientEndX;
  double y2 = line.clientEndY;
  const bool inside = ClipLineToRect(x1, y1, x2, y2, client.left, client.top, client.right, client.bottom) != 0;
  CPen* pen = pens->pens[kApproximationPenSlot].get();
  CPen* oldPen = pen != nullptr ? dc->SelectObject(pen) : nullptr;
  const int oldRop = dc->SetROP2(R2_XORPEN);
  if (inside) {
    dc->MoveTo(ToPlotUnits(x1), ToPlotUnits(y1));
    dc->LineTo(ToPlotUnits(x2), ToPlotUnits(y2));
  }
  // This stroke joins the fitted line to the trace at the outer left marker, where the dead-zone
  // value is measured.
  if (line.kind == 6 && VisibleActiveRef() != nullptr) {
    // The dead-zone line also drops to the trace at its start.
    const int x = ToPlotUnits(line.clientStartX);
    dc->MoveTo(x, ToPlotUnits(line.clientStartY));
    dc->LineTo(x, ToPlotUnits(LevelToClientY(LevelAtPosition(line.start))));
  }
  // The DC may be shared with other drawing, so its mode and pen are put back; XOR left on would
  // spoil what is drawn next.
  dc->SetROP2(oldRop);
  if (oldPen != nullptr)
    dc->SelectObject(oldPen);
}

void CTracePlotCtrl::RedrawApproximationLines(int movedMarker)
{
  // Erase, move the ends, fit, draw. The first call has to see the old ends and coefficients, or
  // the XOR would leave the old line on the screen.
  const auto redo = [this](int line, int from, int to) {
    DrawApproximationLine(lines[line]);
    lines[line].start = markersSet->GetMarker(from)->position;
    lines[line].end = markersSet->GetMarker(to)->position;
    FitApproximationLine(lines[line]);
    DrawApproximationLine(lines[line]);
  };
  switch (regime) {
  case kRegimeLeastSquares:
    redo(0, MarkerA, MarkerB);
    break;
  case kRegimeSplice:
    // A group move shifts both fit windows. A single marker affects only the line on its own side,
    // and the centre marker affects neither, since it only chooses where the lines are compared.
    if (activeMarkerIndex == kAllMarkers) {
      redo(0, MarkerOuterLeft, MarkerA);
      redo(1, MarkerB, MarkerOuterRight);
    } else if (movedMarker == MarkerOuterLeft || movedMarker == MarkerA) {
      redo(0, MarkerOuterLeft, MarkerA);
    } else if (movedMarker == MarkerB || movedMarker == MarkerOuterRight) {
      redo(1, MarkerB, MarkerOuterRight);
    }
    break;
  case kRegimeDeadZone: {
    // Both lines are erased before either changes. With the outer left marker at 1000, A at 1500
    // and B at 4000, lines[0] is fitted over 1500 to 4000 and lines[2] extends it over 1000 to
    // 1500.
    DrawApproximationLine(lines[0]);
    DrawApproximationLine(lines[2]);
    lines[0].start = markersSet->GetMarker(MarkerA)->position;
    lines[0].end = markersSet->GetMarker(MarkerB)->position;
    lines[2].start = markersSet->GetMarker(MarkerOuterLeft)->position;
    lines[2].end = markersSet->GetMarker(MarkerA)->position;
    FitApproximationLine(lines[0]);
    lines[2].slope = lines[0].slope;
    lines[2].intercept = lines[0].intercept;
    lines[2].plotSlope = lines[0].plotSlope;
    lines[2].plotOffset = lines[0].plotOffset;
    DrawApproximationLine(lines[0]);
    DrawApproximationLine(lines[2]);
    break;
  }
  default:
    break;
  }
}

// Brings the lines to the marker positions without drawing them, for callers that repaint
// afterwards. The marker pairs per regime have to match those in RedrawApproximationLines.
void CTracePlotCtrl::RefitApproximationLines()
{
  const auto fit = [this](int line, int from, int to) {
    lines[line].start = markersSet->GetMarker(from)->position;
    lines[line].end = markersSet->GetMarker(to)->position;
    FitApproximationLine(lines[line]);
  };
  switch (regime) {
  case kRegimeLeastSquares:
    fit(0, MarkerA, MarkerB);
    break;
  case kRegimeSplice:
    fit(0, MarkerOuterLeft, MarkerA);
    fit(1, MarkerB, MarkerOuterRight);
    break;
  case kRegimeDeadZone:
    fit(0, MarkerA, MarkerB);
    lines[2].start = markersSet->GetMarker(MarkerOuterLeft)->position;
    lines[2].end = markersSet->GetMarker(MarkerA)->position;
    lines[2].slope = lines[0].slope;
    lines[2].intercept = lines[0].intercept;
    lines[2].plotSlope = lines[0].plotSlope;
    lines[2].plotOffset = lines[0].plotOffset;
    break;
  default:
    break;
  }
}

// Switches in a fixed order: take down the old regime's markers and lines, place the markers under
// the neutral regime, fit and draw the new lines, and only then store the new regime and refresh
// the values.
void CTracePlotCtrl::SetRegime(int newRegime)
{
  CMarker* a = markersSet->GetMarker(MarkerOuterLeft);
  CMarker* markerA = markersSet->GetMarker(MarkerA);
  CMarker* c = markersSet->GetMarker(MarkerCentre);
  CMarker* markerB = markersSet->GetMarker(MarkerB);
  CMarker* b = markersSet->GetMarker(MarkerOuterRight);
  markerA->SetVisible(false);
  markerB->SetVisible(false);
  // The gaps to the outer markers are remembered on leaving the splice regime, so that coming back
  // restores the same spread around wherever A and B are by then. The lines are erased by drawing
  // them again.
  if (regime == kRegimeSplice) {
    spliceLeft = markerA->position - a->position;
    spliceRight = b->position - markerB->position;
    DrawApproximationLine(lines[0]);
    DrawApproximationLine(lines[1]);
  } else if (regime == kRegimeLeastSquares) {
    DrawApproximationLine(lines[0]);
  }
  regime = kRegimeDistance;
  if (newRegime == kRegimeSplice) {
    for (CMarker* m : {markerA, markerB}) {
      m->tracePointFlag = false;
      m->shortLength = 50;
      m->showLabel = false;
      m->SetVisible(true);
    }
    // A left gap below 2 is too narrow for a fit, or reversed, so both sides go back to the
    // default spread.
    if (spliceLeft < 2) {
      spliceLeft = kDefaultSpliceSpread;
      spliceRight = kDefaultSpliceSpread;
    }
    // The spliced markers are placed while the regime is still 0, so that no
    // line is redone on the way; the fit windows stay on the trace's
    // backscatter.
    const MarkerSpan span = ActiveMarkerSpan();
    const int64_t left = static_cast<int64_t>(markerA->position) - spliceLeft;
    const int64_t right = static_cast<int64_t>(markerB->position) + spliceRight;
    // With A at 5000, a spread of 1000 and a trace starting at 4500, the marker goes to 4500
    // instead of 4000. The outer min keeps it from passing A even when the trace starts beyond A.
    a->SetPosition(std::min(markerA->position, static_cast<int32_t>(std::max<int64_t>(left, span.first))));
    // The sum is formed in 64 bits because two large positions added together may exceed 32 bits.
    c->SetPosition(static_cast<int32_t>((static_cast<int64_t>(markerA->position) + markerB->position) / 2));
    b->SetPosition(std::max(markerB->position, static_cast<int32_t>(std::min<int64_t>(right, span.backscatterEnd))));
    for (CMarker* m : {a, c, b})
      m->SetVisible(true);
    lines[0].start = a->position;
    lines[0].end = markerA->position;
    lines[1].start = markerB->position;
    lines[1].end = b->position;
    FitApproximationLine(lines[0]);
    FitApproximationLine(lines[1]);
    DrawApproximationLine(lines[0]);
    DrawApproximationLine(lines[1]);
  } else {
    for (CMarker* m : {a, c, b})
      m->SetVisible(false);
    // Entering the splice regime shortened A and B and took away their labels; this undoes it for
    // the other regimes.
    for (CMarker* m : {markerA, markerB}) {
      m->shortLength = 0;
      m->showLabel = true;
      m->tracePointFlag = false;
    }
    switch (newRegime) {
    case kRegimeLeastSquares:
      lines[0].start = markerA->position;
      lines[0].end = markerB->position;
      FitApproximationLine(lines[0]);
      DrawApproximationLine(lines[0]);
      markerA->SetVisible(true);
      markerB->SetVisible(true);
      break;
    case kRegimeTwoPoint:
      markerA->tracePointFlag = true;
      markerB->tracePointFlag = true;
      markerA->SetVisible(true);
      markerB->SetVisible(true);
      break;
    case kRegimeEventEditing:
      SetActiveMarkerIndex(MarkerOuterLeft);
      markerA->tracePointFlag = true;
      markerA->SetVisible(true);
      break;
    default:
      markerA->SetVisible(true);
      markerB->SetVisible(true);
      break;
    }
  }
  regime = newRegime;
  // The dead-zone value comes from line 3, which a marker move alone would
  // fit: without this it would be read from the lines of another regime.
  // Its hidden a is where another regime left it: brought onto the trace,
  // not after A.
  if (regime == kRegimeDeadZone) {
    const MarkerSpan span = ActiveMarkerSpan();
    a->SetPosition(std::max(span.first, std::min(a->position, markerA->position)));
    RefitApproximationLines();
  }
  if (AfxGetMainWnd() != nullptr)
    parent->SetRegimeKeyState(markersMode == ModeMarkers);
  // The lines have been dealt with above, so only the values are refreshed. regime must already be
  // the new one, as FillMarkerValues selects by it.
  OnMarkerMoved(kAllMarkersMoved);
  CMarker* active = markersSet->GetMarker(activeMarkerIndex);
  // The marker that was active may be hidden in the new regime, and the arrow keys would then move
  // something the user cannot see.
  if (active != nullptr && !active->shown)
    NextActiveMarker();
  RefreshMarkersInfoBar();
  if (m_hWnd != nullptr)
    Invalidate(FALSE);
}

// Steps to the next shown marker, and after the last one to the whole group if at least two are
// shown. With fewer, nothing changes. While the move-event dialog is open, its own choice of
// marker takes precedence.
void CTracePlotCtrl::NextActiveMarker()
{
  int next = activeMarkerIndex;
  if (parent->IsMoveEventDialogShown()) {
    next = moveDialogMarker == kAllMarkersForDialog ? kAllMarkers : moveDialogMarker;
  } else if (CMarker* marker = markersSet->GetNextShown(activeMarkerIndex)) {
    next = marker->id;
  } else if (markersSet->GetShownCount() >= 2) {
    next = kAllMarkers;
  } else {
    return;
  }
  SetActiveMarkerIndex(next);
  UpdateMarkersCaption();
  if (m_hWnd != nullptr)
    Invalidate(FALSE);
}

void CTracePlotCtrl::UpdateMarkersCaption()
{
  // Indexed by marker number, so the order must follow the marker indexes. The entries for A and B
  // end in a line break because a hint may follow them.
  static const char16_t* const kLetters[] = {u" - a", u" - A\n", u" - c", u" - B\n", u" - b"};
  CString text = LoadResourceString(IDS_ACTIVE_MARKER);
  bool changed = false;
  // The other modes leave changed false, and the caption already on display stays.
  if (markersMode == ModeZoom) {
    if (activeMarkerIndex == MarkerA || activeMarkerIndex == MarkerB) {
      text += kLetters[activeMarkerIndex];
      text += LoadResourceString(IDS_ZOOM_MODE);
      changed = true;
    }
  } else if (markersMode == ModeMarkers) {
    if (activeMarkerIndex == kAllMarkers) {
      text += u" - AB";
    } else if (activeMarkerIndex >= 0 && activeMarkerIndex < CMarkersSet::kMarkersCount) {
      text += kLetters[activeMarkerIndex];
      if ((activeMarkerIndex == MarkerA || activeMarkerIndex == MarkerB) && regime == kRegimeTwoPoint)
        text += LoadResourceString(IDS_HOLD_TO_ZOOM);
    }
    changed = true;
  }
  if (changed)
    parent->SetMarkersActivityText(text);
  // The dialog is told about the active marker in every mode, even when the caption was not
  // updated.
  if (parent->IsMoveEventDialogShown())
    parent->MoveEventDialogShowActiveMarker(activeMarkerIndex == kAllMarkers ? kAllMarkersForDialog
                                                                             : activeMarkerIndex);
}

void CTracePlotCtrl::SetMarkersToEvent(int eventIndex)
{
  CRef* ref = VisibleActiveRef();
  if (ref == nullptr || eventIndex < 0 || eventIndex >= ref->GetEventsView().GetEventsNum())
    return;
  const KeyEventRecord event = ref->GetEventsView().GetEvent(eventIndex);
  // The regime comes first because SetRegime places the outer and centre markers itself; done
  // afterwards, it would overwrite the positions taken from the event.
  SetRegime(kRegimeSplice);
  markersSet->GetMarker(MarkerOuterRight)->SetPosition(ToPlotUnits(event.ML[3] * 100000.0));
  markersSet->GetMarker(MarkerB)->SetPosition(ToPlotUnits(event.ML[2] * 100000.0));
  markersSet->GetMarker(MarkerCentre)->SetPosition(ToPlotUnits(event.position * 100000.0));
  markersSet->GetMarker(MarkerA)->SetPosition(ToPlotUnits(event.ML[1] * 100000.0));
  markersSet->GetMarker(MarkerOuterLeft)->SetPosition(ToPlotUnits(event.ML[0] * 100000.0));
  if (m_hWnd != nullptr)
    Invalidate(FALSE);
}

void CTracePlotCtrl::RefreshMarkersInfoBar()
{
  m_BottomPanel->SetCaptions(regime);
  if (m_BottomPanel->m_hWnd != nullptr) {
    m_BottomPanel->UpdateData(FALSE);
    m_BottomPanel->Invalidate(FALSE);
  }
}

void CTracePlotCtrl::ApplyModeKeys(int mode)
{
  switch (mode) {
  case ModeMarkers:
  case ModeEvents:
  case ModeScroll:
    // Each key state is set from a comparison with the mode, so entering one of the three modes
    // also switches off the keys of the other two. Zoom mode does not touch the key states.
    parent->SetNextTraceKeyState(mode == ModeScroll);
    parent->ClearTableKeysState();
    parent->SetRegimeKeyState(mode == ModeMarkers);
    parent->SetTableKeysState(mode == ModeEvents);
    if (mode == ModeScroll)
      parent->ShowScrollHint();
    else
      parent->ShowZoomKeysHint();
    break;
  case ModeZoom:
    parent->ShowZoomHint();
    break;
  default:
    parent->ShowZoomKeysHint();
    break;
  }
}

void CTracePlotCtrl::SetMarkersMode(int mode)
{
  if (Document().refsList.GetRefCount() == 0)
    return;
  markersMode = mode;
  // In scroll mode the overlays become part of the picture.
  if ((mode == ModeScroll) != overlayToggle)
    DrawOverlays(GetPictureDC(nullptr));
  ApplyModeKeys(mode);
  // The preview follows the user's own choice in previewShown, which a change of mode does not
  // alter.
  if (m_PrevDlg->m_hWnd != nullptr)
    m_PrevDlg->ShowWindow(previewShown ? SW_SHOW : SW_HIDE);
  if (m_hWnd != nullptr)
    Invalidate(FALSE);
}

void CTracePlotCtrl::TogglePreview()
{
  if (VisibleActiveRef() == nullptr)
    return;
  previewShown = !previewShown;
  if (m_PrevDlg->m_hWnd != nullptr) {
    if (previewShown) {
      m_PrevDlg->ShowWindow(SW_SHOW);
      // Raises the preview above its sibling windows; the two flags make SetWindowPos ignore the
      // zero position and size.
      m_PrevDlg->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    } else {
      m_PrevDlg->ShowWindow(SW_HIDE);
    }
  }
  // On a touch device the stylus menu and the preview take turns: showing one hides the other.
  if (GetAppConfiguration().IsTouchPresent())
    parent->ShowStylusMenu(!previewShown);
  if (markersMode == ModeMarkers && m_hWnd != nullptr)
    Invalidate(FALSE);
}

CSize CTracePlotCtrl::GetPreviewSize() const
{
  CRect rect(0, 0, 0, 0);
  // A hidden preview still reports its full size, since a window keeps its rectangle while hidden.
  // The size is zero only as long as no window exists.
  if (m_PrevDlg->m_hWnd != nullptr)
    m_PrevDlg->GetWindowRect(&rect);
  return CSize(rect.Width(), rect.Height());
}

CSize CTracePlotCtrl::GetStylusMenuSize() const
{
  FATAL_ASSERT_TEXT(parent, "parent");
  // Without a touch screen the menu takes up no room, so the size is zero and the host is not
  // asked.
  if (!GetAppConfiguration().IsTouchPresent())
    return CSize(0, 0);
  return parent->GetStylusMenuSize();
}
