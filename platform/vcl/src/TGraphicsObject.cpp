/*
 * Implements pens, brushes and fonts as sets of attributes with a GDI object made on demand. A
 * setter stores the value and calls Changed, which deletes the old handle and fires OnChange; the
 * next Handle call builds a new one from the attributes. SetHandle goes the other way: it reads
 * the attributes out of a given object and then takes it over. The object owns handle_ and deletes
 * it, so handles must not be shared between two of these objects.
 */
#include "vcl/TGraphicsObject.h"

#include "vcl/Exception.h"
#include "win/user.h"

namespace vcl {

COLORREF ColorToRGB(TColor color)
{
  uint32_t c = static_cast<uint32_t>(color);
  // A top byte of 0xFF marks a system colour with its index in the low byte: 0xFF000005 asks for
  // GetSysColor(5). Such colours are looked up when a handle is built, so an existing handle keeps
  // the old shade after the system colours change.
  if ((c & 0xFF000000u) == 0xFF000000u)
    return GetSysColor(static_cast<int>(c & 0xFF));
  if (color == clNone || color == clDefault)
    return 0;
  return c & 0x00FFFFFFu;
}

TGraphicsObject::~TGraphicsObject()
{
  if (handle_)
    DeleteObject(handle_);
}

void TGraphicsObject::Changed()
{
  if (handle_) {
    // A DC may still hold it: GDI keeps a deleted selected object alive
    // until something else is selected.
    DeleteObject(handle_);
    handle_ = nullptr;
  }
  if (OnChange)
    OnChange(this);
}

// Takes ownership of the handle. Getting back the handle it already holds is allowed, and the
// comparison keeps that one from being deleted.
void TGraphicsObject::Adopt(HGDIOBJ handle)
{
  if (handle_ && handle_ != handle)
    DeleteObject(handle_);
  handle_ = handle;
  if (OnChange)
    OnChange(this);
}

namespace {

// Indexed by TPenMode, so the order must follow that enum.
const int kRop2[16] = {
    R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,        R2_COPYPEN,  R2_NOTCOPYPEN,
    R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN,
    R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN,
};

// Indexed by TPenStyle; TPen::SetHandle also searches it backwards, from the GDI style to the
// index.
const int kPenStyle[7] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};

}  // namespace

int PenModeToRop2(TPenMode mode) { return kRop2[mode]; }

void TPen::SetColor(TColor color)
{
  if (color != color_) {
    color_ = color;
    Changed();
  }
}

void TPen::SetWidth(int width)
{
  if (width != width_) {
    width_ = width;
    Changed();
  }
}

void TPen::SetStyle(TPenStyle style)
{
  if (style != style_) {
    style_ = style;
    Changed();
  }
}

void TPen::SetMode(TPenMode mode)
{
  if (mode != mode_) {
    mode_ = mode;
    if (OnChange)
      OnChange(this);  // a DC state, not part of the pen object
  }
}

HPEN TPen::Handle()
{
  if (!handle_)
    handle_ = CreatePen(kPenStyle[style_], width_, ColorToRGB(color_));
  return static_cast<HPEN>(handle_);
}

// The fields are written directly, since the setters would call Changed, which deletes the current
// handle, possibly this very pen, and fires OnChange for each attribute. Null or a handle GDI
// cannot describe changes nothing, and a style not in the table leaves style_ as it was.
void TPen::SetHandle(HPEN pen)
{
  LOGPEN lp{};
  if (!pen || !GetObjectW(pen, sizeof lp, &lp))
    return;
  UINT style = lp.lopnStyle & PS_STYLE_MASK;
  for (int i = 0; i < 7; ++i)
    if (static_cast<UINT>(kPenStyle[i]) == style)
      style_ = static_cast<TPenStyle>(i);
  width_ = lp.lopnWidth.x;
  color_ = static_cast<TColor>(lp.lopnColor);
  Adopt(pen);
}

