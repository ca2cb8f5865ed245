/*
 * Turns zoom commands, scroll bars, panning and the rubber band into new visible ranges for the
 * two axes. A command writes the borders into the markers box, then AdjustBordersX and
 * AdjustBordersY fit them to the data range and bring the scroll bars into step, and
 * ViewAreaChanged and Invalidate come last. ScrollTo goes the other way, from a bar position to
 * borders. In erTouchScr the fitting is left out. Painting, zooming and the view event wait until
 * SetReadyForDrawing gets a non-zero value.
 */
#include "TRefBox.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int BarSize = 16;
constexpr int BarRange = 1000;
constexpr int DefaultSmallZoom = 130;
constexpr int DefaultLargeZoom = 500;

// Percentages come from the user's settings file: nothing at or below zero
// makes a usable step.
int ZoomPercent(int value, int fallback) { return value > 0 ? value : fallback; }

// XORing the result with a gives b back, so a pen that XORs over background a shows colour b. With
// a = 0xC0C0C0 and b = 0x0000FF the result is 0xC0C03F, and 0xC0C03F ^ 0xC0C0C0 is 0x0000FF again.
TColor XorColor(TColor a, long b) { return static_cast<TColor>(static_cast<long>(a) ^ b); }

}  // namespace

TRefBox::TRefBox(TComponent* AOwner) : TCustomPanel(AOwner)
{
  SetAlign(alClient);
  SetBevelInner(bvLowered);
  SetCaption(u"");
  SetColor(clSilver);
  DoubleBuffered = true;

  VertScrollBar = MakeScrollBar(this, sbVertical, alRight);
  BottomPanel = new TPanel(this);
  BottomPanel->SetParent(this);
  BottomPanel->SetHeight(BarSize);
  BottomPanel->SetAlign(alBottom);
  BottomPanel->SetBevelOuter(bvNone);
  BottomPanel->SetCaption(u"");
  // Fills the square under the vertical bar, so that the horizontal bar ends where the markers box
  // ends.
  CornerPanel = new TPanel(this);
  CornerPanel->SetParent(BottomPanel);
  CornerPanel->SetWidth(BarSize);
  CornerPanel->SetAlign(alRight);
  CornerPanel->SetBevelOuter(bvNone);
  CornerPanel->SetCaption(u"");
  HorzScrollBar = MakeScrollBar(BottomPanel, sbHorizontal, alClient);

  MarkersBox = new TMarkersBox(this, MarkerCount);
  MarkersBox->SetParent(this);
  MarkersBox->SetAlign(alClient);

  for (TGridLines* lines : {&Grid.HorLines, &Grid.VertLines}) {
    lines->DrawBorder = false;
    lines->FixedInterval = false;
    lines->LinesCount = 9;
    lines->MarksCount = 49;
    lines->MarksSize = 1;
    lines->Visible = true;
  }
  Grid.HorLines.Pen.SetStyle(psDot);
  Grid.VertLines.Pen.SetStyle(psDash);

  MarkersBox->GetMarker(1)->SetPosition(22);
  MarkersBox->GetMarker(3)->SetPosition(42);
  for (int i : {0, 4}) {
    MarkersBox->GetMarker(i)->Height = 40;
    MarkersBox->GetMarker(i)->Pen.SetWidth(2);
  }
  MarkersBox->GetMarker(2)->Pen.SetWidth(2);
  MarkersBox->GetMarker(2)->Split = true;

  // Attached after the markers have their first positions, so those placements do not reach
  // MarkerPositionChanged.
  MarkersBox->OnMarkerPositionChanged = [this](TMarker* m, long p) { MarkerPositionChanged(m, p); };
  MarkersBox->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    DoMouseDown(s, b, sh, x, y);
  };
  MarkersBox->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { DoMouseMove(s, sh, x, y); };
  MarkersBox->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    DoMouseUp(s, b, sh, x, y);
  };
  MarkersBox->OnDblClick = [this](TObject* s) { DoMouseDblClick(s); };
  // The other two lines keep the default kind; DrawApproxLine picks colour, width and the drop to
  // the trace by it.
  DeadZoneLine.Kind = ApproxLineKindDeadZone;
  MarkersBox->OnPaint = [this](TObject* sender) { DoPaint(sender); };
  EventBar.Box = MarkersBox;
  RubberBand = std::make_unique<TRubberBand>(MarkersBox, MarkersBox->Canvas());
  RubberBand->OnZoomRect = [this](int x1, int x2, int y1, int y2) { RubberBandZoom(x1, x2, y1, y2); };

  UpdateMarkersColors(0, nullptr);
  ViewAreaChanged();
}

