/*
 * Draws one trace scaled into a rectangle and, on top of it, a movable frame and two marker lines.
 * DrawRef works out the mapping from data units to pixels and keeps it for DrawFrame and
 * DrawMarkers, so Init comes first, then DrawRef, then those two. Both remember what they drew
 * last, because drawing it again is how it is removed. DrawFullTrace paints a picture without that
 * mapping and raises a flag that makes frame and marker calls do nothing until DrawRef draws
 * again.
 */
#include "TRefOverview.h"

#include "Opentraces/TRef.h"
#include "sor/SorDistance.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"

namespace {

struct Axis {
  explicit Axis(const TSorData& d)
      : fixed(*d.FixedParameters),
        uo(d.GeneralParameters->UO),
        k(SorDistance::KmPerTime(SorDistance::GroupIndex(d.FixedParameters->GI)))
  {}
  double Km(int i) const { return (fixed.PointToTime(i) - uo) * k; }
  double KmOfTime(double t) const { return (t - uo) * k; }
  double TimeOfKm(double km) const { return km / k + uo; }

  const TSorBlockFixedParameters& fixed;
  double uo;
  double k;
};

bool HasPoints(const TRef* trace)
{
  return trace && trace->Data && trace->Data->DataPoints && trace->Data->FixedParameters &&
         trace->Data->GeneralParameters && trace->Data->DataPoints->GetPointsCount() > 0 &&
         trace->Data->FixedParameters->GI > 0;
}

}  // namespace

void TRefOverview::Init(TCanvas* canvas, TRect rect)
{
  canvas_ = canvas;
  rect_ = rect;
  frameRect_ = rect;
}

void TRefOverview::DrawRef(TRef* trace, const TRect* dataRect, const TRect* frameRect, double xScale, double yScale,
                           double yOffset, bool useTraceColour, bool drawFrame, bool clear)
{
  if (!trace || !canvas_ || !trace->Data)
    return;
  const TSorData& data = *trace->Data;
  if (!HasPoints(trace))
    return;
  const Axis axis(data);
  long left, top, right, bottom;
  if (dataRect) {
    left = dataRect->Left;
    top = dataRect->Top;
    right = dataRect->Right;
    bottom = dataRect->Bottom;
  } else {
    // Without a given window the whole trace is used, at 100000 units per km and 1000 per level
    // unit: 2.5 km becomes 250000. The caller's xScale and yScale have to match these units.
    left = static_cast<long>(axis.KmOfTime(data.GetStartTime()) * 100000);
    right = static_cast<long>(axis.KmOfTime(data.GetEndTime()) * 100000);
    top = static_cast<long>(data.LowestLevel * 1000);
    bottom = static_cast<long>(data.HighestLevel * 1000);
  }
  if (right == left || bottom == top)
    return;
  left_ = left;
  top_ = top;
  scaleX_ = static_cast<double>(rect_.Right - rect_.Left) / (right - left);
  scaleY_ = static_cast<double>(rect_.Bottom - rect_.Top) / (bottom - top);

  TPen pen;
  pen.Assign(canvas_->Pen());
  TBrush brush;
  brush.Assign(canvas_->Brush());
  if (clear)
    canvas_->FillRect(rect_);
  canvas_->Pen()->SetColor(useTraceColour ? trace->Color : clBlack);
  canvas_->Pen()->SetMode(pmCopy);
  canvas_->Pen()->SetStyle(psSolid);
  canvas_->Pen()->SetWidth(1);

  const TSorBlockDataPoints& points = *data.DataPoints;
  // Subtracting from top + bottom puts high levels at the top: with top 0, bottom 40000, yScale
  // 1000 and no shifts, level 40 lands on 0 and level 0 on 40000.
  const double D = static_cast<double>(top + bottom) + trace->VerticalShift + yOffset;
  auto x = [&](int i) { return static_cast<int>((static_cast<long>(axis.Km(i) * xScale) - left) * scaleX_ + 0.5); };
  auto y = [&](int i) {
    return static_cast<int>((static_cast<long>(D - points.GetLevel(i) * yScale) - top) * scaleY_ + 0.5);
  };
  const int first = static_cast<int>(axis.fixed.TimeToPoint(axis.TimeOfKm(left / xScale)));
  const int end = static_cast<int>(axis.fixed.TimeToPoint(axis.TimeOfKm(right / xScale)));
  canvas_->MoveTo(x(first), rect_.Bottom - rect_.Top);
  int i = first;
  // A column with no sample of its own leaves i in place and takes the level of the next sample,
  // so the curve has no gaps when samples are fewer than columns.
  for (int col = x(first); col < rect_.Right && i < end; ++col) {
    int lo = i, hi = i;
    while (i < end && x(i) <= col) {
      const double v = points.GetLevel(i) * yScale;
      if (v < points.GetLevel(lo) * yScale)
        lo = i;
      else if (v > points.GetLevel(hi) * yScale)
        hi = i;
      ++i;
    }
    canvas_->LineTo(col, y(std::min(lo, hi)));
    canvas_->LineTo(col, y(std::max(lo, hi)));
  }
  if (frameRect && drawFrame) {
    // Cleared before the call, or DrawFrame would return at once after a full-trace picture.
    showsFullTrace_ = false;
    DrawFrame(false, *frameRect);
    // -1 means no line is drawn yet, so the next DrawMarkers erases nothing.
    marker1_ = marker2_ = -1;
  }
  canvas_->Brush()->Assign(&brush);
  canvas_->Pen()->Assign(&pen);
  showsFullTrace_ = false;
}

