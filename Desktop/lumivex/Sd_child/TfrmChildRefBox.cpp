// The trace window's answers to its trace box: approximation lines, values
// under the markers, view texts, painting and event-mark selection.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DrawBackground.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Opentraces/TTraceWindowHost.h"
#include "Sd_prefs/TRefPreferences.h"
#include "TEventMarkersPageHandler.h"
#include "TMode2MarkersPageHandler.h"
#include "TModeORLPageHandler.h"
#include "TRefEventMark.h"
#include "TTraceInfoPageHandler.h"
#include "TfrmChild.h"
#include "TfrmRefListContainer.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TModuleFiles.h"
#include "ViewTexts.h"
#include "sor/SorDistance.h"
#include "sor/TLenUnit.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorData.h"

namespace {

using ViewTexts::Unit;
std::string Number(double x) { return ViewTexts::Distance(x); }

std::string Level(double db)
{
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", db);
  return text;
}

// Typical attenuation of a wavelength, dB/km; 0 where none is known.
double TypicalAttenuation(int nm)
{
  // The match is exact: 1551 falls through to 0, and the fixed-slope line of
  // RefBoxApproxLineNeedData is then flat.
  switch (nm) {
  case 1310:
    return 0.3;
  case 1550:
    return 0.19;
  case 1625:
    return 0.22;
  case 1626:
    return 0.2;
  default:
    return 0;
  }
}

// The line level = Slope x time + Intercept, with the level already multiplied by the caller's
// sign.
struct Fit {
  double Slope = 0, Intercept = 0;
};

// Least squares through sign x level of the points from t1 to t2.
Fit FitLine(const TSorData& data, double t1, double t2, double sign)
{
  const int n = data.DataPoints->GetPointsCount();
  // An empty trace has to leave here, because the clamps below need n - 1 to be at least 0.
  if (n == 0)
    return {1.0, 0};
  // Rounding inward keeps to points that lie within the span: 10.3 to 14.8 takes points 11 to 14.
  int from = static_cast<int>(std::ceil(data.TimeToPoint(std::min(t1, t2))));
  int to = static_cast<int>(std::floor(data.TimeToPoint(std::max(t1, t2))));
  from = std::clamp(from, 0, n - 1);
  to = std::clamp(to, 0, n - 1);
  // With one point or none inside, no slope can be found, so the line runs flat at that point's
  // level. A span from 10.3 to 10.8 gives from = 11 and to = 10 and ends here.
  if (from >= to) {
    return {0, sign * data.DataPoints->GetLevel(from)};
  }
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const int count = to - from + 1;
  for (int i = from; i <= to; ++i) {
    const double x = data.PointToTime(i);
    const double y = sign * data.DataPoints->GetLevel(i);
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  // Zero when all times are equal, which would make the division below fail.
  const double denominator = count * sxx - sx * sx;
  if (denominator == 0)
    return {1.0, 0};
  const double slope = (count * sxy - sx * sy) / denominator;
  return {slope, (sy - slope * sx) / count};
}

// Clips a segment to a rectangle in place; false when nothing is inside.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, const TRect& r)
{
  // t0 and t1 bound the part of the segment still inside, as fractions of its length. Each edge of
  // the rectangle can only narrow them.
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1, dy = y2 - y1;
  // One pair for each edge: left, right, top, bottom. A negative p means the segment enters across
  // that edge, a positive one that it leaves. For x from 0 to 100 and a rectangle from 20 to 60,
  // the left edge gives -20 / -100 = 0.2 and the right edge 60 / 100 = 0.6, so x is cut to 20 and
  // 60.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - r.Left, r.Right - x1, y1 - r.Top, r.Bottom - y1};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so it is either wholly outside it or not limited by
    // it. Dividing by p is not possible here.
    if (p[i] == 0) {
      if (q[i] < 0)
        return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1)
      return false;
  }
  // The new start is held back in ax and ay because the new end is still worked out from the old
  // start.
  const double ax = x1 + t0 * dx, ay = y1 + t0 * dy;
  x2 = x1 + t1 * dx;
  y2 = y1 + t1 * dy;
  x1 = ax;
  y1 = ay;
  return true;
}

}  // namespace

