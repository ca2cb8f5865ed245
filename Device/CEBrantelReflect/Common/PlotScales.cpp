/*
 * Draws the grid of a plot and the numbers along its axes. Draw renews both line pens from
 * gridPen, draws the lines and then, if wanted, the labels. Ranges run from a up to but not
 * including b. Positions and label values are worked out apart from the drawing, in GridPositions
 * and LabelPoints.
 */
#include "devui/PlotScales.h"

#include <algorithm>
#include <cmath>

#include "devui/AppConfig.h"
#include "devui/DcStateGuard.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "sor/TLenUnit.h"

namespace {
constexpr const char* kAssertSource = "PlotScales";
}

PlotScaleStyle::PlotScaleStyle() { CreateCommonFont(labelFont, 12, 400); }

// Without a fixed step, divisions is the number of inner lines: width 300 with 4 divisions gives
// 60. The result stays fractional so that rounding does not add up from line to line.
double PlotScaleStyle::PixelStep(int width) const
{
  if (fixedPixelStep)
    return std::max(pixelStep, 1);
  return static_cast<double>(width) / (divisions + 1);
}

CPlotScales::CPlotScales(CAppConfig& config, const CPen& gridPen, TLenUnit& lengthUnit)
    : horizontalLinesStyle(std::make_unique<PlotScaleStyle>()),
      verticalLinesStyle(std::make_unique<PlotScaleStyle>()),
      config(config),
      gridPen(gridPen),
      lengthUnit(lengthUnit)
{}

CPlotScales::~CPlotScales() = default;

void CPlotScales::SetPenFromSettings(PlotScaleStyle& style)
{
  LOGPEN logPen{};
  // GetLogPen fills logPen inside the assertion, so FATAL_ASSERT must evaluate its argument in
  // every build.
  FATAL_ASSERT(gridPen.GetLogPen(&logPen));
  style.pen = std::make_unique<CPen>();
  style.pen->CreatePenIndirect(&logPen);
}

int CPlotScales::LabelDecimals(double valueStep)
{
  const double step = std::fabs(valueStep);
  if (step >= 5)
    return 0;
  if (step >= 1)
    return 1;
  if (step == 0 || !std::isfinite(step))
    return 0;
  return static_cast<int>(1.5 - std::log10(step));
}

std::vector<int> CPlotScales::GridPositions(const PlotScaleStyle& style, int a, int b)
{
  std::vector<int> positions;
  if (!style.fixedPixelStep) {
    const double step = style.PixelStep(b - a);
    // Border lines lie on the first and the last pixel, b - 1 because b is outside. For 0 to 300
    // with 4 divisions the list is 0, 299, 60, 120, 180, 240, so it is not sorted.
    if (style.drawBorderLines) {
      positions.push_back(a);
      positions.push_back(b - 1);
    }
    for (int i = 1; i <= style.divisions; ++i)
      positions.push_back(static_cast<int>(a + i * step));
  } else {
    const int step = std::max(style.pixelStep, 1);
    for (int at = a; at < b; at += step)
      positions.push_back(at);
  }
  return positions;
}

std::vector<CPlotScales::Label> CPlotScales::LabelPoints(const PlotScaleStyle& style, int a, int b, double vFrom,
                                                         double vTo, int& decimals)
{
  std::vector<Label> labels;
  decimals = 0;
  // An empty range has no labels, and returning here avoids dividing by b - a = 0 below.
  if (b <= a)
    return labels;
  const double pixelStep = style.PixelStep(b - a);
  // The value covered by one pixel step. For 300 pixels, a step of 60 and values 0 to 10 it is 2,
  // which gives labels 0, 2, 4, 6 and 8 at pixels 0 to 240.
  const double valueStep = (vTo - vFrom) * pixelStep / (b - a);
  decimals = LabelDecimals(valueStep);
  // Positions from the start, not summed steps: a sum that falls just short
  // of b would add a label on the last pixel.
  for (int i = 0;; ++i) {
    const double pixel = a + i * pixelStep;
    if (pixel >= b - 1e-9)
      break;
    labels.push_back({static_cast<int>(pixel), vFrom + i * valueStep});
  }
  return labels;
}

