// Objects behind GDI handles and the helpers the API families share.
#pragma once

#include <QFont>
#include <QImage>
#include <QRegion>

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "win/gdi.h"

namespace win::gdi {

// Creates the Qt application object on first use (offscreen unless a
// presenter made one before).
void EnsureQt();
// Aborts the print job a printer DC has open (its DC goes).
struct Dc;
void EndPrintJob(Dc& dc);

enum class Kind { Pen, Brush, Font, Bitmap, Region, Dc, Icon };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
};

// Pixels 0x00RRGGBB (or 0xAARRGGBB), rows top to bottom as seen, stored
// bottom-up in memory for bottom-up DIB sections.
// pixels made count values long, on memory fit for a large picture.
void AssignPixels(std::vector<uint32_t>& pixels, size_t count, uint32_t value);

struct Surface {
  int width = 0;
  int height = 0;
  bool mono = false;  // 1-bpp bitmap: pixels are 0x000000 or 0xFFFFFF
  bool bottomUp = false;
  std::vector<uint32_t> storage;
  uint32_t* bits = nullptr;

  void Allocate(int w, int h, bool bottom);
  uint32_t* Row(int y) { return bits + static_cast<size_t>(bottomUp ? height - 1 - y : y) * width; }
  const uint32_t* Row(int y) const { return bits + static_cast<size_t>(bottomUp ? height - 1 - y : y) * width; }
  uint32_t& At(int x, int y) { return Row(y)[x]; }
  // A top-down QImage copy (RGB32 or ARGB32) and back.
  QImage ToImage(bool withAlpha) const;
  void FromImage(const QImage& image);
};

struct Dc;

struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  Surface surface;
  bool dibSection = false;
  BITMAPINFOHEADER header{};
  Dc* selectedIn = nullptr;
};

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  UINT style = PS_SOLID;
  int width = 0;
  COLORREF color = 0;
  bool dcColor = false;  // DC_PEN: the DC's pen colour
};

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  std::shared_ptr<Surface> pattern;
  bool dcColor = false;  // DC_BRUSH: the DC's brush colour
};

struct FontImpl;

struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONTW lf{};
  std::shared_ptr<FontImpl> impl;  // made on first use
};

struct Region : Object {
  Region() : Object(Kind::Region) {}
  QRegion region;
};

struct Icon : Object {
  Icon() : Object(Kind::Icon) {}
  std::shared_ptr<Bitmap> color;
  std::shared_ptr<Bitmap> mask;
  ICONINFO info{};
};

struct DcState {
  std::shared_ptr<Pen> pen;
  HPEN hpen = nullptr;
  std::shared_ptr<Brush> brush;
  HBRUSH hbrush = nullptr;
  std::shared_ptr<Font> font;
  HFONT hfont = nullptr;
  std::shared_ptr<Bitmap> bitmap;
  HBITMAP hbitmap = nullptr;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF dcPenColor = RGB(0, 0, 0);
  COLORREF dcBrushColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  int polyFillMode = ALTERNATE;
  UINT textAlign = TA_TOP | TA_LEFT;
  int charExtra = 0;
  POINT current{0, 0};
  POINT viewportOrg{0, 0};
  POINT windowOrg{0, 0};
  POINT brushOrg{0, 0};
  std::optional<QRegion> clip;  // device coordinates
};

class PrintJobWriter;

struct PrintJob {
  std::string document;
  int job = 0;
  int page = 0;
  bool inDoc = false;
  bool inPage = false;
  std::string folder;              // host folder of the job's files
  std::vector<std::string> pages;  // the PNG of each page ended
  std::shared_ptr<PrintJobWriter> writer;
  std::shared_ptr<Bitmap> pageBitmap;  // the DC's own page, selected at StartDoc
};

// What a printer DC prints on (printers.cpp, printer.cpp).
struct PrinterSetup {
  std::u16string name;
  short paper = 0;  // DMPAPER_*
  bool landscape = false;
  int copies = 1;
  bool collate = false;
  std::u16string fault;
  DWORD faultAfterPages = 0;
};

struct Dc : Object {
  Dc() : Object(Kind::Dc) {}
  ~Dc() override;
  DcState state;
  std::vector<DcState> saved;
  bool display = false;
  bool printer = false;
  int printerDpi = 0;
  int pageWidthMm = 0;
  int pageHeightMm = 0;
  PrinterSetup printerSetup;
  PrintJob print;
  bool surfaceDc = false;
  std::shared_ptr<Bitmap> surfaceBitmap;  // surface DCs draw here
  POINT origin{0, 0};                     // device (0,0) on the surface
  std::optional<QRegion> systemClip;      // surface coordinates
  void (*prepare)(void*) = nullptr;       // before the surface is first used
  void* prepareContext = nullptr;

  // The surface drawn on or read (prepared first, see prepare).
  Surface* Target();
  // The same for its size and kind only: not prepared.
  const Surface* Shape() const;
  // Logical to surface coordinates.
  int SX(int x) const { return x - state.windowOrg.x + state.viewportOrg.x + origin.x; }
  int SY(int y) const { return y - state.windowOrg.y + state.viewportOrg.y + origin.y; }
};

