// Image lists: images of one size kept as pixels with a transparency mask,
// drawn through the GDI of the target DC.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "win/commctrl.h"

// Stores each image as its own arrays of colours and mask bits and draws them pixel by pixel.
// Bitmaps and icons are read by ReadBitmap and cut up by AddStrip, which appends or replaces.
// Drawing goes through ImageList_DrawEx, which ImageList_Draw and ImageList_GetIcon call too. A
// handle is the address of the struct, and Lists() holds the live ones, so a handle can be checked
// before it is read through. pixels and masks must keep the same length, so code that changes one
// changes the other.
struct _IMAGELIST {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  COLORREF background = CLR_NONE;
  // One entry per image: cx*cy colours (COLORREF) and mask bits (true:
  // transparent), row by row.
  std::vector<std::vector<COLORREF>> pixels;
  // Has an entry for each image even without ILC_MASK, where the bits stay false, so one index
  // serves both vectors.
  std::vector<std::vector<bool>> masks;
};

namespace {

// Built on first use, so a call made while other globals are still being set up finds it ready.
std::mutex& ListsLock()
{
  static std::mutex m;
  return m;
}

std::set<HIMAGELIST>& Lists()
{
  // Never freed: globals freed at exit still use it.
  static auto* lists = new std::set<HIMAGELIST>;
  return *lists;
}

// Looks the pointer up without reading through it, so it can be asked about a list that is already
// deleted. The lock covers the set of handles, not the images.
bool Valid(HIMAGELIST himl)
{
  std::lock_guard g(ListsLock());
  return himl && Lists().count(himl) != 0;
}

// Reads a bitmap's pixels through a memory DC; false for no bitmap.
bool ReadBitmap(HBITMAP bitmap, std::vector<COLORREF>& out, int& width, int& height)
{
  BITMAP bm{};
  if (!bitmap || !GetObjectW(bitmap, sizeof(bm), &bm))
    return false;
  width = bm.bmWidth;
  height = bm.bmHeight;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc)
    return false;
  HGDIOBJ old = SelectObject(dc, bitmap);
  out.assign(static_cast<size_t>(width) * height, 0);
  // Pixel (x, y) lands at y * width + x. The top byte is cut off so that colours compare equal to
  // the key in ImageList_AddMasked, which is cut the same way.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out[static_cast<size_t>(y) * width + x] = GetPixel(dc, x, y) & 0xFFFFFFu;
  // The bitmap has to leave the DC before the DC is deleted; ImageList_ReplaceIcon also deletes
  // its bitmaps right after reading them.
  SelectObject(dc, old);
  DeleteDC(dc);
  return true;
}

// Splits a strip of images (as wide as a multiple of cx) into the list's
// images; a mask pixel that is not black is transparent.
int AddStrip(HIMAGELIST himl, const std::vector<COLORREF>& image, int width, int height,
             const std::vector<COLORREF>* mask, int index)
{
  // Pixels left over on the right are dropped: a strip 50 wide with cx 16 gives 3 images. A strip
  // narrower than one image is an error.
  int count = width / himl->cx;
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const bool useMask = (himl->flags & ILC_MASK) && mask;
  // A negative index appends, and the old count is the first new index. Otherwise index must
  // already be in range, as callers check.
  int first = index < 0 ? static_cast<int>(himl->pixels.size()) : index;
  for (int n = 0; n < count; ++n) {
    std::vector<COLORREF> px(static_cast<size_t>(himl->cx) * himl->cy, 0);
    std::vector<bool> mk(px.size(), false);
    // A strip lower than cy leaves the missing rows black and opaque, and rows below cy are
    // ignored.
    for (int y = 0; y < himl->cy && y < height; ++y) {
      for (int x = 0; x < himl->cx; ++x) {
        // Image n starts n * cx pixels into each source row. With width 48 and cx 16, pixel (2, 1)
        // of image 1 is read at 48 + 16 + 2 = 66 and written at 16 + 2 = 18.
        size_t src = static_cast<size_t>(y) * width + n * himl->cx + x;
        size_t dst = static_cast<size_t>(y) * himl->cx + x;
        px[dst] = image[src];
        if (useMask)
          mk[dst] = ((*mask)[src] & 0xFFFFFFu) != 0;
      }
    }
    // A replacement takes the first image of the strip and ignores the others.
    if (index >= 0 && n == 0) {
      himl->pixels[index] = std::move(px);
      himl->masks[index] = std::move(mk);
      break;
    }
    himl->pixels.push_back(std::move(px));
    himl->masks.push_back(std::move(mk));
  }
  return first;
}

