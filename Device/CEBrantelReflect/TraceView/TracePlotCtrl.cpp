/*
 * Keeps the visible window of a trace plot inside its data range and moves it by zoom, scroll
 * bars, events and Escape. The shared state is view, which holds the window and the full range in
 * plot units, together with zoomLimit, the right end used for distance. A typical change edits the
 * window, normalises it through ApplyXWindow and ApplyYWindow, which also pass it to the markers
 * and scroll bars, and then asks for a rebuild and repaint. New data enters through SetRefList and
 * SetDataRange; SaveView before and RestoreView after carry the old window over to the new range.
 */
#include "traceview/TracePlotCtrl.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "appcore/AppColors.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/EventsView.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/Ref.h"
#include "appcore/SchemePens.h"
#include "appcore/TMeasure.h"
#include "devui/FatalAssertion.h"
#include "devui/PlotScales.h"
#include "devui/SelectionFrame.h"
#include "traceview/EventMarks.h"
#include "traceview/EventTicks.h"
#include "traceview/PrevDialog.h"
#include "traceview/TracePlotHost.h"

namespace {

constexpr const char* kAssertSource = "TracePlotCtrl";
constexpr int kGridPenSlot = 15;
constexpr int kInnerGridLines = 9;
constexpr int kShortMarkerLength = 50;

}  // namespace

BEGIN_MESSAGE_MAP(CTracePlotCtrl, CWnd)
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_WINDOWPOSCHANGED()
ON_MESSAGE(CMarker::kMovedMessage, &CTracePlotCtrl::OnMarkerMoved)
ON_MESSAGE(CMarker::kRedrawMessage, &CTracePlotCtrl::OnMarkerRedraw)
ON_MESSAGE(CSelectionFrame::kSelectionDoneMessage, &CTracePlotCtrl::OnSelectionFinished)
ON_MESSAGE(CEventMarks::kActiveEventMessage, &CTracePlotCtrl::OnEventMarkSelected)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CTracePlotCtrl::CTracePlotCtrl(CCEMorvikReflectDoc& document, CTracePlotHost* parent, CEventsTable* eventsTable,
                               CMoveEventDialog* moveEvDlg, CMeasStatusBar* measStatusBar,
                               CPopModeDialog* markersActivityDialog, CMarkersInfoBar* bottomPanel,
                               CPrevDialog* prevDlg, CStilysMenuDlg* stilysMenuDlg, CScrollBar* hScrollBar,
                               CScrollBar* vScrollBar)
    : pens(&GetAppSchemePens()),
      document(document),
      parent(parent),
      eventsTable(eventsTable),
      m_moveEvDlg(moveEvDlg),
      m_MeasStatusBar(measStatusBar),
      markersActivityDialog(markersActivityDialog),
      m_BottomPanel(bottomPanel),
      m_PrevDlg(prevDlg),
      m_StilysMenuDlg(stilysMenuDlg),
      m_HScrollBar(hScrollBar),
      m_VScrollBar(vScrollBar)
{
  // m_StilysMenuDlg is left out of this check, so code that uses it cannot count on it being set.
  FATAL_ASSERT_TEXT(parent && eventsTable && m_moveEvDlg && m_MeasStatusBar && markersActivityDialog && m_BottomPanel &&
                        m_PrevDlg && m_HScrollBar && m_VScrollBar,
                    "( parent && eventsTable && m_moveEvDlg && m_MeasStatusBar && markersActivityDialog && "
                    "m_BottomPanel && m_PrevDlg && m_HScrollBar && m_VScrollBar && \"This pointers shouldn't be "
                    "null\" )");
  FATAL_ASSERT_TEXT(LenUnit, "LenUnit");
  // The scales keep using the unit and the grid pen handed over here, which is why LenUnit is
  // checked first.
  plotScales = std::make_unique<CPlotScales>(GetAppConfiguration().GetStore(), *pens->pens[kGridPenSlot], *LenUnit);
  plotScales->horizontalLinesStyle->divisions = kInnerGridLines;
  plotScales->verticalLinesStyle->divisions = kInnerGridLines;

  markersSet = std::make_unique<CMarkersSet>(pens, this);
  markersSet->GetMarker(MarkerOuterLeft)->shortLength = kShortMarkerLength;
  markersSet->GetMarker(MarkerOuterRight)->shortLength = kShortMarkerLength;
  for (int i : {MarkerA, MarkerCentre, MarkerB})
    markersSet->GetMarker(i)->showLabel = true;
  markersSet->GetMarker(MarkerB)->labelRow = 1;
  markersSet->SetActiveMarker(MarkerA);
  // Needs markersSet, so it can only run once the set has been created above.
  CopyViewToMarkers();

  lines[2].kind = 6;
  eventMarks = std::make_unique<CEventMarks>(this);
  eventMarks->activeIndex = -1;
  eventMarks->shown = true;
  eventMarks->markAlign = 2;
  selectionFrame = std::make_unique<CSelectionFrame>(*this);
  selectionFrame->active = true;

  ticksInverted = GetAppConfiguration().GetInvertBackground();
  // ticksInverted has to be read first, because the tick colour is picked from the colour set for
  // that background.
  eventTicks = std::make_unique<CEventTicks>(LenUnit, TickColour(ticksInverted));
  // The tolerance depends on the screen width, not on the plot: 14 above 700 pixels, otherwise 9.
  hitTolerance = GetSystemMetrics(SM_CXSCREEN) > 700 ? 14 : 9;
}

COLORREF CTracePlotCtrl::TickColour(bool inverted)
{
  CAppColors colours(AfxGetApp());
  colours.Load(inverted);
  return colours.Get(acWeldSplice);
}

