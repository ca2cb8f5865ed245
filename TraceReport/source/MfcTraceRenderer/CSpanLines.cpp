/*
 * Draws two marked vertical lines over a plot and the number label of a trace, turning distances
 * and levels into pixels with the plot's MapX and MapY. Both Draw methods rely on the window and
 * target rectangle that Plot::Draw stores before it calls the elements. GDI objects are made for a
 * single call, deselected and then deleted, while DcStateGuard restores the remaining context
 * state.
 */
#include "CSpanLines.h"

#include <algorithm>
#include <string>

#include "DcStateGuard.h"
#include "Plot.h"
#include "PlotText.h"

namespace treport {

namespace {

SIZE CalcText(HDC dc, const char16_t* text)
{
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text, -1, &r, DT_CALCRECT);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace

void CSpanLines::Draw(const Plot& plot, HDC dc)
{
  DcStateGuard guard(dc);
  const RECT& r = plot.GetTargetRect();
  HPEN pen = CreatePen(PS_SOLID, 1, _colour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // DrawTextW paints the letter's background in this colour, so it blends into the square filled
  // below.
  SetBkColor(dc, _colour);
  const SIZE a = CalcText(dc, u"A");
  const SIZE b = CalcText(dc, u"B");
  // One side length serves both squares: letters of 9 x 16 and 8 x 16 pixels give 16. The lines
  // stop that far above the bottom edge.
  const int side = std::max({a.cx, a.cy, b.cx, b.cy});
  const float positions[2] = {_positionA, _positionB};
  const char16_t* letters[2] = {u"A", u"B"};
  HBRUSH fill = CreateSolidBrush(_colour);
  for (int i = 0; i < 2; ++i) {
    const int px = plot.MapX(positions[i]);
    MoveToEx(dc, px, r.top, nullptr);
    LineTo(dc, px, r.bottom - side);
    RECT square{px - side / 2, r.bottom - side, px + side / 2, r.bottom};
    FillRect(dc, &square, fill);
    DrawTextW(dc, letters[i], -1, &square, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  DeleteObject(fill);
  HBRUSH orange = CreateSolidBrush(0x0000A5FF);
  HPEN black = CreatePen(PS_SOLID, 1, 0);
  HGDIOBJ oldBrush = SelectObject(dc, orange);
  SelectObject(dc, black);
  const std::vector<float>* levels[2] = {&_levelsA, &_levelsB};
  for (int i = 0; i < 2; ++i) {
    const int px = plot.MapX(positions[i]);
    for (float level : *levels[i]) {
      const int py = plot.MapY(level);
      Ellipse(dc, px - 3, py - 3, px + 3, py + 3);
    }
  }
  // Putting the old brush and pen back deselects orange and black, so all three remaining objects
  // can be deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(orange);
  DeleteObject(black);
  DeleteObject(pen);
}

int CTraceIndex::FontPoints(const Plot& plot) const
{
  const float spacing = static_cast<float>(_levelSpacing);
  // The font takes 70 % of the height of one level spacing: a spacing of 5 at 3 pixels per dB
  // gives 10.5, cut to 10. The clamp keeps a flat window, whose scale is 0, at 5 points.
  const float size = (spacing - 0.3f * spacing) * plot.PixelsPerDb();
  return std::clamp(static_cast<int>(size), 5, 12);
}

void CTraceIndex::Draw(const Plot& plot, HDC dc)
{
  DcStateGuard guard(dc);
  const int py = plot.MapY(_level);
  const int x = plot.GetTargetRect().left;
  HFONT font = CreatePointFont(FontPoints(plot) * 10, u"Arial", dc);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int h = CalcText(dc, u"9").cy;
  const std::u16string text = WidenAscii(std::to_string(_number));
  RECT rect{x, py - h / 2, x + _labelWidth, py + h / 2};
  DrawTextW(dc, text.c_str(), -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

}  // namespace treport
