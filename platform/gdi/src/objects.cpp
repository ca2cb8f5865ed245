// The handle table of drawing objects, stock objects, SelectObject and
// friends, and the Qt application the raster and font work runs on.
#include <QGuiApplication>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "gdi_internal.h"
#include "win/error.h"

namespace win::gdi {

// Keeps the drawing objects behind GDI handles, along with the pixel storage they draw on and the
// Qt application used for rendering. AddObject puts a shared pointer into one process-wide table
// and returns its key as the handle; FindObject turns it back, and RemoveObject drops the table's
// reference. SelectObject stores both the pointer and the handle in the DC's state, so a selected
// object can outlive its handle. Stock objects live in the same table, are made on first use and
// survive DeleteObject. A mutex guards lookups and changes in the table.
void EnsureQt()
{
  static std::once_flag once;
  std::call_once(once, [] {
    if (QGuiApplication::instance())
      return;
    // The window system's presenter shows the screen on the display when it
    // is asked for; then the application must be the display's, made on the
    // main thread (a dialog's font may come before the first window).
    const char* presenter = std::getenv("PROJECT_PRESENTER");
    bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    bool forPresenter =
        presenter && std::strcmp(presenter, "1") == 0 && display && static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
    if (!forPresenter && !std::getenv("QT_QPA_PLATFORM"))
      setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QGuiApplication keeps references to argc and argv for as long as it lives, so they have to
    // be static rather than locals of this lambda.
    static int argc = 1;
    static char name[] = "gdi";
    static char* argv[] = {name, nullptr};
    // Qt's notes (a missing runtime folder, a damaged image being read)
    // would land on the console of every tool that draws; callers get
    // results instead. Only the application gdi made itself is quietened.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
      if (type == QtCriticalMsg || type == QtFatalMsg)
        fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
    // Lives for the whole process: Qt objects outlive every caller.
    new QGuiApplication(argc, argv);
  });
}

void AssignPixels(std::vector<uint32_t>& pixels, size_t count, uint32_t value)
{
  // A picture of many megabytes (a page at printer resolution) has its
  // memory mapped in one call before it is filled: tens of thousands of
  // page faults, one per 4 kB, cost nearly twice as much. (Huge pages would
  // cost fewer faults but stall on compaction when memory is fragmented.)
  constexpr size_t LargeBytes = size_t{8} << 20;
  constexpr uintptr_t PageBytes = 4096;
  // Only growth takes this path; a vector with enough capacity already is simply refilled. The
  // limit of 8 MiB is reached at 2,097,152 pixels.
  if (count * sizeof(uint32_t) >= LargeBytes && pixels.capacity() < count) {
    // Frees the old buffer before the new one is reserved, so that the two are not held together
    // and the old pixels are not copied over for nothing.
    std::vector<uint32_t>().swap(pixels);
    pixels.reserve(count);
    // The start is rounded up and the end down to whole pages, since madvise needs an aligned
    // start and must not go beyond the buffer. For example, 0x1010 becomes 0x2000 and 0x9F00
    // becomes 0x9000.
    const auto start = (reinterpret_cast<uintptr_t>(pixels.data()) + PageBytes - 1) & ~(PageBytes - 1);
    const auto end = reinterpret_cast<uintptr_t>(pixels.data() + count) & ~(PageBytes - 1);
#ifdef MADV_POPULATE_WRITE
    if (end > start)
      madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);  // a hint: a refusal changes nothing
#endif
  }
  pixels.assign(count, value);
}

void Surface::Allocate(int w, int h, bool bottom)
{
  width = w;
  height = h;
  bottomUp = bottom;
  AssignPixels(storage, static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  // Taken after the fill, as AssignPixels may have moved the storage. All pixels start at zero,
  // including the top byte.
  bits = storage.data();
}

QImage Surface::ToImage(bool withAlpha) const
{
  QImage image(width, height, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
    const uint32_t* row = Row(y);
    for (int x = 0; x < width; ++x)
      line[x] = withAlpha ? row[x] : (row[x] | 0xFF000000u);
  }
  return image;
}

// Fills the overlap of both sizes and leaves the rest of the surface as it was, so the caller must
// have allocated it beforehand.
void Surface::FromImage(const QImage& source)
{
  // Premultiplied, as AlphaBlend wants 32-bpp sources with alpha.
  QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height && y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    uint32_t* row = Row(y);
    for (int x = 0; x < width && x < image.width(); ++x)
      row[x] = line[x];
  }
}