// Takes the frame in data units. Erasing repeats the focus rectangle at the remembered place,
// which inverts the same pixels back, so pass erase only while that frame is still on the canvas.
void TRefOverview::DrawFrame(bool erase, TRect frame)
{
  if (showsFullTrace_ || !canvas_)
    return;
  if (erase)
    canvas_->DrawFocusRect(frameRect_);
  frameRect_ = TRect(
      static_cast<int>((frame.Left - left_) * scaleX_ + 0.5), static_cast<int>((frame.Top - top_) * scaleY_ + 0.5),
      static_cast<int>(scaleX_ * (frame.Right - left_) + 0.5), static_cast<int>(scaleY_ * (frame.Bottom - top_) + 0.5));
  canvas_->DrawFocusRect(frameRect_);
}

void TRefOverview::MarkerLine(int column)
{
  canvas_->MoveTo(rect_.Left + column, rect_.Top);
  canvas_->LineTo(rect_.Left + column, rect_.Bottom);
}

void TRefOverview::DrawMarkers(long position1, long position2, bool savePen)
{
  if (showsFullTrace_ || !canvas_)
    return;
  TPen saved;
  if (savePen)
    saved.Assign(canvas_->Pen());
  canvas_->Pen()->SetColor(clBlack);
  canvas_->Pen()->SetMode(pmNotXor);
  canvas_->Pen()->SetStyle(psDot);
  canvas_->Pen()->SetWidth(1);
  // Moving the markers from columns 10 and 20 to 20 and 30 works although they meet: the first
  // marker inverts 20 and the second's erasure inverts it again, which leaves one line there.
  const int x1 = static_cast<int>((position1 - left_) * scaleX_);
  if (x1 != marker1_) {
    if (marker1_ >= 0)
      MarkerLine(marker1_);
    marker1_ = x1;
    MarkerLine(x1);
  }
  int x2 = static_cast<int>((position2 - left_) * scaleX_);
  // Two markers in one column would erase each other.
  if (x2 == x1)
    ++x2;
  if (x2 != marker2_) {
    if (marker2_ >= 0)
      MarkerLine(marker2_);
    marker2_ = x2;
    MarkerLine(x2);
  }
  if (savePen)
    canvas_->Pen()->Assign(&saved);
}

void TRefOverview::DrawFullTrace(TRef* trace)
{
  if (!trace || !canvas_)
    return;
  // Cleared before the checks, so a trace without points leaves an empty picture instead of the
  // previous one.
  canvas_->FillRect(rect_);
  if (!HasPoints(trace) || !trace->Data->ZRVParameters)
    return;
  const TSorData& data = *trace->Data;
  const Axis axis(data);
  const double dStart = axis.KmOfTime(data.GetStartTime());
  const double dEnd = axis.KmOfTime(data.GetEndTime());
  if (dEnd == dStart)
    return;
  const double scaleX = (rect_.Right - rect_.Left) / (dEnd - dStart);
  const double scaleY = rect_.Bottom - rect_.Top;
  const int H = rect_.Bottom - rect_.Top;
  TPen saved;
  saved.Assign(canvas_->Pen());
  canvas_->Pen()->SetColor(trace->Color);
  canvas_->Pen()->SetMode(pmCopy);
  canvas_->Pen()->SetStyle(psSolid);
  canvas_->Pen()->SetWidth(1);
  const TSorBlockZRVParameters& zrv = *data.ZRVParameters;
  const TSorBlockDataPoints& points = *data.DataPoints;
  const int n = points.GetPointsCount();
  auto f = [&](int i) { return zrv.LevelToFullScale(points.GetLevel(i)); };
  // A full-scale value of 1 falls on the top row, 0 on the lower edge.
  auto row = [&](int i) { return static_cast<int>(H - f(i) * scaleY); };
  canvas_->MoveTo(0, row(0));
  int i = 1;
  for (int col = rect_.Left; col < rect_.Right && i < n - 1; ++col) {
    int lo = i, hi = i;
    while (i < n - 1 && col >= (axis.Km(i) - dStart) * scaleX) {
      if (f(lo) > f(i))
        lo = i;
      else if (f(hi) < f(i))
        hi = i;
      ++i;
    }
    canvas_->LineTo(col, row(std::min(lo, hi)));
    canvas_->LineTo(col, row(std::max(lo, hi)));
  }
  canvas_->Pen()->Assign(&saved);
  UnicodeString zero;
  zero.sprintf(u"%.2lf", zrv.GetZeroLevel() * 4095 * 0.0625);
  canvas_->TextOut(10, 0, zero);
  showsFullTrace_ = true;
}
