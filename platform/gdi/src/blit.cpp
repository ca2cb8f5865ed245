// Blits: BitBlt and StretchBlt with ternary raster operations, colour-key
// copies (TransparentImage), alpha blending.
#include <QImage>

#include <algorithm>

#include "gdi_internal.h"
#include "win/error.h"

namespace win::gdi {

namespace {

struct Span {
  int start;  // first pixel
  int count;
  bool mirror;
};

Span Normalize(int at, int size) { return size < 0 ? Span{at + size, -size, true} : Span{at, size, false}; }

// Source pixel index for destination pixel i of n, over a source run of m.
int Map(int i, int n, int m, bool mirror)
{
  int s = static_cast<int>((static_cast<int64_t>(2 * i + 1) * m) / (2 * static_cast<int64_t>(n)));
  return mirror ? m - 1 - s : s;
}

uint32_t Blend(uint32_t s, uint32_t d, uint32_t sAlphaScaled, bool perPixel, uint32_t sca)
{
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t sc = (s >> shift) & 0xFFu, dc = (d >> shift) & 0xFFu;
    uint32_t v;
    if (perPixel)  // premultiplied source: S*sca + D*(1 - Sa*sca)
      v = (sc * sca + 127u) / 255u + (dc * (255u - sAlphaScaled) + 127u) / 255u;
    else  // constant alpha: S*sca + D*(1 - sca)
      v = (sc * sca + dc * (255u - sca) + 127u) / 255u;
    out |= std::min(v, 255u) << shift;
  }
  return out;
}

}  // namespace