std::shared_ptr<Bitmap> MakeBitmap(int w, int h, bool dib, bool bottomUp)
{
  auto bitmap = std::make_shared<Bitmap>();
  bitmap->surface.Allocate(w, h, bottomUp);
  bitmap->dibSection = dib;
  bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
  bitmap->header.biWidth = w;
  // A negative height is how a DIB header marks rows stored from the top down, so the sign has to
  // agree with the order given to Allocate.
  bitmap->header.biHeight = bottomUp ? h : -h;
  bitmap->header.biPlanes = 1;
  bitmap->header.biBitCount = 32;
  bitmap->header.biCompression = BI_RGB;
  bitmap->header.biSizeImage = static_cast<DWORD>(w) * static_cast<DWORD>(h) * 4u;
  return bitmap;
}

namespace {

// The state shared by the whole process. The mutex covers the map, the handle counter and the
// screen metrics.
struct Table {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects;
  uintptr_t next = 0x10000;
  HGDIOBJ stock[DC_PEN + 1] = {};
  ScreenMetrics screen;
};

Table& table()
{
  static Table* t = new Table;  // never destroyed: handles outlive statics
  return *t;
}

// The caller must hold the table's mutex; InitStockObjects needs this form because it already
// does, and the std::mutex cannot be locked twice by one thread. The counter only goes up, so the
// handle of a deleted object is not given to the next one. The first handle is 0x10008.
HGDIOBJ AddLocked(Table& t, std::shared_ptr<Object> object)
{
  t.next += 8;
  t.objects.emplace(t.next, std::move(object));
  return reinterpret_cast<HGDIOBJ>(t.next);
}

std::shared_ptr<Object> StockPen(UINT style, COLORREF color)
{
  auto pen = std::make_shared<Pen>();
  pen->style = style;
  pen->color = color;
  pen->stock = true;
  return pen;
}

std::shared_ptr<Object> StockBrush(UINT style, COLORREF color)
{
  auto brush = std::make_shared<Brush>();
  brush->style = style;
  brush->color = color;
  brush->stock = true;
  return brush;
}

std::shared_ptr<Object> StockFont(const char16_t* face, LONG height)
{
  auto font = std::make_shared<Font>();
  font->lf.lfHeight = height;
  font->lf.lfWeight = FW_NORMAL;
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
    font->lf.lfFaceName[i] = face[i];
  font->stock = true;
  return font;
}

}  // namespace

void InitStockObjects()
{
  Table& t = table();
  std::lock_guard lock(t.mutex);
  // The white brush is the first slot to be filled, and the rest follow under the same lock, so
  // another thread that sees it set also sees a complete set.
  if (t.stock[WHITE_BRUSH])
    return;
  struct BrushRow {
    int index;
    UINT style;
    COLORREF color;
  };
  static const BrushRow brushes[] = {
      {WHITE_BRUSH, BS_SOLID, RGB(255, 255, 255)}, {LTGRAY_BRUSH, BS_SOLID, RGB(192, 192, 192)},
      {GRAY_BRUSH, BS_SOLID, RGB(128, 128, 128)},  {DKGRAY_BRUSH, BS_SOLID, RGB(64, 64, 64)},
      {BLACK_BRUSH, BS_SOLID, RGB(0, 0, 0)},       {NULL_BRUSH, BS_NULL, 0},
      {DC_BRUSH, BS_SOLID, RGB(255, 255, 255)},
  };
  for (const auto& row : brushes)
    t.stock[row.index] = AddLocked(t, StockBrush(row.style, row.color));
  // The DC_BRUSH object is marked apart from an ordinary white brush with dcColor; DC_PEN gets the
  // same mark below.
  std::static_pointer_cast<Brush>(t.objects[reinterpret_cast<uintptr_t>(t.stock[DC_BRUSH])])->dcColor = true;
  struct PenRow {
    int index;
    UINT style;
    COLORREF color;
  };
  static const PenRow pens[] = {
      {WHITE_PEN, PS_SOLID, RGB(255, 255, 255)},
      {BLACK_PEN, PS_SOLID, RGB(0, 0, 0)},
      {NULL_PEN, PS_NULL, 0},
      {DC_PEN, PS_SOLID, RGB(0, 0, 0)},
  };
  for (const auto& row : pens)
    t.stock[row.index] = AddLocked(t, StockPen(row.style, row.color));
  std::static_pointer_cast<Pen>(t.objects[reinterpret_cast<uintptr_t>(t.stock[DC_PEN])])->dcColor = true;
  struct FontRow {
    int index;
    const char16_t* face;
    LONG height;
  };
  static const FontRow fonts[] = {
      {OEM_FIXED_FONT, u"Courier New", 16},     {ANSI_FIXED_FONT, u"Courier New", 16},
      {ANSI_VAR_FONT, u"MS Sans Serif", 16},    {SYSTEM_FONT, u"System", 16},
      {DEVICE_DEFAULT_FONT, u"System", 16},     {SYSTEM_FIXED_FONT, u"Courier New", 16},
      {DEFAULT_GUI_FONT, u"MS Shell Dlg", -11},
  };
  for (const auto& row : fonts)
    t.stock[row.index] = AddLocked(t, StockFont(row.face, row.height));
  auto palette = std::make_shared<Region>();  // placeholder object for DEFAULT_PALETTE
  palette->stock = true;
  t.stock[DEFAULT_PALETTE] = AddLocked(t, palette);
}