CTracePlotCtrl::~CTracePlotCtrl()
{
  // A bitmap cannot be deleted while it is selected into a device context, so the original one
  // goes back in before the members are destroyed.
  if (pictureDc.GetSafeHdc() != nullptr && pictureOldBitmap != nullptr)
    ::SelectObject(pictureDc.GetSafeHdc(), pictureOldBitmap);
  // The context belongs to the window and has to be released while that window still exists.
  clientDc.reset();
  if (m_hWnd != nullptr)
    DestroyWindow();
}

BOOL CTracePlotCtrl::Create(const RECT& rect, CWnd* parentWnd, UINT id)
{
  return CWnd::Create(nullptr, u"", WS_CHILD | WS_VISIBLE, rect, parentWnd, id);
}

// Truncates towards zero and saturates at the 32-bit limits. Casting NaN or an out-of-range double
// to an integer is undefined, so each of those cases is answered before the cast; NaN becomes 0.
int32_t CTracePlotCtrl::ToPlotUnits(double v)
{
  if (std::isnan(v))
    return 0;
  if (v >= 2147483647.0)
    return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0)
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Gives an empty rectangle until the window exists. Callers that divide by its size therefore have
// to handle zero.
CRect CTracePlotCtrl::Client() const
{
  CRect client(0, 0, 0, 0);
  if (m_hWnd != nullptr)
    GetClientRect(&client);
  return client;
}

// Returns null when no trace is visible, even if the list holds some. Callers have to test the
// result before using it.
CRef* CTracePlotCtrl::VisibleActiveRef() const
{
  CRefList& refs = Document().refsList;
  if (!refs.HasVisibleRefs())
    return nullptr;
  return &refs.GetActiveRef();
}

bool CTracePlotCtrl::MeasurementRunning() const
{
  OtdrDeviceManager* manager = FindAppDeviceManager();
  TMeasure* measure = manager != nullptr ? manager->GetMeasurer() : nullptr;
  // A missing device manager ends up here too, since it leaves measure null.
  FATAL_ASSERT_TEXT(measure, "measure");
  return measure->IsRunning();
}

// ---- coordinates ----

double CTracePlotCtrl::SampleToClientX(double v) const
{
  const double width = static_cast<double>(view.windowRight) - view.windowLeft;
  if (width == 0)
    return 1.0;
  return (v - view.windowLeft) * Client().Width() / width;
}

double CTracePlotCtrl::LevelToClientY(double v) const
{
  const double height = static_cast<double>(view.windowBottom) - view.windowTop;
  if (height == 0)
    return 1.0;
  return (v - view.windowTop) * Client().Height() / height;
}

// Converts a length, not a position, and adds one unit to the result. With 2000 units on 400
// pixels, 10 pixels give 51. ClientXToSample takes half a unit off again, so pixel 100 in a window
// starting at 1000 becomes 1500.5.
double CTracePlotCtrl::ScaleXToSamples(double dx) const
{
  const int width = Client().Width();
  if (width == 0)
    return 1.0;
  return dx * (static_cast<double>(view.windowRight) - view.windowLeft) / width + 1.0;
}

double CTracePlotCtrl::ScaleYToLevels(double dy) const
{
  const int height = Client().Height();
  if (height == 0)
    return 1.0;
  return dy * (static_cast<double>(view.windowBottom) - view.windowTop) / height + 1.0;
}

double CTracePlotCtrl::ClientXToSample(double x) const { return view.windowLeft + ScaleXToSamples(x) - 0.5; }

double CTracePlotCtrl::ClientYToLevel(double y) const { return view.windowTop + ScaleYToLevels(y) - 0.5; }

// Mirrors the level within the extent, because client Y grows downwards while levels grow upwards.
// With an extent of 0 to 40000 and no offset, level 30000 becomes 10000, nearer the top edge.
// Anything drawn or zoomed by level has to pass through the same mirroring.
double CTracePlotCtrl::LevelToPlotY(double mdB) const
{
  const RefListExtent& extent = Document().refsList.GetExtent();
  CRef* ref = VisibleActiveRef();
  const double offset = ref != nullptr ? ref->levelOffset : 0.0;
  return static_cast<double>(extent.yBottom) + extent.yTop + offset - mdB;
}

// Finds the plot Y of the active trace at a plot X. Plot X is distance times 100000, so 250000 is
// looked up as 2.5, and the level is scaled by 1000 before it is mirrored. Without a visible trace
// or its data the answer is 0, which callers cannot tell from a real zero.
int32_t CTracePlotCtrl::LevelAtPosition(int32_t x) const
{
  CRef* ref = VisibleActiveRef();
  if (ref == nullptr || !ref->Data)
    return 0;
  const TSorData& data = *ref->Data;
  const double level = data.LevelAtTime(data.DistanceToTime(x * 1e-5), true);
  return ToPlotUnits(LevelToPlotY(level * 1000));
}

// ---- window normalising ----

