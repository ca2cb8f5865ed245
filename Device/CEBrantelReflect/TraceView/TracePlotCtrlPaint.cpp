// The plot's picture, overlays, document updates, event marks and the
// measurement progress.
#include <cmath>
#include <cstdio>

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/EventsView.h"
#include "appcore/Ref.h"
#include "devui/FatalAssertion.h"
#include "devui/PlotScales.h"
#include "traceview/EventMarks.h"
#include "traceview/EventTicks.h"
#include "traceview/EventsTable.h"
#include "traceview/MeasStatusBar.h"
#include "traceview/PrevDialog.h"
#include "traceview/TraceDrawer.h"
#include "traceview/TracePlotCtrl.h"
#include "traceview/TracePlotHost.h"

namespace {

[[maybe_unused]] constexpr const char* kAssertSource = "TracePlotCtrl";
constexpr int kProgressTextControl = 1192;
// Regime numbers as TraceViewDialog.cpp's menu also uses them: 3 draws two fitted lines in
// DrawOverlays, 2 draws one.
constexpr int kSpliceRegime = 3;
constexpr int kLeastSquaresRegime = 2;
// Passed to OnMarkerMoved in place of a marker's index when the readouts of all the markers are to
// be refreshed.
constexpr WPARAM kAllMarkersMoved = 999;

}  // namespace

// Integer division, so a part of an average is dropped: 3050 with a factor of 100 gives 30.
// OnMeasurementUpdate passes a factor of 0 when the trace has no ZRVParameters.
int32_t CTracePlotCtrl::AveragesDone(int32_t nav, int32_t nasf)
{
  // Without a scale factor the averages are counted as they stand.
  return nasf != 0 ? nav / nasf : nav;
}