bool InRange(HIMAGELIST himl, int i) { return i >= 0 && i < static_cast<int>(himl->pixels.size()); }

}  // namespace

extern "C" {

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int /*cGrow*/)
{
  if (cx <= 0 || cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* himl = new _IMAGELIST();
  himl->cx = cx;
  himl->cy = cy;
  himl->flags = flags;
  // cInitial only reserves memory; the new list still counts 0 images.
  if (cInitial > 0) {
    himl->pixels.reserve(static_cast<size_t>(cInitial));
    himl->masks.reserve(static_cast<size_t>(cInitial));
  }
  std::lock_guard g(ListsLock());
  Lists().insert(himl);
  return himl;
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST himl)
{
  {
    std::lock_guard g(ListsLock());
    // Taking the handle out under the lock decides who deletes: a second call with it finds
    // nothing to erase and returns FALSE.
    if (!himl || !Lists().erase(himl))
      return FALSE;
  }
  delete himl;
  return TRUE;
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl) { return Valid(himl) ? static_cast<int>(himl->pixels.size()) : 0; }

BOOL WINAPI ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount)
{
  if (!Valid(himl))
    return FALSE;
  // Shrinking drops images from the end; growing adds black, opaque ones, to be filled with
  // ImageList_Replace.
  himl->pixels.resize(uNewCount, std::vector<COLORREF>(static_cast<size_t>(himl->cx) * himl->cy, 0));
  himl->masks.resize(uNewCount, std::vector<bool>(static_cast<size_t>(himl->cx) * himl->cy, false));
  return TRUE;
}

int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask)
{
  if (!Valid(himl))
    return -1;
  std::vector<COLORREF> image, mask;
  int w = 0, h = 0, mw = 0, mh = 0;
  if (!ReadBitmap(hbmImage, image, w, h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  // AddStrip reads image and mask with the same index, so a mask of another size is left out and
  // the images become opaque.
  bool haveMask = hbmMask && ReadBitmap(hbmMask, mask, mw, mh) && mw == w && mh == h;
  return AddStrip(himl, image, w, h, haveMask ? &mask : nullptr, -1);
}

int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask)
{
  if (!Valid(himl))
    return -1;
  std::vector<COLORREF> image;
  int w = 0, h = 0;
  if (!ReadBitmap(hbmImage, image, w, h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  // Builds the mask that AddStrip expects: white where a pixel equals the key, black elsewhere.
  std::vector<COLORREF> mask(image.size(), 0);
  const COLORREF key = crMask & 0xFFFFFFu;
  for (size_t i = 0; i < image.size(); ++i) {
    if (image[i] == key) {
      mask[i] = 0xFFFFFFu;
      image[i] = 0;
    }
  }
  // A list without ILC_MASK keeps no mask: the key pixels stay black.
  return AddStrip(himl, image, w, h, &mask, -1);
}

int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon)
{
  // -1 appends a new image, which is also what AddStrip makes of a negative index.
  if (!Valid(himl) || !hicon || (i != -1 && !InRange(himl, i))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  ICONINFO info{};
  if (!GetIconInfo(hicon, &info))
    return -1;
  std::vector<COLORREF> image, mask;
  int w = 0, h = 0, mw = 0, mh = 0;
  // GetIconInfo hands over two bitmaps that the caller must delete, so both are read first and
  // freed before any return.
  bool ok = ReadBitmap(info.hbmColor, image, w, h);
  bool haveMask = ReadBitmap(info.hbmMask, mask, mw, mh) && mw == w && mh == h;
  if (info.hbmColor)
    DeleteObject(info.hbmColor);
  if (info.hbmMask)
    DeleteObject(info.hbmMask);
  if (!ok)
    return -1;
  // An icon of another size is scaled to the list's size (nearest pixel).
  std::vector<COLORREF> px(static_cast<size_t>(himl->cx) * himl->cy), mk(px.size(), 0);
  for (int y = 0; y < himl->cy; ++y) {
    for (int x = 0; x < himl->cx; ++x) {
      // For a 32 by 32 icon in a 16 by 16 list, x = 5 reads source column 5 * 32 / 16 = 10.
      size_t src = static_cast<size_t>(y * h / himl->cy) * w + x * w / himl->cx;
      px[static_cast<size_t>(y) * himl->cx + x] = image[src];
      if (haveMask)
        mk[static_cast<size_t>(y) * himl->cx + x] = mask[src];
    }
  }
  return AddStrip(himl, px, himl->cx, himl->cy, haveMask ? &mk : nullptr, i);
}

BOOL WINAPI ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask)
{
  if (!Valid(himl) || !InRange(himl, i))
    return FALSE;
  std::vector<COLORREF> image, mask;
  int w = 0, h = 0, mw = 0, mh = 0;
  if (!ReadBitmap(hbmImage, image, w, h) || w < himl->cx)
    return FALSE;
  bool haveMask = hbmMask && ReadBitmap(hbmMask, mask, mw, mh) && mw == w && mh == h;
  return AddStrip(himl, image, w, h, haveMask ? &mask : nullptr, i) >= 0;
}

BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i)
{
  if (!Valid(himl))
    return FALSE;
  // -1 empties the list but keeps its size and flags.
  if (i == -1) {
    himl->pixels.clear();
    himl->masks.clear();
    return TRUE;
  }
  if (!InRange(himl, i))
    return FALSE;
  // Images after i move down by one, so indexes held by the caller shift too.
  himl->pixels.erase(himl->pixels.begin() + i);
  himl->masks.erase(himl->masks.begin() + i);
  return TRUE;
}

BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk,
                             COLORREF /*rgbFg*/, UINT fStyle)
{
  if (!Valid(himl) || !InRange(himl, i) || !hdcDst)
    return FALSE;
  // dx and dy crop and do not scale; 0 or less means the full size.
  int w = dx > 0 ? std::min(dx, himl->cx) : himl->cx;
  int h = dy > 0 ? std::min(dy, himl->cy) : himl->cy;
  const auto& px = himl->pixels[i];
  const auto& mk = himl->masks[i];
  const bool masked = (himl->flags & ILC_MASK) != 0;
  // ILD_NORMAL fills the masked pixels with the background colour unless
  // that is CLR_NONE; ILD_TRANSPARENT leaves them.
  COLORREF bk = rgbBk == CLR_DEFAULT ? himl->background : rgbBk;
  const bool transparent = (fStyle & ILD_TRANSPARENT) || bk == CLR_NONE;
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      // Rows are stored cx wide, so the index uses cx even when fewer columns are drawn.
      size_t k = static_cast<size_t>(row) * himl->cx + col;
      bool hole = masked && mk[k];
      // Draws the mask itself, white for transparent and black for the rest. A list without
      // ILC_MASK gives solid black.
      if (fStyle & ILD_MASK) {
        SetPixelV(hdcDst, x + col, y + row, hole ? RGB(255, 255, 255) : RGB(0, 0, 0));
      } else if (!hole) {
        SetPixelV(hdcDst, x + col, y + row, px[k]);
      } else if (!transparent) {
        SetPixelV(hdcDst, x + col, y + row, bk);
      }
    }
  }
  return TRUE;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle)
{
  return ImageList_DrawEx(himl, i, hdcDst, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, fStyle);
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy)
{
  if (!Valid(himl) || !cx || !cy)
    return FALSE;
  *cx = himl->cx;
  *cy = himl->cy;
  return TRUE;
}

