// Drawing on a device context with a pen, a brush and a font.
//
// The canvas does not own a DC given with SetHandle (a bitmap's canvas owns
// its memory DC). Before each call it selects its pen, brush and font and
// sets the mix mode of the pen, the text colour of the font and, for text,
// an opaque background in the brush colour unless the brush is bsClear.
// Coordinates follow GDI: right and bottom edges are excluded, a line
// leaves out its last pixel.
#pragma once

#include <vector>

#include "vcl/TGraphicsObject.h"
#include "vcl/Types.h"
#include "vcl/UnicodeString.h"

namespace vcl {

class TGraphic;

// Raster operations of CopyRect and Draw.
using TCopyMode = DWORD;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmWhiteness = WHITENESS;

enum TTextFormats {
  tfBottom = DT_BOTTOM,
  tfCalcRect = DT_CALCRECT,
  tfCenter = DT_CENTER,
  tfEndEllipsis = DT_END_ELLIPSIS,
  tfLeft = DT_LEFT,
  tfNoClip = DT_NOCLIP,
  tfNoPrefix = DT_NOPREFIX,
  tfRight = DT_RIGHT,
  tfSingleLine = DT_SINGLELINE,
  tfTop = DT_TOP,
  tfVerticalCenter = DT_VCENTER,
  tfWordBreak = DT_WORDBREAK,
  tfModifyString = DT_MODIFYSTRING,
};

class TCanvas : public TPersistent {
public:
  TCanvas();
  ~TCanvas() override;

  HDC Handle();
  void SetHandle(HDC dc);  // not owned
  bool HandleAllocated() const { return dc_ != nullptr; }

  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }
  TFont* Font() { return &font_; }
  TCopyMode CopyMode = cmSrcCopy;

  TPoint PenPos();
  void SetPenPos(const TPoint& p) { MoveTo(p.X, p.Y); }
  // The clip box of the DC (logical coordinates).
  TRect ClipRect();

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // `pointsHigh` is the index of the last point, as the open arrays of the
  // class library pass it.
  void Polyline(const TPoint* points, int pointsHigh);
  void Polyline(const std::vector<TPoint>& points);
  void Polygon(const TPoint* points, int pointsHigh);
  void Polygon(const std::vector<TPoint>& points);
  void FillRect(const TRect& rect);   // with the brush
  void FrameRect(const TRect& rect);  // with the brush, one pixel wide
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
  void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& rect) { Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom); }
  void DrawFocusRect(const TRect& rect);

  void TextOut(int x, int y, const UnicodeString& text);  // moves PenPos past the text
  // Text at (x, y) clipped to rect; the rect is filled with the brush
  // first unless it is bsClear.
  void TextRect(const TRect& rect, int x, int y, const UnicodeString& text);
  // DrawText with the tf flags; tfCalcRect changes rect and draws nothing,
  // tfModifyString with tfEndEllipsis gives back the text as shown.
  void TextRect(TRect& rect, UnicodeString& text, int textFormat);
  TSize TextExtent(const UnicodeString& text);
  int TextWidth(const UnicodeString& text) { return TextExtent(text).cx; }
  int TextHeight(const UnicodeString& text) { return TextExtent(text).cy; }

  void Draw(int x, int y, TGraphic* graphic);
  void StretchDraw(const TRect& rect, TGraphic* graphic);
  void CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source);  // with CopyMode

  TColor Pixels(int x, int y);  // -1 outside
  void SetPixels(int x, int y, TColor color);

  void Lock() {}
  void Unlock() {}
  void Refresh();  // drops the selected objects' handles from the DC

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  // A canvas without a DC asks for one here (a bitmap makes its memory DC).
  virtual void CreateHandle() {}
  void SetOwnedHandle(HDC dc);

private:
  enum State { PenState = 1, BrushState = 2, FontState = 4, TextState = FontState | BrushState };
  HDC RequiredState(int state);
  void Changing();
  void Changed();

  HDC dc_ = nullptr;
  bool ownsDc_ = false;
  HGDIOBJ originalPen_ = nullptr;
  HGDIOBJ originalBrush_ = nullptr;
  HGDIOBJ originalFont_ = nullptr;
  TPen pen_;
  TBrush brush_;
  TFont font_;
};

}  // namespace vcl