bool StretchSurface(Dc& dst, int xd, int yd, int wd, int hd, const Surface* src, int xs, int ys, int ws, int hs,
                    DWORD rop, COLORREF srcBk, std::optional<uint32_t> key)
{
  Clip clip(dst);
  if (!clip.surface)
    return false;
  Span dx = Normalize(xd, wd), dy = Normalize(yd, hd);
  Span sx = Normalize(xs, ws), sy = Normalize(ys, hs);
  bool mirrorX = dx.mirror != sx.mirror, mirrorY = dy.mirror != sy.mirror;
  if (dx.count == 0 || dy.count == 0)
    return true;
  const Brush& brush = *dst.state.brush;
  bool usesSource = RopUsesSource(rop);
  bool usesPattern = RopUsesPattern(rop);
  if (usesSource && (!src || sx.count == 0 || sy.count == 0))
    return false;

  // A source pixel with the colour conversions between mono and colour
  // surfaces; false when it lies beyond its surface.
  auto read = [&](int x, int y, uint32_t& v) {
    int px = sx.start + x, py = sy.start + y;
    if (px < 0 || py < 0 || px >= src->width || py >= src->height)
      return false;
    v = src->Row(py)[px];
    if (src->mono && !clip.surface->mono)  // 0 bits: text colour, 1 bits: background
      v = ToPixel((v & 0xFFFFFF) ? dst.state.bkColor : dst.state.textColor);
    else if (!src->mono && clip.surface->mono)
      v = ((v & 0xFFFFFF) == ToPixel(srcBk)) ? 0xFFFFFFu : 0u;
    return true;
  };
  int sw = usesSource ? sx.count : 0, sh = usesSource ? sy.count : 0;
  bool smooth = usesSource && dst.state.stretchMode == HALFTONE && !key && (sw != dx.count || sh != dy.count);
  // The source run is copied first when the blit may overlap itself (so
  // that it reads old pixels) and for smooth scaling; otherwise the pixels
  // picked are read where they are.
  const bool copied = usesSource && (src == clip.surface || smooth);
  std::vector<uint32_t> pixels(copied ? static_cast<size_t>(sw) * static_cast<size_t>(sh) : 0);
  std::vector<uint8_t> inside(pixels.size(), 0);
  for (int y = 0; copied && y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      size_t at = static_cast<size_t>(y) * static_cast<size_t>(sw) + static_cast<size_t>(x);
      inside[at] = read(x, y, pixels[at]) ? 1 : 0;
    }
  QImage scaled;
  if (smooth) {
    // Colour only: the alpha byte of DIB pixels is no opacity here.
    QImage image(sw, sh, QImage::Format_RGB32);
    for (int y = 0; y < sh; ++y) {
      auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
      for (int x = 0; x < sw; ++x)
        line[x] = pixels[static_cast<size_t>(y) * sw + x] | 0xFF000000u;
    }
    EnsureQt();
    scaled = image.scaled(dx.count, dy.count, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .mirrored(mirrorX, mirrorY)
                 .convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < scaled.height(); ++y) {
      auto* line = reinterpret_cast<uint32_t*>(scaled.scanLine(y));
      for (int x = 0; x < scaled.width(); ++x)
        line[x] &= 0x00FFFFFFu;
    }
  }
  // A plain copy of a source lying wholly inside its surface, through a
  // rectangular clip, makes the same pixels on every destination row that
  // picks the same source row: those rows are copied from the row made
  // before (a stretch to printer resolution repeats each row six times).
  const bool rowsRepeat = rop == SRCCOPY && !key && !smooth && !clip.surface->mono && clip.Simple() && sx.start >= 0 &&
                          sy.start >= 0 && sx.start + sw <= src->width && sy.start + sh <= src->height;
  const int left = std::max(dx.start, clip.Box().left());
  const int right = std::min(dx.start + dx.count - 1, clip.Box().right());
  int madeRow = -1, madeFrom = -1;
  // Such a copy from another colour surface picks the same source column
  // for a destination column on every row: the columns are mapped once.
  const bool columnsMapped = rowsRepeat && !copied && !src->mono && right >= left;
  std::vector<int> columns(columnsMapped ? static_cast<size_t>(right - left + 1) : 0);
  for (size_t k = 0; k < columns.size(); ++k)
    columns[k] = sx.start + Map(left + static_cast<int>(k) - dx.start, dx.count, sw, mirrorX);
  // Columns one for one, in order (a copy at the same size): each row is
  // one run of the source row.
  const bool columnsInOrder = columnsMapped && dx.count == sw && !mirrorX;
  for (int j = 0; j < dy.count; ++j) {
    int ty = dy.start + j;
    if (ty < clip.Box().top() || ty > clip.Box().bottom())
      continue;
    int srow = usesSource ? Map(j, dy.count, sh, mirrorY) : 0;
    uint32_t* row = clip.surface->Row(ty);
    if (rowsRepeat && srow == madeFrom) {
      if (right >= left)
        std::copy_n(clip.surface->Row(madeRow) + left, right - left + 1, row + left);
      continue;
    }
    madeRow = ty;
    madeFrom = srow;
    if (columnsInOrder) {
      std::copy_n(src->Row(sy.start + srow) + columns.front(), columns.size(), row + left);
      continue;
    }
    if (columnsMapped) {
      const uint32_t* from = src->Row(sy.start + srow);
      uint32_t* to = row + left;
      for (size_t k = 0; k < columns.size(); ++k)
        to[k] = from[columns[k]];
      continue;
    }
    for (int i = 0; i < dx.count; ++i) {
      int tx = dx.start + i;
      if (!clip.Contains(tx, ty))
        continue;
      uint32_t s = 0;
      if (usesSource) {
        int scol = Map(i, dx.count, sw, mirrorX);
        if (copied) {
          size_t at = static_cast<size_t>(srow) * static_cast<size_t>(sw) + static_cast<size_t>(scol);
          if (!inside[at])
            continue;
          s = smooth ? reinterpret_cast<const uint32_t*>(scaled.constScanLine(j))[i] : pixels[at];
        } else if (!read(scol, srow, s)) {
          continue;
        }
        if (key && (s & 0x00FFFFFFu) == *key)
          continue;
      }
      uint32_t p = usesPattern ? BrushPixel(dst, brush, tx, ty) : 0;
      if (usesPattern && brush.style == BS_NULL)
        p = 0;
      uint32_t r = Rop3(rop, p, s, row[tx]);
      if (clip.surface->mono)
        r = (r & 0xFFu) >= 0x80u ? 0xFFFFFFu : 0u;
      row[tx] = r;
    }
  }
  return true;
}

}  // namespace win::gdi