TScrollBar* TRefBox::MakeScrollBar(TWinControl* parent, TScrollBarKind kind, TAlign align)
{
  auto* bar = new TScrollBar(this);
  bar->SetParent(parent);
  bar->SetKind(kind);
  if (kind == sbVertical)
    bar->SetWidth(BarSize);
  else
    bar->SetHeight(BarSize);
  bar->SetAlign(align);
  // The bar runs from 0 to 1000 whatever the data range is. AdjustBordersX, AdjustBordersY and
  // ScrollTo convert between bar units and axis units, so they must agree on the formula.
  bar->SetParams(0, 0, BarRange);
  bar->SetPageSize(10);
  bar->SetTabStop(false);
  bar->OnScroll = [this](TObject* sender, TScrollCode code, int& pos) { ScrollBarScrolled(sender, code, pos); };
  return bar;
}

void TRefBox::SetReadyForDrawing(int value)
{
  ReadyForDrawing = value;
  MarkersBox->SetReadyForDrawing();
  // Brings back the default palette, so an owner with its own colours has to pass them after this
  // call.
  UpdateMarkersColors(0, nullptr);
}

void TRefBox::SetMinMaxValues(int xMin, int xMax, int yMin, int yMax)
{
  // Data range and visible range get the same limits, which shows everything. All of them are set
  // before the first adjustment, since that compares the borders with the data range and would
  // otherwise work on old limits.
  MarkersBox->SetXValueMin(xMin);
  MarkersBox->SetXValueMax(xMax);
  MarkersBox->SetYValueMin(yMin);
  MarkersBox->SetYValueMax(yMax);
  MarkersBox->SetXBorderMin(xMin);
  MarkersBox->SetXBorderMax(xMax);
  MarkersBox->SetYBorderMin(yMin);
  MarkersBox->SetYBorderMax(yMax);
  AdjustBordersX();
  AdjustBordersY();
}

// A zero limit is left open by the owner; it then means no zooming in at all.
double TRefBox::ZoomLimit(bool horizontal) const
{
  const double limit = horizontal ? MaxZoomScaleX : MaxZoomScaleY;
  return limit > 0 ? limit : 1.0;
}

void TRefBox::SetBarPosition(TScrollBar* bar, long long position)
{
  // Clamped while still 64 bits wide; narrowing to int first could turn a far too large position
  // into one inside the bar.
  bar->SetPosition(static_cast<int>(std::clamp<long long>(position, bar->Min(), bar->Max())));
}

void TRefBox::AdjustBordersX()
{
  TMarkersBox* mb = MarkersBox;
  if (ExtRegime != erTouchScr) {
    long w = mb->GetXBorderMax() - mb->GetXBorderMin();
    const long full = mb->GetXValueMax() - mb->GetXValueMin();
    const double limit = ZoomLimit(true);
    // The narrowest allowed width is full / limit. With 10000 positions, a limit of 10 and a width
    // of 500, 500 * 10 is below 10000, so the range grows to 1000 from its left border.
    if (static_cast<double>(w) * limit < full) {
      w = static_cast<long>(full / limit);
      mb->SetXBorderMax(mb->GetXBorderMin() + w);
    }
    if (full < w) {
      mb->SetXBorderMin(mb->GetXValueMin());
      mb->SetXBorderMax(mb->GetXValueMax());
      return;
    }
    // At either end the whole range is shifted and keeps its width w, so running into the edge of
    // the data does not change the zoom.
    if (mb->GetXBorderMax() > mb->GetXValueMax()) {
      mb->SetXBorderMax(mb->GetXValueMax());
      mb->SetXBorderMin(mb->GetXBorderMax() - w);
    }
    if (mb->GetXBorderMin() < mb->GetXValueMin()) {
      mb->SetXBorderMin(mb->GetXValueMin());
      mb->SetXBorderMax(mb->GetXBorderMin() + w);
    }
  }
  const long full = mb->GetXValueMax() - mb->GetXValueMin();
  const long visible = mb->GetXBorderMax() - mb->GetXBorderMin();
  TScrollBar* bar = HorzScrollBar;
  // With everything visible there is nothing to scroll, and the division below would be by zero.
  if (full == visible) {
    SetBarPosition(bar, 0);
  } else {
    // The share of the hidden part that lies left of the view, in bar units. Data 0 to 10000 with
    // 4500 to 5500 visible gives 4500 * 1000 / 9000 = 500, the middle of the bar.
    const double pos = static_cast<double>(mb->GetXBorderMin() - mb->GetXValueMin()) * (bar->Max() - bar->Min()) /
                           static_cast<double>(full - visible) +
                       bar->Min();
    // Without clamping in erTouchScr the quotient can be huge, and converting a double that does
    // not fit long long is undefined.
    SetBarPosition(bar, static_cast<long long>(std::trunc(std::clamp(pos, -1e18, 1e18))));
  }
  // The level in the middle of the view is the mark that FollowVertically compares with on the
  // next scroll.
  if (OnNeedValueForPosition)
    CenterLevel = OnNeedValueForPosition((mb->GetXBorderMax() + mb->GetXBorderMin()) / 2);
}

