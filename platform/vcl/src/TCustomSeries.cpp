/*
 * Draws a chart series as a line through its values, with an optional marker on each point.
 * DrawValues and DrawLegendSymbol share DrawPointer, so chart and legend show the same marker.
 * Changes to the line pen or the pointer are reported through Changed().
 */
#include "vcl/TCustomSeries.h"

#include <vector>

#include "vcl/TCanvas.h"

namespace vcl {

namespace {

// The outline of a marker: the fill colour at half its brightness.
TColor Darker(TColor color)
{
  // ColorToRGB comes first because a system colour has no channels to halve. 200, 100, 50 becomes
  // 100, 50, 25.
  const COLORREF rgb = ColorToRGB(color);
  return static_cast<TColor>(RGB(GetRValue(rgb) / 2, GetGValue(rgb) / 2, GetBValue(rgb) / 2));
}

}  // namespace

TCustomSeries::TCustomSeries(TComponent* AOwner) : TChartSeries(AOwner)
{
  linePen_.OnChange = [this](TObject*) { Changed(); };
  pointer_.OnChange = [this](TObject*) { Changed(); };
}

void TCustomSeries::DrawValues(TCanvas* canvas)
{
  const int count = Count();
  // The order decides what covers what: markers lie over the line, and marks come last.
  DrawLine(canvas, &linePen_);
  if (pointer_.Visible())
    for (int i = 0; i < count; ++i)
      DrawPointer(canvas, CalcXPos(i), CalcYPos(i), ValueColor(i));
  DrawMarks(canvas);
}

void TCustomSeries::DrawPointer(TCanvas* canvas, int x, int y, TColor color)
{
  const int w = pointer_.HorizSize(), h = pointer_.VertSize();
  // right and bottom lie one past the marker: with x 50 and a width of 8 it covers 46 to 53, and
  // right is 54.
  const int left = x - w / 2, top = y - h / 2, right = left + w, bottom = top + h;
  // The pen is set in full, since the line drawn before may have left it wide or dashed.
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetMode(pmCopy);
  canvas->Pen()->SetColor(Darker(color));
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(color);
  switch (pointer_.Style()) {
  case psRectangle:
    canvas->Rectangle(left, top, right, bottom);
    break;
  case psCircle:
    canvas->Ellipse(left, top, right, bottom);
    break;
  case psTriangle:
    // Rectangle and Ellipse leave out their right and bottom edges but Polygon draws its corners,
    // hence the - 1.
    canvas->Polygon({TPoint(x, top), TPoint(right - 1, bottom - 1), TPoint(left, bottom - 1)});
    break;
  case psDownTriangle:
    canvas->Polygon({TPoint(left, top), TPoint(right - 1, top), TPoint(x, bottom - 1)});
    break;
  case psDiamond:
    canvas->Polygon({TPoint(x, top), TPoint(right - 1, y), TPoint(x, bottom - 1), TPoint(left, y)});
    break;
  case psCross:
    // A cross has no area to fill, so its lines take the full colour instead of the darker
    // outline.
    canvas->Pen()->SetColor(color);
    canvas->MoveTo(left, y);
    canvas->LineTo(right, y);
    canvas->MoveTo(x, top);
    canvas->LineTo(x, bottom);
    break;
  case psDiagCross:
    canvas->Pen()->SetColor(color);
    canvas->MoveTo(left, top);
    canvas->LineTo(right, bottom);
    canvas->MoveTo(right - 1, top);
    // LineTo leaves out its end point, so ending at left - 1 still paints the pixel at left.
    canvas->LineTo(left - 1, bottom);
    break;
  }
}

void TCustomSeries::DrawLegendSymbol(TCanvas* canvas, const TRect& rect)
{
  const int y = (rect.Top + rect.Bottom) / 2;
  canvas->Pen()->Assign(&linePen_);
  // Set after Assign, so the legend line keeps the pen's width and style but shows the series
  // colour.
  canvas->Pen()->SetColor(SeriesColor());
  canvas->Pen()->SetMode(pmCopy);
  canvas->MoveTo(rect.Left, y);
  canvas->LineTo(rect.Right, y);
  if (pointer_.Visible())
    DrawPointer(canvas, (rect.Left + rect.Right) / 2, y, SeriesColor());
}

}  // namespace vcl
