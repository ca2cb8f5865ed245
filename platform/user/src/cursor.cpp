// Cursors and icons: the system's own (drawn here) and those of modules'
// resources (RT_GROUP_ICON and RT_GROUP_CURSOR hold the .ico/.cur files).
#include <cstring>
#include <map>
#include <vector>

#include "user_internal.h"

using namespace win::user::detail;

namespace {

// A plain square of the given colour with a 1-pixel black border, as
// stand-in pictures of the system's cursors and icons.
HICON MakePlainIcon(int size, COLORREF colour)
{
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, size, size);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT r{0, 0, size, size};
  HBRUSH fill = CreateSolidBrush(colour);
  FillRect(dc, &r, fill);
  DeleteObject(fill);
  FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The bitmap has to leave the DC before CreateIconIndirect uses it and before it can be deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  ICONINFO info{TRUE, 0, 0, mask, bmp};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so the originals still belong to this function.
  DeleteObject(bmp);
  DeleteObject(mask);
  return icon;
}

// The sign of a message kind: a disc (error, question, information) or a
// warning triangle.
enum class Sign { Disc, Triangle };

// Draws with whatever brush and pen the DC holds. MakeSignIcon calls it once on the mask and once
// on the colour bitmap, so both get the same outline.
void DrawSignShape(HDC dc, int size, Sign shape)
{
  if (shape == Sign::Disc) {
    Ellipse(dc, 0, 0, size, size);
    return;
  }
  // For size 32 the corners are (16,1), (31,30) and (0,30), all inside the bitmap.
  POINT corners[3] = {{size / 2, 1}, {size - 1, size - 2}, {0, size - 2}};
  Polygon(dc, corners, 3);
}

// The icons of the message kinds: the shape in its colour with the sign on
// it, as message boxes draw them; outside the shape transparent.
HICON MakeSignIcon(int size, COLORREF colour, const char16_t* sign, Sign shape, COLORREF ink)
{
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, size, size);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  RECT r{0, 0, size, size};
  HGDIOBJ old = SelectObject(dc, mask);
  // In the mask white (1) means transparent and black (0) opaque, so the black shape on white cuts
  // out the sign.
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DrawSignShape(dc, size, shape);
  SelectObject(dc, bmp);
  // Transparent pixels are XORed with the screen; the colour bitmap has to be black there to leave
  // the screen unchanged.
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HBRUSH fill = CreateSolidBrush(colour);
  // The triangle gets a darker edge; the disc's outline has the fill colour and so does not show.
  HPEN pen = CreatePen(PS_SOLID, 1, shape == Sign::Triangle ? RGB(0x80, 0x60, 0x00) : colour);
  SelectObject(dc, fill);
  SelectObject(dc, pen);
  DrawSignShape(dc, size, shape);
  // A negative height asks for the character height without internal leading: size 32 gives -22.
  HFONT font = CreateFontW(-(size * 11 / 16), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, u"Arial");
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ink);
  // The triangle's sign sits in its wider lower part.
  RECT signBox = r;
  if (shape == Sign::Triangle)
    signBox.top += size / 6;
  DrawTextW(dc, sign, -1, &signBox, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteObject(pen);
  DeleteObject(fill);
  DeleteDC(dc);
  ICONINFO info{TRUE, 0, 0, mask, bmp};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(bmp);
  DeleteObject(mask);
  return icon;
}

// The pair of id and cursor names a picture, since cursors and icons share numbers. A null sign
// selects MakePlainIcon, and shape and ink then go unused.
struct SystemPicture {
  WORD id;
  bool cursor;
  COLORREF colour;
  const char16_t* sign = nullptr;  // the message icons
  Sign shape = Sign::Disc;
  COLORREF ink = RGB(0xFF, 0xFF, 0xFF);
};

constexpr SystemPicture kSystemPictures[] = {
    {32512, true, RGB(255, 255, 255)},
    {32513, true, RGB(240, 240, 240)},
    {32514, true, RGB(255, 255, 0)},
    {32515, true, RGB(230, 230, 230)},
    {32516, true, RGB(220, 220, 220)},
    {32642, true, RGB(210, 210, 210)},
    {32643, true, RGB(210, 210, 210)},
    {32644, true, RGB(210, 210, 210)},
    {32645, true, RGB(210, 210, 210)},
    {32646, true, RGB(210, 210, 210)},
    {32648, true, RGB(255, 0, 0)},
    {32649, true, RGB(200, 200, 255)},
    {32650, true, RGB(255, 255, 128)},
    {32651, true, RGB(128, 255, 128)},
    {32512, false, RGB(0, 0, 255)},
    {32513, false, RGB(0xC4, 0x2B, 0x1C), u"X"},
    {32514, false, RGB(0x1F, 0x5F, 0xBF), u"?"},
    {32515, false, RGB(0xF8, 0xD0, 0x20), u"!", Sign::Triangle, RGB(0, 0, 0)},
    {32516, false, RGB(0x1F, 0x5F, 0xBF), u"i"},
    {32517, false, RGB(0, 128, 0)},
};