void TRefBox::AdjustBordersY()
{
  TMarkersBox* mb = MarkersBox;
  // The same rules as on the horizontal axis: widen to the limit, fall back to the whole range,
  // then shift in from the ends.
  if (ExtRegime != erTouchScr) {
    long h = mb->GetYBorderMax() - mb->GetYBorderMin();
    const long full = mb->GetYValueMax() - mb->GetYValueMin();
    const double limit = ZoomLimit(false);
    if (static_cast<double>(h) * limit < full) {
      h = static_cast<long>(full / limit);
      mb->SetYBorderMax(mb->GetYBorderMin() + h);
    }
    if (full < h) {
      mb->SetYBorderMin(mb->GetYValueMin());
      mb->SetYBorderMax(mb->GetYValueMax());
      return;
    }
    if (mb->GetYBorderMax() > mb->GetYValueMax()) {
      mb->SetYBorderMax(mb->GetYValueMax());
      mb->SetYBorderMin(mb->GetYBorderMax() - h);
    }
    if (mb->GetYBorderMin() < mb->GetYValueMin()) {
      mb->SetYBorderMin(mb->GetYValueMin());
      mb->SetYBorderMax(mb->GetYBorderMin() + h);
    }
  }
  // Held in 64 bits because the offset is multiplied by the bar range before it is divided.
  const long long full = mb->GetYValueMax() - mb->GetYValueMin();
  const long long visible = mb->GetYBorderMax() - mb->GetYBorderMin();
  TScrollBar* bar = VertScrollBar;
  if (full == visible)
    SetBarPosition(bar, 0);
  else
    SetBarPosition(bar, (mb->GetYBorderMin() - mb->GetYValueMin()) * static_cast<long long>(bar->Max() - bar->Min()) /
                                (full - visible) +
                            bar->Min());
}

void TRefBox::CheckBordersX(int& min, int& max, int center)
{
  CheckBorders(min, max, center, MarkersBox->GetXValueMin(), MarkersBox->GetXValueMax(), ZoomLimit(true));
}

void TRefBox::CheckBordersY(int& min, int& max, int center)
{
  CheckBorders(min, max, center, MarkersBox->GetYValueMin(), MarkersBox->GetYValueMax(), ZoomLimit(false));
}

// Fits a wished range to the zoom limit and the data, keeping center at the same fraction of the
// range. With data 0 to 10000, maxScale 10 and 4200 to 4400 around 4300, the scale of 50 is cut to
// 10, n becomes 1000, o is 500, and the result is 3800 to 4800. An empty range gets the narrowest
// width and starts at center.
void TRefBox::CheckBorders(int& min, int& max, int center, int valueMin, int valueMax, double maxScale)
{
  if (ExtRegime == erTouchScr)
    return;
  if (maxScale <= 0)
    maxScale = 1.0;
  const double full = static_cast<double>(valueMax) - valueMin;
  const double w = static_cast<double>(max) - min;
  double f = w != 0 ? full / w : maxScale;
  if (f > maxScale)
    f = maxScale;
  // A scale below 1 would show more than the data. With f at least 1, n never exceeds the data
  // width, so the shift at the end always finds room.
  if (f < 1)
    f = 1;
  const int n = static_cast<int>(full / f);
  const int o = w != 0 ? static_cast<int>((center - min) / w * n) : 0;
  min = center - o;
  max = center - o + n;
  if (min < valueMin) {
    min = valueMin;
    max = valueMin + n;
  } else if (max > valueMax) {
    max = valueMax;
    min = valueMax - n;
  }
}

