// Regions (device coordinates) and the clipping of DCs.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gdi_internal.h"
#include "win/error.h"

using namespace win::gdi;

namespace {

// Maps a region to the code that the region and clip calls return; two separate rectangles already
// count as COMPLEXREGION.
int Complexity(const QRegion& r)
{
  if (r.isEmpty())
    return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Corners may come in either order, and right and bottom are exclusive: (10, 0, 4, 5) becomes x 4
// to 9, y 0 to 4.
QRect FromLtrb(int l, int t, int r, int b)
{
  if (r < l)
    std::swap(l, r);
  if (b < t)
    std::swap(t, b);
  return QRect(l, t, r - l, b - t);
}

// The DC's clip in device coordinates; without one, everything.
QRegion CurrentClip(Dc& dc)
{
  if (dc.state.clip)
    return *dc.state.clip;
  // The range is finite, from -2^27 to 2^27 on both axes, so that the region operators can
  // intersect with it or cut holes in it, and its edges stay well inside int.
  return QRegion(-(1 << 27), -(1 << 27), 1 << 28, 1 << 28);
}

// Logical to device, leaving out the DC's origin, because the stored clip is relative to that
// origin. With window origin 10 and viewport origin 3, x = 15 becomes 8.
int DeviceX(Dc& dc, int x) { return x - dc.state.windowOrg.x + dc.state.viewportOrg.x; }
int DeviceY(Dc& dc, int y) { return y - dc.state.windowOrg.y + dc.state.viewportOrg.y; }

}  // namespace

extern "C" {

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2)
{
  auto region = std::make_shared<Region>();
  // Equal coordinates give an empty region, which still gets a handle.
  region->region = QRegion(FromLtrb(x1, y1, x2, y2));
  return static_cast<HRGN>(AddObject(region));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect)
{
  if (!lprect)
    return nullptr;
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h)
{
  if (x2 < x1)
    std::swap(x1, x2);
  if (y2 < y1)
    std::swap(y1, y2);
  int width = x2 - x1, height = y2 - y1;
  // w and h are the full axes of the corner ellipse, so they are halved into radii, and capped so
  // that opposite corners cannot overlap.
  double rx = std::min(std::abs(w), width) / 2.0, ry = std::min(std::abs(h), height) / 2.0;
  // Row by row: a pixel is in when its centre lies inside the corner
  // ellipses (the rule of the filled shapes); rows of equal inset join.
  QRegion shape;
  // An inset of -1 means no run is open, so the first flush adds nothing.
  int runStart = 0, runInset = -1;
  auto flush = [&](int end) {
    if (runInset >= 0 && width - 2 * runInset > 0)
      shape += QRect(x1 + runInset, y1 + runStart, width - 2 * runInset, end - runStart);
  };
  for (int row = 0; row < height; ++row) {
    double cy = row + 0.5;
    int inset = 0;
    // Positive only in the top or bottom ry rows; the straight middle keeps inset 0.
    double d = std::max(ry - cy, cy - (height - ry));  // into the corner band
    if (rx > 0 && ry > 0 && d > 0) {
      // The cap keeps rounding from making the square root's argument negative.
      double t = std::min(1.0, d / ry);
      // Horizontal distance of the corner ellipse from the side at this row.
      double off = rx * (1.0 - std::sqrt(1.0 - t * t));
      // Finds the first pixel whose centre is at or past off. With both radii 4, row 0 has d = 3.5
      // and off about 2.06, so inset 2; row 1 has off about 0.88, so inset 1; row 2 gives 0.
      inset = static_cast<int>(std::ceil(off - 0.5));
    }
    if (inset != runInset) {
      flush(row);
      runStart = row;
      runInset = inset;
    }
  }
  // The last run has no change of inset after it, so it must be closed here.
  flush(height);
  auto region = std::make_shared<Region>();
  region->region = shape;
  return static_cast<HRGN>(AddObject(region));
}

BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom)
{
  auto region = Find<Region>(hrgn, Kind::Region);
  if (!region)
    return FALSE;
  // The object is kept and only its shape replaced, so the handle stays valid.
  region->region = QRegion(FromLtrb(left, top, right, bottom));
  return TRUE;
}

int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode)
{
  auto dst = Find<Region>(hrgnDst, Kind::Region);
  auto a = Find<Region>(hrgnSrc1, Kind::Region);
  // RGN_COPY ignores the second source, so the first takes its place and a null hrgnSrc2 passes
  // the check below.
  auto b = iMode == RGN_COPY ? a : Find<Region>(hrgnSrc2, Kind::Region);
  if (!dst || !a || !b)
    return ERROR;
  // The destination may also be a source, since each result is computed before it is assigned. An
  // unknown mode leaves it unchanged.
  switch (iMode) {
  case RGN_AND:
    dst->region = a->region & b->region;
    break;
  case RGN_OR:
    dst->region = a->region | b->region;
    break;
  case RGN_XOR:
    dst->region = a->region ^ b->region;
    break;
  case RGN_DIFF:
    dst->region = a->region - b->region;
    break;
  case RGN_COPY:
    dst->region = a->region;
    break;
  default:
    return ERROR;
  }
  return Complexity(dst->region);
}

int WINAPI OffsetRgn(HRGN hrgn, int x, int y)
{
  auto region = Find<Region>(hrgn, Kind::Region);
  if (!region)
    return ERROR;
  region->region.translate(x, y);
  return Complexity(region->region);
}