void CTracePlotCtrl::NormaliseWindow(int32_t& lo, int32_t& hi, int32_t centre, int32_t min, int32_t max, double maxZoom)
{
  // A range without width (a trace without points) leaves nothing to show
  // but that range.
  if (max <= min) {
    lo = min;
    hi = max;
    return;
  }
  const double range = static_cast<double>(max) - min;
  const double span = static_cast<double>(hi) - lo;
  // A window without width asks for the closest zoom allowed.
  double ratio = span > 0 ? range / span : maxZoom;
  if (ratio > maxZoom)
    ratio = maxZoom;
  // Comes after the upper bound so that a maxZoom below 1 still yields the whole range. The
  // negated test also catches NaN.
  if (!(ratio >= 1.0))
    ratio = 1.0;
  // Both fit 64 bits: the range is at most 2^32 wide.
  const int64_t width = static_cast<int64_t>(range / ratio);
  const double fraction = span > 0 ? (static_cast<double>(centre) - lo) / span : 0.5;
  // A centre far outside a narrow window makes the fraction huge. The clamp keeps the product
  // within what the cast to 64 bits can hold.
  const int64_t offset =
      static_cast<int64_t>(std::clamp(fraction * static_cast<double>(width), -4294967296.0, 4294967296.0));
  int64_t newLo = static_cast<int64_t>(centre) - offset;
  int64_t newHi = newLo + width;
  // The width never exceeds the range, so pulling one end in cannot push the other one out, and
  // one branch is enough.
  if (newLo < min) {
    newLo = min;
    newHi = static_cast<int64_t>(min) + width;
  } else if (newHi > max) {
    newHi = max;
    newLo = static_cast<int64_t>(max) - width;
  }
  lo = static_cast<int32_t>(std::clamp<int64_t>(newLo, min, max));
  hi = static_cast<int32_t>(std::clamp<int64_t>(newHi, min, max));
}

// The marker set works on its own copy of the window and range, so it has to be refreshed after
// every change to view. Its position limits come from the full range, not from the visible window.
void CTracePlotCtrl::CopyViewToMarkers()
{
  markersSet->viewBegin = view.windowLeft;
  markersSet->viewEnd = view.windowRight;
  markersSet->minPosition = view.rangeLeft;
  markersSet->maxPosition = view.rangeRight;
  markersSet->viewTop = view.windowTop;
  markersSet->viewBottom = view.windowBottom;
  markersSet->fullTop = view.rangeTop;
  markersSet->fullBottom = view.rangeBottom;
}

// Bounds the window by zoomLimit rather than rangeRight, so a window over the full data range can
// come back shorter at the right. The midpoint is taken in 64 bits because the sum of two 32-bit
// ends can overflow.
void CTracePlotCtrl::ApplyXWindow()
{
  const int32_t centre = static_cast<int32_t>((static_cast<int64_t>(view.windowLeft) + view.windowRight) / 2);
  NormaliseWindow(view.windowLeft, view.windowRight, centre, view.rangeLeft, zoomLimit, maxZoomX);
  CopyViewToMarkers();
  UpdateScrollBar(true);
}

void CTracePlotCtrl::ApplyYWindow()
{
  const int32_t centre = static_cast<int32_t>((static_cast<int64_t>(view.windowTop) + view.windowBottom) / 2);
  NormaliseWindow(view.windowTop, view.windowBottom, centre, view.rangeTop, view.rangeBottom, maxZoomY);
  CopyViewToMarkers();
  UpdateScrollBar(false);
}

// Translates the window into the bar's own units, keeping whatever range the bar already has. With
// a bar of 0 to 1000, a data range of 0 to 20000 and a window of 5000 to 10000, both position and
// page become 250.
void CTracePlotCtrl::UpdateScrollBar(bool horizontal)
{
  CScrollBar* bar = horizontal ? m_HScrollBar : m_VScrollBar;
  if (bar == nullptr || bar->m_hWnd == nullptr)
    return;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
  bar->GetScrollInfo(&info, SIF_RANGE | SIF_POS | SIF_PAGE);
  const int64_t lo = horizontal ? view.windowLeft : view.windowTop;
  const int64_t hi = horizontal ? view.windowRight : view.windowBottom;
  const int64_t min = horizontal ? view.rangeLeft : view.rangeTop;
  const int64_t max = horizontal ? view.rangeRight : view.rangeBottom;
  const double units = static_cast<double>(info.nMax) - info.nMin;
  // An empty data range has nothing to scroll: the thumb fills the bar.
  if (hi - lo != max - min && max != min) {
    info.nPos = ToPlotUnits(static_cast<double>(lo - min) * units / static_cast<double>(max - min) + info.nMin);
    info.nPage = static_cast<UINT>(
        std::max(0, ToPlotUnits(static_cast<double>(hi - lo) * units / static_cast<double>(max - min))));
  } else {
    info.nPage = static_cast<UINT>(info.nMax - info.nMin + 1);
  }
  // SIF_RANGE is left out so the bar's range stays as it was. SIF_DISABLENOSCROLL greys the bar
  // out, rather than hiding it, when the page covers the whole range.
  info.fMask = SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  bar->SetScrollInfo(&info, TRUE);
}

// ---- zoom ----

bool CTracePlotCtrl::CanZoom(int kindX, int kindY) const
{
  const double width = static_cast<double>(view.windowRight) - view.windowLeft;
  const double rangeWidth = static_cast<double>(view.rangeRight) - view.rangeLeft;
  const double height = static_cast<double>(view.windowBottom) - view.windowTop;
  const double rangeHeight = static_cast<double>(view.rangeBottom) - view.rangeTop;
  const auto possible = [](int kind, double size, double rangeSize, double maxZoom) {
    switch (kind) {
    case 0:
      return true;
    case 1:
    case 4:
    case 5:
      return size < rangeSize;
    case 2:
    case 3:
      return size * maxZoom > rangeSize;
    default:
      return false;
    }
  };
  if (kindY == 0)
    return true;
  return possible(kindX, width, rangeWidth, maxZoomX) || possible(kindY, height, rangeHeight, maxZoomY);
}

