/*
 * Wraps a GDI device context. Attach stores a handle in m_hDC and m_hAttribDC and enters the
 * object in a permanent map; Detach undoes both, and creation and deletion go through these two.
 * FromHandle uses the map to find the object that holds a handle, or else supplies a temporary
 * wrapper. The drawing, attribute and text methods pass m_hDC on to GDI and so need an attached
 * handle. SelectObject gives back the earlier object, which the caller selects again when done.
 */
#include "mfc/CDC.h"

#include <utility>

#include "TempHandleMap.h"
#include "win/user.h"

IMPLEMENT_DYNCREATE(CDC, CObject)

namespace {

using DcPermanentMap = mfc::detail::PermanentHandleMap<CDC, HDC>;

// A null CDC becomes a null handle, for which CreateCompatibleDC makes a DC that matches the
// screen.
HDC SourceDc(CDC* dc) { return dc != nullptr ? dc->m_hDC : nullptr; }

// Lets a null object through on purpose, as SelectClipRgn needs it to drop the clip region.
HGDIOBJ Handle(const CGdiObject* object) { return object != nullptr ? object->m_hObject : nullptr; }

}  // namespace

// Deletes whatever DC is still attached, so a borrowed one has to be detached first, as ~CClientDC
// does.
CDC::~CDC() { DeleteDC(); }

CDC* CDC::FromHandle(HDC h)
{
  if (h == nullptr)
    return nullptr;
  // The permanent map is asked first, so the handle of an attached CDC gives back that very object
  // and not a second wrapper.
  if (CDC* p = DcPermanentMap::Instance().Lookup(h))
    return p;
  // The members are set directly, because Attach would enter the temporary wrapper in the
  // permanent map.
  return mfc::detail::TempHandleMap<CDC, HDC>::Current().Get(h, [](CDC* dc, HDC handle) {
    dc->m_hDC = handle;
    dc->m_hAttribDC = handle;
  });
}

// Refuses a null handle, so the Create methods can pass a failed result straight in, and refuses
// to replace a handle already held.
BOOL CDC::Attach(HDC h)
{
  if (h == nullptr || m_hDC != nullptr)
    return FALSE;
  m_hDC = m_hAttribDC = h;
  DcPermanentMap::Instance().Add(h, this);
  return TRUE;
}

// Gives up the handle without deleting it, so the caller must see to that. An empty object returns
// null.
HDC CDC::Detach()
{
  HDC h = m_hDC;
  // If the entry stayed, FromHandle could return this object for a handle it no longer holds.
  if (h != nullptr)
    DcPermanentMap::Instance().Remove(h, this);
  m_hDC = m_hAttribDC = nullptr;
  return h;
}

void CDC::ReleaseHandle() { Detach(); }

BOOL CDC::DeleteDC()
{
  if (m_hDC == nullptr)
    return FALSE;
  // Detach runs first, as the argument, so the map entry is gone before Windows frees the handle
  // and can give the same value to another DC.
  return ::DeleteDC(Detach());
}

// A new memory DC holds a 1 by 1 monochrome bitmap, so select a real one before drawing.
BOOL CDC::CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(SourceDc(dc))); }

BOOL CDC::CreateDC(LPCTSTR driver, LPCTSTR device, LPCTSTR output, const void* initData)
{
  return Attach(::CreateDCW(driver, device, output, initData));
}

int CDC::SaveDC() { return ::SaveDC(m_hDC); }
// Takes the number SaveDC returned, or a relative level: -1 goes back to the latest save.
BOOL CDC::RestoreDC(int savedDC) { return ::RestoreDC(m_hDC, savedDC); }
int CDC::GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

// Selecting does not transfer ownership: the object must stay alive while it is in the DC. A null
// object or a missing DC selects nothing and returns null.
CGdiObject* CDC::SelectObject(CGdiObject* object)
{
  if (object == nullptr || m_hDC == nullptr)
    return nullptr;
  return CGdiObject::FromHandle(::SelectObject(m_hDC, object->m_hObject));
}

// The typed overloads return the previous object as its own class, so selecting it back needs no
// cast.
CPen* CDC::SelectObject(CPen* pen)
{
  if (pen == nullptr || m_hDC == nullptr)
    return nullptr;
  return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen->m_hObject)));
}

CBrush* CDC::SelectObject(CBrush* brush)
{
  if (brush == nullptr || m_hDC == nullptr)
    return nullptr;
  return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush->m_hObject)));
}

CFont* CDC::SelectObject(CFont* font)
{
  if (font == nullptr || m_hDC == nullptr)
    return nullptr;
  return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font->m_hObject)));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
  if (bitmap == nullptr || m_hDC == nullptr)
    return nullptr;
  return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap->m_hObject)));
}

// A region is copied into the clip area, so there is no previous object to return; the int is the
// kind of clip region that results. Null is not refused here, unlike in the other overloads, but
// removes the clipping.
int CDC::SelectObject(CRgn* region) { return SelectClipRgn(region); }