// Changes min and max for one zoom step; ratio matters only for zmScroll. The result may leave the
// data range or be too narrow, so the caller has to run the border adjustment afterwards.
void TRefBox::ZoomCalc(bool horizontal, long& min, long& max, double ratio, TZoomCommand cmd)
{
  const long w = max - min;
  const int small = ZoomPercent(horizontal ? ZoomScaleSmallHorz : ZoomScaleSmallVert, DefaultSmallZoom);
  const int large = ZoomPercent(horizontal ? ZoomScaleLargeHorz : ZoomScaleLargeVert, DefaultLargeZoom);
  long n = w;
  switch (cmd) {
  case zcInSmall:
    // Divides first, in whole numbers: a width of 13000 at 130 percent gives 100 * 100 = 10000. A
    // width below the percentage gives 0, which the adjustment then widens to the narrowest
    // allowed range, except in erTouchScr.
    n = 100 * (w / small);
    break;
  case zcInLarge:
    n = 100 * (w / large);
    break;
  case zcOutSmall:
    n = static_cast<long>(w * 0.01 * small);
    break;
  case zcOutLarge:
    n = static_cast<long>(w * large * 0.01);
    break;
  default:
    return;
  }
  double a = 0;
  switch (ZoomMode) {
  case zmLeft:
    a = 0;
    break;
  case zmCenter:
    a = 0.5;
    break;
  case zmRight:
    a = 1;
    break;
  case zmScroll:
    // The fixed point follows the scroll bar: at the left end the left border stays, at the right
    // end the right one.
    a = ratio;
    break;
  }
  // p is the point that keeps its place on the screen. Zooming 0 to 13000 to a width of 10000 with
  // zmCenter gives p = 6500 and the range 1500 to 11500.
  const double p = w * a + min;
  min = static_cast<long>(p - n * a);
  max = static_cast<long>(p + n * (1 - a));
}

void TRefBox::Zoom(TZoomCommand x, TZoomCommand y)
{
  if (!ReadyForDrawing)
    return;
  TMarkersBox* mb = MarkersBox;
  auto ratio = [](TScrollBar* bar) {
    const int range = bar->Max() - bar->Min();
    return range != 0 ? static_cast<double>(bar->Position()) / range : 0.0;
  };
  if (x == zcAll) {
    mb->SetXBorderMin(mb->GetXValueMin());
    mb->SetXBorderMax(mb->GetXValueMax());
  } else if (x != zcNone) {
    long lo = mb->GetXBorderMin(), hi = mb->GetXBorderMax();
    ZoomCalc(true, lo, hi, ratio(HorzScrollBar), x);
    mb->SetXBorderMin(lo);
    mb->SetXBorderMax(hi);
  }
  // Runs for zcNone too, so an axis that is not zoomed is still brought back within its limits.
  AdjustBordersX();
  if (y == zcAll) {
    mb->SetYBorderMin(mb->GetYValueMin());
    mb->SetYBorderMax(mb->GetYValueMax());
  } else if (y != zcNone) {
    long lo = mb->GetYBorderMin(), hi = mb->GetYBorderMax();
    ZoomCalc(false, lo, hi, ratio(VertScrollBar), y);
    mb->SetYBorderMin(lo);
    mb->SetYBorderMax(hi);
  }
  AdjustBordersY();
  // Sent once, after both axes are settled, so the owner never gets a new X range with an old Y
  // range.
  ViewAreaChanged();
  Invalidate();
}

bool TRefBox::CanZoomAxis(TZoomCommand cmd, long visible, long full, double limit) const
{
  switch (cmd) {
  case zcAll:
  case zcOutSmall:
  case zcOutLarge:
    return visible < full;
  case zcInSmall:
  case zcInLarge:
    // Zooming in ends at the narrowest width: 1000 visible of 10000 with a limit of 10 gives 10000
    // > 10000, which is false.
    return visible * limit > full;
  default:
    return false;
  }
}

