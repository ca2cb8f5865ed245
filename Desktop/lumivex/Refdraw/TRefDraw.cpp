#include "TRefDraw.h"

#include <algorithm>
#include <cmath>

#include "Opentraces/TRef.h"
#include "TMarkersBox.h"
#include "sor/SorDistance.h"
#include "sor/TEmbData1E.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockEmbData.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"

namespace {

const TColor NestedColor = static_cast<TColor>(RGB(230, 10, 10));
const TColor ThresholdColor = static_cast<TColor>(RGB(10, 230, 10));

// The trace's axis: distance in km of one time unit and the user offset.
struct TraceAxis {
  explicit TraceAxis(const TSorData& data)
      : uo(data.GeneralParameters->UO), k(SorDistance::KmPerTime(SorDistance::GroupIndex(data.FixedParameters->GI)))
  {}
  double Distance(double t) const { return (t - uo) * k; }
  double Time(double km) const { return km / k + uo; }

  double uo;
  double k;
};

bool Drawable(const TSorData& data)
{
  // A group index of 0 has no distance axis at all.
  return data.DataPoints && data.FixedParameters && data.GeneralParameters && data.DataPoints->GetPointsCount() > 0 &&
         data.FixedParameters->GI > 0;
}

}  // namespace

int TRefDraw::ClampedPixel(long double p)
{
  if (p > 16383)
    p = 16383;
  if (p < -16384)
    p = -16382;
  return static_cast<int>(p);
}

std::vector<TPoint> TRefDraw::TracePolyline(const TSorData& data, TMarkersBox* box, double xScale, double yScale,
                                            double D)
{
  std::vector<TPoint> out;
  if (!Drawable(data) || xScale == 0)
    return out;
  const TraceAxis axis(data);
  const TSorBlockFixedParameters& fixed = *data.FixedParameters;
  const TSorBlockDataPoints& points = *data.DataPoints;
  const int n = points.GetPointsCount();
  // PointToTime's own sum for the first pulse width, which holds nearly every
  // point: the same value without walking the groups for each point.
  const double start = fixed.PointToTime(0);
  const double step0 = fixed.DS.empty() ? 0 : fixed.DS[0] / 10000.0;
  const int64_t inFirst = fixed.NPPW.empty() ? 0 : fixed.NPPW[0];
  auto d = [&](int i) {
    return axis.Distance(i < inFirst ? start + step0 * static_cast<double>(i) : fixed.PointToTime(i));
  };
  auto level = [&](int i) { return points.GetLevel(i); };
  auto x = [&](int i) { return ClampedPixel(box->PositionToPixel(static_cast<long>(d(i) * xScale + 0.5))); };
  auto y = [&](int i) { return ClampedPixel(box->ValueToPixel(static_cast<int>(D - level(i) * yScale))); };

  // The window's points, one beyond each edge.
  const double leftKm = box->GetXBorderMin() / xScale;
  const double rightKm = box->GetXBorderMax() / xScale;
  const int first = std::max(0, static_cast<int>(fixed.TimeToPoint(axis.Time(leftKm)) - 1.0));
  const int last = std::min(n - 1, static_cast<int>(fixed.TimeToPoint(axis.Time(rightKm)) + 2.0));

  // A window that begins before the trace rises from the bottom edge.
  const double startKm = axis.Distance(data.GetStartTime());
  out.push_back(TPoint(x(first), leftKm < startKm ? box->Height() : y(first)));

  const int width = box->ClientWidth();
  if (width > last - first) {
    for (int j = first; j < last; ++j)
      out.push_back(TPoint(x(j), y(j)));
    return out;
  }
  int i = first;
  for (int col = x(first); col < width && i < last; ++col) {
    int lo = i, hi = i;
    double loValue = level(i) * yScale, hiValue = loValue;
    const long double edge = box->PixelToPosition(col);
    while (i < last && edge >= d(i) * xScale) {
      const double v = level(i) * yScale;
      if (v < loValue) {
        lo = i;
        loValue = v;
      } else if (v > hiValue) {
        hi = i;
        hiValue = v;
      }
      ++i;
    }
    // The extreme met first in the data first: columns join without crossings.
    if (lo < hi) {
      out.push_back(TPoint(col, y(lo)));
      out.push_back(TPoint(col, y(hi)));
    } else {
      out.push_back(TPoint(col, y(hi)));
      out.push_back(TPoint(col, y(lo)));
    }
  }
  return out;
}

void TRefDraw::Draw(TRef* trace, TMarkersBox* box, double xScale, double yScale, double yOffset)
{
  if (!trace || !box || !trace->Data || trace->Hidden)
    return;
  const TSorData* data = trace->Data.get();
  if (!data->DataPoints || data->DataPoints->GetPointsCount() == 0)
    return;
  TCanvas* c = box->Canvas();
  TPen saved;
  saved.Assign(c->Pen());
  c->Pen()->SetColor(trace->Color);
  c->Pen()->SetMode(pmCopy);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  const double D = static_cast<double>(static_cast<long long>(box->GetYValueMin()) + box->GetYValueMax()) +
                   trace->VerticalShift + yOffset;
  // The trace is only read: nested traces are walked in place.
  while (data) {
    const std::vector<TPoint> line = TracePolyline(*data, box, xScale, yScale, D);
    // One polyline, not a LineTo per column: the same pixels (a 1-pixel solid
    // pen, each segment without its last pixel) without a pen selection and
    // clip set-up per segment. The pen ends where the LineTos would leave it.
    if (line.size() > 1)
      c->Polyline(line.data(), static_cast<int>(line.size()) - 1);
    if (!line.empty())
      c->MoveTo(line.back().X, line.back().Y);
    if (data->ZRVParameters && data->ZRVParameters->GetTraceKind() == SorTraceTemperature) {
      for (double t : {ThresholdLevel1, ThresholdLevel2, ThresholdLevel3})
        if (t > TRefDraw::NotSetLevel)
          DrawLevelLine(data, box, xScale, yScale, D, t);
      break;
    }
    TEmbData1E* item = data->EmbData ? data->EmbData->FindItem("SOR") : nullptr;
    data = item ? item->GetNestedTrace() : nullptr;
    if (data)
      c->Pen()->SetColor(NestedColor);
  }
  c->Pen()->Assign(&saved);
}

void TRefDraw::DrawLevelLine(const TSorData* data, TMarkersBox* box, double xScale, double yScale, double D,
                             double level)
{
  if (!data || !Drawable(*data))
    return;
  TCanvas* c = box->Canvas();
  c->Pen()->SetColor(ThresholdColor);
  const int y = ClampedPixel(box->ValueToPixel(static_cast<int>(D - static_cast<long>(yScale * level + 0.5))));
  const TraceAxis axis(*data);
  auto x = [&](double t) {
    return ClampedPixel(box->PositionToPixel(static_cast<long>(axis.Distance(t) * xScale + 0.5)));
  };
  c->MoveTo(x(data->GetEndTime()), y);
  c->LineTo(x(data->GetStartTime()), y);
}