// Returns the object displaced by the stock object, not the stock object itself.
CGdiObject* CDC::SelectStockObject(int index)
{
  HGDIOBJ stock = ::GetStockObject(index);
  if (stock == nullptr || m_hDC == nullptr)
    return nullptr;
  return CGdiObject::FromHandle(::SelectObject(m_hDC, stock));
}

// This object is still selected in the DC, so do not delete it through the returned pointer.
CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN))); }

CBrush* CDC::GetCurrentBrush() const
{
  return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}

CFont* CDC::GetCurrentFont() const
{
  return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
}

CBitmap* CDC::GetCurrentBitmap() const
{
  return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

// The setters from here to SetTextCharacterExtra return the previous value, which lets a caller
// put it back.
COLORREF CDC::SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }
COLORREF CDC::SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hDC); }
int CDC::SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hDC); }
int CDC::SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
int CDC::GetROP2() const { return ::GetROP2(m_hDC); }
int CDC::SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
int CDC::GetStretchBltMode() const { return ::GetStretchBltMode(m_hDC); }
int CDC::SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }
UINT CDC::SetTextAlign(UINT flags) { return ::SetTextAlign(m_hDC, flags); }
UINT CDC::GetTextAlign() const { return ::GetTextAlign(m_hDC); }
int CDC::SetTextCharacterExtra(int extra) { return ::SetTextCharacterExtra(m_hDC, extra); }

CPoint CDC::SetViewportOrg(int x, int y)
{
  // Starts at zero, so the result is defined even when the call fails and writes nothing.
  POINT old{0, 0};
  ::SetViewportOrgEx(m_hDC, x, y, &old);
  return CPoint(old);
}

CPoint CDC::GetViewportOrg() const
{
  POINT p{0, 0};
  ::GetViewportOrgEx(m_hDC, &p);
  return CPoint(p);
}

// Moves the origin relative to where it is: from (10, 5), a dx of 3 and dy of -5 give (13, 0), and
// (10, 5) is returned.
CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
  POINT old{0, 0};
  ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
  return CPoint(old);
}

CPoint CDC::SetWindowOrg(int x, int y)
{
  POINT old{0, 0};
  ::SetWindowOrgEx(m_hDC, x, y, &old);
  return CPoint(old);
}

CPoint CDC::GetWindowOrg() const
{
  POINT p{0, 0};
  ::GetWindowOrgEx(m_hDC, &p);
  return CPoint(p);
}

CPoint CDC::OffsetWindowOrg(int dx, int dy)
{
  POINT old{0, 0};
  ::OffsetWindowOrgEx(m_hDC, dx, dy, &old);
  return CPoint(old);
}

CPoint CDC::SetBrushOrg(int x, int y)
{
  POINT old{0, 0};
  ::SetBrushOrgEx(m_hDC, x, y, &old);
  return CPoint(old);
}

// GDI works on a copy, so the caller may delete the region afterwards.
int CDC::SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, static_cast<HRGN>(Handle(region))); }

// The mode says how the region combines with the present clip, for example RGN_AND. A null region
// only goes with RGN_COPY, which removes the clip.
int CDC::SelectClipRgn(CRgn* region, int mode)
{
  return ::ExtSelectClipRgn(m_hDC, static_cast<HRGN>(Handle(region)), mode);
}

// Can only shrink the clip area; to widen it again use SelectClipRgn or RestoreDC.
int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }

int CDC::IntersectClipRect(LPCRECT r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }

int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }

int CDC::ExcludeClipRect(LPCRECT r) { return ExcludeClipRect(r->left, r->top, r->right, r->bottom); }

int CDC::GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }

CPoint CDC::GetCurrentPosition() const
{
  POINT p{0, 0};
  ::GetCurrentPositionEx(m_hDC, &p);
  return CPoint(p);
}

CPoint CDC::MoveTo(int x, int y)
{
  POINT old{0, 0};
  ::MoveToEx(m_hDC, x, y, &old);
  return CPoint(old);
}

// Starts at the current position and moves it to (x, y), but the pixel at (x, y) is not drawn.
BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
BOOL CDC::Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }

// The points of the lines follow one another, and counts tells how many belong to each: {3, 2}
// reads five points.
BOOL CDC::PolyPolyline(const POINT* points, const DWORD* counts, int polylines)
{
  return ::PolyPolyline(m_hDC, points, counts, static_cast<DWORD>(polylines));
}

// GDI closes the figure, so the first point need not be repeated, and fills it by the mode from
// SetPolyFillMode.
BOOL CDC::Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }

BOOL CDC::Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }

BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int width, int height)
{
  return ::RoundRect(m_hDC, x1, y1, x2, y2, width, height);
}

BOOL CDC::RoundRect(LPCRECT r, POINT corner)
{
  return RoundRect(r->left, r->top, r->right, r->bottom, corner.x, corner.y);
}

BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }

COLORREF CDC::SetPixel(int x, int y, COLORREF color) { return ::SetPixel(m_hDC, x, y, color); }
BOOL CDC::SetPixelV(int x, int y, COLORREF color) { return ::SetPixelV(m_hDC, x, y, color); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

// Uses the brush passed in, not the one selected in the DC, and leaves out the right and bottom
// edges.
void CDC::FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, static_cast<HBRUSH>(Handle(brush))); }

