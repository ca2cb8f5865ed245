// Bitmaps and device-independent bitmaps: creation, DIB sections, and the
// conversion of DIB pixel data (1, 4, 8, 16, 24, 32 bits) to and from the
// 32-bpp surfaces.
#include <cstring>

#include "gdi_internal.h"
#include "win/error.h"

namespace win::gdi {

namespace {

// Moves pixels between caller memory and surfaces that hold one 32-bit value per pixel, top row
// first. DecodeDib turns any accepted DIB into such a surface, from which CreateDIBitmap and
// SetDIBits copy rows and StretchDIBits draws through StretchSurface; EncodeRows goes the other
// way for GetDIBits. GetBitmapBits and SetBitmapBits use the separate device-bitmap layout, with
// rows padded to 2 bytes. New bitmaps pass through NewBitmap, which checks their size. DIB rows
// are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, so (72 + 31) / 32 = 3 words, or 12
// bytes.
size_t Stride(int width, int bpp) { return ((static_cast<size_t>(width) * static_cast<size_t>(bpp) + 31u) / 32u) * 4u; }

// Counts the zero bits below the mask's lowest set bit: 0x7C00 gives 10. The test for zero keeps
// an empty mask from looping forever.
int MaskShift(DWORD mask)
{
  int shift = 0;
  while (mask && !(mask & 1u)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// A channel under a bit mask, scaled to 8 bits.
uint32_t Channel(uint32_t value, DWORD mask)
{
  // An empty mask would make max zero and the division below fail; such a channel reads as 0.
  if (!mask)
    return 0;
  int shift = MaskShift(mask);
  uint32_t max = mask >> shift;
  // Full scale maps to 255 and the rest is rounded down: 16 in a 5-bit channel gives 16 * 255 / 31
  // = 131, while an 8-bit channel is unchanged.
  return static_cast<uint32_t>(((value & mask) >> shift) * 255u / max);
}

}  // namespace

// Checks the header first, then writes a surface with the top row first whatever the DIB's own row
// order. When it returns false, out has not been touched.
bool DecodeDib(const BITMAPINFO* info, const void* bits, Surface& out, size_t bitsSize)
{
  if (!info || !bits)
    return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int bpp = h.biBitCount;
  // The height may be negative for a top-down DIB but not zero. The limits are tested before the
  // sign is removed, so the negation below cannot overflow.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 65535 || h.biHeight > 65535 || h.biHeight < -65535)
    return false;
  // Run-length and other compressed forms are refused; bit masks are accepted only for 16 and 32
  // bits.
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
    return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return false;
  int width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  size_t stride = Stride(width, bpp);
  // SIZE_MAX stands for a buffer of unknown length and skips this test; the caller must then
  // supply all rows in full.
  if (bitsSize != SIZE_MAX && bitsSize < stride * static_cast<size_t>(height))
    return false;
  // The colour table, or the three bit masks, follow the header at the size it states for itself,
  // so longer headers work too.
  const auto* colors = reinterpret_cast<const BYTE*>(info) + h.biSize;
  // A biClrUsed of zero means a full table, such as 16 entries for 4 bits.
  size_t paletteSize = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) : 0;
  // Without explicit masks, 16-bit pixels have five bits per channel, red highest.
  DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bpp == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  }
  // The file's masks replace the defaults, so this has to come after both sets of them.
  if (h.biCompression == BI_BITFIELDS)
    std::memcpy(masks, colors, sizeof masks);
  out.Allocate(width, height, false);
  out.mono = false;
  const auto* data = static_cast<const BYTE*>(bits);
  for (int y = 0; y < height; ++y) {
    // A positive height means that the bottom row is stored first, so surface row 0 is read from
    // the last stored line.
    const BYTE* line = data + stride * static_cast<size_t>(h.biHeight < 0 ? y : height - 1 - y);
    uint32_t* row = out.Row(y);
    for (int x = 0; x < width; ++x) {
      uint32_t v = 0;
      if (bpp <= 8) {
        int perByte = 8 / bpp;
        // The leftmost pixel sits in the highest bits of its byte. At 4 bits, pixel 3 is in byte 1
        // and is shifted by (2 - 1 - 1) * 4 = 0, which is the low half.
        unsigned index = (line[x / perByte] >> ((perByte - 1 - x % perByte) * bpp)) & ((1u << bpp) - 1u);
        // An index beyond the colour table gives black instead of reading past the table.
        if (index < paletteSize) {
          const BYTE* c = colors + index * 4u;
          // Table entries are stored blue, green, red, while a surface pixel has red in bits 16 to
          // 23.
          v = (static_cast<uint32_t>(c[2]) << 16) | (static_cast<uint32_t>(c[1]) << 8) | c[0];
        }
      } else if (bpp == 16) {
        uint32_t w = static_cast<uint32_t>(line[x * 2]) | (static_cast<uint32_t>(line[x * 2 + 1]) << 8);
        v = (Channel(w, masks[0]) << 16) | (Channel(w, masks[1]) << 8) | Channel(w, masks[2]);
      } else if (bpp == 24) {
        const BYTE* p = line + x * 3;
        v = (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
      } else {
        const BYTE* p = line + x * 4;
        uint32_t w = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        // Plain 32-bit pixels keep their fourth byte in the top bits, where AlphaBlend looks for
        // per-pixel alpha. Pixels decoded through masks get 0 there.
        v = h.biCompression == BI_BITFIELDS
                ? (Channel(w, masks[0]) << 16) | (Channel(w, masks[1]) << 8) | Channel(w, masks[2])
                : w;
      }
      row[x] = v;
    }
  }
  return true;
}

}  // namespace win::gdi

using namespace win::gdi;

namespace {

// Writes rows [start, start + lines) (counted as GetDIBits counts them) of a
// surface as 24- or 32-bpp DIB data.
void EncodeRows(const Surface& s, const BITMAPINFOHEADER& h, UINT start, UINT lines, BYTE* out)
{
  int bpp = h.biBitCount;
  size_t stride = Stride(s.width, bpp);
  bool topDown = h.biHeight < 0;
  for (UINT i = 0; i < lines; ++i) {
    // Scan lines count from the bottom row unless the height is negative: in a bottom-up image 10
    // rows high, scan 0 is surface row 9. The caller must keep start + lines within the height.
    int scan = static_cast<int>(start + i);
    int y = topDown ? scan : s.height - 1 - scan;
    // Output is placed by i, not by scan, so the first requested line lands at the start of the
    // buffer.
    BYTE* line = out + stride * i;
    // Clears the padding at the end of the row, which the pixel loop does not write.
    std::memset(line, 0, stride);
    const uint32_t* row = s.Row(y);
    for (int x = 0; x < s.width; ++x) {
      uint32_t v = row[x];
      if (bpp == 32) {
        std::memcpy(line + x * 4, &v, 4);  // little-endian B, G, R, A
      } else {
        line[x * 3] = static_cast<BYTE>(v);
        line[x * 3 + 1] = static_cast<BYTE>(v >> 8);
        line[x * 3 + 2] = static_cast<BYTE>(v >> 16);
      }
    }
  }
}

// Sets the error itself, so callers can simply pass a null result on. A mono bitmap differs only
// by its flag: its pixels still take 32 bits each.
HBITMAP NewBitmap(int w, int h, bool dib, bool bottomUp, bool mono = false)
{
  if (w <= 0 || h <= 0 || w > 32767 || h > 32767) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bitmap = MakeBitmap(w, h, dib, bottomUp);
  bitmap->surface.mono = mono;
  return static_cast<HBITMAP>(AddObject(bitmap));
}

}  // namespace

extern "C" {

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits)
{
  if (nPlanes != 1 || (nBitCount != 1 && nBitCount != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP h = NewBitmap(nWidth, nHeight, false, false, nBitCount == 1);
  if (!h || !lpBits)
    return h;
  // The byte count follows the row layout SetBitmapBits expects, where mono rows fill whole 16-bit
  // words: 20 pixels take 2 words, or 4 bytes.
  SetBitmapBits(h,
                nBitCount == 1 ? static_cast<DWORD>(((nWidth + 15) / 16) * 2 * nHeight)
                               : static_cast<DWORD>(nWidth * 4 * nHeight),
                lpBits);
  return h;
}

// The DC is only checked to exist; the bitmap is a colour one whatever the DC holds.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
  if (!FindDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return NewBitmap(cx, cy, false, false);
}

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD)
{
  // Cleared first, so that a failing call leaves the caller with a null pointer and not an old
  // one.
  if (ppvBits)
    *ppvBits = nullptr;
  // Only 32-bpp sections share their memory in the surface layout.
  if (!pbmi || usage != DIB_RGB_COLORS || hSection || pbmi->bmiHeader.biBitCount != 32 ||
      (pbmi->bmiHeader.biCompression != BI_RGB && pbmi->bmiHeader.biCompression != BI_BITFIELDS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = pbmi->bmiHeader;
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  HBITMAP handle = NewBitmap(h.biWidth, height, true, h.biHeight > 0);
  if (!handle)
    return nullptr;
  auto bitmap = Find<Bitmap>(handle, Kind::Bitmap);
  bitmap->header = h;
  // The size is worked out from the dimensions and replaces whatever the caller's header said.
  bitmap->header.biSizeImage = static_cast<DWORD>(h.biWidth) * static_cast<DWORD>(height) * 4u;
  // The caller gets the surface's own memory, so what it writes there is seen by drawing without a
  // further call. The memory belongs to the bitmap and must not be freed.
  if (ppvBits)
    *ppvBits = bitmap->surface.bits;
  return handle;
}

// The size of the bitmap comes from pbmih, while pbmi describes the pixels. Without CBM_INIT the
// pixel arguments are not looked at.
HBITMAP WINAPI CreateDIBitmap(HDC, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                              const BITMAPINFO* pbmi, UINT iUsage)
{
  if (!pbmih || iUsage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int height = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
  HBITMAP handle = NewBitmap(pbmih->biWidth, height, false, false);
  if (!handle || !(flInit & CBM_INIT))
    return handle;
  auto bitmap = Find<Bitmap>(handle, Kind::Bitmap);
  Surface decoded;
  if (!DecodeDib(pbmi ? pbmi : reinterpret_cast<const BITMAPINFO*>(pbmih), pjBits, decoded)) {
    // The half-made bitmap is deleted so that its handle does not leak, and the error is set
    // afterwards so that the deletion cannot replace it.
    DeleteObject(handle);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The two headers may state different sizes, so only the area common to both is copied.
  for (int y = 0; y < height && y < decoded.height; ++y)
    std::copy_n(decoded.Row(y), std::min(decoded.width, bitmap->surface.width), bitmap->surface.Row(y));
  return handle;
}

// Works in three ways. Without a buffer and with a bit count of 0 it fills in the header; without
// a buffer and with another bit count it only returns the height; with a buffer it converts the
// requested lines.
int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage)
{
  auto bitmap = Find<Bitmap>(hbm, Kind::Bitmap);
  if (!FindDc(hdc) || !bitmap || !lpbmi || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  const Surface& s = bitmap->surface;
  if (!lpvBits) {
    if (h.biBitCount == 0) {
      h.biWidth = s.width;
      h.biHeight = s.height;
      h.biPlanes = 1;
      h.biBitCount = 32;
      h.biCompression = BI_RGB;
      h.biSizeImage = static_cast<DWORD>(Stride(s.width, 32) * static_cast<size_t>(s.height));
      h.biClrUsed = 0;
      h.biClrImportant = 0;
    }
    return s.height;
  }
  if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB || h.biWidth != s.width) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (start >= static_cast<UINT>(s.height))
    return 0;
  // The test above ensures start is below the height, so this unsigned subtraction cannot wrap
  // around.
  UINT lines = std::min(cLines, static_cast<UINT>(s.height) - start);
  EncodeRows(s, h, start, lines, static_cast<BYTE*>(lpvBits));
  return static_cast<int>(lines);
}

// Decodes just the given lines by describing them as a smaller DIB, then copies each decoded row
// to its place in the bitmap.
int WINAPI SetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                     UINT ColorUse)
{
  auto bitmap = Find<Bitmap>(hbm, Kind::Bitmap);
  if (!bitmap || !lpbmi || !lpBits || ColorUse != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Surface& s = bitmap->surface;
  BITMAPINFOHEADER part = lpbmi->bmiHeader;
  bool topDown = part.biHeight < 0;
  int total = topDown ? -part.biHeight : part.biHeight;
  if (start >= static_cast<UINT>(total))
    return 0;
  UINT lines = std::min(cLines, static_cast<UINT>(total) - start);
  // The height shrinks to the given lines but keeps its sign, so that DecodeDib still sees the
  // right row order.
  part.biHeight = topDown ? -static_cast<LONG>(lines) : static_cast<LONG>(lines);
  // A header of the given lines only, with the caller's colour table.
  size_t headerSize = lpbmi->bmiHeader.biSize;
  const BITMAPINFOHEADER& given = lpbmi->bmiHeader;
  size_t tableSize = given.biBitCount <= 8 ? (given.biClrUsed ? given.biClrUsed : (1u << given.biBitCount)) * 4u
                     : given.biCompression == BI_BITFIELDS ? 12u
                                                           : 0u;
  // Checked before anything is allocated or copied: the header must be at least the basic one, and
  // the table may hold at most 256 entries.
  if (headerSize < sizeof(BITMAPINFOHEADER) || tableSize > 256 * 4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<BYTE> info(headerSize + tableSize + 4);
  std::memcpy(info.data(), lpbmi, headerSize + tableSize);
  // Must follow the copy above, since it overwrites the original header with the shortened one and
  // leaves the colours or masks behind it alone.
  std::memcpy(info.data(), &part, sizeof part);
  Surface decoded;
  if (!DecodeDib(reinterpret_cast<const BITMAPINFO*>(info.data()), lpBits, decoded)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (UINT i = 0; i < lines; ++i) {
    int scan = static_cast<int>(start + i);
    // Decoded rows run from the top, but bottom-up scans count from the bottom, so both indexes
    // are turned round. In a bitmap 10 high with start 2 and 3 lines, the first line goes from
    // decoded row 2 to row 7 and the last from row 0 to row 5.
    int y = topDown ? scan : s.height - 1 - scan;
    int from = topDown ? static_cast<int>(i) : static_cast<int>(lines - 1 - i);
    // Lines of a DIB taller than the bitmap are skipped, yet they still count in the return value.
    if (y < 0 || y >= s.height)
      continue;
    std::copy_n(decoded.Row(from), std::min(decoded.width, s.width), s.Row(y));
  }
  return static_cast<int>(lines);
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                         int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop)
{
  auto dc = FindDc(hdc);
  Surface decoded;
  if (!dc || iUsage != DIB_RGB_COLORS || !DecodeDib(lpbmi, lpBits, decoded)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Source coordinates of a bottom-up DIB count from its bottom row.
  int sy = lpbmi->bmiHeader.biHeight > 0 ? decoded.height - ySrc - SrcHeight : ySrc;
  // With a bottom-up DIB 100 rows high, ySrc 10 and 20 rows, sy is 100 - 10 - 20 = 70. The
  // background colour matters only when the target is mono: pixels of that colour become white,
  // others black.
  if (!StretchSurface(*dc, dc->SX(xDest), dc->SY(yDest), DestWidth, DestHeight, &decoded, xSrc, sy, SrcWidth, SrcHeight,
                      rop, dc->state.bkColor, std::nullopt))
    return 0;
  // The result is the number of source lines, positive even when a negative height asked for
  // mirroring.
  return SrcHeight < 0 ? -SrcHeight : SrcHeight;
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                             UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse)
{
  if (StartScan != 0 || !lpbmi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int total = lpbmi->bmiHeader.biHeight < 0 ? -lpbmi->bmiHeader.biHeight : lpbmi->bmiHeader.biHeight;
  // The image must come whole, in one call, since StretchDIBits decodes the full height given in
  // the header.
  if (cLines < static_cast<UINT>(total)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int r = StretchDIBits(hdc, xDest, yDest, static_cast<int>(w), static_cast<int>(h), xSrc, ySrc, static_cast<int>(w),
                        static_cast<int>(h), lpvBits, lpbmi, ColorUse, SRCCOPY);
  // Reports the DIB's full line count on success, not the number of lines drawn.
  return r ? total : 0;
}

LONG WINAPI GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID lpvBits)
{
  auto bitmap = Find<Bitmap>(hbit, Kind::Bitmap);
  if (!bitmap || cb < 0)
    return 0;
  const Surface& s = bitmap->surface;
  size_t stride = s.mono ? static_cast<size_t>((s.width + 15) / 16) * 2 : static_cast<size_t>(s.width) * 4;
  size_t total = stride * static_cast<size_t>(s.height);
  // A null buffer asks for the size needed.
  if (!lpvBits)
    return static_cast<LONG>(total);
  // The whole image is converted and then cut to the caller's size, so a short buffer may end in
  // the middle of a row.
  size_t n = std::min(total, static_cast<size_t>(cb));
  std::vector<BYTE> out(total, 0);
  for (int y = 0; y < s.height; ++y) {
    BYTE* line = out.data() + stride * static_cast<size_t>(y);
    const uint32_t* row = s.Row(y);
    for (int x = 0; x < s.width; ++x) {
      if (s.mono) {
        // Any pixel that is not black sets its bit, leftmost pixel highest: pixel 10 sets 0x20 in
        // byte 1.
        if (row[x] & 0xFFFFFF)
          line[x / 8] = static_cast<BYTE>(line[x / 8] | (0x80 >> (x % 8)));
      } else {
        std::memcpy(line + x * 4, &row[x], 4);
      }
    }
  }
  std::memcpy(lpvBits, out.data(), n);
  return static_cast<LONG>(n);
}

LONG WINAPI SetBitmapBits(HBITMAP hbm, DWORD cb, const void* pvBits)
{
  auto bitmap = Find<Bitmap>(hbm, Kind::Bitmap);
  if (!bitmap || !pvBits)
    return 0;
  Surface& s = bitmap->surface;
  size_t stride = s.mono ? static_cast<size_t>((s.width + 15) / 16) * 2 : static_cast<size_t>(s.width) * 4;
  const auto* in = static_cast<const BYTE*>(pvBits);
  size_t used = 0;
  // Only complete rows are taken, from the top down: 10 bytes with a 4-byte row fill two rows, and
  // the result is 8. Rows without data keep their pixels.
  for (int y = 0; y < s.height && stride * static_cast<size_t>(y + 1) <= cb; ++y) {
    const BYTE* line = in + stride * static_cast<size_t>(y);
    uint32_t* row = s.Row(y);
    for (int x = 0; x < s.width; ++x) {
      // Each bit becomes full white or black, the two values that mono surfaces hold.
      if (s.mono)
        row[x] = (line[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFu : 0u;
      else
        std::memcpy(&row[x], line + x * 4, 4);
    }
    used += stride;
  }
  return static_cast<LONG>(used);
}

BOOL WINAPI GetBitmapDimensionEx(HBITMAP hbit, LPSIZE lpsize)
{
  auto bitmap = Find<Bitmap>(hbit, Kind::Bitmap);
  // An unknown bitmap or a null pointer gives FALSE, and nothing is written.
  if (!bitmap || !lpsize)
    return FALSE;
  *lpsize = {0, 0};  // no dimension was ever set
  return TRUE;
}

}  // extern "C"