bool TRefBox::CanDoZoom(TZoomCommand x, TZoomCommand y)
{
  TMarkersBox* mb = MarkersBox;
  const bool canX = CanZoomAxis(x, mb->GetXBorderMax() - mb->GetXBorderMin(), mb->GetXValueMax() - mb->GetXValueMin(),
                                ZoomLimit(true));
  const bool canY = CanZoomAxis(y, mb->GetYBorderMax() - mb->GetYBorderMin(), mb->GetYValueMax() - mb->GetYValueMin(),
                                ZoomLimit(false));
  // Raised on each query, whatever the answer, so a handler of OnZoom must not call CanDoZoom
  // itself.
  if (OnZoom)
    OnZoom(this);
  return canX || canY;
}

// Moves the visible range to a bar position and keeps its width; this reverses the formula in the
// adjustments. With data 0 to 10000, a width of 1000 and bar position 500, the left border becomes
// 9000 * 500 / 1000 = 4500. If the border does not change, neither the redraw nor OnScrolled
// follows.
void TRefBox::ScrollTo(int pos, bool horizontal, bool notify)
{
  TMarkersBox* mb = MarkersBox;
  if (horizontal) {
    TScrollBar* bar = HorzScrollBar;
    pos = std::clamp(pos, bar->Min(), bar->Max());
    bar->SetPosition(pos);
    const long w = mb->GetXBorderMax() - mb->GetXBorderMin();
    const int range = bar->Max() - bar->Min();
    const double f =
        mb->GetXValueMin() +
        (range != 0 ? static_cast<double>(mb->GetXValueMax() - mb->GetXValueMin() - w) * (pos - bar->Min()) / range
                    : 0.0);
    if (f == mb->GetXBorderMin())
      return;
    // Taken before the border is overwritten, as the direction is lost afterwards.
    const bool movedRight = mb->GetXBorderMin() < f;
    mb->SetXBorderMin(static_cast<long>(f));
    mb->SetXBorderMax(static_cast<long>(f + w));
    // Done ahead of ViewAreaChanged, so one event reports the move on both axes.
    if (AutoScrollV && OnNeedValueForPosition)
      FollowVertically(movedRight);
  } else {
    TScrollBar* bar = VertScrollBar;
    pos = std::clamp(pos, bar->Min(), bar->Max());
    bar->SetPosition(pos);
    const long h = mb->GetYBorderMax() - mb->GetYBorderMin();
    const int range = bar->Max() - bar->Min();
    const long long span = mb->GetYValueMax() - mb->GetYValueMin() - h;
    const long f = static_cast<long>((range != 0 ? (pos - bar->Min()) * span / range : 0) + mb->GetYValueMin());
    if (f == mb->GetYBorderMin())
      return;
    mb->SetYBorderMin(f);
    mb->SetYBorderMax(f + h);
  }
  // Without notify the caller has to report and redraw; OnScrolled is raised in both cases.
  if (notify) {
    ViewAreaChanged();
    Invalidate();
  }
  if (OnScrolled)
    OnScrolled(this);
}

void TRefBox::FollowVertically(bool movedRight)
{
  TMarkersBox* mb = MarkersBox;
  const long xMin = mb->GetXBorderMin(), xMax = mb->GetXBorderMax();
  int peak = -65535;
  // Samples the trace at the middle, the quarters and the sixths next to the ends: in a view from
  // 0 to 1200 at 600, 300, 900, 200 and 1000. Peaks between these points go unnoticed.
  for (int i : {2, 4, 6}) {
    peak = std::max(peak, OnNeedValueForPosition(xMin + (xMax - xMin) / i));
    peak = std::max(peak, OnNeedValueForPosition(xMax - (xMax - xMin) / i));
  }
  const int mid = OnNeedValueForPosition((xMax + xMin) / 2);
  const long yc = (mb->GetYBorderMax() + mb->GetYBorderMin()) / 2;
  long shift = 0;
  if (movedRight) {
    // Only downward as the level grows, never back up.
    if (CenterLevel <= mid) {
      // Subtracting this shift puts mid in the centre: with 0 to 1000 visible and mid = 700 the
      // shift is -200, and the view becomes 200 to 1200.
      shift = yc - mid;
      CenterLevel = mid;
    }
  } else {
    shift = yc - peak;
    CenterLevel = peak;
  }
  const long h = mb->GetYBorderMax() - mb->GetYBorderMin();
  long m = mb->GetYBorderMin() - shift;
  if (m + h > mb->GetYValueMax())
    m = mb->GetYValueMax() - h;
  // The lower end is checked last and wins when the view is taller than the data.
  if (m < mb->GetYValueMin())
    m = mb->GetYValueMin();
  mb->SetYBorderMin(m);
  mb->SetYBorderMax(m + h);
}