// Handle table
HGDIOBJ AddObject(std::shared_ptr<Object> object);
std::shared_ptr<Object> FindObject(HGDIOBJ handle);
bool RemoveObject(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> Find(HGDIOBJ handle, Kind kind)
{
  auto object = FindObject(handle);
  if (!object || object->kind != kind)
    return nullptr;
  return std::static_pointer_cast<T>(object);
}
inline std::shared_ptr<Dc> FindDc(HDC hdc) { return Find<Dc>(hdc, Kind::Dc); }
void InitStockObjects();
HGDIOBJ StockHandle(int index);

// Screen metrics
struct ScreenMetrics {
  int width = 800;
  int height = 600;
  int dpi = 96;
  int bitsPerPixel = 32;
};
ScreenMetrics Screen();

// COLORREF <-> pixel
inline uint32_t ToPixel(COLORREF c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }
inline COLORREF ToColorRef(uint32_t p) { return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16); }

// Where a DC may draw, in surface coordinates. A clip of one rectangle (no
// clip region, or rectangular ones) is kept without a region, so that small
// drawing calls pay nothing for it.
class Clip {
public:
  explicit Clip(Dc& dc);
  bool Contains(int x, int y) const
  {
    if (x < box_.left() || x > box_.right() || y < box_.top() || y > box_.bottom())
      return false;
    if (simple_)
      return true;
    for (const QRect& r : rects_)
      if (r.contains(x, y))
        return true;
    return false;
  }
  const QRect& Box() const { return box_; }
  // One rectangle: Contains is the box alone.
  bool Simple() const { return simple_; }
  std::span<const QRect> Rects() const
  {
    if (simple_)
      return std::span<const QRect>(&box_, box_.isEmpty() ? 0 : 1);
    return std::span<const QRect>(rects_.data(), rects_.size());
  }
  Surface* surface = nullptr;

private:
  QRect box_;
  bool simple_ = true;
  std::vector<QRect> rects_;  // when not simple
};

// Raster operations
uint32_t Rop2(int rop2, uint32_t pen, uint32_t dst);
uint32_t Rop3(DWORD rop, uint32_t pat, uint32_t src, uint32_t dst);
bool RopUsesSource(DWORD rop);
bool RopUsesPattern(DWORD rop);
// Brush colour at a surface point (pattern brushes repeat from the brush origin).
uint32_t BrushPixel(const Dc& dc, const Brush& brush, int x, int y);
// Fills the surface rectangle r (already in surface coordinates) with a
// brush by raster operation; clipped.
void FillSurfaceRect(Dc& dc, const QRect& r, const Brush& brush, DWORD rop);
// The pen's colour as a pixel (DC_PEN follows the DC).
uint32_t PenPixel(const Dc& dc, const Pen& pen);
// Classic 3-D colours (COLOR_* indices) for frames and system brushes.
COLORREF SystemColor(int index);

// A coverage mask over a surface rectangle, drawn with QPainter without
// anti-aliasing; Apply() puts a colour through ROP2 on each covered pixel.
class Mask {
public:
  explicit Mask(const QRect& bounds);
  QImage& Image() { return image_; }
  QPoint Origin() const { return bounds_.topLeft(); }
  bool Covered(int x, int y) const;  // surface coordinates
  void Apply(Clip& clip, int rop2, uint32_t pixel) const;
  void ApplyBrush(Clip& clip, Dc& dc, const Brush& brush, int rop2) const;
  void Subtract(const Mask& other);

private:
  QRect bounds_;
  QImage image_;
};

// Text shared by the text functions.
struct FontImpl;
std::shared_ptr<FontImpl> FontOf(Dc& dc);
QFont QtFontOf(const FontImpl& impl);
TEXTMETRICW MetricsOf(const FontImpl& impl);
int TextWidth(const FontImpl& impl, std::u16string_view text);
// Draws one line of text with its left-top at surface point (x, y) as the
// DC's text settings say (colour, background mode, rotation about (x,y)).
void DrawTextLine(Dc& dc, Clip& clip, int x, int y, std::u16string_view text, bool opaque,
                  const std::vector<int>* advances);
std::u16string WideOf(LPCWSTR text, int count);

// Blits between surfaces: dst rect (surface coordinates of dc), src rect in
// src surface coordinates; negative widths mirror.
bool StretchSurface(Dc& dst, int xd, int yd, int wd, int hd, const Surface* src, int xs, int ys, int ws, int hs,
                    DWORD rop, COLORREF srcBk, std::optional<uint32_t> key);

// Decoding DIB pixels of any supported format into a surface, and back.
bool DecodeDib(const BITMAPINFO* info, const void* bits, Surface& out, size_t bitsSize = SIZE_MAX);
std::shared_ptr<Bitmap> MakeBitmap(int w, int h, bool dib, bool bottomUp);

}  // namespace win::gdi