// Tells where in the client area a zoom should centre, as a fraction of its size: 0 is the left or
// top edge. Event mode uses the selected event, marker and zoom modes use the active marker, and
// other modes give 0. The fraction can fall outside 0 to 1 when that point is scrolled out of
// view.
double CTracePlotCtrl::ZoomCentreFraction(bool horizontal) const
{
  const CRect client = Client();
  const double size = horizontal ? client.Width() : client.Height();
  if (size == 0)
    return horizontal ? 0.0 : 0.5;
  const int selected = eventMarks->activeIndex;
  if (markersMode == ModeEvents) {
    if (horizontal) {
      EventMarkItem* item = eventMarks->GetItem(selected);
      return item != nullptr ? SampleToClientX(item->position) / size : 0.0;
    }
    const auto& ticks = eventTicks->Ticks();
    // The active index may be -1 or past the ticks built so far, so both ends are checked and the
    // middle is used instead.
    if (selected >= 0 && selected < static_cast<int>(ticks.size()))
      return ticks[static_cast<size_t>(selected)].clientY / size;
    return 0.5;
  }
  if (markersMode != ModeMarkers && markersMode != ModeZoom)
    return 0.0;
  int64_t position = 0;
  // With all markers active the centre is halfway between A and B. If the index matches no marker,
  // position stays 0.
  if (activeMarkerIndex == kAllMarkers)
    position =
        (static_cast<int64_t>(markersSet->GetMarker(MarkerA)->position) + markersSet->GetMarker(MarkerB)->position) / 2;
  else if (CMarker* marker = markersSet->GetMarker(activeMarkerIndex))
    position = marker->position;
  if (horizontal)
    return SampleToClientX(static_cast<double>(position)) / size;
  // The vertical centre is the level of the trace at the marker's distance, so the curve at the
  // marker stays in view as the height changes.
  return LevelToClientY(LevelAtPosition(static_cast<int32_t>(position))) / size;
}

// Scales the window by the configured percentage and puts the zoom centre in its middle. With
// coefficient 200, kind 2, a window of 1000 to 3000 and a fraction of 0.25, the centre is 1500 and
// the new width 1000, giving 1000 to 2000. Kind 4 would double the width to 4000 before
// normalising. A coefficient of 0 leaves the width alone for kinds 2 and 3.
int32_t CTracePlotCtrl::ZoomAxis(bool horizontal, int32_t& lo, int32_t& hi, int kind)
{
  const double z = GetAppConfiguration().GetZoomCoeff();
  const double w = static_cast<double>(hi) - lo;
  double newWidth = w;
  if (kind == 2 || kind == 3)
    newWidth = z != 0 ? std::floor(w * 100 / z + 0.5) : w;
  else if (kind == 4 || kind == 5)
    newWidth = std::floor(z * 0.01 * w + 0.5);
  const double centre = lo + w * ZoomCentreFraction(horizontal);
  lo = ToPlotUnits(centre - newWidth * 0.5);
  hi = ToPlotUnits(newWidth * 0.5 + centre);
  const int32_t c = ToPlotUnits(centre);
  if (horizontal)
    NormaliseWindow(lo, hi, c, view.rangeLeft, zoomLimit, maxZoomX);
  else
    NormaliseWindow(lo, hi, c, view.rangeTop, view.rangeBottom, maxZoomY);
  return c;
}

void CTracePlotCtrl::Zoom(int kindX, int kindY)
{
  if (!CanZoom(kindX, kindY))
    return;
  // Saved before either axis changes, as OnEscape goes back to this window.
  previousWindow = view;
  // Kind 1 shows everything up to zoomLimit. Kind 0 changes nothing here, yet the axis is still
  // normalised below.
  if (kindX == 1) {
    view.windowLeft = view.rangeLeft;
    view.windowRight = zoomLimit;
  } else if (kindX >= 2 && kindX <= 5) {
    ZoomAxis(true, view.windowLeft, view.windowRight, kindX);
  }
  ApplyXWindow();
  if (kindY == 1) {
    view.windowTop = view.rangeTop;
    view.windowBottom = view.rangeBottom;
  } else if (kindY >= 2 && kindY <= 5) {
    ZoomAxis(false, view.windowTop, view.windowBottom, kindY);
  }
  ApplyYWindow();
  needsRebuild = true;
  UpdatePreviewCaption();
  if (m_hWnd != nullptr)
    Invalidate(FALSE);
}

// Last step of a window change: callers must have finished view and refreshed the markers before
// this. The background is not erased for the repaint.
void CTracePlotCtrl::AfterWindowChange()
{
  needsRebuild = true;
  UpdatePreviewCaption();
  if (m_hWnd != nullptr)
    Invalidate(FALSE);
}

// Sets the right end that counts as everything, either the data end or a point past the last
// event. The early returns leave the window alone, so SetDataRange applies it itself afterwards.
// Without any trace the previous limit stays in force.
void CTracePlotCtrl::ComputeZoomLimit(bool clampWindow)
{
  CCEMorvikReflectConfig& config = GetAppConfiguration();
  if (!config.GetZoomToEndEvent()) {
    zoomLimit = view.rangeRight;
    return;
  }
  CRefList& refs = Document().refsList;
  if (refs.GetRefCount() == 0)
    return;
  CRef& ref = refs.GetActiveRef();
  const CEventsView& events = ref.GetEventsView();
  const int count = events.GetEventsNum();
  if (count == 0) {
    zoomLimit = view.rangeRight;
    return;
  }
  const int32_t tenth = ToPlotUnits((static_cast<double>(view.rangeRight) - view.rangeLeft) * 0.1);
  const int32_t last = ToPlotUnits(events.GetEvent(count - 1).position * 100000.0);
  // About 1.18 times the end position.
  int64_t limit = static_cast<int64_t>(last) - ToPlotUnits(last * -0.18);
  // Keeps the view from collapsing when the last event lies very near the start. In a range of 0
  // to 20000000 the tenth is 2000000, which replaces a limit of 1180000 when the window starts at
  // 0.
  if (limit < tenth)
    limit = static_cast<int64_t>(tenth) + view.windowLeft;
  zoomLimit = static_cast<int32_t>(std::clamp<int64_t>(limit, INT32_MIN, INT32_MAX));
  // With clampWindow the right edge can only move inwards; otherwise it jumps to the limit.
  view.windowRight = clampWindow ? std::min(zoomLimit, view.windowRight) : zoomLimit;
  ApplyXWindow();
}