void TRefBox::ScrollBy(int delta, bool horizontal, bool notify)
{
  TScrollBar* bar = horizontal ? HorzScrollBar : VertScrollBar;
  ScrollTo(bar->Position() + delta, horizontal, notify);
}

void TRefBox::ScrollBarScrolled(TObject* Sender, TScrollCode, int&)
{
  if (Sender == HorzScrollBar)
    ScrollTo(HorzScrollBar->Position(), true, true);
  else
    ScrollTo(VertScrollBar->Position(), false, true);
}

// x and y are fractions of the data range. With data 0 to 10000 and 1000 visible, x = 0.5 gives
// the left border 5000 - 500 = 4500. Near the ends the adjustment shifts the view back in.
void TRefBox::SetViewCenter(double x, double y)
{
  TMarkersBox* mb = MarkersBox;
  const long oldX = mb->GetXBorderMin(), oldY = mb->GetYBorderMin();
  const long w = mb->GetXBorderMax() - mb->GetXBorderMin();
  mb->SetXBorderMin(static_cast<long>((mb->GetXValueMax() - mb->GetXValueMin()) * x + mb->GetXValueMin() - w / 2));
  mb->SetXBorderMax(mb->GetXBorderMin() + w);
  AdjustBordersX();
  const long h = mb->GetYBorderMax() - mb->GetYBorderMin();
  mb->SetYBorderMin(static_cast<long>((mb->GetYValueMax() - mb->GetYValueMin()) * y + mb->GetYValueMin() - h / 2));
  mb->SetYBorderMax(mb->GetYBorderMin() + h);
  AdjustBordersY();
  if (mb->GetXBorderMin() == oldX && mb->GetYBorderMin() == oldY)
    return;
  ViewAreaChanged();
  Invalidate();
}

// Moves the view by pixels; a positive dx raises the X borders. In erTouchScr neither the check
// nor the adjustment clamps, so the view can be dragged past the data.
void TRefBox::ViewAreaOffset(int dx, int dy)
{
  TMarkersBox* mb = MarkersBox;
  const long double sx = mb->PositionsInPixels(dx);
  int xMin = static_cast<int>(mb->GetXBorderMin() + sx);
  int xMax = static_cast<int>(mb->GetXBorderMax() + sx);
  CheckBordersX(xMin, xMax, (xMin + xMax) / 2);
  mb->SetXBorderMin(xMin);
  mb->SetXBorderMax(xMax);
  AdjustBordersX();
  const long double sy = mb->ValuesInPixels(dy);
  int yMin = static_cast<int>(mb->GetYBorderMin() + sy);
  int yMax = static_cast<int>(mb->GetYBorderMax() + sy);
  CheckBordersY(yMin, yMax, (yMin + yMax) / 2);
  mb->SetYBorderMin(yMin);
  mb->SetYBorderMax(yMax);
  AdjustBordersY();
  ViewAreaChanged();
  Invalidate();
}

// Takes the corners in drag order and decides for each axis alone: a drag to the left but down the
// screen resets X and zooms Y.
void TRefBox::RubberBandZoom(int x1, int x2, int y1, int y2)
{
  TMarkersBox* mb = MarkersBox;
  // Dragged back: the whole range of that axis.
  int xMin = mb->GetXValueMin(), xMax = mb->GetXValueMax();
  if (x2 >= x1) {
    xMin = static_cast<int>(mb->PixelToPosition(x1));
    xMax = static_cast<int>(mb->PixelToPosition(x2));
    // Two pixels can fall on one position; the extra step keeps the width from being zero.
    if (xMin == xMax)
      xMax = xMin + 1;
    CheckBordersX(xMin, xMax, (xMin + xMax) / 2);
  }
  mb->SetXBorderMin(xMin);
  mb->SetXBorderMax(xMax);
  AdjustBordersX();
  int yMin = mb->GetYValueMin(), yMax = mb->GetYValueMax();
  if (y2 >= y1) {
    yMin = static_cast<int>(mb->PixelToValue(y1));
    yMax = static_cast<int>(mb->PixelToValue(y2));
    if (yMin == yMax)
      yMax = yMin + 1;
    CheckBordersY(yMin, yMax, (yMin + yMax) / 2);
  }
  mb->SetYBorderMin(yMin);
  mb->SetYBorderMax(yMax);
  AdjustBordersY();
  ViewAreaChanged();
  Invalidate();
}

