/*
 * Builds a plot's contents and its window in the constructors, and draws them later into any
 * rectangle. For several traces or a pair, the spans are computed first, then each trace's level
 * shift, and the same shift goes into the window, the curve and the span line levels, which must
 * agree or the parts would separate on the page. Draw widens a copy of the window, so one plot can
 * be drawn repeatedly at different sizes.
 */
#include "CSorDataPlot.h"

#include <algorithm>
#include <memory>

#include "CPlotCurve.h"
#include "CRulerGrid.h"
#include "CSpanLines.h"
#include "CStaticGrid.h"
#include "CTraceCurve.h"
#include "PlotAssert.h"
#include "UnitsPerDivText.h"
#include "sor/TSorData.h"

namespace treport {

namespace {

// A COLORREF holds blue in its third byte, 0x00BBGGRR, so this is blue.
constexpr COLORREF CurveColour = 0x00FF0000;

float LevelAt(const TSorData& trace, double time, bool interpolate)
{
  return static_cast<float>(trace.LevelAtTime(time, interpolate));
}

// A window of no height or width has no scale: it is opened by one unit
// around its value so that grids, labels and curves stay defined.
void OpenFlatWindow(PlotWindow& w)
{
  if (!(w.yMax > w.yMin)) {
    w.yMin -= 0.5f;
    w.yMax += 0.5f;
  }
  if (!(w.xMax > w.xMin)) {
    w.xMin -= 0.5f;
    w.xMax += 0.5f;
  }
}

// Each pair may come in either order, since both values enter the minimum and the maximum.
void Include(PlotWindow& w, float x0, float x1, float y0, float y1)
{
  w.xMin = std::min({w.xMin, x0, x1});
  w.xMax = std::max({w.xMax, x0, x1});
  w.yMin = std::min({w.yMin, y0, y1});
  w.yMax = std::max({w.yMax, y0, y1});
}

}  // namespace

// The window covers the whole trace from start to end time with its lowest and highest level, not
// a view span, so Spans() stays empty for this kind.
CSorDataPlot::CSorDataPlot(const TSorData& trace, TLenUnit& units, bool showUnitsPerDivision) : _single(true)
{
  Add(std::make_unique<CStaticGrid>());
  Add(std::make_unique<CTraceCurve>(trace, units));
  if (showUnitsPerDivision) {
    Add(std::make_unique<UnitsPerDivText>(units));
  }
  const double t0 = trace.GetStartTime();
  const double t1 = trace.GetEndTime();
  float lowest = 0.0f;
  float highest = 0.0f;
  trace.LevelStatistics(t0, t1, lowest, highest);
  _window = PlotWindow{static_cast<float>(trace.TimeToDistance(t0)), lowest,
                       static_cast<float>(trace.TimeToDistance(t1)), highest};
}

CSorDataPlot::CSorDataPlot(const std::vector<const TSorData*>& traces) : _single(false)
{
  const size_t sorCount = traces.size();
  PLOT_ASSERT(sorCount >= 1);
  for (const TSorData* t : traces) {
    _spans.push_back(ComputeTraceSpan(*t));
  }
  // References into _spans are taken after the last push_back, which could have moved the
  // elements.
  TraceSpan& s0 = _spans[0];
  _window = PlotWindow{s0.viewStartDistance, s0.minLevel, s0.viewEndDistance, s0.maxLevel};
  for (size_t i = 1; i < sorCount; ++i) {
    TraceSpan& si = _spans[i];
    // Without a reference position on both sides the levels can't be compared, and the trace keeps
    // its own level and a shift of 0.
    if (s0.referencePosition != 0 && si.referencePosition != 0) {
      // Lines up the reference levels, then drops trace i by 4 dB times i. With references of 28
      // dB for the first trace and 30 dB for the second, the shift is 4 + 2 = 6, which puts the
      // second at 24 dB, 4 below the first.
      const float shift = 4.0f * static_cast<float>(i) + (si.referenceLevel - s0.referenceLevel);
      si.levelShift = shift;
      si.minLevel -= shift;
      si.maxLevel -= shift;
    }
    Include(_window, si.viewStartDistance, si.viewEndDistance, si.minLevel, si.maxLevel);
  }
  // Shifted traces share no level scale, so level labels appear for a lone trace only.
  Add(std::make_unique<CRulerGrid>(60, 20, sorCount == 1));
  for (size_t i = 0; i < sorCount; ++i) {
    Add(std::make_unique<CPlotCurve>(std::make_unique<CSpanCurveDataProvider>(*traces[i]), CurveColour,
                                     _spans[i].levelShift, 0.0f));
  }
  // Levels of the traces at their own start and end, shifted like the curves so that they lie on
  // them.
  std::vector<float> levelsA;
  std::vector<float> levelsB;
  for (size_t i = 0; i < sorCount; ++i) {
    levelsA.push_back(LevelAt(*traces[i], _spans[i].startTime, false) - _spans[i].levelShift);
    levelsB.push_back(LevelAt(*traces[i], _spans[i].endTime, false) - _spans[i].levelShift);
  }
  Add(std::make_unique<CSpanLines>(static_cast<float>(traces[0]->TimeToDistance(s0.startTime)),
                                   static_cast<float>(traces[0]->TimeToDistance(s0.endTime)), levelsA, levelsB));
  if (sorCount > 1) {
    const int labelWidth = MeasureText(u"99999").cx;
    for (size_t i = 0; i < sorCount; ++i) {
      Add(std::make_unique<CTraceIndex>(static_cast<int>(i + 1), labelWidth,
                                        LevelAt(*traces[i], _spans[i].referencePosition, true) - _spans[i].levelShift,
                                        4));
    }
  }
}

// Lays b over a: its levels are shifted until the reference levels meet, and its curve is mirrored
// about the end of a. Here the shift enters the window and levelShift, while minLevel and maxLevel
// of b's span stay as measured.
CSorDataPlot::CSorDataPlot(const TSorData& a, const TSorData& b) : _single(false)
{
  _spans.push_back(ComputeTraceSpan(a));
  _spans.push_back(ComputeTraceSpan(b));
  TraceSpan& sa = _spans[0];
  TraceSpan& sb = _spans[1];
  const float shift = sb.referenceLevel - sa.referenceLevel;
  // The far end of b's view becomes its left edge. With a ending at 10 km and b starting at 0 with
  // a view from -1 to 12 km, b covers -2 to 11 km.
  const float bStart = sa.endDistance - (sb.viewEndDistance - sb.startDistance);
  const float bEnd = sa.endDistance + (sb.startDistance - sb.viewStartDistance);
  _window = PlotWindow{sa.viewStartDistance, sa.minLevel, sa.viewEndDistance, sa.maxLevel};
  Include(_window, bStart, bEnd, sb.minLevel - shift, sb.maxLevel - shift);
  sb.levelShift = shift;
  Add(std::make_unique<CRulerGrid>(60, 20, true));
  Add(std::make_unique<CPlotCurve>(std::make_unique<CSpanCurveDataProvider>(a), CurveColour, 0.0f, 0.0f));
  Add(std::make_unique<CPlotCurve>(std::make_unique<CSpanCurveDataProvider>(b), CurveColour, sb.levelShift,
                                   sa.endDistance));
  // Seen from a the ends of b are swapped, so b's end level belongs to a's start and b's start
  // level to a's end.
  std::vector<float> levelsA{LevelAt(a, sa.startTime, false), LevelAt(b, sb.endTime, false) - shift};
  std::vector<float> levelsB{LevelAt(a, sa.endTime, false), LevelAt(b, sb.startTime, false) - shift};
  Add(std::make_unique<CSpanLines>(static_cast<float>(a.TimeToDistance(sa.startTime)),
                                   static_cast<float>(a.TimeToDistance(sa.endTime)), levelsA, levelsB));
}

void CSorDataPlot::Draw(HDC dc, const RECT& rect)
{
  PlotWindow w = _window;
  if (!_single) {
    // Room for a label as wide as "99999" at each edge; the stored window
    // is left as built so that a second draw does not widen it again.
    OpenFlatWindow(w);
    const float textWidth = static_cast<float>(MeasureText(u"99999").cx);
    const float width = static_cast<float>(std::max<LONG>(rect.right - rect.left, 1));
    const float height = static_cast<float>(std::max<LONG>(rect.bottom - rect.top, 1));
    // Converts the label width from pixels to km: 40 pixels of an 800 pixel plot showing 20 km add
    // 1 km on each side.
    const float dx = textWidth * (w.xMax - w.xMin) / width;
    const float dy = textWidth * (w.yMax - w.yMin) / height;
    w.xMin -= dx;
    w.xMax += dx;
    w.yMin -= dy;
    w.yMax += dy;
  }
  // This matters for the single trace, which skips the branch above; the other windows have
  // already been opened there.
  OpenFlatWindow(w);
  Plot::Draw(dc, rect, w);
}

}  // namespace treport