BOOL WINAPI ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy)
{
  if (!Valid(himl) || cx <= 0 || cy <= 0)
    return FALSE;
  // A new size drops the images, as the original does.
  himl->cx = cx;
  himl->cy = cy;
  himl->pixels.clear();
  himl->masks.clear();
  return TRUE;
}

COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk)
{
  if (!Valid(himl))
    return CLR_NONE;
  COLORREF old = himl->background;
  himl->background = clrBk;
  return old;
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl) { return Valid(himl) ? himl->background : CLR_NONE; }

BOOL WINAPI ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo)
{
  if (!Valid(himl) || !InRange(himl, i) || !pImageInfo)
    return FALSE;
  *pImageInfo = IMAGEINFO{};
  // Each image is stored apart, so the rectangle starts at 0, 0 for every i, and the bitmap
  // handles stay null.
  pImageInfo->rcImage = RECT{0, 0, himl->cx, himl->cy};
  return TRUE;
}

HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT /*flags*/)
{
  if (!Valid(himl) || !InRange(himl, i))
    return nullptr;
  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP color = CreateBitmap(himl->cx, himl->cy, 1, 32, nullptr);
  HBITMAP mask = CreateBitmap(himl->cx, himl->cy, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(screen, color);
  // Transparent pixels become black in the colour bitmap and white in the mask, the pair that
  // leaves the screen unchanged when an icon is drawn.
  ImageList_DrawEx(himl, i, screen, 0, 0, 0, 0, RGB(0, 0, 0), CLR_NONE, ILD_NORMAL);
  SelectObject(screen, mask);
  ImageList_DrawEx(himl, i, screen, 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_MASK);
  SelectObject(screen, old);
  DeleteDC(screen);
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so these two still belong to this function.
  DeleteObject(color);
  DeleteObject(mask);
  return icon;
}

}  // extern "C"