void TRefBox::ViewAreaChanged()
{
  if (!ReadyForDrawing || !OnViewAreaChanged)
    return;
  TMarkersBox* mb = MarkersBox;
  OnViewAreaChanged(mb->GetXBorderMin(), mb->GetXBorderMax(), mb->GetXValueMin(), mb->GetXValueMax(),
                    mb->GetYBorderMin(), mb->GetYBorderMax(), mb->GetYValueMin(), mb->GetYValueMax());
}

void TRefBox::UpdateMarkersColors(int count, const long* colors)
{
  TMarkersBox* mb = MarkersBox;
  auto marker = [mb](int i) { return &mb->GetMarker(i)->Pen; };
  if (count > 0 && colors) {
    // The background comes first because the entries after it are XORed with it. A shorter array
    // changes only the colours it has entries for.
    if (count > 10)
      SetColor(static_cast<TColor>(colors[10]));
    const TColor c = Color();
    if (count > 0)
      marker(1)->SetColor(XorColor(c, colors[0]));
    if (count > 1)
      marker(3)->SetColor(XorColor(c, colors[1]));
    if (count > 2)
      marker(4)->SetColor(XorColor(c, colors[2]));
    if (count > 3)
      marker(2)->SetColor(XorColor(c, colors[3]));
    if (count > 4)
      Grid.HorLines.Pen.SetColor(static_cast<TColor>(colors[4]));
    if (count > 5)
      ApproxLineColor = XorColor(c, colors[5]);
    if (count > 6)
      mb->GetIntersection()->Pen.SetColor(XorColor(c, colors[6]));
    if (count > 7)
      EventBar.ActiveMarkColor = static_cast<TColor>(colors[7]);
    if (count > 8)
      DeadZoneLineColor = XorColor(c, colors[8]);
  } else {
    const TColor c = Color();
    marker(1)->SetColor(XorColor(c, 255));
    marker(2)->SetColor(XorColor(c, 4210816));
    marker(3)->SetColor(XorColor(c, 16711680));
    mb->GetIntersection()->Pen.SetColor(XorColor(c, 49344));
    Grid.HorLines.Pen.SetColor(static_cast<TColor>(16512));
    ApproxLineColor = mb->GetIntersection()->Pen.Color();
  }
  // Copied at the end so that markers 0 and 4 match after either branch.
  marker(0)->SetColor(marker(4)->Color());
  mb->SetColor(Color());
  Grid.VertLines.Pen.SetColor(Grid.HorLines.Pen.Color());
  Invalidate();
}

std::vector<TRect> TRefBox::GridMarkRects()
{
  if (!GridMarks)
    return {};
  TMarkersBox* mb = MarkersBox;
  // Takes the same scaled borders as DoPaint; if the two differed, the rectangles would not fit
  // the numbers on the screen.
  return Grid.MarkRects(mb->Canvas(), mb->ClientRect(), GridMarkX(mb->GetXBorderMin()), GridMarkX(mb->GetXBorderMax()),
                        GridMarkY(mb->GetYBorderMin()), GridMarkY(mb->GetYBorderMax()));
}

void TRefBox::DoPaint(TObject* Sender)
{
  if (!ReadyForDrawing)
    return;
  // The first paint that is allowed to draw moves the box out of rgNone, which also shows markers
  // 1 and 3.
  if (Regime == rgNone)
    SetRegime(rgLength);
  if (OnPaint)
    OnPaint(Sender);
  TMarkersBox* mb = MarkersBox;
  const TRect client = mb->ClientRect();
  // Renewed on each paint so that the halo follows a changed background.
  Grid.HorLines.LabelHalo = Grid.VertLines.LabelHalo = mb->Color();
  if (GridMarks)
    Grid.Paint(mb->Canvas(), client, GridMarkX(mb->GetXBorderMin()), GridMarkX(mb->GetXBorderMax()),
               GridMarkY(mb->GetYBorderMin()), GridMarkY(mb->GetYBorderMax()), 0, 0);
  else
    Grid.Paint(mb->Canvas(), client, 0, 0);
  EventBar.SetVisiblePos(mb->GetXBorderMin(), mb->GetXBorderMax());
  EventBar.Paint();
}