CDC* CTracePlotCtrl::GetPictureDC(CDC* dc)
{
  // Made on first use. Without a DC from the caller the window's own client DC is the model, so
  // the window must exist by then.
  if (pictureDc.GetSafeHdc() == nullptr) {
    CDC* reference = dc != nullptr ? dc : GetClientDC();
    // The bitmap is made to match the reference, not pictureDc: a new memory DC holds a monochrome
    // bitmap, and one made to match it would lose the colours.
    pictureDc.CreateCompatibleDC(reference);
    // One screen-sized picture: resizing never reallocates it.
    pictureBitmap.CreateCompatibleBitmap(reference, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    pictureOldBitmap = ::SelectObject(pictureDc.GetSafeHdc(), pictureBitmap.GetSafeHandle());
  }
  return &pictureDc;
}

CDC* CTracePlotCtrl::GetClientDC()
{
  // Made once and kept. The result is null until the window exists, and DrawOverlays does nothing
  // with a null DC.
  if (!clientDc && m_hWnd != nullptr)
    clientDc = std::make_unique<CClientDC>(this);
  return clientDc.get();
}

void CTracePlotCtrl::EraseBackground()
{
  const CRect client = Client();
  CBrush* brush = CBrush::FromHandle(
      static_cast<HBRUSH>(GetStockObject(GetAppConfiguration().GetInvertBackground() ? BLACK_BRUSH : WHITE_BRUSH)));
  GetPictureDC(nullptr)->FillRect(&client, brush);
  // The fill has wiped any overlays from the picture, so the toggle must say that none are in it.
  overlayToggle = false;
}

// Draws the event marks, the fitted lines and the markers either into the picture or straight onto
// the screen. overlayToggle is true only while the picture itself holds the overlays, and OnPaint
// reads it to decide whether they still have to be drawn.
void CTracePlotCtrl::DrawOverlays(CDC* dc)
{
  if (dc == nullptr)
    return;
  if (parent->IsEventsTableShown()) {
    eventMarks->rangeBegin = view.windowLeft;
    eventMarks->rangeEnd = view.windowRight;
    eventMarks->DrawAll(dc);
  }
  if (regime == kLeastSquaresRegime) {
    DrawApproximationLine(lines[0], dc);
  } else if (regime == kSpliceRegime) {
    DrawApproximationLine(lines[0], dc);
    DrawApproximationLine(lines[1], dc);
  }
  const bool picture = dc == &pictureDc;
  markersSet->SetDrawContext(dc, !picture);
  // XOR: twice into the picture takes the overlays out again.
  overlayToggle = picture ? !overlayToggle : false;
}

// Paints from back to front: background, other traces, active trace, scale, event ticks. The order
// matters, since later layers cover earlier ones. With the events table shown only the active
// trace is drawn.
void CTracePlotCtrl::RebuildPicture(CDC& dc)
{
  ++rebuildCount;
  EraseBackground();
  CRefList& refs = Document().refsList;
  CCEMorvikReflectConfig& config = GetAppConfiguration();
  const CTraceDrawer drawer(config.GetInvertBackground());
  if (!parent->IsEventsTableShown()) {
    for (int i = 0; i < refs.GetRefCount(); ++i)
      if (i != refs.GetActiveIndex())
        drawer.DrawTrace(&dc, &refs.GetRef(i), this);
  }
  CRef& active = refs.GetActiveRef();
  drawer.DrawTrace(&dc, &active, this);
  const CRect client = Client();
  if (config.GetShowScale()) {
    // Levels below the top of the data range, in dB.
    const double base = static_cast<double>(view.rangeTop) + view.rangeBottom;
    // Positions are scaled by 1e-5, so 250000 becomes 2.5. Levels are mirrored in the range: with
    // ends 0 and 40000, a window top of 10000 gives (40000 - 10000) * 0.001 = 30. The sum is taken
    // in double so that it cannot overflow an integer.
    plotScales->Draw(dc, client.left, client.top, client.right, client.bottom, view.windowLeft * 1e-5,
                     view.windowRight * 1e-5, std::fabs((base - view.windowTop) * 0.001),
                     std::fabs((base - view.windowBottom) * 0.001), true);
  }
  // A window without width or height gives no scale to place ticks by.
  if (view.windowRight != view.windowLeft && view.windowBottom != view.windowTop) {
    const TickWindow window{view.windowLeft, view.windowRight, view.windowTop, view.windowBottom};
    // The colour is set only when the background setting differs from the one the ticks were last
    // coloured for.
    if (const bool inverted = config.GetInvertBackground(); inverted != ticksInverted) {
      ticksInverted = inverted;
      eventTicks->SetTickColour(TickColour(inverted));
    }
    // The preview or the tool icons stand over the plot's top right corner.
    const CSize panel = IsPreviewShown() ? GetPreviewSize() : GetStylusPanelSize();
    const CRect covered(client.right - panel.cx, client.top, client.right, client.top + panel.cy);
    eventTicks->Draw(dc, client, window, ToPlotUnits(static_cast<double>(view.rangeTop) + view.rangeBottom),
                     ToPlotUnits(active.levelOffset), covered);
  }
  // In scroll mode the overlays become part of the picture. EraseBackground has cleared the
  // toggle, so this call sets it to true and OnPaint does not draw them a second time, which would
  // XOR them out.
  if (markersMode == ModeScroll)
    DrawOverlays(&dc);
}

void CTracePlotCtrl::OnPaint()
{
  // Must come before CPaintDC: it widens the update region to the whole client area. With a
  // smaller region the copy would be clipped, and the XOR overlays, drawn through the client DC,
  // would cancel those still standing outside it.
  Invalidate(FALSE);
  CPaintDC paintDc(this);
  CCEMorvikReflectDoc& doc = Document();
  if (!doc.refsList.HasVisibleRefs())
    return;
  // Reads and clears the request in one step, so one that arrives during the drawing is kept for
  // the next paint.
  const bool redraw = doc.redrawAll.exchange(false);
  const bool rebuild = redraw || needsRebuild || pictureDc.GetSafeHdc() == nullptr;
  needsRebuild = false;
  const CRect client = Client();
  if (client.Height() == 0)
    return;
  CDC* picture = GetPictureDC(&paintDc);
  if (rebuild)
    RebuildPicture(*picture);
  // The copy also wipes the overlays of the last paint off the screen, which is why they can be
  // drawn afresh below.
  paintDc.BitBlt(client.left, client.top, client.Width(), client.Height(), picture, client.left, client.top, SRCCOPY);
  if (!overlayToggle)
    DrawOverlays(GetClientDC());
  if (m_PrevDlg->HasCanvas())
    m_PrevDlg->DrawMarkers(markersSet->GetMarker(MarkerA)->position, markersSet->GetMarker(MarkerB)->position);
}

void CTracePlotCtrl::UpdatePreviewCaption()
{
  CRef* ref = VisibleActiveRef();
  if (ref == nullptr || ref->Data->DataPoints->GetPointsCount() == 0)
    return;
  // The size of one grid cell, as n dividing lines make n + 1 cells. A window 1000000 wide with 9
  // divisions gives 10.0 / 10 = 1.00.
  const double dx = (static_cast<double>(view.windowRight) - view.windowLeft) * 1e-5 /
                    (plotScales->verticalLinesStyle->divisions + 1);
  const double dy = (static_cast<double>(view.windowBottom) - view.windowTop) * 0.001 /
                    (plotScales->horizontalLinesStyle->divisions + 1);
  m_PrevDlg->UpdateSelection(view.windowLeft, view.windowTop, view.windowRight, view.windowBottom);
  char text[64];
  std::snprintf(text, sizeof(text), "X/Y: %.2f/%.2f", dx, dy);
  m_PrevDlg->SetCaption(text);
}

// Makes one mark for each event of the active trace and builds the ticks from the same events, so
// both stay in step. Without a visible active trace the old marks stay.
void CTracePlotCtrl::RebuildEventMarks()
{
  CRef* ref = VisibleActiveRef();
  if (ref == nullptr)
    return;
  eventMarks->Clear();
  // The old index pointed into the cleared list. SelectNearestEvent chooses a new one at the end.
  eventMarks->activeIndex = -1;
  CEventsView& events = ref->GetEventsView();
  eventTicks->Build(events, *ref->Data);
  for (int i = 0; i < events.GetEventsNum(); ++i) {
    const KeyEventRecord record = events.GetEvent(i);
    auto item = std::make_unique<EventMarkItem>();
    // An empty code, or one that starts with '0', counts as not reflective, and its mark gets a
    // reflectance of 0.0 whatever the record holds.
    const bool reflective = !record.code.empty() && record.code[0] != '0';
    item->kind = EventMarkKind(record.code.c_str(), record.loss);
    item->eventIndex = i;
    item->position = ToPlotUnits(record.position * 100000.0);
    item->loss = record.loss;
    item->reflectance = reflective ? record.reflectance : 0.0;
    item->linkedItem = -1;
    eventMarks->AddItem(std::move(item));
  }
  SelectNearestEvent();
}

void CTracePlotCtrl::RefreshEventsTable()
{
  CRef* ref = VisibleActiveRef();
  if (ref == nullptr)
    return;
  if (eventsTable->GetEventsNum() > 0)
    eventsTable->ClearEvents();
  eventsTable->FillEvents(ref->GetEventsView(), *ref->Data);
}

// Brings the view, the fitted lines, the preview, the table and the marks up to date, as far as
// the kind of change needs it. The first change that finds a visible trace also sets up the
// markers and the regime, before its own code is handled.
void CTracePlotCtrl::OnDocumentChanged(int32_t code)
{
  CCEMorvikReflectDoc& doc = Document();
  CRefList& refs = doc.refsList;
  if (!refs.HasVisibleRefs())
    return;
  const auto previewTrace = [this, &refs] {
    const RECT range{view.rangeLeft, view.rangeTop, view.rangeRight, view.rangeBottom};
    const RECT window{view.windowLeft, view.windowTop, view.windowRight, view.windowBottom};
    if (m_PrevDlg->m_hWnd != nullptr)
      m_PrevDlg->DrawTrace(&refs.GetActiveRef(), &range, &window);
  };
  const auto invalidate = [this] {
    if (m_hWnd != nullptr)
      Invalidate(FALSE);
  };
  if (!initialised) {
    SetRefList(refs, true);
    // Marker A starts at a quarter and B at half: a left end of 0 and a limit of 1000000 give
    // 250000 and 500000. The 64-bit sum cannot overflow.
    const int64_t sum = static_cast<int64_t>(view.rangeLeft) + zoomLimit;
    markersSet->GetMarker(MarkerA)->SetPosition(static_cast<int32_t>(sum / 4));
    markersSet->GetMarker(MarkerB)->SetPosition(static_cast<int32_t>(sum / 2));
    SetRegime(doc.storedRegime);
    initialised = true;
    SetMarkersMode(markersMode);
    RefreshEventsTable();
    RebuildEventMarks();
  }
  switch (code) {
  case DocChangeContents:
    SetRefList(refs, true);
    RefitApproximationLines();
    previewTrace();
    UpdatePreviewCaption();
    OnMarkerMoved(kAllMarkersMoved);
    RefreshEventsTable();
    RebuildEventMarks();
    invalidate();
    break;
  case DocChangeActiveTrace:
    SetRefList(refs, true);
    UpdatePreviewCaption();
    RefreshEventsTable();
    RebuildEventMarks();
    previewTrace();
    invalidate();
    break;
  case DocChangeRedraw:
    invalidate();
    break;
  case DocChangeEvents:
    RefreshEventsTable();
    RebuildEventMarks();
    // The event ticks are drawn into the picture, so invalidating alone would show the old ones.
    needsRebuild = true;
    invalidate();
    break;
  case DocChangeNextTrace: {
    // The extent is read as it stands, so whoever sends this change must have called UpdateExtent
    // first, as ShowNextTrace does.
    const RefListExtent& extent = refs.GetExtent();
    SetDataRange(extent.xBegin, extent.xEnd, extent.yBottom, extent.yTop, true);
    UpdatePreviewCaption();
    RefreshEventsTable();
    RebuildEventMarks();
    previewTrace();
    invalidate();
    break;
  }
  case DocChangeTraceInfo:
    refs.UpdateExtent();
    SetRefList(refs, true);
    RefitApproximationLines();
    previewTrace();
    UpdatePreviewCaption();
    OnMarkerMoved(kAllMarkersMoved);
    RefreshEventsTable();
    RebuildEventMarks();
    invalidate();
    break;
  default:
    break;
  }
  // While a measurement runs, OnMeasurementUpdate follows the limit itself.
  if (!MeasurementRunning())
    FollowZoomLimit();
}

LRESULT CTracePlotCtrl::OnMeasurementUpdate(WPARAM stepDone)
{
  CCEMorvikReflectDoc& doc = Document();
  if (stepDone == 0) {
    FollowZoomLimit();
  } else {
    // New data: every line of the regime is fitted to them, not only those
    // at marker A, or the values would mix two traces.
    RefitApproximationLines();
    doc.NotifyObservers(DocChangeRedraw);
  }
  CProgressCtrl& progress = m_MeasStatusBar->Progress();
  if (progress.m_hWnd != nullptr)
    progress.ShowWindow(SW_SHOW);
  OnMarkerMoved(kAllMarkersMoved);
  if (stepDone == 0)
    return 1;
  CRef* ref = VisibleActiveRef();
  if (ref == nullptr) {
    if (progress.m_hWnd != nullptr)
      progress.SetPos(0);
    return 1;
  }
  // Runs once for each new trace: the range is taken from the data, then the view kept by SaveView
  // is put back. The window is stretched to the limit only if the distance is not zoomed already.
  if (firstData) {
    const RefListExtent& extent = doc.refsList.GetExtent();
    SetDataRange(extent.xBegin, extent.xEnd, extent.yBottom, extent.yTop, false);
    RestoreView();
    if (GetAppConfiguration().GetZoomToEndEvent() && !IsDistanceZoomed()) {
      view.windowRight = zoomLimit;
      ApplyXWindow();
    }
    firstData = false;
  }
  const TSorData& data = *ref->Data;
  const int32_t done = AveragesDone(data.FixedParameters->NAV, data.ZRVParameters ? data.ZRVParameters->NASF : 0);
  const int32_t total = data.OverrideAverages;
  if (progress.m_hWnd != nullptr) {
    if (!GetAppConfiguration().GetLiveModeMeasEnabled()) {
      // The 32-bit message is used because SetRange takes only 16-bit ends. 30 of 120 averages
      // become position 3000 of 12000.
      progress.SendMessage(PBM_SETRANGE32, 0, static_cast<LPARAM>(static_cast<int64_t>(total) * 100));
      progress.SetPos(static_cast<int>(static_cast<int64_t>(done) * 100));
    } else {
      // Live: the bar keeps cycling 1, 2, 3, 4, 1 ...
      progress.SendMessage(PBM_SETRANGE32, 0, 4);
      const int position = progress.GetPos();
      progress.SetPos(position >= 4 ? 1 : position + 1);
    }
  }
  char text[32];
  std::snprintf(text, sizeof(text), "%d/%d", done, total);
  if (m_MeasStatusBar->m_hWnd != nullptr)
    m_MeasStatusBar->SetDlgItemText(kProgressTextControl, CString(text));
  return 1;
}