// Copies attributes but not the handle, so both pens go on owning separate GDI objects.
void TPen::Assign(TPersistent* Source)
{
  if (auto* p = dynamic_cast<TPen*>(Source)) {
    color_ = p->color_;
    width_ = p->width_;
    style_ = p->style_;
    mode_ = p->mode_;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TBrush::SetColor(TColor color)
{
  if (color != color_) {
    color_ = color;
    // Happens only when the colour really changes: giving a clear brush the colour it already has
    // leaves it clear. Code that needs a filled background must therefore set bsSolid itself.
    if (style_ == bsClear)
      style_ = bsSolid;  // a colour given to a clear brush makes it solid
    Changed();
  }
}

void TBrush::SetStyle(TBrushStyle style)
{
  if (style != style_) {
    style_ = style;
    Changed();
  }
}

HBRUSH TBrush::Handle()
{
  if (!handle_) {
    LOGBRUSH lb{};
    lb.lbColor = ColorToRGB(color_);
    if (style_ == bsSolid) {
      lb.lbStyle = BS_SOLID;
    } else if (style_ == bsClear) {
      lb.lbStyle = BS_NULL;
    } else {
      lb.lbStyle = BS_HATCHED;
      // Hatch numbers start at 0 for bsHorizontal, so the hatched styles must stay in the order of
      // the HS_ constants.
      lb.lbHatch = static_cast<ULONG_PTR>(style_ - bsHorizontal);
    }
    handle_ = CreateBrushIndirect(&lb);
  }
  return static_cast<HBRUSH>(handle_);
}

void TBrush::SetHandle(HBRUSH brush)
{
  LOGBRUSH lb{};
  if (!brush || !GetObjectW(brush, sizeof lb, &lb))
    return;
  color_ = static_cast<TColor>(lb.lbColor);
  // A kind without a matching style, such as a pattern brush, is recorded as bsSolid. The adopted
  // handle still paints the pattern until the next Changed, after which Handle builds a plain
  // solid brush.
  if (lb.lbStyle == BS_NULL)
    style_ = bsClear;
  else if (lb.lbStyle == BS_HATCHED && lb.lbHatch <= static_cast<ULONG_PTR>(bsDiagCross - bsHorizontal))
    style_ = static_cast<TBrushStyle>(bsHorizontal + lb.lbHatch);
  else
    style_ = bsSolid;
  Adopt(brush);
}

void TBrush::Assign(TPersistent* Source)
{
  if (auto* b = dynamic_cast<TBrush*>(Source)) {
    color_ = b->color_;
    style_ = b->style_;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TFont::SetName(const UnicodeString& name)
{
  // An empty name is ignored and the present one kept.
  if (name != name_ && !name.IsEmpty()) {
    name_ = name;
    Changed();
  }
}

// Heights are negative for character height, hence the sign. At 96 pixels per inch, 10 points give
// 13.33, stored as -13; reading back gives 9.75, which MulDiv rounds to 10.
int TFont::Size() const { return -MulDiv(height_, 72, PixelsPerInch); }

void TFont::SetSize(int points) { SetHeight(-MulDiv(points, PixelsPerInch, 72)); }

void TFont::SetHeight(int height)
{
  if (height != height_) {
    height_ = height;
    Changed();
  }
}

void TFont::SetColor(TColor color)
{
  if (color != color_) {
    color_ = color;
    // The text colour is not part of a GDI font, so the handle stays valid and only the listeners
    // are told.
    if (OnChange)
      OnChange(this);
  }
}

void TFont::SetStyle(TFontStyles style)
{
  if (!(style == style_)) {
    style_ = style;
    Changed();
  }
}

void TFont::SetCharset(uint8_t charset)
{
  if (charset != charset_) {
    charset_ = charset;
    Changed();
  }
}

void TFont::SetOrientation(int tenthsOfDegree)
{
  if (tenthsOfDegree != orientation_) {
    orientation_ = tenthsOfDegree;
    Changed();
  }
}

void TFont::SetPitch(TFontPitch pitch)
{
  if (pitch != pitch_) {
    pitch_ = pitch;
    Changed();
  }
}

HFONT TFont::Handle()
{
  if (!handle_) {
    LOGFONTW lf{};
    lf.lfHeight = height_;
    // Both angles get the same value, as GDI expects in its default graphics mode.
    lf.lfEscapement = orientation_;
    lf.lfOrientation = orientation_;
    lf.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = style_.Contains(fsItalic);
    lf.lfUnderline = style_.Contains(fsUnderline);
    lf.lfStrikeOut = style_.Contains(fsStrikeOut);
    lf.lfCharSet = charset_;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = pitch_ == fpFixed ? FIXED_PITCH : pitch_ == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
    const std::u16string& n = name_.u16();
    // Stops one short of LF_FACESIZE, so the zeroed structure still ends the name with a null; a
    // longer name is cut.
    for (size_t i = 0; i < n.size() && i < LF_FACESIZE - 1; ++i)
      lf.lfFaceName[i] = n[i];
    handle_ = CreateFontIndirectW(&lf);
  }
  return static_cast<HFONT>(handle_);
}

void TFont::SetHandle(HFONT font)
{
  LOGFONTW lf{};
  if (!font || !GetObjectW(font, sizeof lf, &lf))
    return;
  name_ = UnicodeString(lf.lfFaceName);
  height_ = lf.lfHeight;
  orientation_ = lf.lfEscapement;
  style_.Clear();
  // Weight is reduced to bold or not. A font of weight 600 counts as not bold, and is rebuilt as
  // FW_NORMAL once an attribute changes.
  if (lf.lfWeight >= FW_BOLD)
    style_ << fsBold;
  if (lf.lfItalic)
    style_ << fsItalic;
  if (lf.lfUnderline)
    style_ << fsUnderline;
  if (lf.lfStrikeOut)
    style_ << fsStrikeOut;
  charset_ = lf.lfCharSet;
  // The low two bits hold the pitch and the higher ones the family, which is not kept.
  int pitch = lf.lfPitchAndFamily & 3;
  pitch_ = pitch == FIXED_PITCH ? fpFixed : pitch == VARIABLE_PITCH ? fpVariable : fpDefault;
  Adopt(font);
}

void TFont::Assign(TPersistent* Source)
{
  if (auto* f = dynamic_cast<TFont*>(Source)) {
    name_ = f->name_;
    height_ = f->height_;
    color_ = f->color_;
    style_ = f->style_;
    charset_ = f->charset_;
    orientation_ = f->orientation_;
    pitch_ = f->pitch_;
    // Goes along with height_, because Size computes points from the two together.
    PixelsPerInch = f->PixelsPerInch;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

}  // namespace vcl