// Fits in time and level first and stores that as PointSlope and PointIntercept. The two ends are
// then converted to view values, which gives LineSlope and LineIntercept over marker positions for
// drawing. Without points the line keeps its old values.
void TfrmChild::RefBoxApproxLineNeedData(TApproxLine* line)
{
  TRef* trace = CurrentRef();
  if (trace == nullptr || PointCount(trace) <= 0)
    return;
  const TSorData& d = *trace->Data;
  const double sign = FTemperatureMode == 1 ? -1 : 1;
  const double t1 = PositionTime(trace, line->StartPos);
  const double t2 = PositionTime(trace, line->EndPos);
  Fit fit;
  // This mode does not fit a slope. It takes the typical attenuation of the wavelength and turns
  // it from per km into per time unit, falling with time.
  if (FApproxMode == 12) {
    float lowest = 0, highest = 0;
    const double mean = sign * d.LevelStatistics(std::min(t1, t2), std::max(t1, t2), lowest, highest);
    const double k = SorDistance::KmOfTimeLightAfter(1.0, SorDistance::GroupIndex(d.FixedParameters->GI));
    fit.Slope = TypicalAttenuation(d.GeneralParameters->NW) * -k;
    // Puts the line through the mean level at the middle of the span. With a mean of 20, a slope
    // of -0.001 and times 1000 and 3000 the intercept is 20 + 2 = 22.
    fit.Intercept = mean - fit.Slope * (t1 + t2) * 0.5;
  } else {
    fit = FitLine(d, t1, t2, sign);
  }
  line->PointSlope = fit.Slope;
  line->PointIntercept = fit.Intercept;
  const double y1 = LevelToView((fit.Slope * t1 + fit.Intercept) * 1000);
  const double y2 = LevelToView((fit.Slope * t2 + fit.Intercept) * 1000);
  // Markers at the same position would divide by zero below, so the line is made flat at the first
  // level.
  if (line->EndPos == line->StartPos || y1 == y2) {
    line->LineSlope = 0;
    line->LineIntercept = y1;
  } else {
    // The cast makes the subtraction and the division run in double.
    line->LineSlope = (y2 - y1) / (static_cast<double>(line->EndPos) - line->StartPos);
    line->LineIntercept = y1 - line->LineSlope * line->StartPos;
  }
}

// Fills in only the Y ends, from the line found by RefBoxApproxLineNeedData. StartX and EndX must
// already be set by the caller. Clipping then overwrites all four, and 0 means that nothing of the
// line is visible.
int TfrmChild::RefBoxClipLine(TApproxLine* line, TRect clip)
{
  TMarkersBox* box = RefBox->MarkersBox;
  line->StartY = static_cast<double>(
      box->ValueToPixel(static_cast<int>(std::trunc(line->StartPos * line->LineSlope + line->LineIntercept))));
  line->EndY = static_cast<double>(
      box->ValueToPixel(static_cast<int>(std::trunc(line->EndPos * line->LineSlope + line->LineIntercept))));
  return ClipSegment(line->StartX, line->StartY, line->EndX, line->EndY, clip) ? 1 : 0;
}

// Called with a marker when one has moved, and with null when everything that depends on the
// markers has to be renewed. Only the null form refits the lines here, and only a single marker is
// reported to the event markers page.
void TfrmChild::RefBoxMarkerPositionChanged(TMarker* marker, long)
{
  if (FRefList->Count() == 0)
    return;
  // A window in the background does not touch the shared pages. While it is being activated it may
  // already do so, but only for a full refresh.
  if (!(IsActiveChild() || (marker == nullptr && FActivating)))
    return;
  if (PointCount(CurrentRef()) <= 0)
    return;
  if (marker == nullptr)
    RefreshApproxLines(true);
  if (FRefListContainer != nullptr && RefBox->GetReadyForDrawing())
    FRefListContainer->DrawMarkerLines();
  if (marker != nullptr && FEventMarkersPage != nullptr)
    FEventMarkersPage->ShowMarkerPosition(marker->Index);
  if (FMode2MarkersPage != nullptr)
    FMode2MarkersPage->Refresh();
  if (FModeORLPage != nullptr)
    FModeORLPage->Refresh();
  if (FTraceInfoPage != nullptr)
    FTraceInfoPage->LoadTraceParameters();
}

// Refits the lines that the current regime shows: one for length and approximation, a second for
// damping and dead zone. In rgLength the line is fitted only when the caller asks for it.
void TfrmChild::RefreshApproxLines(bool withLength)
{
  switch (RefBox->GetRegime()) {
  case rgLength:
    if (withLength)
      RefBoxApproxLineNeedData(&RefBox->ApproxLine);
    break;
  case rgApprox:
    RefBoxApproxLineNeedData(&RefBox->ApproxLine);
    break;
  case rgDamping:
    RefBoxApproxLineNeedData(&RefBox->ApproxLine);
    RefBoxApproxLineNeedData(&RefBox->RightApproxLine);
    break;
  case rgDeadZone:
    RefBoxApproxLineNeedData(&RefBox->ApproxLine);
    RefBoxApproxLineNeedData(&RefBox->DeadZoneLine);
    break;
  default:
    break;
  }
}