void CPlotScales::Draw(CDC& dc, int left, int top, int right, int bottom, double xFrom, double xTo, double yFrom,
                       double yTo, bool showLabels)
{
  DcStateGuard guard(dc);
  const bool inverted = config.QueryBool(u"InvertBackground").value_or(false);
  dc.SetBkColor(inverted ? RGB(0, 0, 0) : RGB(255, 255, 255));
  // Both pens must be renewed before DrawGrid, which selects style.pen into the DC.
  SetPenFromSettings(*horizontalLinesStyle);
  SetPenFromSettings(*verticalLinesStyle);
  DrawGrid(dc, *verticalLinesStyle, Direction::Vertical, left, right, top, bottom);
  DrawGrid(dc, *horizontalLinesStyle, Direction::Horizontal, top, bottom, left, right);
  if (!showLabels)
    return;
  DrawLabels(dc, *verticalLinesStyle, Direction::Vertical, left, right, bottom - 15, xFrom, xTo, true);
  DrawLabels(dc, *verticalLinesStyle, Direction::Horizontal, top, bottom, 5, yFrom, yTo, false);
}

// Lines across [a, b): vertical ones run from..to in y, horizontal ones in x.
void CPlotScales::DrawGrid(CDC& dc, PlotScaleStyle& style, Direction direction, int a, int b, int from, int to)
{
  if (!style.visible)
    return;
  CPen* previous = dc.SelectObject(style.pen.get());
  for (int at : GridPositions(style, a, b)) {
    if (direction == Direction::Vertical)
      DrawLine(dc, style, at, from, at, to);
    else
      DrawLine(dc, style, from, at, to, at);
  }
  // Takes the style's pen out of the DC again, so that the next Draw can replace and delete it.
  dc.SelectObject(previous);
}

void CPlotScales::DrawLine(CDC& dc, PlotScaleStyle& style, int x1, int y1, int x2, int y2)
{
  LOGPEN logPen{};
  style.pen->GetLogPen(&logPen);
  // A pen that is not dashed draws in one stroke with what is selected in the DC, so DrawGrid has
  // to select style.pen first.
  if (logPen.lopnStyle != PS_DASH) {
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    return;
  }
  // The stand-in's and the device's dashed pens differ; dashes of our own
  // look the same everywhere.
  CPen solid(PS_SOLID, logPen.lopnWidth.x, logPen.lopnColor);
  CPen* previous = dc.SelectObject(&solid);
  const bool vertical = x1 == x2;
  const int length = vertical ? y2 - y1 : x2 - x1;
  // Dashes are centred on evenly spaced points. Length 100 with 3 dashes of 6 gives centres 25, 50
  // and 75, and the first dash runs from 22 to 28.
  const double spacing = static_cast<double>(length) / (style.dashCount + 1);
  for (int i = 1; i <= style.dashCount; ++i) {
    const int start = static_cast<int>(i * spacing) - style.dashLength / 2;
    if (vertical) {
      dc.MoveTo(x1, y1 + start);
      dc.LineTo(x1, y1 + start + style.dashLength);
    } else {
      dc.MoveTo(x1 + start, y1);
      dc.LineTo(x1 + start + style.dashLength, y1);
    }
  }
  // solid is destroyed on return and must not be selected in the DC then.
  dc.SelectObject(previous);
}

// Vertical direction: labels along x at y = at; horizontal: along y at x = at.
void CPlotScales::DrawLabels(CDC& dc, PlotScaleStyle& style, Direction direction, int a, int b, int at, double vFrom,
                             double vTo, bool inLengthUnit)
{
  int decimals = 0;
  const std::vector<Label> labels = LabelPoints(style, a, b, vFrom, vTo, decimals);
  LOGPEN logPen{};
  gridPen.GetLogPen(&logPen);
  dc.SetTextColor(logPen.lopnColor);
  CFont* previousFont = dc.SelectObject(&style.labelFont);
  for (const Label& label : labels) {
    CString text;
    text.Format(u"%.*lf", decimals, inLengthUnit ? lengthUnit.FromKm(label.value) : label.value);
    const int p = label.pixel;
    // The box has no size and serves as an anchor: with DT_NOCLIP the text runs right and down
    // from that point.
    CRect box = direction == Direction::Vertical ? CRect(p, at, p, at) : CRect(at, p, at, p);
    dc.DrawText(text, &box, DT_LEFT | DT_TOP | DT_NOCLIP | DT_SINGLELINE);
  }
  dc.SelectObject(previousFont);
}
