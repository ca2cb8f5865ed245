// Lines: 1-pixel pens as Bresenham lines without their last pixel (so that
// joined segments and XOR drawing touch each pixel once), styled with the
// dash patterns of cosmetic pens; wider pens as round-capped polylines.
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <span>

#include "gdi_internal.h"
#include "lines.h"

namespace win::gdi {

// Draws straight lines for the GDI line calls with the DC's current pen. The entry points convert
// logical points to surface coordinates and pass them to StrokePolyline, which sends pens up to
// one pixel wide through a CosmeticLine and wider ones through WidePolyline. One CosmeticLine
// serves a whole polyline, and its step counter carries the dash pattern across the corners.
// MoveToEx, LineTo and PolylineTo share the DC's current position, kept in logical units.
struct StylePattern {
  UINT style;
  int count;
  int runs[6];  // on, off, on, off, ... in pixels
};

namespace {

const StylePattern kStyles[] = {
    {PS_DASH, 2, {18, 6}},
    {PS_DOT, 2, {3, 3}},
    {PS_DASHDOT, 4, {9, 6, 3, 6}},
    {PS_DASHDOTDOT, 6, {9, 3, 3, 3, 3, 3}},
};

// Null means that Plot draws without gaps, which is the result for PS_SOLID and for a style
// without a row.
const StylePattern* PatternOf(UINT style)
{
  for (const auto& row : kStyles)
    if (row.style == style)
      return &row;
  return nullptr;
}

}  // namespace

CosmeticLine::CosmeticLine(Dc& dc, Clip& clip, const Pen& pen)
    : dc_(dc), clip_(clip), pattern_(PatternOf(pen.style)), pixel_(PenPixel(dc, pen))
{
  // The period is the length of one full pattern: 9 + 6 + 3 + 6 = 24 pixels for PS_DASHDOT.
  if (pattern_)
    for (int i = 0; i < pattern_->count; ++i)
      period_ += pattern_->runs[i];
}

void CosmeticLine::Plot(int x, int y)
{
  uint32_t pixel = pixel_;
  if (pattern_) {
    int pos = step_ % period_;
    // Counted before the clip test, so that hidden pixels use up the pattern too and the dashes do
    // not shift with the clip region.
    ++step_;
    int run = 0;
    // Finds the run that holds pos. For PS_DASHDOT, step 40 gives pos 16; taking off 9 and 6
    // leaves 1 in run 2, and even runs are drawn.
    while (pos >= pattern_->runs[run])
      pos -= pattern_->runs[run++];
    if (run % 2 == 1) {  // a gap
      if (dc_.state.bkMode != OPAQUE)
        return;
      pixel = ToPixel(dc_.state.bkColor);
    }
  }
  if (!clip_.Contains(x, y))
    return;
  uint32_t& d = clip_.surface->At(x, y);
  d = Rop2(dc_.state.rop2, pixel, d);
}

void CosmeticLine::Segment(int x0, int y0, int x1, int y1)
{
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // The error term decides whether x, y or both advance. From (0,0) to (3,1) it starts at 2 and
  // plots (0,0), (1,0) and (2,1). A segment of zero length plots nothing.
  int err = dx - dy;
  int x = x0, y = y0;
  while (x != x1 || y != y1) {  // the end point is not drawn
    Plot(x, y);
    int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

bool IsCosmetic(const Pen& pen) { return pen.width <= 1; }

// Draws the whole polyline into a mask first and applies the ROP2 once at the end, so that
// overlapping segments do not, say, cancel each other out under XOR.
void WidePolyline(Dc& dc, Clip& clip, const Pen& pen, const QPoint* points, size_t count, bool closed)
{
  if (!count || !clip.surface)
    return;
  int x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
  for (const QPoint& p : std::span<const QPoint>(points, count)) {
    x0 = std::min(x0, p.x());
    x1 = std::max(x1, p.x());
    y0 = std::min(y0, p.y());
    y1 = std::max(y1, p.y());
  }
  int w = pen.width;
  // The full pen width is added on each side, more than the half width that round caps and joins
  // reach beyond the points.
  QRect bounds = QRect(QPoint(x0 - w, y0 - w), QPoint(x1 + w, y1 + w)) & clip.Box();
  if (bounds.isEmpty())
    return;
  Mask mask(bounds);
  {
    QPainter painter(&mask.Image());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.translate(-bounds.left() + 0.5, -bounds.top() + 0.5);
    painter.setPen(QPen(Qt::black, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPolygon polygon(static_cast<int>(count));
    for (size_t i = 0; i < count; ++i)
      polygon[static_cast<int>(i)] = points[i];
    if (count == 1)
      painter.drawPoint(points[0]);
    else if (closed)
      painter.drawPolygon(polygon);
    else
      painter.drawPolyline(polygon);
  }
  mask.Apply(clip, dc.state.rop2, PenPixel(dc, pen));
}

void StrokePolyline(Dc& dc, const QPoint* points, size_t count, bool closed)
{
  const Pen& pen = *dc.state.pen;
  if (pen.style == PS_NULL || count < 2)
    return;
  Clip clip(dc);
  if (!clip.surface)
    return;
  if (!IsCosmetic(pen)) {
    WidePolyline(dc, clip, pen, points, count, closed);
    return;
  }
  CosmeticLine line(dc, clip, pen);
  for (size_t i = 1; i < count; ++i)
    line.Segment(points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y());
  const QPoint& first = points[0];
  const QPoint& last = points[count - 1];
  // Each segment leaves out its end point and the next one starts there, so a closed figure gets
  // its corners once. An open polyline stays without its last pixel.
  if (closed && last != first)
    line.Segment(last.x(), last.y(), first.x(), first.y());
}

}  // namespace win::gdi

using namespace win::gdi;

namespace {

std::vector<QPoint> ToSurface(Dc& dc, const POINT* apt, size_t count)
{
  std::vector<QPoint> points;
  points.reserve(count);
  for (size_t i = 0; i < count; ++i)
    points.emplace_back(dc.SX(apt[i].x), dc.SY(apt[i].y));
  return points;
}

}  // namespace

extern "C" {

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt)
{
  auto dc = FindDc(hdc);
  if (!dc)
    return FALSE;
  if (lppt)
    *lppt = dc->state.current;
  dc->state.current = {x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y)
{
  auto dc = FindDc(hdc);
  if (!dc)
    return FALSE;
  POINT from = dc->state.current;
  const QPoint points[2] = {{dc->SX(from.x), dc->SY(from.y)}, {dc->SX(x), dc->SY(y)}};
  StrokePolyline(*dc, points, 2, false);
  dc->state.current = {x, y};
  return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt)
{
  auto dc = FindDc(hdc);
  if (!dc || !apt || cpt < 2)
    return FALSE;
  StrokePolyline(*dc, ToSurface(*dc, apt, static_cast<size_t>(cpt)), false);
  return TRUE;
}

BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt)
{
  auto dc = FindDc(hdc);
  if (!dc || !apt)
    return FALSE;
  // Must return before apt[cpt - 1] is read below, which would wrap for a count of zero.
  if (cpt == 0)
    return TRUE;
  std::vector<QPoint> points{{dc->SX(dc->state.current.x), dc->SY(dc->state.current.y)}};
  for (const QPoint& p : ToSurface(*dc, apt, cpt))
    points.push_back(p);
  StrokePolyline(*dc, points, false);
  dc->state.current = apt[cpt - 1];
  return TRUE;
}

BOOL WINAPI PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz)
{
  auto dc = FindDc(hdc);
  if (!dc || !apt || !asz)
    return FALSE;
  size_t at = 0;
  for (DWORD i = 0; i < csz; ++i) {
    // Polylines before the short one have already been drawn when this fails.
    if (asz[i] < 2)
      return FALSE;
    StrokePolyline(*dc, ToSurface(*dc, apt + at, asz[i]), false);
    at += asz[i];
  }
  return TRUE;
}

}  // extern "C"
