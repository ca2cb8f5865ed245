// Icons: a colour bitmap with an AND mask, or with its own alpha channel.
#include "gdi_internal.h"
#include "win/error.h"

using namespace win::gdi;

namespace {

// Builds icons from caller bitmaps, hands their parts back and draws them on a DC.
// CreateIconIndirect keeps its own copies, made by CopyOf, in an Icon in the handle table, so
// later drawing into the caller's bitmaps does not change the icon. GetIconInfo gives out further
// copies as new handles. DrawIconEx looks the Icon up again and either blends by alpha or combines
// mask and colour through raster operations.
std::shared_ptr<Bitmap> CopyOf(HBITMAP h)
{
  auto source = Find<Bitmap>(h, Kind::Bitmap);
  if (!source)
    return nullptr;
  auto copy = std::make_shared<Bitmap>();
  copy->surface.Allocate(source->surface.width, source->surface.height, false);
  copy->surface.mono = source->surface.mono;
  for (int y = 0; y < source->surface.height; ++y)
    std::copy_n(source->surface.Row(y), source->surface.width, copy->surface.Row(y));
  return copy;
}

// A single pixel with a non-zero top byte is enough. A bitmap whose top bytes are all zero counts
// as having no alpha, and DrawIconEx then relies on the mask.
bool HasAlpha(const Surface& s)
{
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.Row(y)[x] >> 24)
        return true;
  return false;
}

}  // namespace

extern "C" {

HICON WINAPI CreateIconIndirect(PICONINFO piconinfo)
{
  if (!piconinfo || !piconinfo->hbmMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto icon = std::make_shared<Icon>();
  icon->mask = CopyOf(piconinfo->hbmMask);
  if (piconinfo->hbmColor)
    icon->color = CopyOf(piconinfo->hbmColor);
  if (!icon->mask || (piconinfo->hbmColor && !icon->color)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  icon->info = *piconinfo;
  return static_cast<HICON>(AddObject(icon));
}

BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo)
{
  auto icon = Find<Icon>(hIcon, Kind::Icon);
  if (!icon || !piconinfo)
    return FALSE;
  *piconinfo = icon->info;
  // The caller owns (and deletes) copies of the bitmaps.
  auto share = [](const std::shared_ptr<Bitmap>& b) -> HBITMAP {
    if (!b)
      return nullptr;
    auto copy = std::make_shared<Bitmap>(*b);
    // Copying the Bitmap also copied its DC link and its raw pixel pointer. Unless bits is moved
    // to the new storage, drawing into the caller's copy would change the icon's own pixels.
    copy->selectedIn = nullptr;
    copy->surface.storage = b->surface.storage;
    copy->surface.bits = copy->surface.storage.data();
    return static_cast<HBITMAP>(AddObject(copy));
  };
  piconinfo->hbmMask = share(icon->mask);
  piconinfo->hbmColor = share(icon->color);
  return TRUE;
}

BOOL WINAPI DestroyIcon(HICON hIcon)
{
  if (!Find<Icon>(hIcon, Kind::Icon))
    return FALSE;
  return RemoveObject(hIcon) ? TRUE : FALSE;
}

BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT,
                       HBRUSH hbrFlickerFreeDraw, UINT diFlags)
{
  auto dc = FindDc(hdc);
  auto icon = Find<Icon>(hIcon, Kind::Icon);
  if (!dc || !icon) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const Surface* color = icon->color ? &icon->color->surface : nullptr;
  const Surface& mask = icon->mask->surface;
  int w = color ? color->width : mask.width;
  // Without a colour bitmap the mask holds two pictures, the AND half above the XOR half, so a
  // 32x64 mask draws as a 32x32 icon.
  int h = color ? color->height : mask.height / 2;
  if (cxWidth == 0)
    cxWidth = w;
  if (cyWidth == 0)
    cyWidth = h;
  int x = dc->SX(xLeft), y = dc->SY(yTop);
  if (hbrFlickerFreeDraw) {
    auto brush = Find<Brush>(hbrFlickerFreeDraw, Kind::Brush);
    if (brush)
      FillSurfaceRect(*dc, QRect(x, y, cxWidth, cyWidth), *brush, PATCOPY);
  }
  COLORREF bk = RGB(255, 255, 255);
  if (color && (diFlags & DI_IMAGE) && HasAlpha(*color) && (diFlags & DI_MASK)) {
    // Straight alpha: blend each pixel over the destination.
    Clip clip(*dc);
    for (int j = 0; j < cyWidth; ++j)
      for (int i = 0; i < cxWidth; ++i) {
        int tx = x + i, ty = y + j;
        if (!clip.Contains(tx, ty))
          continue;
        // Scales by picking the nearest source pixel: with h = 32 and cyWidth = 16, j = 5 reads
        // row 10.
        uint32_t s = color->Row(j * h / cyWidth)[i * w / cxWidth];
        uint32_t a = s >> 24;
        uint32_t& d = clip.surface->At(tx, ty);
        uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          uint32_t sc = (s >> shift) & 0xFF, dcv = (d >> shift) & 0xFF;
          // Adding 127 rounds the division: sc = 200, dcv = 100, a = 128 gives 38427 / 255 = 150.
          out |= ((sc * a + dcv * (255 - a) + 127) / 255) << shift;
        }
        d = out | (d & 0xFF000000u);
      }
    return TRUE;
  }
  SaveDC(hdc);
  SetTextColor(hdc, RGB(0, 0, 0));
  SetBkColor(hdc, RGB(255, 255, 255));
  // The AND must come first: it blackens the icon's shape and keeps the white mask areas, so that
  // the XOR below puts the colours onto black.
  if (diFlags & DI_MASK)
    StretchSurface(*dc, x, y, cxWidth, cyWidth, &mask, 0, 0, w, h, SRCAND, bk, std::nullopt);
  if (diFlags & DI_IMAGE) {
    DWORD rop = (diFlags & DI_MASK) ? SRCINVERT : SRCCOPY;
    if (color)
      StretchSurface(*dc, x, y, cxWidth, cyWidth, color, 0, 0, w, h, rop, bk, std::nullopt);
    else
      StretchSurface(*dc, x, y, cxWidth, cyWidth, &mask, 0, h, w, h, rop, bk, std::nullopt);
  }
  RestoreDC(hdc, -1);
  return TRUE;
}

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon)
{
  return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL);
}

}  // extern "C"