// Draws a picture on its first request and gives the same shared handle to later callers, at the
// size the system metrics had then. Null means that the table has no such picture.
HICON SystemPictureOf(WORD id, bool cursor)
{
  static std::map<std::pair<WORD, bool>, HICON> cache;
  // Held from the lookup to the insertion, so that two threads cannot both draw the same picture.
  Guard g(WindowLock());
  auto key = std::make_pair(id, cursor);
  auto it = cache.find(key);
  if (it != cache.end())
    return it->second;
  for (const auto& p : kSystemPictures)
    if (p.id == id && p.cursor == cursor) {
      int size = GetSystemMetrics(cursor ? SM_CXCURSOR : SM_CXICON);
      HICON h = p.sign ? MakeSignIcon(size, p.colour, p.sign, p.shape, p.ink) : MakePlainIcon(size, p.colour);
      cache.emplace(key, h);
      return h;
    }
  return nullptr;
}

// Resource data is little-endian and may be unaligned, so it is read by bytes: 0x20 0x03 gives
// 0x0320, or 800.
uint16_t Le16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const BYTE* p)
{
  // The top byte is widened before its shift, as a value of 0x80 or more shifted by 24 does not
  // fit a signed int.
  return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
}

// One image of an .ico/.cur file: PNG, or a DIB with its AND mask.
HICON IconFromImage(const BYTE* data, size_t size, bool cursor, POINT hotspot)
{
  HBITMAP color = nullptr;
  HBITMAP mask = nullptr;
  // A PNG carries its own transparency, so mask stays null on this path.
  if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0) {
    color = win::gdi::LoadImageMemory(data, size);
  } else if (size >= 40) {
    int32_t width = static_cast<int32_t>(Le32(data + 4));
    // The header's height counts the colour rows and the mask rows together: 64 means a picture 32
    // high.
    int32_t height = static_cast<int32_t>(Le32(data + 8)) / 2;
    uint16_t bpp = Le16(data + 14);
    uint32_t headerSize = Le32(data);
    uint32_t colours = Le32(data + 32);
    if (width <= 0 || height <= 0 || width > 1024 || height > 1024 || headerSize < 40 || headerSize > size)
      return nullptr;
    // A colour count of 0 stands for the full palette: 4 bits per pixel give 16 entries, 64 bytes.
    if (bpp <= 8 && colours == 0)
      colours = 1u << bpp;
    size_t palette = bpp <= 8 ? colours * 4 : 0;
    // DIB rows are padded to 32 bits: 20 pixels at 24 bpp are 480 bits, or 60 bytes, and the same
    // row takes 4 bytes in the mask.
    size_t xorStride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
    size_t andStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    size_t xorBytes = xorStride * static_cast<size_t>(height);
    // The colour part has to be there in full; a missing or cut-off mask is let through and leaves
    // mask null.
    size_t needed = headerSize + palette + xorBytes;
    if (needed > size)
      return nullptr;
    // The colour part as a BMP file with the real height.
    std::vector<BYTE> file(14 + headerSize + palette + xorBytes);
    file[0] = 'B';
    file[1] = 'M';
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    // The file header's remaining bytes stay zero from the vector; only the file size and the
    // offset of the pixels are filled in.
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, static_cast<uint32_t>(14 + headerSize + palette));
    std::memcpy(file.data() + 14, data, headerSize + palette + xorBytes);
    // The copied info header still has the doubled height, with which the loader would expect
    // twice the rows. The image size after it is cleared, since it may count the mask too.
    put32(14 + 8, static_cast<uint32_t>(height));
    put32(14 + 20, 0);
    color = win::gdi::LoadImageMemory(file.data(), file.size());
    if (color && needed + andStride * static_cast<size_t>(height) <= size) {
      // 1-bpp rows bottom-up to CreateBitmap's top-down word-aligned rows.
      size_t rowWords = ((static_cast<size_t>(width) + 15) / 16) * 2;
      std::vector<BYTE> bits(rowWords * static_cast<size_t>(height), 0);
      const BYTE* andBits = data + needed;
      for (int y = 0; y < height; ++y)
        std::memcpy(bits.data() + static_cast<size_t>(y) * rowWords,
                    andBits + static_cast<size_t>(height - 1 - y) * andStride, rowWords);
      mask = CreateBitmap(width, height, 1, 1, bits.data());
    }
  }
  if (!color)
    return nullptr;
  // The hotspot counts for cursors; for icons IconFromFile passes 0, 0.
  ICONINFO info{cursor ? FALSE : TRUE, static_cast<DWORD>(hotspot.x), static_cast<DWORD>(hotspot.y), mask, color};
  HICON icon = CreateIconIndirect(&info);
  DeleteObject(color);
  if (mask)
    DeleteObject(mask);
  return icon;
}