// Compares with zoomLimit, not rangeRight, because a view that ends at the limit already counts as
// showing everything.
bool CTracePlotCtrl::IsDistanceZoomed() const
{
  return view.windowLeft > view.rangeLeft || view.windowRight < zoomLimit;
}

// IsDistanceZoomed is evaluated as the argument, so it still sees the old zoomLimit. Asked after
// the call, it would compare the window with the new limit and lose whether the user had zoomed.
void CTracePlotCtrl::FollowZoomLimit()
{
  // A view that shows everything follows the end of the trace; one the user
  // zoomed or scrolled keeps its distances, only held inside the new limit.
  ComputeZoomLimit(IsDistanceZoomed());
}

void CTracePlotCtrl::SetRefList(CRefList& refList, bool resetMarkers)
{
  const CRect client = Client();
  CRef* ref = refList.HasVisibleRefs() ? &refList.GetActiveRef() : nullptr;
  const int32_t points = ref != nullptr && ref->Data ? ref->Data->DataPoints->GetPointsCount() : 0;
  // Points per fifth of the plot width, four times over; a plot narrower
  // than five pixels counts as one fifth.
  const int fifth = client.Width() / 5;
  // With 16000 points on 500 pixels a fifth is 100 pixels and the result is 640, so the closest
  // window holds about 25 points.
  maxZoomX = static_cast<double>(points) / (fifth > 0 ? fifth : 1) * 4.0;
  if (!(maxZoomX > 0) || !std::isfinite(maxZoomX))
    maxZoomX = 1.0;
  const double levelSpan = ref != nullptr && ref->Data ? ref->Data->HighestLevel - ref->Data->LowestLevel : 0.0;
  // Levels are plotted times 1000, so a span of 40 on 400 pixels gives 100, and the closest window
  // is one plot unit per pixel when the extent covers the same levels.
  maxZoomY = client.Height() > 0 ? levelSpan / (client.Height() * 0.001) : 0.0;
  // Zero, NaN and infinity fall back to 1.0, with which NormaliseWindow allows nothing but the
  // full range.
  if (!(maxZoomY > 0) || !std::isfinite(maxZoomY))
    maxZoomY = 1.0;
  const RefListExtent& extent = refList.GetExtent();
  // Both zoom maxima must be set by now, since this call normalises the window with them. yBottom
  // is passed as the top because plot Y is mirrored within the extent.
  SetDataRange(extent.xBegin, extent.xEnd, extent.yBottom, extent.yTop, false);
  if (resetMarkers) {
    CMarker* a = markersSet->GetMarker(MarkerA);
    CMarker* b = markersSet->GetMarker(MarkerB);
    const bool outside = a->position < view.rangeLeft || a->position > view.rangeRight ||
                         b->position < view.rangeLeft || b->position > view.rangeRight;
    // One marker outside moves both. For a range of 0 to 1000 they land at 250 and 500; the sum is
    // 64-bit to avoid overflow.
    if (outside) {
      const int64_t sum = static_cast<int64_t>(view.rangeLeft) + view.rangeRight;
      a->SetPosition(static_cast<int32_t>(sum / 4));
      b->SetPosition(static_cast<int32_t>(sum / 2));
    }
  }
}

// The order matters: ComputeZoomLimit reads the new range, and ApplyXWindow reads the limit it
// sets.
void CTracePlotCtrl::SetDataRange(int32_t left, int32_t right, int32_t top, int32_t bottom, bool keepWindow)
{
  if (!keepWindow) {
    view.windowLeft = left;
    view.windowRight = right;
    view.windowTop = top;
    view.windowBottom = bottom;
  }
  view.rangeLeft = left;
  view.rangeRight = right;
  view.rangeTop = top;
  view.rangeBottom = bottom;
  CopyViewToMarkers();
  ComputeZoomLimit(keepWindow);
  ApplyXWindow();
  ApplyYWindow();
  // Without this, Escape would return to a window that belongs to the previous data.
  previousWindow = view;
}

// The values are assigned by position, so their order must match the fields of PlotSavedView.
void CTracePlotCtrl::SaveView()
{
  savedView = {view.rangeLeft,   view.rangeRight, view.windowLeft,   view.windowRight, view.rangeTop,
               view.rangeBottom, view.windowTop,  view.windowBottom, zoomLimit};
}

// Puts the saved window back over new data and expects view to hold the new range already.
// Distances carry over unchanged, but plot Y depends on the sum of the range ends, so the window
// is shifted by delta to show the same levels. If the range grows from 0..40000 to 0..45000, delta
// is 5000 and level 30000 moves from 10000 to 15000.
void CTracePlotCtrl::RestoreView()
{
  const PlotSavedView& saved = savedView;
  const int64_t newLeft = view.rangeLeft;
  const int64_t newRight = view.rangeRight;
  const int64_t newTop = view.rangeTop;
  const int64_t newBottom = view.rangeBottom;
  const int64_t s = static_cast<int64_t>(saved.rangeTop) + saved.rangeBottom;
  const int64_t delta = newTop + newBottom - s;
  // A saved window that reaches past the new range on all four sides has nothing to add, so the
  // current window is kept.
  const bool heldEverything = saved.windowLeft < newLeft && saved.windowRight > newRight &&
                              saved.windowTop + delta < newTop && saved.windowBottom + delta > newBottom;
  if (!heldEverything) {
    int64_t left = std::max<int64_t>(saved.windowLeft, newLeft);
    int64_t right = std::min<int64_t>(saved.windowRight, newRight);
    int64_t top = saved.windowTop;
    int64_t bottom = saved.windowBottom;
    // s minus a plot Y is the level there. If the bottom edge lies below the new lowest level, it
    // is set so that adding delta gives exactly newBottom.
    if (s - saved.windowBottom < newTop)
      bottom = s - newTop;
    // A view of the full old height becomes the full new height. delta is still added below, but
    // ApplyYWindow slides a window as tall as the range back onto it.
    if (saved.windowTop == saved.rangeTop && saved.windowBottom == saved.rangeBottom) {
      top = newTop;
      bottom = newBottom;
    }
    if (saved.windowLeft == saved.rangeLeft && saved.windowRight == saved.rangeRight) {
      left = newLeft;
      right = newRight;
    } else if (saved.windowLeft == saved.rangeLeft && saved.windowRight == saved.zoomLimit) {
      // Everything up to the limit beyond the old end: the view follows
      // the end the new data found.
      left = newLeft;
      right = zoomLimit;
    }
    top += delta;
    bottom += delta;
    // Here even the top edge is below the lowest new level, so nothing would be visible and the
    // full height is shown. It follows the shift so that delta does not move it.
    if (s - saved.windowTop < newTop) {
      top = newTop;
      bottom = newBottom;
    }
    // Old and new distances do not overlap at all, so this overrides whichever left and right were
    // chosen above.
    if (saved.windowRight < newLeft || saved.windowLeft > newRight) {
      left = newLeft;
      right = newRight;
    }
    const auto held = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    view.windowLeft = held(left);
    view.windowRight = held(right);
    view.windowTop = held(top);
    view.windowBottom = held(bottom);
    ApplyXWindow();
    ApplyYWindow();
  }
  CMarker* a = markersSet->GetMarker(MarkerA);
  CMarker* b = markersSet->GetMarker(MarkerB);
  const int64_t sum = newLeft + newRight;
  // Each marker is judged by itself here, so one that still fits the new range keeps its position.
  if (a->position < newLeft || a->position > newRight)
    a->SetPosition(static_cast<int32_t>(sum / 4));
  if (b->position < newLeft || b->position > newRight)
    b->SetPosition(static_cast<int32_t>(sum / 2));
}

// ---- scrolling ----

int CTracePlotCtrl::ScrollStep(bool horizontal, double factor) const
{
  const CScrollBar* bar = horizontal ? m_HScrollBar : m_VScrollBar;
  int nMin = 0;
  int nMax = 0;
  if (bar != nullptr && bar->m_hWnd != nullptr)
    bar->GetScrollRange(&nMin, &nMax);
  const double size = horizontal ? static_cast<double>(view.windowRight) - view.windowLeft
                                 : static_cast<double>(view.windowBottom) - view.windowTop;
  const double rangeSize = horizontal ? static_cast<double>(view.rangeRight) - view.rangeLeft
                                      : static_cast<double>(view.rangeBottom) - view.rangeTop;
  // An empty data range has no quarter window to step by.
  const int step = rangeSize > 0 ? ToPlotUnits((static_cast<double>(nMax) - nMin) * size * factor / rangeSize) : 0;
  return horizontal ? std::max(step, 1) : step;
}

void CTracePlotCtrl::OnHScroll(UINT code, UINT position, CScrollBar*)
{
  if (Document().refsList.GetRefCount() == 0)
    return;
  const int current = m_HScrollBar->GetScrollPos();
  const int step = ScrollStep(true, 0.25);
  int target = 0;
  switch (code) {
  case SB_LINELEFT:
    target = current - step;
    break;
  case SB_LINERIGHT:
    target = current + step;
    break;
  case SB_PAGELEFT:
    // A page is half a window, so half of the old view stays visible.
    target = current - 2 * step;
    break;
  case SB_PAGERIGHT:
    target = current + 2 * step;
    break;
  case SB_THUMBTRACK:
    target = static_cast<int>(position);
    break;
  default:
    return;
  }
  // A target below -9998 is dropped; smaller undershoots go on and are clamped to the bar's range
  // by ScrollTo.
  if (target < -9998)
    return;
  ScrollTo(target, true);
}

void CTracePlotCtrl::OnVScroll(UINT code, UINT position, CScrollBar*)
{
  if (Document().refsList.GetRefCount() == 0)
    return;
  const int current = m_VScrollBar->GetScrollPos();
  const int step = ScrollStep(false, 0.25);
  int target = 0;
  switch (code) {
  case SB_LINEUP:
    target = current - step;
    break;
  case SB_LINEDOWN:
    target = current + step;
    break;
  case SB_PAGEUP:
    target = current - 2 * step;
    break;
  case SB_PAGEDOWN:
    target = current + 2 * step;
    break;
  // The vertical bar moves the plot when the thumb is released, whereas the horizontal one follows
  // it during the drag.
  case SB_THUMBPOSITION:
    target = static_cast<int>(position);
    break;
  default:
    return;
  }
  if (target < -9998)
    return;
  ScrollTo(target, false);
}