HGDIOBJ StockHandle(int index)
{
  InitStockObjects();
  // DC_PEN is the last index of the stock array. A slot within the range that no row above filled
  // stays null and is returned as such.
  if (index < 0 || index > DC_PEN)
    return nullptr;
  return table().stock[index];
}

HGDIOBJ AddObject(std::shared_ptr<Object> object)
{
  Table& t = table();
  std::lock_guard lock(t.mutex);
  return AddLocked(t, std::move(object));
}

// The pointer is copied under the lock, so the object stays alive for the caller even if another
// thread removes the handle right afterwards.
std::shared_ptr<Object> FindObject(HGDIOBJ handle)
{
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

// Drops only the table's reference. A pen, brush or font that is still selected lives on through
// the DC's state, though its handle no longer finds it.
bool RemoveObject(HGDIOBJ handle)
{
  Table& t = table();
  std::lock_guard lock(t.mutex);
  return t.objects.erase(reinterpret_cast<uintptr_t>(handle)) != 0;
}

ScreenMetrics Screen()
{
  Table& t = table();
  std::lock_guard lock(t.mutex);
  return t.screen;
}

void SetScreenMetrics(int width, int height, int dpi, int bitsPerPixel)
{
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.screen.width = width;
  t.screen.height = height;
  t.screen.dpi = dpi;
  // Any other depth is ignored and the former value stays, while size and resolution are taken
  // over as given.
  if (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32)
    t.screen.bitsPerPixel = bitsPerPixel;
}

Dc::~Dc()
{
  // The bitmap may outlive this DC. If its back pointer stayed, SelectObject and DeleteObject
  // would go on refusing the bitmap because of a DC that no longer exists.
  if (state.bitmap && state.bitmap->selectedIn == this)
    state.bitmap->selectedIn = nullptr;
}

Surface* Dc::Target()
{
  if (prepare)
    std::exchange(prepare, nullptr)(prepareContext);
  return const_cast<Surface*>(Shape());
}

// Gives the surface without running the pending preparation that Target would trigger. A
// surfaceBitmap takes precedence over the selected bitmap, and a DC with neither yields null.
const Surface* Dc::Shape() const
{
  if (surfaceBitmap)
    return &surfaceBitmap->surface;
  return state.bitmap ? &state.bitmap->surface : nullptr;
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

HGDIOBJ WINAPI GetStockObject(int i) { return StockHandle(i); }

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h)
{
  auto dc = FindDc(hdc);
  auto object = FindObject(h);
  if (!dc || !object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  DcState& s = dc->state;
  switch (object->kind) {
  case Kind::Pen: {
    // The previous handle is the return value, so that the caller can select it again later.
    // Pointer and handle are replaced together: drawing uses the pointer, the next selection
    // returns the handle.
    HGDIOBJ old = s.hpen;
    s.pen = std::static_pointer_cast<Pen>(object);
    s.hpen = static_cast<HPEN>(h);
    return old;
  }
  case Kind::Brush: {
    HGDIOBJ old = s.hbrush;
    s.brush = std::static_pointer_cast<Brush>(object);
    s.hbrush = static_cast<HBRUSH>(h);
    return old;
  }
  case Kind::Font: {
    HGDIOBJ old = s.hfont;
    s.font = std::static_pointer_cast<Font>(object);
    s.hfont = static_cast<HFONT>(h);
    return old;
  }
  case Kind::Bitmap: {
    auto bitmap = std::static_pointer_cast<Bitmap>(object);
    if (dc->display || dc->surfaceDc || dc->printer)
      return nullptr;  // only memory DCs hold bitmaps
    // A bitmap is in one DC at a time; the shared 1x1 default is in any.
    if (!bitmap->stock && bitmap->selectedIn && bitmap->selectedIn != dc.get())
      return nullptr;
    HGDIOBJ old = s.hbitmap;
    // The old bitmap is released before the new one is marked. Selecting the same bitmap again
    // therefore ends with its mark set; the other order would clear it.
    if (s.bitmap && s.bitmap->selectedIn == dc.get())
      s.bitmap->selectedIn = nullptr;
    s.bitmap = bitmap;
    s.hbitmap = static_cast<HBITMAP>(h);
    if (!bitmap->stock)
      bitmap->selectedIn = dc.get();
    return old;
  }
  case Kind::Region: {
    // A region is not held like the other objects: it goes to SelectClipRgn, and the result is
    // that call's integer code in the shape of a handle, not a previous object.
    int r = SelectClipRgn(hdc, static_cast<HRGN>(h));
    return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(r));
  }
  default:
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
}

BOOL WINAPI DeleteObject(HGDIOBJ ho)
{
  auto object = FindObject(ho);
  // DCs and icons share the table but are refused here; icons are removed through DestroyIcon.
  if (!object || object->kind == Kind::Dc || object->kind == Kind::Icon) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Reports success but removes nothing, so the stock handles stay valid for the rest of the
  // process.
  if (object->stock)
    return TRUE;
  // A bitmap still selected into a DC cannot go (Win32 refuses it too).
  if (object->kind == Kind::Bitmap && std::static_pointer_cast<Bitmap>(object)->selectedIn)
    return FALSE;
  return RemoveObject(ho) ? TRUE : FALSE;
}

DWORD WINAPI GetObjectType(HGDIOBJ h)
{
  auto object = FindObject(h);
  if (!object)
    return 0;
  switch (object->kind) {
  case Kind::Pen:
    return OBJ_PEN;
  case Kind::Brush:
    return OBJ_BRUSH;
  case Kind::Font:
    return OBJ_FONT;
  case Kind::Bitmap:
    return OBJ_BITMAP;
  case Kind::Region:
    return OBJ_REGION;
  case Kind::Dc:
    return std::static_pointer_cast<Dc>(object)->display ? OBJ_DC : OBJ_MEMDC;
  default:
    return 0;
  }
}

int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv)
{
  auto object = FindObject(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Without a buffer the answer is the size needed. Otherwise at most c bytes are written, so a
  // short buffer receives the beginning of the structure and the count says how much.
  auto copy = [&](const void* data, int size) {
    if (!pv)
      return size;
    int n = c < size ? c : size;
    if (n <= 0)
      return 0;
    std::memcpy(pv, data, static_cast<size_t>(n));
    return n;
  };
  switch (object->kind) {
  case Kind::Pen: {
    auto pen = std::static_pointer_cast<Pen>(object);
    LOGPEN lp{pen->style, {pen->width, 0}, pen->color};
    return copy(&lp, sizeof lp);
  }
  case Kind::Brush: {
    auto brush = std::static_pointer_cast<Brush>(object);
    LOGBRUSH lb{brush->style, brush->color, 0};
    return copy(&lb, sizeof lb);
  }
  case Kind::Font: {
    auto font = std::static_pointer_cast<Font>(object);
    return copy(&font->lf, sizeof font->lf);
  }
  case Kind::Bitmap: {
    auto bitmap = std::static_pointer_cast<Bitmap>(object);
    const Surface& s = bitmap->surface;
    DIBSECTION ds{};
    ds.dsBm.bmType = 0;
    ds.dsBm.bmWidth = s.width;
    ds.dsBm.bmHeight = s.height;
    ds.dsBm.bmPlanes = 1;
    ds.dsBm.bmBitsPixel = s.mono ? 1 : 32;
    // Monochrome rows are reported as one bit per pixel, rounded up to 16-bit words: a width of 17
    // gives 2 words, or 4 bytes.
    ds.dsBm.bmWidthBytes = s.mono ? ((s.width + 15) / 16) * 2 : s.width * 4;
    ds.dsBm.bmBits = bitmap->dibSection ? s.bits : nullptr;
    // The longer structure is returned only when the buffer can hold all of it. A smaller buffer,
    // or a size query without one, gets the plain BITMAP part.
    if (bitmap->dibSection && pv && c >= static_cast<int>(sizeof(DIBSECTION))) {
      ds.dsBmih = bitmap->header;
      return copy(&ds, sizeof ds);
    }
    return copy(&ds.dsBm, sizeof ds.dsBm);
  }
  default:
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
}

int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator)
{
  if (nDenominator == 0)
    return -1;
  // Widened before multiplying, since the product of two 32-bit values needs up to 64 bits.
  int64_t product = static_cast<int64_t>(nNumber) * nNumerator;
  // Rounded half away from zero, as the kernel does.
  int64_t half = (nDenominator < 0 ? -static_cast<int64_t>(nDenominator) : nDenominator) / 2;
  bool negative = (product < 0) != (nDenominator < 0);
  // Rounding is done on the magnitude and the sign put back afterwards. For -7 * 1 / 2 the half is
  // 1, the magnitude 7 + 1 = 8, and 8 / 2 = 4 becomes -4.
  int64_t magnitude = (product < 0 ? -product : product) + half;
  int64_t result = magnitude / (nDenominator < 0 ? -static_cast<int64_t>(nDenominator) : nDenominator);
  if (negative)
    result = -result;
  // A quotient that does not fit an int gives -1, the same value as a zero denominator, so callers
  // cannot tell either from a true result of -1.
  if (result > INT32_MAX || result < INT32_MIN)
    return -1;
  return static_cast<int>(result);
}

}  // extern "C"