void CDC::FrameRect(LPCRECT rect, CBrush* brush) { ::FrameRect(m_hDC, rect, static_cast<HBRUSH>(Handle(brush))); }

void CDC::InvertRect(LPCRECT rect) { ::InvertRect(m_hDC, rect); }
// Drawn by XOR, so a second call with the same rectangle removes it.
void CDC::DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }

BOOL CDC::FillRgn(CRgn* region, CBrush* brush)
{
  return ::FillRgn(m_hDC, static_cast<HRGN>(Handle(region)), static_cast<HBRUSH>(Handle(brush)));
}

// An opaque text call without characters does the fill, so no brush has to be created. The
// background colour of the DC stays set to color afterwards.
void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
  ::SetBkColor(m_hDC, color);
  ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
  CRect r(x, y, x + cx, y + cy);
  // Allows a negative cx or cy: x 10 with cx -4 gives left 10 and right 6, which are swapped to 6
  // and 10.
  r.NormalizeRect();
  FillSolidRect(&r, color);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight)
{
  Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
  // The top and left strips stop one pixel short, so the corners they share with the other two
  // take bottomRight. For 10 by 5 at (0, 0) the top covers x 0 to 8, the left side y 0 to 3, the
  // right side is column 9 and the bottom is row 4.
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
  FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

BOOL CDC::DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }

BOOL CDC::DrawFrameControl(LPRECT rect, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, rect, type, state); }

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) { return ::PatBlt(m_hDC, x, y, width, height, rop); }

BOOL CDC::DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop)
{
  return ::BitBlt(m_hDC, x, y, width, height, SourceDc(source), xSrc, ySrc, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth, int srcHeight,
                     DWORD rop)
{
  return ::StretchBlt(m_hDC, x, y, width, height, SourceDc(source), xSrc, ySrc, srcWidth, srcHeight, rop);
}

BOOL CDC::TransparentBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                         int srcHeight, UINT transparent)
{
  return ::TransparentBlt(m_hDC, x, y, width, height, SourceDc(source), xSrc, ySrc, srcWidth, srcHeight, transparent);
}

BOOL CDC::AlphaBlend(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth, int srcHeight,
                     BLENDFUNCTION blend)
{
  return ::AlphaBlend(m_hDC, x, y, width, height, SourceDc(source), xSrc, ySrc, srcWidth, srcHeight, blend);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count) { return ::TextOutW(m_hDC, x, y, text, count); }

BOOL CDC::TextOut(int x, int y, const CString& text) { return ::TextOutW(m_hDC, x, y, text, text.GetLength()); }

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, LPINT dx)
{
  return ::ExtTextOutW(m_hDC, x, y, options, rect, text, count, dx);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT dx)
{
  return ::ExtTextOutW(m_hDC, x, y, options, rect, text, static_cast<UINT>(text.GetLength()), dx);
}

// A count of -1 means null-terminated text. With DT_CALCRECT nothing is drawn and rect receives
// the size needed.
int CDC::DrawText(LPCTSTR text, int count, LPRECT rect, UINT format)
{
  return ::DrawTextW(m_hDC, text, count, rect, format);
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format)
{
  // The text is not the caller's buffer: a modified copy would be lost.
  return ::DrawTextW(m_hDC, text, text.GetLength(), rect, format & ~DT_MODIFYSTRING);
}

// Measures with the font now selected and takes the text as one line, so line breaks add no
// height.
CSize CDC::GetTextExtent(LPCTSTR text, int count) const
{
  SIZE s{0, 0};
  ::GetTextExtentPoint32W(m_hDC, text, count, &s);
  return CSize(s);
}

CSize CDC::GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }

BOOL CDC::GetTextMetrics(LPTEXTMETRIC metrics) const { return ::GetTextMetricsW(m_hDC, metrics); }

int CDC::GetTextFace(int count, LPTSTR faceName) const { return ::GetTextFaceW(m_hDC, count, faceName); }

int CDC::GetTextFace(CString& faceName) const
{
  int n = ::GetTextFaceW(m_hDC, LF_FACESIZE, faceName.GetBuffer(LF_FACESIZE));
  // Must follow GetBuffer: it finds the real length from the null that GDI wrote. LF_FACESIZE
  // already counts that null.
  faceName.ReleaseBuffer();
  return n;
}

int CDC::StartDoc(const DOCINFO* docInfo) { return ::StartDocW(m_hDC, docInfo); }

int CDC::StartDoc(LPCTSTR docName)
{
  // The zeroed members include a null output name, which sends the job to the device of this DC.
  DOCINFO info{};
  info.cbSize = sizeof(info);
  info.lpszDocName = docName;
  return ::StartDocW(m_hDC, &info);
}

// A print job runs StartDoc, then StartPage and EndPage around each page, then EndDoc. AbortDoc
// drops the job instead.
int CDC::StartPage() { return ::StartPage(m_hDC); }
int CDC::EndPage() { return ::EndPage(m_hDC); }
int CDC::EndDoc() { return ::EndDoc(m_hDC); }
int CDC::AbortDoc() { return ::AbortDoc(m_hDC); }
