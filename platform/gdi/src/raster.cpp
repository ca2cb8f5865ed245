// Raster operations on 32-bpp pixels, brushes and pens, coverage masks,
// pixels and pattern blits.
#include <QPainter>

#include <algorithm>

#include "gdi_internal.h"
#include "win/error.h"

namespace win::gdi {

namespace {

// Bitwise truth table: bit (a<<1|b) of code is the result for inputs a, b;
// for three inputs bit (p<<2|s<<1|d).
uint32_t Table2(unsigned code, uint32_t p, uint32_t d)
{
  // The result is the OR of the minterms whose bits are set in code, worked on all 32 bits at
  // once: code 6 has bits 1 and 2, giving (~p & d) | (p & ~d), which is p ^ d.
  uint32_t r = 0;
  if (code & 1)
    r |= ~p & ~d;
  if (code & 2)
    r |= ~p & d;
  if (code & 4)
    r |= p & ~d;
  if (code & 8)
    r |= p & d;
  return r;
}

uint32_t Table3(unsigned code, uint32_t p, uint32_t s, uint32_t d)
{
  // Same scheme with eight minterms: PATCOPY's code 0xF0 selects i = 4..7, the four terms with p
  // set, and their OR collapses to p.
  uint32_t r = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!(code & (1u << i)))
      continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

// Even bits hold the results for d = 0 and the bits one higher those for d = 1; when the halves
// match, the destination has no influence. For 0xF0 both sides are 0x50, so false; for 0x55
// (DSTINVERT) they are 0 and 0x55, so true.
bool UsesDest3(unsigned code) { return ((code >> 1) & 0x55u) != (code & 0x55u); }

}  // namespace

uint32_t Rop2(int rop2, uint32_t pen, uint32_t dst)
{
  // R2_* modes count from 1 in truth-table order, so the code is the mode minus one: R2_XORPEN is
  // 7 and gives 6. The mask keeps an out-of-range mode within the four table bits.
  unsigned code = static_cast<unsigned>(rop2 - 1) & 15u;
  uint32_t rgb;
  switch (rop2) {
  case R2_COPYPEN:
    return pen & 0x00FFFFFFu;
  case R2_XORPEN:
    rgb = pen ^ dst;
    break;
  case R2_NOTXORPEN:
    rgb = ~(pen ^ dst);
    break;
  case R2_NOP:
    return dst;
  default:
    rgb = Table2(code, pen, dst);
    break;
  }
  // Modes that read the destination keep its alpha byte; the others write 0.
  bool readsDest = ((code >> 1) & 5u) != (code & 5u);
  // For code 6 the two masked halves are 1 and 4, so the destination counts and its top byte
  // survives; for code 0 both are 0 and the top byte is cleared.
  return (rgb & 0x00FFFFFFu) | (readsDest ? (dst & 0xFF000000u) : 0u);
}

bool RopUsesSource(DWORD rop)
{
  unsigned code = (rop >> 16) & 0xFFu;
  // Mask 0x33 picks the entries with s = 0, and the shift brings those with s = 1 onto them.
  // SRCCOPY's 0xCC gives 0x33 against 0, so it needs a source; PATCOPY's 0xF0 gives 0x30 on both
  // sides.
  return ((code >> 2) & 0x33u) != (code & 0x33u);
}

bool RopUsesPattern(DWORD rop)
{
  unsigned code = (rop >> 16) & 0xFFu;
  // The low four entries have p = 0, the high four p = 1. DSTINVERT's 0x55 has 5 in both, so the
  // brush does not matter.
  return ((code >> 4) & 0x0Fu) != (code & 0x0Fu);
}

// An operand that the operation ignores may be passed as 0, since the table then gives the same
// result for either value of it; FillSurfaceRect relies on this for src and dst.
uint32_t Rop3(DWORD rop, uint32_t pat, uint32_t src, uint32_t dst)
{
  // These cases compare the whole DWORD and only save time: the same code byte with other low bits
  // takes the table path and gives the same pixel.
  switch (rop) {
  case SRCCOPY:
    return src;
  case SRCAND:
    return src & dst;
  case SRCPAINT:
    return src | dst;
  case SRCINVERT:
    return src ^ dst;
  default:
    break;
  }
  unsigned code = (rop >> 16) & 0xFFu;
  uint32_t r = Table3(code, pat, src, dst);
  if (RopUsesSource(rop))
    return r;  // blits act on all 32 bits
  return (r & 0x00FFFFFFu) | (UsesDest3(code) ? (dst & 0xFF000000u) : 0u);
}

uint32_t PenPixel(const Dc& dc, const Pen& pen) { return ToPixel(pen.dcColor ? dc.state.dcPenColor : pen.color); }

// Takes surface coordinates. A pattern is anchored to the DC origin plus the brush origin, not to
// the shape being filled, so neighbouring fills with one brush join without a seam.
uint32_t BrushPixel(const Dc& dc, const Brush& brush, int x, int y)
{
  if (brush.pattern && brush.pattern->width > 0 && brush.pattern->height > 0) {
    const Surface& p = *brush.pattern;
    // The % operator keeps the sign of its left operand, so a pixel left of or above the anchor
    // needs the correction below: offset -3 with width 8 gives -3, then column 5.
    int px = (x - dc.origin.x - dc.state.brushOrg.x) % p.width;
    int py = (y - dc.origin.y - dc.state.brushOrg.y) % p.height;
    if (px < 0)
      px += p.width;
    if (py < 0)
      py += p.height;
    uint32_t v = p.Row(py)[px];
    // Monochrome patterns: 0 bits in the text colour, 1 bits in the background.
    if (p.mono)
      return ToPixel((v & 0xFFFFFF) ? dc.state.bkColor : dc.state.textColor);
    return v & 0x00FFFFFFu;
  }
  return ToPixel(brush.dcColor ? dc.state.dcBrushColor : brush.color);
}

void FillSurfaceRect(Dc& dc, const QRect& r, const Brush& brush, DWORD rop)
{
  // A null brush cancels only operations that read the pattern; DSTINVERT still runs with one.
  if (brush.style == BS_NULL && RopUsesPattern(rop))
    return;
  Clip clip(dc);
  if (!clip.surface || r.isEmpty())
    return;
  bool solid = !brush.pattern;
  // For a pattern brush this value goes unused, as the loop asks BrushPixel again for each pixel.
  uint32_t solidPixel = BrushPixel(dc, brush, 0, 0);
  // A solid brush under an operation that ignores the destination gives one
  // value for every pixel: background fills are row fills, not per-pixel work.
  const bool constant = solid && !RopUsesSource(rop) && !UsesDest3((rop >> 16) & 0xFFu);
  const uint32_t constantPixel = constant ? Rop3(rop, solidPixel, 0, 0) : 0;
  for (const QRect& part : clip.Rects()) {
    QRect a = part & r;
    if (a.isEmpty())
      continue;
    for (int y = a.top(); y <= a.bottom(); ++y) {
      uint32_t* row = clip.surface->Row(y);
      if (constant) {
        // QRect's right() is the last column inside, so the end pointer needs the + 1.
        std::fill(row + a.left(), row + a.right() + 1, constantPixel);
        continue;
      }
      for (int x = a.left(); x <= a.right(); ++x) {
        uint32_t p = solid ? solidPixel : BrushPixel(dc, brush, x, y);
        row[x] = Rop3(rop, p, 0, row[x]);
      }
    }
  }
}

// Coverage is held in the alpha channel of an image whose pixel (0, 0) lies at the top left of
// bounds, in surface coordinates. Empty bounds still get a 1x1 image so that a painter has
// something to open, while the null rectangle keeps Covered and the Apply methods from touching a
// pixel.
Mask::Mask(const QRect& bounds) : bounds_(bounds)
{
  EnsureQt();
  if (bounds_.isEmpty()) {
    bounds_ = QRect();
    image_ = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);  // paints nowhere
    image_.fill(0);
    return;
  }
  image_ = QImage(bounds_.size(), QImage::Format_ARGB32_Premultiplied);
  image_.fill(0);
}