// The largest image of an icon or cursor file.
HICON IconFromFile(const BYTE* data, size_t size, bool cursor)
{
  // The file starts with three words: a reserved 0, the type and the image count. The type is not
  // checked.
  if (size < 6 || Le16(data) != 0)
    return nullptr;
  uint16_t count = Le16(data + 4);
  if (size < 6 + static_cast<size_t>(count) * 16)
    return nullptr;
  // Starting at -1 lets the first entry win, and the strict comparison keeps the earlier of two
  // equal sizes. With a count of 0 best stays -1 and no icon results.
  int best = -1, bestArea = -1;
  for (int i = 0; i < count; ++i) {
    const BYTE* e = data + 6 + i * 16;
    // The directory's size bytes cannot hold 256, so 0 stands for it.
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    if (w * h > bestArea) {
      bestArea = w * h;
      best = i;
    }
  }
  if (best < 0)
    return nullptr;
  const BYTE* e = data + 6 + best * 16;
  uint32_t bytes = Le32(e + 8), offset = Le32(e + 12);
  // Comparing with size - offset avoids an overflowing sum: in 1000 bytes, offset 900 leaves 100,
  // so an image of 200 is refused.
  if (offset > size || bytes > size - offset)
    return nullptr;
  // These two words are the hotspot in a cursor file, but the planes and bit count in an icon
  // file.
  POINT hot{cursor ? Le16(e + 4) : 0, cursor ? Le16(e + 6) : 0};
  return IconFromImage(data + offset, bytes, cursor, hot);
}

// Tries the system's pictures for a null instance with a numeric name, then the module's
// resources. Data that is missing or unreadable sets ERROR_INVALID_DATA; for a name that is not
// found, the error is left to FindResourceW.
HICON LoadPicture(HINSTANCE instance, LPCWSTR name, bool cursor)
{
  EnsureScreen();  // the sizes of cursors and icons
  // A null module names the system's pictures; here it is also the main
  // program, whose own resources come next.
  if (!instance && IS_INTRESOURCE(name))
    if (HICON h = SystemPictureOf(LOWORD(reinterpret_cast<ULONG_PTR>(name)), cursor))
      return h;
  HRSRC res = FindResourceW(instance, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
  if (!res)
    return nullptr;
  HGLOBAL g = LoadResource(instance, res);
  auto* data = static_cast<const BYTE*>(LockResource(g));
  DWORD size = SizeofResource(instance, res);
  HICON h = data ? IconFromFile(data, size, cursor) : nullptr;
  if (!h)
    SetLastError(ERROR_INVALID_DATA);
  return h;
}

}  // namespace

extern "C" HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) { return LoadPicture(instance, name, true); }

extern "C" HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name)
{
  // A numeric name is not a pointer and must not reach ToU16, which would read it as a string.
  if (IS_INTRESOURCE(name))
    return LoadCursorW(instance, reinterpret_cast<LPCWSTR>(name));
  // The converted string is a temporary that lives until LoadCursorW has returned.
  return LoadCursorW(instance, ToU16(name).c_str());
}

extern "C" HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) { return LoadPicture(instance, name, false); }

extern "C" HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name)
{
  if (IS_INTRESOURCE(name))
    return LoadIconW(instance, reinterpret_cast<LPCWSTR>(name));
  return LoadIconW(instance, ToU16(name).c_str());
}

// Cursors and icons both come from CreateIconIndirect here, so one function destroys either.
extern "C" BOOL WINAPI DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }
