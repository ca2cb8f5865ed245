/*
 * Draws the grid in three passes: dotted lines, tick labels over them, then the unit badges in the
 * corners. Tick values are computed once and mapped to pixels in the same way for line and label,
 * so the two stay together. Without levels the horizontal lines remain, but their labels and the
 * dB badge are dropped.
 */
#include "CRulerGrid.h"

#include <cstdio>

#include "ComputeTicks.h"
#include "DcStateGuard.h"
#include "Plot.h"
#include "PlotText.h"

namespace treport {

namespace {

// DT_VCENTER takes effect only together with DT_SINGLELINE.
void DrawLabel(HDC dc, const std::u16string& text, RECT rect)
{
  DrawTextW(dc, text.c_str(), -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace

void CRulerGrid::Draw(const Plot& plot, HDC dc)
{
  DcStateGuard guard(dc);
  const RECT& r = plot.GetTargetRect();
  const PlotWindow& w = plot.GetWindow();
  // The dotted style needs a pen one pixel wide.
  HPEN pen = CreatePen(PS_DOT, 1, 0x808080);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const int margin = static_cast<int>(_edgeMargin);
  // An inverted rectangle counts as 0, since a negative difference would become a huge unsigned
  // number.
  const unsigned width = r.right > r.left ? static_cast<unsigned>(r.right - r.left) : 0;
  const unsigned height = r.bottom > r.top ? static_cast<unsigned>(r.bottom - r.top) : 0;
  // 600 pixels with a minimum division of 60 pass 10 to ComputeTicks.
  const std::vector<double> xTicks = ComputeTicks(width / _minimumDivision, w.xMin, w.xMax);
  const std::vector<double> yTicks = ComputeTicks(height / _minimumDivision, w.yMin, w.yMax);
  for (double x : xTicks) {
    const int px = plot.MapX(static_cast<float>(x));
    if (margin <= px && px <= r.right - margin) {
      MoveToEx(dc, px, r.top, nullptr);
      LineTo(dc, px, r.bottom);
    }
  }
  for (double y : yTicks) {
    const int py = plot.MapY(static_cast<float>(y));
    if (margin <= py && py <= r.bottom - margin) {
      MoveToEx(dc, r.left, py, nullptr);
      LineTo(dc, r.right, py);
    }
  }
  // Labels are drawn for every tick, even if the margin test left its line out.
  for (double x : xTicks) {
    const int px = plot.MapX(static_cast<float>(x));
    const std::u16string text = WidenAscii(FormatG(x));
    const SIZE s = MeasureText(text.c_str());
    DrawLabel(dc, text, RECT{px + 2, r.top + 2, px + s.cx + 2, r.top + s.cy + 2});
  }
  if (_showLevels) {
    for (double y : yTicks) {
      const int py = plot.MapY(static_cast<float>(y));
      const std::u16string text = WidenAscii(FormatG(y));
      const SIZE s = MeasureText(text.c_str());
      DrawLabel(dc, text, RECT{r.left + 2, py + 2, r.left + s.cx + 2, py + s.cy + 2});
    }
  }
  // The badges are white on black; setting this after the tick labels leaves those in the colours
  // of the dc.
  SetTextColor(dc, 0xFFFFFF);
  SetBkColor(dc, 0);
  const SIZE km = MeasureText(u"km");
  DrawLabel(dc, u"km", RECT{r.right - km.cx - 2, r.top + 2, r.right - 2, r.top + km.cy + 2});
  if (_showLevels) {
    const SIZE db = MeasureText(u"dB");
    DrawLabel(dc, u"dB", RECT{r.left + 2, r.bottom - db.cy - 2, r.left + db.cx + 2, r.bottom - 2});
  }
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

}  // namespace treport