bool Mask::Covered(int x, int y) const
{
  if (!bounds_.contains(x, y))
    return false;
  const auto* line = reinterpret_cast<const uint32_t*>(image_.constScanLine(y - bounds_.top()));
  // Coverage is a yes or no decision at half alpha: 0x7F is out, 0x80 is in.
  return (line[x - bounds_.left()] >> 24) >= 0x80u;
}

void Mask::Subtract(const Mask& other)
{
  // The masks may have different bounds: positions go through surface coordinates, and pixels
  // outside the other mask count as uncovered and stay.
  for (int y = 0; y < image_.height(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(image_.scanLine(y));
    for (int x = 0; x < image_.width(); ++x)
      if (other.Covered(x + bounds_.left(), y + bounds_.top()))
        line[x] = 0;
  }
}

void Mask::Apply(Clip& clip, int rop2, uint32_t pixel) const
{
  if (!clip.surface)
    return;
  // The box only limits the loops. A clip made of several rectangles has gaps inside its box,
  // hence the Contains test on each covered pixel.
  QRect a = bounds_ & clip.Box();
  for (int y = a.top(); y <= a.bottom(); ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(image_.constScanLine(y - bounds_.top()));
    uint32_t* row = clip.surface->Row(y);
    for (int x = a.left(); x <= a.right(); ++x) {
      if ((line[x - bounds_.left()] >> 24) < 0x80u || !clip.Contains(x, y))
        continue;
      row[x] = Rop2(rop2, pixel, row[x]);
    }
  }
}

// As Apply, but the colour is looked up at each position so that patterns stay aligned with those
// drawn by FillSurfaceRect.
void Mask::ApplyBrush(Clip& clip, Dc& dc, const Brush& brush, int rop2) const
{
  if (!clip.surface || brush.style == BS_NULL)
    return;
  QRect a = bounds_ & clip.Box();
  for (int y = a.top(); y <= a.bottom(); ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(image_.constScanLine(y - bounds_.top()));
    uint32_t* row = clip.surface->Row(y);
    for (int x = a.left(); x <= a.right(); ++x) {
      if ((line[x - bounds_.left()] >> 24) < 0x80u || !clip.Contains(x, y))
        continue;
      row[x] = Rop2(rop2, BrushPixel(dc, brush, x, y), row[x]);
    }
  }
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color)
{
  UINT style = static_cast<UINT>(iStyle) & PS_STYLE_MASK;
  if (style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pen = std::make_shared<Pen>();
  // A negative width becomes 0, which the shape code later draws as one pixel.
  pen->width = cWidth < 0 ? 0 : cWidth;
  // Styled lines exist only for thin pens; wider ones draw solid.
  pen->style = (pen->width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT) ? PS_SOLID : style;
  pen->color = color & 0x00FFFFFFu;
  return static_cast<HPEN>(AddObject(pen));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen)
{
  if (!plpen)
    return nullptr;
  // Only the x member of the width point is used.
  return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
  auto brush = std::make_shared<Brush>();
  brush->color = color & 0x00FFFFFFu;
  return static_cast<HBRUSH>(AddObject(brush));
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm)
{
  auto bitmap = Find<Bitmap>(hbm, Kind::Bitmap);
  if (!bitmap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto brush = std::make_shared<Brush>();
  brush->style = BS_PATTERN;
  // The pixels are copied, so later drawing into the bitmap does not alter the brush.
  brush->pattern = std::make_shared<Surface>();
  Surface& p = *brush->pattern;
  const Surface& s = bitmap->surface;
  p.Allocate(s.width, s.height, false);
  p.mono = s.mono;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      p.At(x, y) = s.Row(y)[x];
  return static_cast<HBRUSH>(AddObject(brush));
}

HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage)
{
  if (!lpPackedDIB || iUsage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto* info = static_cast<const BITMAPINFO*>(lpPackedDIB);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // A packed DIB is header, colour table, then pixels. With biClrUsed 0 the table is full size: 4
  // bits per pixel means 16 entries of 4 bytes, so after a 40-byte header the pixels start at byte
  // 104. Three channel masks take the table's place for BI_BITFIELDS.
  size_t colors = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? (1u << h.biBitCount) : 0u);
  if (h.biCompression == BI_BITFIELDS)
    colors = 3;
  const auto* bits = static_cast<const BYTE*>(lpPackedDIB) + h.biSize + colors * 4;
  auto brush = std::make_shared<Brush>();
  brush->style = BS_DIBPATTERNPT;
  brush->pattern = std::make_shared<Surface>();
  // The brush gets a handle only after decoding succeeds; on failure the shared pointer frees it.
  if (!DecodeDib(info, bits, *brush->pattern)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HBRUSH>(AddObject(brush));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush)
{
  if (!plbrush)
    return nullptr;
  switch (plbrush->lbStyle) {
  case BS_SOLID:
  case BS_HATCHED:  // hatches are not drawn here; the colour stands in
    return CreateSolidBrush(plbrush->lbColor);
  case BS_NULL: {
    // A null brush is a real object with a handle, so it can be selected like others; the fill
    // routines check its style and skip it.
    auto brush = std::make_shared<Brush>();
    brush->style = BS_NULL;
    return static_cast<HBRUSH>(AddObject(brush));
  }
  case BS_PATTERN:
    // lbHatch carries a bitmap handle for this style and a pointer to a packed DIB for the next.
    return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
  case BS_DIBPATTERNPT:
    return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(plbrush->lbHatch), DIB_RGB_COLORS);
  default:
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color)
{
  auto dc = FindDc(hdc);
  if (!dc)
    return CLR_INVALID;
  Clip clip(*dc);
  int sx = dc->SX(x), sy = dc->SY(y);
  // This test must come before clip.surface is dereferenced below.
  if (!clip.Contains(sx, sy))
    return CLR_INVALID;
  uint32_t& p = clip.surface->At(sx, sy);
  // On a monochrome surface the background colour is stored as white and any other colour as
  // black, so the value returned may differ from the one asked for.
  p = clip.surface->mono ? ((color & 0xFFFFFF) == (dc->state.bkColor & 0xFFFFFF) ? 0xFFFFFFu : 0u) : ToPixel(color);
  return ToColorRef(p);
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF WINAPI GetPixel(HDC hdc, int x, int y)
{
  auto dc = FindDc(hdc);
  if (!dc)
    return CLR_INVALID;
  Clip clip(*dc);
  int sx = dc->SX(x), sy = dc->SY(y);
  if (!clip.Contains(sx, sy))
    return CLR_INVALID;
  return ToColorRef(clip.surface->At(sx, sy));
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
  auto dc = FindDc(hdc);
  if (!dc)
    return FALSE;
  // There is no source bitmap here, so operations that need one are refused instead of running
  // with zeros.
  if (RopUsesSource(rop))
    return FALSE;
  int l = dc->SX(x), t = dc->SY(y);
  // Negative extents grow left or up: l = 100 with w = -20 gives r = 80, and the swap makes it 80
  // to 100. A zero extent draws nothing and still returns TRUE.
  int r = l + w, b = t + h;
  if (r < l)
    std::swap(l, r);
  if (b < t)
    std::swap(t, b);
  FillSurfaceRect(*dc, QRect(l, t, r - l, b - t), *dc->state.brush, rop);
  return TRUE;
}

}  // extern "C"
