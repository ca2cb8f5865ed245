// Device contexts: creation, saved states, attributes, origins, device caps,
// and the DCs the window system gives over its surfaces.
#include "gdi_internal.h"
#include "standin/SurfacePrepare.h"
#include "win/codepage.h"
#include "win/error.h"
#include "win/winspool.h"

namespace win::gdi {

// Builds Dc objects and keeps their drawing state behind HDC handles. NewDc gives each DC its
// stock pen, brush and font, and the creators add the bitmap: a shared 1x1 one for memory DCs, an
// owned one for printer and display DCs, the caller's for surface DCs. The exported calls look the
// DC up by handle and read or change dc.state, which SaveDC copies onto a stack and RestoreDC
// brings back. A bitmap's selectedIn points back at the DC holding it, so creation, restore and
// deletion must keep it in step. Clip reduces a DC's clip regions to pixel bounds for the drawing
// code.
HDC CreatePrinterDC(LPCWSTR device, const DEVMODEW* mode);

namespace {

std::shared_ptr<Bitmap> DefaultBitmap(HBITMAP* handle)
{
  // The 1x1 monochrome bitmap a fresh memory DC holds; shared by all.
  static HBITMAP h = nullptr;
  static std::shared_ptr<Bitmap> bitmap;
  static std::once_flag once;
  // call_once lets several threads create their first memory DC together and still end up with one
  // bitmap and one handle.
  std::call_once(once, [] {
    bitmap = MakeBitmap(1, 1, false, false);
    bitmap->surface.mono = true;
    bitmap->surface.bits[0] = 0xFFFFFF;
    // The stock mark tells RestoreDC not to set selectedIn, which could name only one of the many
    // DCs that share this bitmap.
    bitmap->stock = true;
    h = static_cast<HBITMAP>(AddObject(bitmap));
  });
  *handle = h;
  return bitmap;
}

// Sets each object twice, as the handle that callers get back and as the object that drawing uses;
// the two must change together. The DC has no bitmap and no handle yet: the caller supplies the
// bitmap and registers the DC with AddObject.
std::shared_ptr<Dc> NewDc()
{
  InitStockObjects();
  auto dc = std::make_shared<Dc>();
  DcState& s = dc->state;
  s.hpen = static_cast<HPEN>(StockHandle(BLACK_PEN));
  s.pen = Find<Pen>(s.hpen, Kind::Pen);
  s.hbrush = static_cast<HBRUSH>(StockHandle(WHITE_BRUSH));
  s.brush = Find<Brush>(s.hbrush, Kind::Brush);
  s.hfont = static_cast<HFONT>(StockHandle(SYSTEM_FONT));
  s.font = Find<Font>(s.hfont, Kind::Font);
  return dc;
}

}  // namespace

// A printer page: paper (mm) by DMPAPER_* code.
struct PaperRow {
  SHORT code;
  int widthMm;
  int heightMm;
};
// The first row is the default paper, so A4 must stay on top.
const PaperRow kPapers[] = {
    {DMPAPER_A4, 210, 297},
    {DMPAPER_LETTER, 216, 279},
    {DMPAPER_A3, 297, 420},
    {DMPAPER_A5, 148, 210},
};

// Starts from the printer's own resolution, A4 portrait and one copy, then lets the DEVMODE
// override a setting only where its dmFields bit is set and the value is usable. Unusable values
// are ignored rather than failing the call.
HDC CreatePrinterDC(LPCWSTR device, const DEVMODEW* mode)
{
  if (!device || !*device) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto printer = win::print::FindPrinter(device);
  if (!printer) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  PaperRow paper = kPapers[0];
  int dpi = printer->dpi;
  bool landscape = false;
  int copies = 1;
  bool collate = false;
  if (mode) {
    // Counts of 1 or less keep the single copy, and larger ones are capped at 999.
    if ((mode->dmFields & DM_COPIES) && mode->dmCopies > 1)
      copies = std::min<int>(mode->dmCopies, 999);
    if (mode->dmFields & DM_COLLATE)
      collate = mode->dmCollate == DMCOLLATE_TRUE;
    // A paper code that is not in the table leaves A4 in place.
    if (mode->dmFields & DM_PAPERSIZE)
      for (const PaperRow& row : kPapers)
        if (row.code == mode->dmPaperSize)
          paper = row;
    if ((mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == DMORIENT_LANDSCAPE)
      landscape = true;
    // The vertical resolution wins over the print quality. The DMRES_* quality codes are negative,
    // so they fail the lower bound and the printer's own dpi stays.
    if ((mode->dmFields & DM_YRESOLUTION) && mode->dmYResolution >= 72 && mode->dmYResolution <= 600)
      dpi = mode->dmYResolution;
    else if ((mode->dmFields & DM_PRINTQUALITY) && mode->dmPrintQuality >= 72 && mode->dmPrintQuality <= 600)
      dpi = mode->dmPrintQuality;
  }
  auto dc = NewDc();
  dc->printer = true;
  dc->printerDpi = dpi;
  dc->printerSetup =
      PrinterSetup{printer->name, paper.code, landscape, copies, collate, printer->fault, printer->faultAfterPages};
  // Landscape swaps the sides here, so the bitmap and the size capabilities need no further
  // turning: A4 becomes 297 mm wide and 210 mm high.
  dc->pageWidthMm = landscape ? paper.heightMm : paper.widthMm;
  dc->pageHeightMm = landscape ? paper.widthMm : paper.heightMm;
  // Pixels of the page: millimetres at the resolution, rounded.
  int w = MulDiv(dc->pageWidthMm, dpi * 10, 254), h = MulDiv(dc->pageHeightMm, dpi * 10, 254);
  // There are 25.4 mm to the inch, hence dpi * 10 over 254 in whole numbers. A4 at 600 dpi gives
  // 210 * 6000 / 254 = 4961 by 7016 pixels.
  auto bitmap = MakeBitmap(w, h, false, false);
  // The page starts as white paper, so areas that are never drawn on stay blank.
  std::fill(bitmap->surface.storage.begin(), bitmap->surface.storage.end(), 0x00FFFFFFu);
  dc->state.bitmap = bitmap;
  dc->state.hbitmap = static_cast<HBITMAP>(AddObject(bitmap));
  // This is a plain pointer to the DC, so DeleteDC has to clear it before the DC goes away.
  bitmap->selectedIn = dc.get();
  return static_cast<HDC>(AddObject(dc));
}

// Intersects the surface bounds with the system clip and the application's clip. The system clip
// is already in surface pixels, while the application's clip is relative to the DC origin and is
// shifted by it first. Without a target the surface stays null, which callers must test before
// drawing.
Clip::Clip(Dc& dc)
{
  surface = dc.Target();
  if (!surface)
    return;
  QRect all(0, 0, surface->width, surface->height);
  // A count of zero is an empty region, whose empty bounding rectangle leaves nothing to draw; it
  // must not be mistaken for a missing clip, which sets no limit.
  bool rectangular =
      (!dc.systemClip || dc.systemClip->rectCount() <= 1) && (!dc.state.clip || dc.state.clip->rectCount() <= 1);
  // With at most one rectangle in each clip, plain rectangle intersection gives the exact result
  // and no region has to be built.
  if (rectangular) {
    box_ = all;
    if (dc.systemClip)
      box_ &= dc.systemClip->boundingRect();
    if (dc.state.clip)
      box_ &= dc.state.clip->boundingRect().translated(dc.origin.x, dc.origin.y);
    return;
  }
  QRegion r(all);
  if (dc.systemClip)
    r &= *dc.systemClip;
  if (dc.state.clip)
    r &= dc.state.clip->translated(dc.origin.x, dc.origin.y);
  box_ = r.boundingRect();
  // Two complex regions can still meet in a single rectangle, and then the box alone describes the
  // clip and the list stays empty.
  simple_ = r.rectCount() <= 1;
  if (!simple_)
    for (const QRect& rect : r)
      rects_.push_back(rect);
}

HDC CreateSurfaceDC(HBITMAP surface, POINT origin, HRGN systemClip)
{
  auto bitmap = Find<Bitmap>(surface, Kind::Bitmap);
  if (!bitmap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto dc = NewDc();
  dc->surfaceDc = true;
  dc->display = true;
  dc->surfaceBitmap = bitmap;
  // The DC must be registered before the next call, because SetSurfaceDC finds it through its
  // handle.
  HDC h = static_cast<HDC>(AddObject(dc));
  SetSurfaceDC(h, origin, systemClip);
  return h;
}

// Replaces both the origin and the system clip of a surface DC; a null region removes the clip.
// Other kinds of DC are refused.
BOOL SetSurfaceDC(HDC hdc, POINT origin, HRGN systemClip)
{
  auto dc = FindDc(hdc);
  if (!dc || !dc->surfaceDc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  dc->origin = origin;
  dc->systemClip.reset();
  if (systemClip) {
    auto region = Find<Region>(systemClip, Kind::Region);
    if (!region)
      return FALSE;
    dc->systemClip = region->region;
  }
  return TRUE;
}

// Only stores the callback and its context. The context is kept as a bare pointer, so it must stay
// valid for as long as the callback may run.
BOOL SetSurfaceDCPrepare(HDC hdc, void (*prepare)(void* context), void* context)
{
  auto dc = FindDc(hdc);
  if (!dc || !dc->surfaceDc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  dc->prepare = prepare;
  dc->prepareContext = context;
  return TRUE;
}

}  // namespace win::gdi

using namespace win::gdi;

namespace {

// T is deduced from the failure value alone, and the result of f is converted to it, which is why
// some callers cast that value. The local dc pointer keeps the object alive while f runs.
template <class T, class F>
T WithDc(HDC hdc, T failure, F f)
{
  auto dc = FindDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return failure;
  }
  return f(*dc);
}

// Both arguments must have the same type T, so a setter's parameter type has to match its state
// field exactly.
template <class T>
T Exchange(T& slot, T value)
{
  T old = slot;
  slot = value;
  return old;
}

// The old point is written out before the slot changes; a null pointer means the caller does not
// want it.
BOOL SetPoint(POINT& slot, int x, int y, LPPOINT old)
{
  if (old)
    *old = slot;
  slot = {x, y};
  return TRUE;
}

}  // namespace

extern "C" {

// A given DC is only checked to exist and nothing is taken from it; null is accepted too. The new
// DC draws on the shared 1x1 bitmap until another is selected.
HDC WINAPI CreateCompatibleDC(HDC hdc)
{
  if (hdc && !FindDc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto dc = NewDc();
  dc->state.bitmap = DefaultBitmap(&dc->state.hbitmap);
  return static_cast<HDC>(AddObject(dc));
}

// WINSPOOL leads to a printer DC and DISPLAY to a DC with a screen-sized bitmap of its own. A null
// driver is treated as an empty name, which matches neither.
HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR, const void* pdm)
{
  std::u16string driver = pwszDriver ? std::u16string(pwszDriver) : std::u16string();
  if (win::EqualNoCase(driver, u"WINSPOOL"))
    return CreatePrinterDC(pwszDevice, static_cast<const DEVMODEW*>(pdm));
  if (!win::EqualNoCase(driver, u"DISPLAY")) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ScreenMetrics m = Screen();
  auto dc = NewDc();
  dc->display = true;
  auto bitmap = MakeBitmap(m.width, m.height, false, false);
  dc->state.bitmap = bitmap;
  dc->state.hbitmap = static_cast<HBITMAP>(AddObject(bitmap));
  bitmap->selectedIn = dc.get();
  return static_cast<HDC>(AddObject(dc));
}

BOOL WINAPI DeleteDC(HDC hdc)
{
  auto dc = FindDc(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The print job is ended first, while the DC still has its page bitmap.
  EndPrintJob(*dc);
  if (dc->state.bitmap && dc->state.bitmap->selectedIn == dc.get())
    dc->state.bitmap->selectedIn = nullptr;
  // Saved levels may hold other bitmaps than the current one, and a selectedIn left behind there
  // would point at a deleted DC.
  for (auto& saved : dc->saved)
    if (saved.bitmap && saved.bitmap->selectedIn == dc.get())
      saved.bitmap->selectedIn = nullptr;
  // Display and printer DCs own the bitmap they were created with, so it goes with them. Surface
  // DCs also carry the display flag but borrow the caller's bitmap, hence the extra test.
  if ((dc->display || dc->printer) && !dc->surfaceDc) {
    dc->state.bitmap->selectedIn = nullptr;
    DeleteObject(dc->state.hbitmap);
  }
  return RemoveObject(hdc) ? TRUE : FALSE;
}

// The returned level is the stack size after the push, so the first save gives 1 and 0 is free to
// mean failure.
int WINAPI SaveDC(HDC hdc)
{
  return WithDc(hdc, 0, [](Dc& dc) {
    dc.saved.push_back(dc.state);
    return static_cast<int>(dc.saved.size());
  });
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC)
{
  return WithDc(hdc, FALSE, [&](Dc& dc) -> BOOL {
    int count = static_cast<int>(dc.saved.size());
    // A positive number names a level and a negative one counts back from the newest. With three
    // saved levels, -1 gives 3 + 1 - 1 = 3 and -3 gives 1; 0 and anything outside 1 to 3 is
    // refused.
    int level = nSavedDC < 0 ? count + 1 + nSavedDC : nSavedDC;
    if (level <= 0 || level > count)
      return FALSE;
    // The outgoing bitmap is released before the state that refers to it is overwritten.
    if (dc.state.bitmap && dc.state.bitmap->selectedIn == &dc)
      dc.state.bitmap->selectedIn = nullptr;
    dc.state = dc.saved[static_cast<size_t>(level - 1)];
    // The restored level is dropped together with all newer ones: restoring level 2 of 3 leaves
    // one.
    dc.saved.resize(static_cast<size_t>(level - 1));
    if (dc.state.bitmap && !dc.state.bitmap->stock)
      dc.state.bitmap->selectedIn = &dc;
    return TRUE;
  });
}

int WINAPI GetDeviceCaps(HDC hdc, int index)
{
  return WithDc(hdc, 0, [&](Dc& dc) {
    ScreenMetrics m = Screen();
    const Surface* shape = dc.Shape();
    bool mono = shape && shape->mono;
    // Stands in for a DC without a surface, so that the table below can read the page size without
    // a null test.
    Surface empty;
    const Surface& page = shape ? *shape : empty;
    struct Row {
      int index;
      int value;
    };
    // The table is built on each call because most values depend on the DC or the screen. Screen
    // sizes in millimetres come from pixels and dpi: 1920 pixels at 96 dpi are 1920 * 254 / 960 =
    // 508 mm.
    const Row rows[] = {
        {DRIVERVERSION, 0x4000},
        {TECHNOLOGY, dc.printer ? DT_RASPRINTER : DT_RASDISPLAY},
        {HORZSIZE, dc.printer ? dc.pageWidthMm : MulDiv(m.width, 254, m.dpi * 10)},
        {VERTSIZE, dc.printer ? dc.pageHeightMm : MulDiv(m.height, 254, m.dpi * 10)},
        {HORZRES, dc.printer ? page.width : m.width},
        {VERTRES, dc.printer ? page.height : m.height},
        {PHYSICALWIDTH, dc.printer ? page.width : 0},
        {PHYSICALHEIGHT, dc.printer ? page.height : 0},
        {PHYSICALOFFSETX, 0},
        {PHYSICALOFFSETY, 0},
        {BITSPIXEL, mono         ? 1
                    : dc.display ? m.bitsPerPixel
                                 : 32},
        {PLANES, 1},
        {NUMBRUSHES, -1},
        {NUMPENS, -1},
        {NUMFONTS, 0},
        {NUMCOLORS, -1},
        {RASTERCAPS, RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP | RC_STRETCHDIB},
        {LOGPIXELSX, dc.printer ? dc.printerDpi : m.dpi},
        {LOGPIXELSY, dc.printer ? dc.printerDpi : m.dpi},
        {SIZEPALETTE, 0},
    };
    for (const Row& row : rows)
      if (row.index == index)
        return row.value;
    // An index that is not in the table reads as 0, with no error set.
    return 0;
  });
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type)
{
  return WithDc(hdc, static_cast<HGDIOBJ>(nullptr), [&](Dc& dc) -> HGDIOBJ {
    switch (type) {
    case OBJ_PEN:
      return dc.state.hpen;
    case OBJ_BRUSH:
      return dc.state.hbrush;
    case OBJ_FONT:
      return dc.state.hfont;
    case OBJ_BITMAP:
      return dc.state.hbitmap;
    default:
      return nullptr;
    }
  });
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color)
{
  return WithDc(hdc, CLR_INVALID, [&](Dc& dc) { return Exchange(dc.state.textColor, color); });
}
COLORREF WINAPI GetTextColor(HDC hdc)
{
  return WithDc(hdc, CLR_INVALID, [](Dc& dc) { return dc.state.textColor; });
}
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color)
{
  return WithDc(hdc, CLR_INVALID, [&](Dc& dc) { return Exchange(dc.state.bkColor, color); });
}
COLORREF WINAPI GetBkColor(HDC hdc)
{
  return WithDc(hdc, CLR_INVALID, [](Dc& dc) { return dc.state.bkColor; });
}
int WINAPI SetBkMode(HDC hdc, int mode)
{
  // The mode is checked before the handle, so a bad mode returns 0 and sets no error.
  if (mode != TRANSPARENT && mode != OPAQUE)
    return 0;
  return WithDc(hdc, 0, [&](Dc& dc) { return Exchange(dc.state.bkMode, mode); });
}
int WINAPI GetBkMode(HDC hdc)
{
  return WithDc(hdc, 0, [](Dc& dc) { return dc.state.bkMode; });
}
int WINAPI SetROP2(HDC hdc, int rop2)
{
  // Valid modes start at R2_BLACK, which is 1, so a return of 0 cannot be mistaken for a previous
  // mode.
  if (rop2 < R2_BLACK || rop2 > R2_WHITE)
    return 0;
  return WithDc(hdc, 0, [&](Dc& dc) { return Exchange(dc.state.rop2, rop2); });
}
int WINAPI GetROP2(HDC hdc)
{
  return WithDc(hdc, 0, [](Dc& dc) { return dc.state.rop2; });
}
// HALFTONE is the mode that makes StretchSurface scale smoothly; the other modes pick single
// source pixels.
int WINAPI SetStretchBltMode(HDC hdc, int mode)
{
  if (mode < BLACKONWHITE || mode > HALFTONE)
    return 0;
  return WithDc(hdc, 0, [&](Dc& dc) { return Exchange(dc.state.stretchMode, mode); });
}
int WINAPI GetStretchBltMode(HDC hdc)
{
  return WithDc(hdc, 0, [](Dc& dc) { return dc.state.stretchMode; });
}
int WINAPI SetPolyFillMode(HDC hdc, int mode)
{
  if (mode != ALTERNATE && mode != WINDING)
    return 0;
  return WithDc(hdc, 0, [&](Dc& dc) { return Exchange(dc.state.polyFillMode, mode); });
}
UINT WINAPI SetTextAlign(HDC hdc, UINT align)
{
  return WithDc(hdc, GDI_ERROR, [&](Dc& dc) { return Exchange(dc.state.textAlign, align); });
}
UINT WINAPI GetTextAlign(HDC hdc)
{
  return WithDc(hdc, GDI_ERROR, [](Dc& dc) { return dc.state.textAlign; });
}
int WINAPI SetTextCharacterExtra(HDC hdc, int extra)
{
  // Zero is a normal spacing, so failure is reported as 0x80000000 instead.
  return WithDc(hdc, static_cast<int>(0x80000000u), [&](Dc& dc) { return Exchange(dc.state.charExtra, extra); });
}
COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color)
{
  return WithDc(hdc, CLR_INVALID, [&](Dc& dc) { return Exchange(dc.state.dcPenColor, color); });
}
COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color)
{
  return WithDc(hdc, CLR_INVALID, [&](Dc& dc) { return Exchange(dc.state.dcBrushColor, color); });
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
  return WithDc(hdc, FALSE, [&](Dc& dc) { return SetPoint(dc.state.viewportOrg, x, y, lppt); });
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppt)
{
  return WithDc(hdc, FALSE, [&](Dc& dc) {
    if (lppt)
      *lppt = dc.state.viewportOrg;
    return TRUE;
  });
}
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
  return WithDc(hdc, FALSE, [&](Dc& dc) {
    // The new origin is worked out from a copy, and lppt receives the origin from before the move:
    // (10, 20) moved by (5, -3) becomes (15, 17) and reports (10, 20).
    POINT p = dc.state.viewportOrg;
    return SetPoint(dc.state.viewportOrg, p.x + x, p.y + y, lppt);
  });
}
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
  return WithDc(hdc, FALSE, [&](Dc& dc) { return SetPoint(dc.state.windowOrg, x, y, lppt); });
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppt)
{
  return WithDc(hdc, FALSE, [&](Dc& dc) {
    if (lppt)
      *lppt = dc.state.windowOrg;
    return TRUE;
  });
}
BOOL WINAPI OffsetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
  return WithDc(hdc, FALSE, [&](Dc& dc) {
    POINT p = dc.state.windowOrg;
    return SetPoint(dc.state.windowOrg, p.x + x, p.y + y, lppt);
  });
}
BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt)
{
  return WithDc(hdc, FALSE, [&](Dc& dc) { return SetPoint(dc.state.brushOrg, x, y, lppt); });
}
BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT lppt)
{
  return WithDc(hdc, FALSE, [&](Dc& dc) {
    if (lppt)
      *lppt = dc.state.current;
    return TRUE;
  });
}

}  // extern "C"