// Reverses the mapping of UpdateScrollBar: position 250 on a bar of 0 to 1000 over a range of 0 to
// 20000 puts the left edge at 5000. The window keeps its size and is bounded by the full range,
// not by zoomLimit.
void CTracePlotCtrl::ScrollTo(int position, bool horizontal)
{
  CScrollBar* bar = horizontal ? m_HScrollBar : m_VScrollBar;
  int nMin = 0;
  int nMax = 0;
  bar->GetScrollRange(&nMin, &nMax);
  // std::clamp requires the upper bound not to be below the lower one, hence the inner max.
  position = std::clamp(position, nMin, std::max(nMin, nMax));
  bar->SetScrollPos(position, TRUE);
  // A bar without range moves nothing.
  const double units = static_cast<double>(nMax) - nMin;
  if (horizontal) {
    const int64_t width = static_cast<int64_t>(view.windowRight) - view.windowLeft;
    const double rangeWidth = static_cast<double>(view.rangeRight) - view.rangeLeft;
    int64_t left =
        view.rangeLeft + (units > 0 ? ToPlotUnits(rangeWidth * (static_cast<double>(position) - nMin) / units) : 0);
    if (left + width > view.rangeRight)
      left = view.rangeRight - width;
    // A move too small to change the window ends here, without a rebuild or repaint.
    if (left == view.windowLeft)
      return;
    view.windowLeft = static_cast<int32_t>(left);
    view.windowRight = static_cast<int32_t>(left + width);
    CopyViewToMarkers();
    UpdateScrollBar(true);
    if (levelFollow)
      CenterLevelOnTrace();
  } else {
    const int64_t height = static_cast<int64_t>(view.windowBottom) - view.windowTop;
    const int64_t rangeHeight = static_cast<int64_t>(view.rangeBottom) - view.rangeTop;
    const int64_t span = static_cast<int64_t>(nMax) - nMin;
    int64_t top = view.rangeTop + (span > 0 ? rangeHeight * (position - nMin) / span : 0);
    if (top + height > view.rangeBottom)
      top = view.rangeBottom - height;
    if (top == view.windowTop)
      return;
    view.windowTop = static_cast<int32_t>(top);
    view.windowBottom = static_cast<int32_t>(top + height);
    CopyViewToMarkers();
    UpdateScrollBar(false);
  }
  AfterWindowChange();
}

// Shifts the window vertically so that the trace at its horizontal middle sits at mid-height. With
// a window of 10000 to 20000 and the trace at 18000, it becomes 13000 to 23000. The top edge is
// checked last and so wins if both limits are crossed.
void CTracePlotCtrl::CenterLevelOnTrace()
{
  if (VisibleActiveRef() == nullptr)
    return;
  const int64_t y = LevelAtPosition(
      static_cast<int32_t>(view.windowLeft + (static_cast<int64_t>(view.windowRight) - view.windowLeft) / 2));
  const int64_t height = static_cast<int64_t>(view.windowBottom) - view.windowTop;
  int64_t top = view.windowTop - (static_cast<int64_t>(view.windowTop) + view.windowBottom) / 2 + y;
  if (top + height > view.rangeBottom)
    top = view.rangeBottom - height;
  if (top < view.rangeTop)
    top = view.rangeTop;
  view.windowTop = static_cast<int32_t>(top);
  view.windowBottom = static_cast<int32_t>(top + height);
  CopyViewToMarkers();
  UpdateScrollBar(false);
  AfterWindowChange();
}

// ---- events ----

void CTracePlotCtrl::CenterOnEvent(int eventIndex)
{
  CRef* ref = VisibleActiveRef();
  if (ref == nullptr || eventIndex < 0 || eventIndex >= ref->GetEventsView().GetEventsNum())
    return;
  const bool horizontalDiffers = view.windowLeft != view.rangeLeft || view.windowRight != view.rangeRight;
  const bool verticalDiffers = view.windowTop != view.rangeTop || view.windowBottom != view.rangeBottom;
  if (!horizontalDiffers && !verticalDiffers)
    return;
  const KeyEventRecord event = ref->GetEventsView().GetEvent(eventIndex);
  const TSorData& data = *ref->Data;
  // Slides the window back into the range instead of cutting it, so its size is kept.
  const auto shiftInside = [](int64_t& lo, int64_t& hi, int64_t min, int64_t max) {
    if (lo < min) {
      hi += min - lo;
      lo = min;
    }
    if (hi > max) {
      lo -= hi - max;
      hi = max;
    }
  };
  if (horizontalDiffers) {
    const int64_t p = ToPlotUnits(event.position * 100000.0);
    const int64_t half = (static_cast<int64_t>(view.windowRight) - view.windowLeft) / 2;
    int64_t left = p - half;
    int64_t right = p + half;
    shiftInside(left, right, view.rangeLeft, view.rangeRight);
    view.windowLeft = static_cast<int32_t>(left);
    view.windowRight = static_cast<int32_t>(right);
  }
  if (verticalDiffers) {
    const int64_t half = (static_cast<int64_t>(view.windowBottom) - view.windowTop) / 2;
    // The first event is looked up at ML[2] instead of its own position.
    const double km = eventIndex == 0 ? event.ML[2] : event.position;
    const double level = data.LevelAtTime(data.DistanceToTime(km), false);
    // The same mirroring as LevelToPlotY, taken from the range in view.
    const int64_t y =
        static_cast<int64_t>(ToPlotUnits(static_cast<double>(view.rangeTop) + view.rangeBottom + ref->levelOffset)) -
        ToPlotUnits(level * 1000);
    int64_t top = y - half;
    int64_t bottom = y + half;
    shiftInside(top, bottom, view.rangeTop, view.rangeBottom);
    view.windowTop = static_cast<int32_t>(top);
    view.windowBottom = static_cast<int32_t>(bottom);
  }
  CopyViewToMarkers();
  AfterWindowChange();
}

void CTracePlotCtrl::CycleEventZoom()
{
  if (VisibleActiveRef() == nullptr) {
    eventZoomLevel = 0;
    return;
  }
  // Steps through 0, 1, 2 and back to 0, where 0 is the full view.
  eventZoomLevel = (eventZoomLevel + 1) % 3;
  ZoomToEvent(eventMarks->activeIndex);
}

