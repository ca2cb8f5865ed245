// Filled shapes and rectangles: Rectangle, Ellipse, Polygon, FillRect,
// FrameRect, InvertRect, DrawFocusRect, DrawEdge, DrawFrameControl.
#include <QPainter>
#include <QPolygon>

#include <algorithm>

#include "gdi_internal.h"
#include "lines.h"

namespace win::gdi {

namespace {

// The classic 3-D scheme, by COLOR_* index.
const COLORREF kSystemColors[] = {
    RGB(192, 192, 192),  // 0 COLOR_SCROLLBAR
    RGB(58, 110, 165),   // 1 COLOR_BACKGROUND
    RGB(10, 36, 106),    // 2 COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // 3 COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // 4 COLOR_MENU
    RGB(255, 255, 255),  // 5 COLOR_WINDOW
    RGB(0, 0, 0),        // 6 COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // 7 COLOR_MENUTEXT
    RGB(0, 0, 0),        // 8 COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // 9 COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // 10 COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // 11 COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // 12 COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // 13 COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // 14 COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // 15 COLOR_3DFACE
    RGB(128, 128, 128),  // 16 COLOR_3DSHADOW
    RGB(128, 128, 128),  // 17 COLOR_GRAYTEXT
    RGB(0, 0, 0),        // 18 COLOR_BTNTEXT
    RGB(212, 208, 200),  // 19 COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // 20 COLOR_3DHILIGHT
    RGB(0, 0, 0),        // 21 COLOR_3DDKSHADOW
    RGB(192, 192, 192),  // 22 COLOR_3DLIGHT
    RGB(0, 0, 0),        // 23 COLOR_INFOTEXT
    RGB(255, 255, 225),  // 24 COLOR_INFOBK
};
// Indices into the table above for the bevel colours and the button face.
constexpr int kFace = 15, kShadow = 16, kHilight = 20, kDkShadow = 21, kLight = 22;

QRect SurfaceRect(Dc& dc, const RECT& r)
{
  // Unlike Normalized, this does not sort the corners, so a reversed RECT turns into an empty
  // rectangle and the callers draw nothing.
  int l = dc.SX(r.left), t = dc.SY(r.top), rr = dc.SX(r.right), b = dc.SY(r.bottom);
  return QRect(l, t, rr - l, b - t);  // empty when right <= left
}

// Sorts the corners in logical units and then maps only the top left one. Taking the size from
// logical values relies on SX and SY being pure offsets.
QRect Normalized(Dc& dc, int left, int top, int right, int bottom)
{
  if (right < left)
    std::swap(left, right);
  if (bottom < top)
    std::swap(top, bottom);
  int l = dc.SX(left), t = dc.SY(top);
  return QRect(l, t, right - left, bottom - top);
}

void Fill(Dc& dc, const QRect& r, COLORREF color)
{
  // A temporary brush on the stack is enough, since FillSurfaceRect needs no handle.
  Brush brush;
  brush.color = color;
  FillSurfaceRect(dc, r, brush, PATCOPY);
}

// A brush argument: a handle, or COLOR_* + 1 as FillRect allows.
std::shared_ptr<Brush> BrushArg(HBRUSH hbr)
{
  auto value = reinterpret_cast<uintptr_t>(hbr);
  // The table has 25 entries, so values 1 to 25 are colours: COLOR_WINDOW + 1 is 6 and picks index
  // 5, white. Larger values are looked up as handles, and a null handle goes there too.
  if (value >= 1 && value <= sizeof kSystemColors / sizeof kSystemColors[0]) {
    auto brush = std::make_shared<Brush>();
    brush->color = kSystemColors[value - 1];
    return brush;
  }
  return Find<Brush>(hbr, Kind::Brush);
}

// Fill (interior mask with the brush) then outline (pen), both through ROP2.
template <class Draw>
void FilledShape(Dc& dc, const QRect& bounds, Draw draw)
{
  Clip clip(dc);
  if (!clip.surface)
    return;
  const Pen& pen = *dc.state.pen;
  // Grown by the pen width plus one so that an outline centred on the edge fits, then cut to the
  // clip box so that the masks stay no larger than what can be shown.
  QRect area = bounds.adjusted(-pen.width - 1, -pen.width - 1, pen.width + 1, pen.width + 1) & clip.Box();
  if (area.isEmpty())
    return;
  Mask fill(area), outline(area);
  bool hasPen = pen.style != PS_NULL;
  {
    // The painter lives in its own block because it must finish before the mask's pixels are read.
    // Antialiasing is off, and black stands merely for full alpha; the real colour comes later
    // from the brush.
    QPainter painter(&fill.Image());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.translate(-area.left(), -area.top());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    draw(painter, true);
  }
  if (hasPen) {
    QPainter painter(&outline.Image());
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The half pixel moves the path from pixel corners to pixel centres, so that a one-pixel pen
    // lands on whole pixels.
    painter.translate(-area.left() + 0.5, -area.top() + 0.5);
    painter.setPen(QPen(Qt::black, std::max(1, pen.width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter, false);
    // Pixels under the outline leave the interior, so each one goes through ROP2 once. Otherwise a
    // mode such as R2_XORPEN would mix brush and pen along the border.
    fill.Subtract(outline);
  }
  fill.ApplyBrush(clip, dc, *dc.state.brush, dc.state.rop2);
  if (hasPen)
    outline.Apply(clip, dc.state.rop2, PenPixel(dc, pen));
}

// Draws a one-pixel bevel on the sides named in flags. Right and bottom come last, so with all
// four sides the top right and bottom left corners take the bottomRight colour.
void Edge(Dc& dc, const QRect& r, int topLeft, int bottomRight, UINT flags)
{
  if (r.isEmpty())
    return;
  COLORREF tl = kSystemColors[topLeft], br = kSystemColors[bottomRight];
  if (flags & BF_LEFT)
    Fill(dc, QRect(r.left(), r.top(), 1, r.height()), tl);
  if (flags & BF_TOP)
    Fill(dc, QRect(r.left(), r.top(), r.width(), 1), tl);
  if (flags & BF_RIGHT)
    Fill(dc, QRect(r.right(), r.top(), 1, r.height()), br);
  if (flags & BF_BOTTOM)
    Fill(dc, QRect(r.left(), r.bottom(), r.width(), 1), br);
}

// Moves in only the sides that Edge drew for the same flags: BF_LEFT | BF_TOP turns a 10x10
// rectangle into 9x9, shifted by one each way.
QRect Inset(const QRect& r, UINT flags)
{
  return r.adjusted((flags & BF_LEFT) ? 1 : 0, (flags & BF_TOP) ? 1 : 0, (flags & BF_RIGHT) ? -1 : 0,
                    (flags & BF_BOTTOM) ? -1 : 0);
}

}  // namespace

COLORREF SystemColor(int index)
{
  // An index outside 0 to 24 gives 0, which is black.
  if (index < 0 || index >= static_cast<int>(sizeof kSystemColors / sizeof kSystemColors[0]))
    return 0;
  return kSystemColors[index];
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
  auto dc = FindDc(hdc);
  if (!dc)
    return FALSE;
  QRect r = Normalized(*dc, left, top, right, bottom);
  const Pen& pen = *dc->state.pen;
  if (pen.style == PS_NULL) {
    // Without a pen the filled area is one pixel smaller, as in GDI.
    QRect inner(r.left(), r.top(), r.width() - 1, r.height() - 1);
    if (!inner.isEmpty() && dc->state.brush->style != BS_NULL) {
      Clip clip(*dc);
      Mask mask(inner & clip.Box());
      // A rectangle covers its whole mask, so the image is made opaque directly, without a
      // painter. An empty mask is harmless, because its bounds stay null.
      mask.Image().fill(0xFF000000u);
      mask.ApplyBrush(clip, *dc, *dc->state.brush, dc->state.rop2);
    }
    return TRUE;
  }
  // With a pen, a box less than two pixels wide or high draws nothing and still counts as success.
  if (r.width() < 2 || r.height() < 2)
    return TRUE;
  if (IsCosmetic(pen)) {
    // The border ring is left to the stroke below, so brush and pen do not meet on one pixel.
    QRect inner = r.adjusted(1, 1, -1, -1);
    if (!inner.isEmpty() && dc->state.brush->style != BS_NULL) {
      Clip clip(*dc);
      QRect area = inner & clip.Box();
      if (!area.isEmpty()) {
        Mask mask(area);
        mask.Image().fill(0xFF000000u);
        mask.ApplyBrush(clip, *dc, *dc->state.brush, dc->state.rop2);
      }
    }
    // right() and bottom() are the last pixels inside, so a box from 0 to 10 gets its outline on
    // columns and rows 0 and 9.
    int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
    StrokePolyline(*dc, {{l, t}, {rr, t}, {rr, b}, {l, b}}, true);
    return TRUE;
  }
  // Wide pens go through masks. The outline follows the centres of the border pixels, from 0 to 9
  // for a box of 10, and FilledShape takes whatever the pen covers out of the interior.
  FilledShape(*dc, r, [&](QPainter& p, bool filling) {
    if (filling)
      p.drawRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, r.height() - 2));
    else
      p.drawRect(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1));
  });
  return TRUE;
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
  auto dc = FindDc(hdc);
  if (!dc)
    return FALSE;
  QRect r = Normalized(*dc, left, top, right, bottom);
  FilledShape(*dc, r, [&](QPainter& p, bool filling) {
    // The interior may use the full box because the outline is subtracted from it. The outline's
    // box is one smaller, since its path runs through pixel centres.
    QRectF f = filling ? QRectF(r) : QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1);
    // width and height are the full axes of the corner ellipse, while Qt expects radii.
    p.drawRoundedRect(f, width / 2.0, height / 2.0);
  });
  return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
  auto dc = FindDc(hdc);
  if (!dc)
    return FALSE;
  QRect r = Normalized(*dc, left, top, right, bottom);
  // An empty box must stop here, as rx and ry are divisors below.
  if (r.width() < 1 || r.height() < 1)
    return TRUE;
  // The pixels whose centres lie in the ellipse inscribed in the box
  // (right and bottom exclusive), symmetric about both axes; the outline is
  // the band of pen width along its edge.
  int w = r.width(), h = r.height();
  double rx = w / 2.0, ry = h / 2.0;
  std::vector<uint8_t> inside(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Offsets from the centre in units of the radii. In a 4x4 box the corner pixel gives 0.75
      // squared twice, 1.125, and is out; its neighbour gives 0.0625 + 0.5625 = 0.625 and is in.
      double dx = (x + 0.5 - rx) / rx, dy = (y + 0.5 - ry) / ry;
      inside[static_cast<size_t>(y) * w + x] = dx * dx + dy * dy <= 1.0;
    }
  const Pen& pen = *dc->state.pen;
  int band = pen.style == PS_NULL ? 0 : std::max(1, pen.width);
  std::vector<uint8_t> core = inside;
  // Each pass peels off the pixels that have a side neighbour outside the current shape, so band
  // passes leave an outline that many pixels deep. In the 4x4 case one pass turns 12 pixels into
  // the middle four; a pen wide enough leaves no interior at all.
  for (int step = 0; step < band; ++step) {
    // Tests read core while removals go into next. Working in place would let one removal trigger
    // the next and eat more than one layer per pass.
    std::vector<uint8_t> next = core;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (!core[static_cast<size_t>(y) * w + x])
          continue;
        auto at = [&](int xx, int yy) {
          // Positions beyond the box count as outside, so pixels on its edge are peeled too.
          return xx >= 0 && yy >= 0 && xx < w && yy < h && core[static_cast<size_t>(yy) * w + xx];
        };
        if (!at(x - 1, y) || !at(x + 1, y) || !at(x, y - 1) || !at(x, y + 1))
          next[static_cast<size_t>(y) * w + x] = 0;
      }
    core.swap(next);
  }
  Clip clip(*dc);
  // The masks cover the whole box, not just the clipped part, so that row and column map directly
  // onto the two arrays; clipping happens when they are applied.
  Mask fill(r), outline(r);
  for (int y = 0; y < h; ++y) {
    auto* f = reinterpret_cast<uint32_t*>(fill.Image().scanLine(y));
    auto* o = reinterpret_cast<uint32_t*>(outline.Image().scanLine(y));
    for (int x = 0; x < w; ++x) {
      size_t i = static_cast<size_t>(y) * w + x;
      f[x] = core[i] ? 0xFF000000u : 0u;
      // Outline is the shape minus its core, so it shares no pixel with the fill and ROP2 acts
      // once on each.
      o[x] = (inside[i] && !core[i]) ? 0xFF000000u : 0u;
    }
  }
  fill.ApplyBrush(clip, *dc, *dc->state.brush, dc->state.rop2);
  if (band)
    outline.Apply(clip, dc->state.rop2, PenPixel(*dc, pen));
  return TRUE;
}

BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt)
{
  auto dc = FindDc(hdc);
  if (!dc || !apt || cpt < 2)
    return FALSE;
  // The vertices are kept twice in surface coordinates: as a QPolygon for the painter and as a
  // vector for StrokePolyline.
  QPolygon polygon(cpt);
  std::vector<QPoint> points;
  for (int i = 0; i < cpt; ++i) {
    polygon[i] = QPoint(dc->SX(apt[i].x), dc->SY(apt[i].y));
    points.push_back(polygon[i]);
  }
  // The rule matters where edges cross: the middle of a five-pointed star drawn in one stroke is
  // filled under WINDING and left open otherwise.
  Qt::FillRule rule = dc->state.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
  const Pen& pen = *dc->state.pen;
  // Without an interior to fill, the stroke alone is enough; a wide pen with a brush takes the
  // mask path, which keeps outline and interior apart.
  if (!IsCosmetic(pen) || dc->state.brush->style == BS_NULL) {
    if (dc->state.brush->style != BS_NULL) {
      FilledShape(*dc, polygon.boundingRect(), [&](QPainter& p, bool) { p.drawPolygon(polygon, rule); });
      return TRUE;
    }
    StrokePolyline(*dc, points, true);
    return TRUE;
  }
  // Cosmetic outline: fill the interior, then the closed 1-pixel outline.
  Clip clip(*dc);
  // Only the visible part gets a mask. If nothing is visible the fill is skipped, but the outline
  // call below still runs and does its own work.
  QRect area = polygon.boundingRect().adjusted(-1, -1, 1, 1) & clip.Box();
  if (!area.isEmpty()) {
    Mask fill(area);
    {
      QPainter painter(&fill.Image());
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.translate(-area.left(), -area.top());
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::black);
      painter.drawPolygon(polygon, rule);
    }
    fill.ApplyBrush(clip, *dc, *dc->state.brush, dc->state.rop2);
  }
  if (pen.style != PS_NULL)
    StrokePolyline(*dc, points, true);
  return TRUE;
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
  auto dc = FindDc(hDC);
  // BrushArg lets callers pass a system colour index plus one in place of a handle.
  auto brush = BrushArg(hbr);
  if (!dc || !lprc || !brush)
    return FALSE;
  FillSurfaceRect(*dc, SurfaceRect(*dc, *lprc), *brush, PATCOPY);
  return TRUE;
}

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr)
{
  auto dc = FindDc(hDC);
  auto brush = BrushArg(hbr);
  if (!dc || !lprc || !brush)
    return FALSE;
  QRect r = SurfaceRect(*dc, *lprc);
  if (r.isEmpty())
    return TRUE;
  FillSurfaceRect(*dc, QRect(r.left(), r.top(), r.width(), 1), *brush, PATCOPY);
  FillSurfaceRect(*dc, QRect(r.left(), r.bottom(), r.width(), 1), *brush, PATCOPY);
  // The columns leave out the first and last rows, which the two calls above have drawn: a frame
  // five high gets columns of three. At height 2 or less they are empty and are ignored.
  FillSurfaceRect(*dc, QRect(r.left(), r.top() + 1, 1, r.height() - 2), *brush, PATCOPY);
  FillSurfaceRect(*dc, QRect(r.right(), r.top() + 1, 1, r.height() - 2), *brush, PATCOPY);
  return TRUE;
}

BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc)
{
  auto dc = FindDc(hDC);
  if (!dc || !lprc)
    return FALSE;
  // DSTINVERT does not read the pattern, so the selected brush has no effect, and even a null
  // brush does not stop the inversion.
  FillSurfaceRect(*dc, SurfaceRect(*dc, *lprc), *dc->state.brush, DSTINVERT);
  return TRUE;
}

BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc)
{
  auto dc = FindDc(hDC);
  if (!dc || !lprc)
    return FALSE;
  QRect r = SurfaceRect(*dc, *lprc);
  if (r.isEmpty())
    return TRUE;
  Clip clip(*dc);
  // Every other pixel of the border inverted, each pixel once, so that a
  // second call erases the rectangle.
  auto dot = [&](int x, int y) {
    // Parity is counted from the rectangle's own corner, not from the clip, so the same call hits
    // the same pixels again even when the clip hides some of them.
    if (((x - r.left()) + (y - r.top())) % 2 != 0 || !clip.Contains(x, y))
      return;
    uint32_t& d = clip.surface->At(x, y);
    // Flips the 24 colour bits and keeps the top byte; a second flip restores the value exactly.
    d ^= 0x00FFFFFFu;
  };
  int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
  for (int x = l; x <= rr; ++x)
    dot(x, t);
  // In a rectangle one row high, top and bottom are the same row, and a second pass would undo the
  // first. The test on rr and l does the same for a single column.
  if (b > t)
    for (int x = l; x <= rr; ++x)
      dot(x, b);
  // The rows above own the corners, so the columns run strictly between them.
  for (int y = t + 1; y < b; ++y)
    dot(l, y);
  if (rr > l)
    for (int y = t + 1; y < b; ++y)
      dot(rr, y);
  return TRUE;
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags)
{
  auto dc = FindDc(hdc);
  if (!dc || !qrc)
    return FALSE;
  QRect r = SurfaceRect(*dc, *qrc);
  // The outer ring comes first, then the rectangle shrinks and the inner ring goes inside it.
  // Raised edges are light at the top left and dark at the bottom right, sunken ones the reverse;
  // if both bits of a ring are set, raised wins.
  if (edge & BDR_RAISEDOUTER)
    Edge(*dc, r, kLight, kDkShadow, grfFlags);
  else if (edge & BDR_SUNKENOUTER)
    Edge(*dc, r, kShadow, kHilight, grfFlags);
  // The rectangle shrinks only when a ring was drawn, and only on the sides in grfFlags, so the
  // middle reaches right up to sides that have no edge.
  if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER))
    r = Inset(r, grfFlags);
  if (edge & BDR_RAISEDINNER)
    Edge(*dc, r, kHilight, kShadow, grfFlags);
  else if (edge & BDR_SUNKENINNER)
    Edge(*dc, r, kDkShadow, kLight, grfFlags);
  if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER))
    r = Inset(r, grfFlags);
  if (grfFlags & BF_MIDDLE)
    Fill(*dc, r, kSystemColors[kFace]);
  if (grfFlags & BF_ADJUST) {
    // SX(0) and SY(0) are the offsets from logical to surface coordinates; subtracting them
    // returns what is left inside the edges. With two rings on all sides, 0, 0, 20, 20 comes back
    // as 2, 2, 18, 18.
    int dx = dc->SX(0) - 0, dy = dc->SY(0) - 0;
    *qrc = {r.left() - dx, r.top() - dy, r.right() + 1 - dx, r.bottom() + 1 - dy};
  }
  return TRUE;
}

BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState)
{
  auto dc = FindDc(hdc);
  if (!dc || !lprc || uType != DFC_BUTTON)
    return FALSE;
  // The low five bits choose the kind of button, and the state flags such as DFCS_PUSHED lie above
  // them. Kinds other than push and check fall through to FALSE with nothing drawn.
  UINT kind = uState & 0x1F;
  if (kind == DFCS_BUTTONPUSH) {
    QRect r = SurfaceRect(*dc, *lprc);
    // A pushed button swaps dark and light so that it looks sunken. Both branches leave r at the
    // inner ring, so the face fill needs one more Inset.
    if (uState & DFCS_PUSHED) {
      Edge(*dc, r, kDkShadow, kHilight, BF_RECT);
      r = Inset(r, BF_RECT);
      Edge(*dc, r, kShadow, kLight, BF_RECT);
    } else {
      Edge(*dc, r, kHilight, kDkShadow, BF_RECT);
      r = Inset(r, BF_RECT);
      Edge(*dc, r, kLight, kShadow, BF_RECT);
    }
    Fill(*dc, Inset(r, BF_RECT), kSystemColors[kFace]);
    return TRUE;
  }
  if (kind == DFCS_BUTTONCHECK) {
    QRect outer = SurfaceRect(*dc, *lprc);
    // The box is a square of at most 13 pixels, placed at the left and centred vertically: in a
    // control 20 high it starts 3 rows down.
    int side = std::min({outer.width(), outer.height(), 13});
    QRect r(outer.left(), outer.top() + (outer.height() - side) / 2, side, side);
    Edge(*dc, r, kShadow, kHilight, BF_RECT);
    r = Inset(r, BF_RECT);
    Edge(*dc, r, kDkShadow, kLight, BF_RECT);
    r = Inset(r, BF_RECT);
    // Index 5 is the window colour; an inactive box takes the face colour instead. The mark below
    // likewise switches from window text, 8, to gray text, 17.
    Fill(*dc, r, kSystemColors[(uState & DFCS_INACTIVE) ? kFace : 5]);
    if (uState & DFCS_CHECKED) {
      COLORREF mark = kSystemColors[(uState & DFCS_INACTIVE) ? 17 : 8];
      // The tick: three pixels high, falling then rising.
      int x = r.left() + 1, y = r.top() + r.height() / 2 - 1;
      // In a full-size box the inside is 9x9, so y is row 3 and the seven columns start at rows 3,
      // 4, 5, 4, 3, 2 and 1. The bound on x + i cuts the tick short in smaller boxes.
      for (int i = 0; i < 7 && x + i <= r.right(); ++i) {
        int yy = i < 3 ? y + i : y + 4 - i;
        Fill(*dc, QRect(x + i, yy, 1, 3), mark);
      }
    }
    return TRUE;
  }
  return FALSE;
}

}  // extern "C"