using namespace win::gdi;

namespace {

struct Source {
  std::shared_ptr<Dc> dc;
  Surface* surface = nullptr;
  int x = 0, y = 0;
  COLORREF bk = RGB(255, 255, 255);
};

bool SourceOf(HDC hdc, int x, int y, Source& out)
{
  out.dc = FindDc(hdc);
  if (!out.dc)
    return false;
  out.surface = out.dc->Target();
  out.x = out.dc->SX(x);
  out.y = out.dc->SY(y);
  out.bk = out.dc->state.bkColor;
  return out.surface != nullptr;
}

}  // namespace

extern "C" {

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop)
{
  auto dst = FindDc(hdcDest);
  if (!dst) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  rop &= ~(NOMIRRORBITMAP | CAPTUREBLT);
  Source src;
  if (RopUsesSource(rop)) {
    if (!SourceOf(hdcSrc, xSrc, ySrc, src)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  return StretchSurface(*dst, dst->SX(xDest), dst->SY(yDest), wDest, hDest, src.surface, src.x, src.y, wSrc, hSrc, rop,
                        src.bk, std::nullopt);
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
  return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL WINAPI TransparentImage(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HANDLE hSrcImage, int xSrc,
                             int ySrc, int wSrc, int hSrc, COLORREF crTransparent)
{
  auto dst = FindDc(hdcDest);
  if (!dst || wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) {
    SetLastError(dst ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The source is a DC or a bitmap.
  Source src;
  std::shared_ptr<Bitmap> bitmap;
  if (!SourceOf(static_cast<HDC>(hSrcImage), xSrc, ySrc, src)) {
    bitmap = Find<Bitmap>(hSrcImage, Kind::Bitmap);
    if (!bitmap) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    src.surface = &bitmap->surface;
    src.x = xSrc;
    src.y = ySrc;
  }
  return StretchSurface(*dst, dst->SX(xDest), dst->SY(yDest), wDest, hDest, src.surface, src.x, src.y, wSrc, hSrc,
                        SRCCOPY, src.bk, ToPixel(crTransparent));
}

BOOL WINAPI TransparentBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                           int wSrc, int hSrc, UINT crTransparent)
{
  return TransparentImage(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, crTransparent);
}

BOOL WINAPI AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, BLENDFUNCTION ftn)
{
  auto dst = FindDc(hdcDest);
  Source src;
  if (!dst || !SourceOf(hdcSrc, xSrc, ySrc, src)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The source rectangle must lie inside the source bitmap.
  if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0 || ftn.BlendOp != AC_SRC_OVER || src.x < 0 || src.y < 0 ||
      src.x + wSrc > src.surface->width || src.y + hSrc > src.surface->height) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0)
    return TRUE;
  Clip clip(*dst);
  if (!clip.surface)
    return FALSE;
  int x0 = dst->SX(xDest), y0 = dst->SY(yDest);
  bool perPixel = (ftn.AlphaFormat & AC_SRC_ALPHA) != 0;
  uint32_t sca = ftn.SourceConstantAlpha;
  std::vector<uint32_t> copy(static_cast<size_t>(wSrc) * static_cast<size_t>(hSrc));
  for (int y = 0; y < hSrc; ++y)
    std::copy_n(src.surface->Row(src.y + y) + src.x, wSrc, copy.data() + static_cast<size_t>(y) * wSrc);
  for (int j = 0; j < hDest; ++j) {
    int ty = y0 + j;
    int sy = Map(j, hDest, hSrc, false);
    for (int i = 0; i < wDest; ++i) {
      int tx = x0 + i;
      if (!clip.Contains(tx, ty))
        continue;
      uint32_t s = copy[static_cast<size_t>(sy) * wSrc + static_cast<size_t>(Map(i, wDest, wSrc, false))];
      uint32_t sa = ((s >> 24) * sca + 127u) / 255u;
      uint32_t& d = clip.surface->At(tx, ty);
      d = Blend(s, d, sa, perPixel, sca);
    }
  }
  return TRUE;
}

}  // extern "C"