void TfrmChild::RefBoxViewAreaChanged(long XBorderMin, long XBorderMax, long, long, long YBorderMin, long YBorderMax,
                                      long YValueMin, long YValueMax)
{
  if (FRefList->Count() == 0 || PointCount(CurrentRef()) <= 0)
    return;
  TLenUnit& unit = Unit();
  const std::string name = unit.GetCurrentName();
  // Lines split the view into one more part than their count: 9 lines over 50 km give divisions of
  // 5 km.
  const double xDivision = (XBorderMax - XBorderMin) * 0.00001 / (RefBox->Grid.VertLines.LinesCount + 1);
  char text[256];
  std::snprintf(text, sizeof(text), "X: [%s, %s] %s; %s %s/%s", Number(XBorderMin * 0.00001).c_str(),
                Number(XBorderMax * 0.00001).c_str(), name.c_str(), Number(xDivision).c_str(), name.c_str(),
                FDivText.c_str());
  lblViewAreaX->SetCaption(AnsiString(text).ToUnicode());
  // Undoes the mirrored axis for the text. With values 0 to 40000 and borders 5000 and 15000 the
  // text reads 35.00 and 25.00.
  const double sum = static_cast<double>(YValueMin) + YValueMax;
  const std::string levelName = FTemperatureMode == 1 ? ViewTexts::TemperatureUnitName() : unit.GetLevelUnitName();
  const double yDivision = (YBorderMax - YBorderMin) * 0.001 / (RefBox->Grid.HorLines.LinesCount + 1);
  std::snprintf(text, sizeof(text), "Y: [%s, %s] %s; %s %s/%s", Level((sum - YBorderMin) * 0.001).c_str(),
                Level((sum - YBorderMax) * 0.001).c_str(), levelName.c_str(), Level(yDivision).c_str(),
                levelName.c_str(), FDivText.c_str());
  lblViewAreaY->SetCaption(AnsiString(text).ToUnicode());
  // The captions have just changed their width, so the space beside them is shared out again.
  FitViewTexts();
  if (RefBox->GetReadyForDrawing() && IsActiveChild() && FRefListContainer != nullptr)
    FRefListContainer->UpdateOverviewFrame();
}

// Level under a position as a view value, truncated toward zero. Levels are scaled by 1000 before
// LevelToView, as for the approximation lines. Without points the answer is 0.
int TfrmChild::RefBoxNeedValueForPosition(long position)
{
  TRef* trace = CurrentRef();
  if (trace == nullptr || PointCount(trace) <= 0)
    return 0;
  const double sign = FTemperatureMode == 1 ? -1 : 1;
  const double level = trace->Data->LevelAtTime(PositionTime(trace, position), true);
  return static_cast<int>(std::trunc(LevelToView(level * sign * 1000)));
}

void TfrmChild::RefBoxPaint(TObject*)
{
  TMarkersBox* box = RefBox->MarkersBox;
  // ApplyColors sets this flag. The gradient stands in for the box's own colour and differs
  // between temperature and level windows.
  if (FGradientBackground) {
    if (FTemperatureMode == 1)
      DrawBackground(box->Canvas(), box->ClientRect(), RGB(255, 241, 236), RGB(254, 199, 180));
    else
      DrawBackground(box->Canvas(), box->ClientRect(), RGB(237, 243, 247), RGB(154, 174, 190));
  } else {
    box->Canvas()->Brush()->SetColor(RefBox->Color());
    box->Canvas()->FillRect(box->ClientRect());
  }
  if (FRefList->Count() == 0)
    return;
  if (FHost != nullptr) {
    // The drawer takes the thresholds as levels, and a temperature is stored
    // as the level -T; a threshold not set stays not set.
    const std::array<double, 3>& levels = FHost->TemperatureThresholds();
    const auto asLevel = [](double t) { return t > TRefDraw::NotSetLevel ? -t : t; };
    FTraceDraw.ThresholdLevel1 = asLevel(levels[0]);
    FTraceDraw.ThresholdLevel2 = asLevel(levels[1]);
    FTraceDraw.ThresholdLevel3 = asLevel(levels[2]);
  }
  const double sign = FTemperatureMode == 1 ? -1 : 1;
  const int current = FRefList->CurrentIndex;
  // The current trace is left out here and drawn after the others, so that it lies on top.
  for (int i = 0; i < FRefList->Count(); ++i)
    if (i != current)
      FTraceDraw.Draw(FRefList->Items(i), box, 100000, sign * 1000, 0);
  TRef* trace = CurrentRef();
  if (trace == nullptr)
    return;
  FTraceDraw.Draw(trace, box, 100000, sign * 1000, 0);
  // Without a host there are no preferences to ask, and the event info is shown.
  const bool showInfo = FHost == nullptr || FHost->Preferences().ShowEventInfo != 0;
  if (showInfo && trace->Hidden == 0)
    FEventInfoDraw.Draw(box->ClientRect(), box->GetValueRect(), box->GetBorderRect(),
                        static_cast<int>(box->GetYValueMax() + trace->VerticalShift), RefBox->GridMarkRects());
}

void TfrmChild::RefBoxEventMarkSelected(int mark, bool& CanDraw)
{
  // SelectEvent is setting the mark itself. CanDraw then keeps the value the caller gave it.
  if (FSelectingEvent)
    return;
  CanDraw = true;
  if (mark < 0 || mark >= RefBox->EventBar.GetMarksCount() || FHost == nullptr)
    return;
  const TRefEventMark* selected = RefBox->EventBar.GetMark(mark);
  // Section ends have partners; only key-event marks select a row.
  TOpenTraces& traces = FHost->OpenTraces();
  if (selected->LinkedMark == -1 && traces.TableShown() && IsActiveChild())
    traces.RequestEvent(selected->EventNumber);
}