int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc)
{
  auto region = Find<Region>(hrgn, Kind::Region);
  if (!region || !lprc)
    return ERROR;
  // Qt's right() and bottom() are the last pixels inside while RECT edges are exclusive, hence the
  // + 1 below: columns 10 to 19 give right = 20.
  QRect r = region->region.boundingRect();
  *lprc = region->region.isEmpty() ? RECT{0, 0, 0, 0} : RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  return Complexity(region->region);
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y)
{
  auto region = Find<Region>(hrgn, Kind::Region);
  // Right and bottom edges are outside: a region from 0 to 10 contains (9, 9) but not (10, 10).
  return region && region->region.contains(QPoint(x, y));
}

int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode)
{
  auto dc = FindDc(hdc);
  if (!dc)
    return ERROR;
  if (!hrgn) {
    if (mode != RGN_COPY)
      return ERROR;
    // Removing the clip differs from selecting an empty region, which stays set and blocks all
    // drawing.
    dc->state.clip.reset();
    return SIMPLEREGION;
  }
  auto region = Find<Region>(hrgn, Kind::Region);
  if (!region)
    return ERROR;
  // With no clip set, the combining modes start from the huge default area, so RGN_DIFF leaves all
  // of it except the region.
  QRegion current = CurrentClip(*dc);
  switch (mode) {
  case RGN_AND:
    dc->state.clip = current & region->region;
    break;
  case RGN_OR:
    dc->state.clip = current | region->region;
    break;
  case RGN_XOR:
    dc->state.clip = current ^ region->region;
    break;
  case RGN_DIFF:
    dc->state.clip = current - region->region;
    break;
  case RGN_COPY:
    // The shape is copied, so the caller can change or delete its region without affecting the DC.
    dc->state.clip = region->region;
    break;
  default:
    return ERROR;
  }
  return Complexity(*dc->state.clip);
}

int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
  auto dc = FindDc(hdc);
  if (!dc)
    return ERROR;
  // The edges are converted from logical to device first, to match the stored clip, and FromLtrb
  // then sorts them.
  QRect r = FromLtrb(DeviceX(*dc, left), DeviceY(*dc, top), DeviceX(*dc, right), DeviceY(*dc, bottom));
  dc->state.clip = CurrentClip(*dc) & QRegion(r);
  return Complexity(*dc->state.clip);
}

int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
  auto dc = FindDc(hdc);
  if (!dc)
    return ERROR;
  QRect r = FromLtrb(DeviceX(*dc, left), DeviceY(*dc, top), DeviceX(*dc, right), DeviceY(*dc, bottom));
  // Cutting a hole in the middle leaves several rectangles, so the result is COMPLEXREGION.
  dc->state.clip = CurrentClip(*dc) - QRegion(r);
  return Complexity(*dc->state.clip);
}

int WINAPI GetClipBox(HDC hdc, LPRECT lprect)
{
  auto dc = FindDc(hdc);
  if (!dc || !lprect)
    return ERROR;
  Clip clip(*dc);
  // The rectangles are merged into one region because both the bounding box and the complexity
  // code are taken from it.
  QRegion visible;
  for (const QRect& r : clip.Rects())
    visible |= r;
  if (visible.isEmpty()) {
    *lprect = {0, 0, 0, 0};
    return NULLREGION;
  }
  QRect b = visible.boundingRect();
  // Back to logical coordinates.
  int dx = dc->origin.x + dc->state.viewportOrg.x - dc->state.windowOrg.x;
  // The clip rectangles are in surface coordinates, so the DC's origin is removed as well as the
  // viewport and window shift. With origin 100 and no other shift, column 110 is reported as 10.
  int dy = dc->origin.y + dc->state.viewportOrg.y - dc->state.windowOrg.y;
  *lprect = {b.left() - dx, b.top() - dy, b.right() + 1 - dx, b.bottom() + 1 - dy};
  return Complexity(visible);
}

int WINAPI GetClipRgn(HDC hdc, HRGN hrgn)
{
  auto dc = FindDc(hdc);
  auto region = Find<Region>(hrgn, Kind::Region);
  if (!dc || !region)
    return -1;
  // The results are -1 for a bad handle, 0 for no clip, with the caller's region left untouched,
  // and 1 for a copy made.
  if (!dc->state.clip)
    return 0;
  region->region = *dc->state.clip;
  return 1;
}

BOOL WINAPI PtVisible(HDC hdc, int x, int y)
{
  auto dc = FindDc(hdc);
  if (!dc)
    return -1;
  Clip clip(*dc);
  return clip.Contains(dc->SX(x), dc->SY(y));
}

BOOL WINAPI FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr)
{
  auto dc = FindDc(hdc);
  auto region = Find<Region>(hrgn, Kind::Region);
  auto brush = Find<Brush>(hbr, Kind::Brush);
  if (!dc || !region || !brush)
    return FALSE;
  // The rectangles of a QRegion do not overlap, so no pixel is filled twice. FillSurfaceRect
  // expects surface coordinates, hence the shift by the DC's origin.
  for (const QRect& r : region->region)
    FillSurfaceRect(*dc, r.translated(dc->origin.x, dc->origin.y), *brush, PATCOPY);
  return TRUE;
}

}  // extern "C"
