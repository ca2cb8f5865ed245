/*
 * Draws through a device context that is fetched on first use, with a pen, brush and font selected
 * only when an operation needs them. Drawing methods call Changing, get the DC from RequiredState,
 * make the GDI call and then call Changed. The objects the DC came with are remembered in the
 * original fields, so that SetHandle and Refresh can give them back. This matters because GDI
 * objects must not be deleted while a DC still has them selected.
 */
#include "vcl/TCanvas.h"

#include "vcl/Exception.h"
#include "vcl/TGraphic.h"

namespace vcl {

TCanvas::TCanvas() = default;

TCanvas::~TCanvas() { SetHandle(nullptr); }

HDC TCanvas::Handle()
{
  // CreateHandle reports failure by leaving dc_ null, as the bitmap's canvas does when it gets no
  // DC; the throw below covers that case.
  if (!dc_)
    CreateHandle();
  if (!dc_)
    throw EInvalidOperation(u"Canvas does not allow drawing");
  return dc_;
}

void TCanvas::SetHandle(HDC dc)
{
  if (dc_ == dc)
    return;
  if (dc_) {
    // Give the DC its own objects back before ours are deleted.
    if (originalPen_)
      SelectObject(dc_, originalPen_);
    if (originalBrush_)
      SelectObject(dc_, originalBrush_);
    if (originalFont_)
      SelectObject(dc_, originalFont_);
    if (ownsDc_)
      DeleteDC(dc_);
  }
  dc_ = dc;
  // A DC set this way is the caller's to free. SetOwnedHandle raises the flag afterwards, which
  // makes the next change of handle delete the DC.
  ownsDc_ = false;
  originalPen_ = originalBrush_ = originalFont_ = nullptr;
}

void TCanvas::SetOwnedHandle(HDC dc)
{
  SetHandle(dc);
  ownsDc_ = dc != nullptr;
}

// Gives the DC its own objects back but keeps the DC. With the original fields null again, the
// next RequiredState selects ours anew and records what it replaced.
void TCanvas::Refresh()
{
  if (!dc_)
    return;
  if (originalPen_)
    SelectObject(dc_, originalPen_);
  if (originalBrush_)
    SelectObject(dc_, originalBrush_);
  if (originalFont_)
    SelectObject(dc_, originalFont_);
  originalPen_ = originalBrush_ = originalFont_ = nullptr;
}

// Selects the parts named in the state bits and returns the DC. Selection is repeated on each
// call, since a pen, brush or font may have a new handle by now, but only the first object
// replaced is kept as the original; later ones are our own.
HDC TCanvas::RequiredState(int state)
{
  HDC dc = Handle();
  if (state & PenState) {
    HGDIOBJ old = SelectObject(dc, pen_.Handle());
    if (!originalPen_)
      originalPen_ = old;
    SetROP2(dc, PenModeToRop2(pen_.Mode()));
  }
  if (state & BrushState) {
    HGDIOBJ old = SelectObject(dc, brush_.Handle());
    if (!originalBrush_)
      originalBrush_ = old;
    // The brush also decides what lies behind text and in the gaps of dashed lines: nothing for
    // bsClear, otherwise its colour. This is why LineTo asks for the brush as well as the pen.
    if (brush_.Style() == bsClear) {
      SetBkMode(dc, TRANSPARENT);
    } else {
      SetBkMode(dc, OPAQUE);
      SetBkColor(dc, ColorToRGB(brush_.Color()));
    }
  }
  if (state & FontState) {
    HGDIOBJ old = SelectObject(dc, font_.Handle());
    if (!originalFont_)
      originalFont_ = old;
    SetTextColor(dc, ColorToRGB(font_.Color()));
  }
  return dc;
}

void TCanvas::Changing()
{
  if (OnChanging)
    OnChanging(this);
}

void TCanvas::Changed()
{
  if (OnChange)
    OnChange(this);
}

TPoint TCanvas::PenPos()
{
  POINT p{};
  GetCurrentPositionEx(Handle(), &p);
  return TPoint(p);
}

TRect TCanvas::ClipRect()
{
  RECT r{};
  GetClipBox(Handle(), &r);
  return TRect(r);
}

void TCanvas::MoveTo(int x, int y) { MoveToEx(Handle(), x, y, nullptr); }

void TCanvas::LineTo(int x, int y)
{
  Changing();
  ::LineTo(RequiredState(PenState | BrushState), x, y);
  Changed();
}

// pointsHigh is the index of the last point, not the count: three points are passed as 2, and a
// negative value draws nothing.
void TCanvas::Polyline(const TPoint* points, int pointsHigh)
{
  if (pointsHigh < 0)
    return;
  std::vector<POINT> pts(points, points + pointsHigh + 1);
  Changing();
  ::Polyline(RequiredState(PenState | BrushState), pts.data(), static_cast<int>(pts.size()));
  Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points)
{
  if (!points.empty())
    Polyline(points.data(), static_cast<int>(points.size()) - 1);
}

void TCanvas::Polygon(const TPoint* points, int pointsHigh)
{
  if (pointsHigh < 0)
    return;
  std::vector<POINT> pts(points, points + pointsHigh + 1);
  Changing();
  ::Polygon(RequiredState(PenState | BrushState), pts.data(), static_cast<int>(pts.size()));
  Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points)
{
  if (!points.empty())
    Polygon(points.data(), static_cast<int>(points.size()) - 1);
}

void TCanvas::FillRect(const TRect& rect)
{
  RECT r = rect;
  Changing();
  ::FillRect(RequiredState(BrushState), &r, brush_.Handle());
  Changed();
}

void TCanvas::FrameRect(const TRect& rect)
{
  RECT r = rect;
  Changing();
  ::FrameRect(RequiredState(BrushState), &r, brush_.Handle());
  Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
  Changing();
  ::Rectangle(RequiredState(PenState | BrushState), x1, y1, x2, y2);
  Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
  Changing();
  ::RoundRect(RequiredState(PenState | BrushState), x1, y1, x2, y2, x3, y3);
  Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
  Changing();
  ::Ellipse(RequiredState(PenState | BrushState), x1, y1, x2, y2);
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& rect)
{
  RECT r = rect;
  Changing();
  ::DrawFocusRect(RequiredState(BrushState), &r);
  Changed();
}

void TCanvas::TextOut(int x, int y, const UnicodeString& text)
{
  Changing();
  HDC dc = RequiredState(TextState);
  ::ExtTextOutW(dc, x, y, 0, nullptr, text.c_str(), static_cast<UINT>(text.Length()), nullptr);
  SIZE sz{};
  GetTextExtentPoint32W(dc, text.c_str(), text.Length(), &sz);
  // Leaves the pen position at the end of the text: drawn at x = 10 and 35 wide, it ends at 45, on
  // the same y.
  MoveToEx(dc, x + sz.cx, y, nullptr);
  Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const UnicodeString& text)
{
  RECT r = rect;
  Changing();
  HDC dc = RequiredState(TextState);
  UINT options = ETO_CLIPPED;
  if (brush_.Style() != bsClear)
    options |= ETO_OPAQUE;
  ::ExtTextOutW(dc, x, y, options, &r, text.c_str(), static_cast<UINT>(text.Length()), nullptr);
  Changed();
}

void TCanvas::TextRect(TRect& rect, UnicodeString& text, int textFormat)
{
  RECT r = rect;
  Changing();
  HDC dc = RequiredState(TextState);
  if (!(textFormat & DT_CALCRECT) && brush_.Style() != bsClear)
    ::FillRect(dc, &r, brush_.Handle());
  // The background is already filled where one is wanted, so the text itself goes on without one.
  // The mode lasts until the brush is next selected.
  SetBkMode(dc, TRANSPARENT);
  if (textFormat & DT_MODIFYSTRING) {
    // DrawText writes the shown text back: up to four more characters.
    std::u16string buffer = text.u16();
    // Room for those four characters and a terminator. The added space is zeroed, so text that
    // DrawText leaves alone is read back at its old length.
    buffer.resize(buffer.size() + 5, u'\0');
    ::DrawTextW(dc, buffer.data(), text.Length(), &r, static_cast<UINT>(textFormat));
    text = UnicodeString(buffer.c_str());
  } else {
    ::DrawTextW(dc, text.c_str(), text.Length(), &r, static_cast<UINT>(textFormat));
  }
  if (textFormat & DT_CALCRECT)
    rect = TRect(r);
  Changed();
}

// Needs just the font and raises no change events, because measuring draws nothing.
TSize TCanvas::TextExtent(const UnicodeString& text)
{
  SIZE sz{};
  GetTextExtentPoint32W(RequiredState(FontState), text.c_str(), text.Length(), &sz);
  return TSize(sz.cx, sz.cy);
}

void TCanvas::Draw(int x, int y, TGraphic* graphic)
{
  if (!graphic || graphic->Empty())
    return;
  Changing();
  // The graphic does the drawing and gets this canvas back; a TBitmap, for example, then copies
  // from its own DC and stretches if the sizes differ.
  graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic)
{
  if (!graphic || graphic->Empty())
    return;
  Changing();
  graphic->Draw(this, rect);
  Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source)
{
  Changing();
  // The brush is selected because CopyMode may be a raster operation that combines the source with
  // a pattern.
  HDC dc = RequiredState(BrushState);
  HDC src = canvas->Handle();
  // Drops surplus rows and columns when shrinking; the default mode would combine their colour
  // bits with those of the kept ones.
  SetStretchBltMode(dc, COLORONCOLOR);
  if (dest.Width() == source.Width() && dest.Height() == source.Height())
    ::BitBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), src, source.Left, source.Top, CopyMode);
  else
    ::StretchBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), src, source.Left, source.Top, source.Width(),
                 source.Height(), CopyMode);
  Changed();
}

TColor TCanvas::Pixels(int x, int y)
{
  // Outside the bitmap or the clip: CLR_INVALID, that is -1.
  return static_cast<TColor>(GetPixel(Handle(), x, y));
}

void TCanvas::SetPixels(int x, int y, TColor color)
{
  Changing();
  SetPixel(Handle(), x, y, ColorToRGB(color));
  Changed();
}

}  // namespace vcl