// Picks a time span around the event, takes the lowest and highest level in it, and turns both
// into a window. The window may exceed the range or the allowed zoom at first; the normalising at
// the end corrects that.
void CTracePlotCtrl::ZoomToEvent(int eventIndex)
{
  CRef* ref = VisibleActiveRef();
  if (eventIndex < 0 || ref == nullptr || eventIndex >= ref->GetEventsView().GetEventsNum())
    return;
  if (eventZoomLevel == 0) {
    view.windowLeft = view.rangeLeft;
    view.windowRight = view.rangeRight;
    view.windowTop = view.rangeTop;
    view.windowBottom = view.rangeBottom;
  } else {
    const TSorData& data = *ref->Data;
    const KeyEventRecord event = ref->GetEventsView().GetEvent(eventIndex);
    const bool second = eventZoomLevel == 2;
    const double factor = second ? 4.0 : 2.0;
    const double rangeWidth = static_cast<double>(view.rangeRight) - view.rangeLeft;
    const double eventTime = data.DistanceToTime(event.position);
    double t1 = 0;
    double t2 = 0;
    if (eventIndex == 0) {
      t1 = data.PointToTime(0);
      t2 = second ? data.DistanceToTime(event.ML[2] * 2.5) : data.DistanceToTime((event.ML[3] - event.ML[2]) / 3);
    } else if (!second) {
      t1 = data.DistanceToTime(event.ML[1]) - 1000;
      t2 = ref->GetEventsView().IsTerminalEvent(eventIndex) ? eventTime + 7.5 * data.GetPulseWidthAtTime(0)
                                                            : data.DistanceToTime(event.ML[2]) + 1000;
    } else {
      // rangeWidth is in units of 1e-5, so 5e-7 is a twentieth of the range on each side: 10000000
      // gives a distance of 5.
      const double spread = data.DistanceToTime(rangeWidth * 5e-7);
      t1 = eventTime - spread;
      t2 = eventTime + spread;
    }
    float lowest = 0;
    float highest = 0;
    data.LevelStatistics(t1, t2, lowest, highest);
    double low = 0;
    double high = 0;
    double spanStart = t1;
    double spanEnd = t2;
    if (eventIndex == 0) {
      high = highest;
      low = data.LevelAtTime(t2, true);
      if (second) {
        // Shows the lower part of the drop. With highest 40 and low 20, high becomes 30, the drop
        // is 2.5 and the window runs from 27.5 down to 17.5.
        high = (highest + low) / 2;
        const double drop = (high - low) / 4;
        high -= drop;
        low -= drop;
      }
    } else {
      // The larger side is used for both, which keeps the event in the middle. Level 1 then widens
      // it to at least a tenth of the range each way; level 2 caps it at eventTime so the span
      // does not start before time 0.
      double h = std::max(eventTime - t1, t2 - eventTime);
      if (!second)
        h = std::max(h, data.DistanceToTime(rangeWidth * 1e-6));
      else
        h = std::min(h, eventTime);
      spanStart = eventTime - h;
      spanEnd = eventTime + h;
      // Pads the levels by half their span at level 1 and a quarter at level 2. Levels 10 to 14
      // give 8 to 16, or 9 to 15.
      low = lowest - (highest - lowest) / factor;
      high = highest + (highest - lowest) / factor;
    }
    view.windowLeft = ToPlotUnits(data.TimeToDistance(spanStart) * 100000.0);
    view.windowRight = ToPlotUnits(data.TimeToDistance(spanEnd) * 100000.0);
    // The higher level has the smaller plot Y, so it becomes the top.
    view.windowTop = ToPlotUnits(LevelToPlotY(high * 1000));
    view.windowBottom = ToPlotUnits(LevelToPlotY(low * 1000));
  }
  CopyViewToMarkers();
  ApplyXWindow();
  ApplyYWindow();
  AfterWindowChange();
}

// Handles one thing per key press, in a fixed order. During a measurement it zooms out unless the
// full range is shown, in which case it stops the measurement. Otherwise it closes the events
// table, then goes back to the previous window or from event mode to marker mode.
void CTracePlotCtrl::OnEscape()
{
  if (MeasurementRunning()) {
    const bool whole = view.windowLeft == view.rangeLeft && view.windowRight == view.rangeRight &&
                       view.windowTop == view.rangeTop && view.windowBottom == view.rangeBottom;
    if (!whole)
      Zoom(1, 1);
    else
      Document().StopMeasurement();
    return;
  }
  if (parent->IsEventsTableShown()) {
    parent->ShowEventsTable(false);
    return;
  }
  if (markersMode == ModeMarkers || markersMode == ModeScroll) {
    // Only the window is taken back; the range fields belong to the current data and must stay.
    view.windowLeft = previousWindow.windowLeft;
    view.windowRight = previousWindow.windowRight;
    view.windowTop = previousWindow.windowTop;
    view.windowBottom = previousWindow.windowBottom;
    ApplyXWindow();
    ApplyYWindow();
    AfterWindowChange();
    // A second Escape shows everything.
    previousWindow = view;
    previousWindow.windowLeft = view.rangeLeft;
    previousWindow.windowRight = view.rangeRight;
    previousWindow.windowTop = view.rangeTop;
    previousWindow.windowBottom = view.rangeBottom;
  } else if (markersMode == ModeEvents) {
    SetMarkersMode(ModeMarkers);
  }
}

void CTracePlotCtrl::OnWindowPosChanged(WINDOWPOS* pos)
{
  CWnd::OnWindowPosChanged(pos);
  if ((pos->flags & SWP_NOSIZE) == 0) {
    // A new size gets a new window surface: the client context and the
    // markers' hold of it are made again at the next paint.
    clientDc.reset();
    // The markers would otherwise keep pointing at the context just released.
    for (int i = 0; i < CMarkersSet::kMarkersCount; ++i)
      markersSet->GetMarker(i)->dc = nullptr;
    needsRebuild = true;
    Invalidate(TRUE);
  }
}
