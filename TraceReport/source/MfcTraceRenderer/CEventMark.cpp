/*
 * Draws an event's mark around the point the plot gives for its distance and level, then stacks
 * the optional texts under it. The running y in cursor starts at the foot and moves down past what
 * has been written, so the distance closes up when the label is switched off.
 */
#include "CEventMark.h"

#include "DcStateGuard.h"
#include "Plot.h"
#include "PlotText.h"
#include "sor/TLenUnit.h"

namespace treport {

namespace {

SIZE CalcText(HDC dc, const std::u16string& text)
{
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace

void CEventMark::Draw(const Plot& plot, HDC dc)
{
  DcStateGuard guard(dc);
  const RECT& r = plot.GetTargetRect();
  const POINT p = plot.MapPoint(_distance, _level);
  const int w = static_cast<int>(1.25 * MeasureText(_label.c_str()).cx);
  const int h = static_cast<int>(0.05 * (r.bottom - r.top));
  HPEN pen = CreatePen(PS_SOLID, 1, _colour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, p.x, p.y - h / 2, nullptr);
  LineTo(dc, p.x, p.y + h / 2);
  MoveToEx(dc, p.x - w / 2, p.y + h / 2, nullptr);
  LineTo(dc, p.x + w / 2, p.y + h / 2);
  int cursor = p.y + h / 2;
  if (_showLabel) {
    const SIZE t = CalcText(dc, _label);
    ExtTextOutW(dc, p.x - t.cx / 2, cursor + 2, 0, nullptr, _label.c_str(), static_cast<UINT>(_label.size()), nullptr);
    cursor += 2 + t.cy;
  }
  if (_showDistance) {
    cursor += 2;
    LOGFONTW lf{};
    GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof lf, &lf);
    // Tenths of a degree: 900 turns the text by a quarter so that it reads upwards.
    lf.lfEscapement = 900;
    lf.lfOrientation = 900;
    HFONT turned = CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = SelectObject(dc, turned);
    char buffer[64];
    units.FormatLength(buffer, sizeof buffer, _distance, true);
    const std::u16string text = WidenAscii(buffer);
    const SIZE t = CalcText(dc, text);
    // Upward text begins at its lower end, so it starts t.cx below cursor and finishes at it. Its
    // line height t.cy now lies across the page and is halved to centre it.
    ExtTextOutW(dc, p.x - t.cy / 2, cursor + t.cx, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    SelectObject(dc, oldFont);
    DeleteObject(turned);
  }
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

}  // namespace treport
