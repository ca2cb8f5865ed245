/*
 * Paints the face of a button: one image of a glyph strip, the caption beside it, and small stock
 * pictures drawn with pen and brush. DrawGlyphAndCaption measures the caption, has LayoutGlyph
 * place both parts in client coordinates, then adds the offset and paints. GlyphSize and DrawGlyph
 * both clamp the image count to 1 to 4, so the measured width and the image picked agree.
 * MakeKindGlyph is separate: it fills a bitmap that can later be passed in as a strip of one
 * image.
 */
#include "ButtonGlyph.h"

#include <algorithm>

namespace vcl::detail {
namespace {

// Bitmap pixels hold red in bits 16 to 23 and blue in the low byte, while a TColor has red lowest:
// 0x00FF8000 becomes 0x000080FF. The top byte is dropped, so it cannot spoil the comparison with
// the transparent colour.
TColor PixelColor(uint32_t p) { return static_cast<TColor>(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)); }

// The image of a strip a state shows (-1: emboss image 0).
int ImageIndex(TButtonState state, int numGlyphs)
{
  int index = static_cast<int>(state);
  if (index < numGlyphs)
    return index;
  switch (state) {
  case bsDisabled:
    return -1;
  case bsExclusive:
    // With three images the exclusive state borrows the bsDown image; with fewer it shows image 0.
    return numGlyphs > bsDown ? static_cast<int>(bsDown) : 0;
  default:
    return 0;
  }
}

}  // namespace

TSize GlyphSize(TBitmap* glyph, int numGlyphs)
{
  if (!glyph || glyph->Empty())
    return TSize(0, 0);
  // A strip 72 pixels wide with four images gives 18 each. Pixels left over by the division belong
  // to no image.
  int n = std::clamp(numGlyphs, 1, 4);
  return TSize(glyph->Width() / n, glyph->Height());
}

GlyphLayout LayoutGlyph(const TRect& client, TSize glyph, TSize text, TButtonLayout layout, int margin, int spacing)
{
  bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  // With one part missing there is nothing to keep apart. This also replaces a spacing of -1, so a
  // lone caption is centred by the plain margin formula below.
  if (glyph.cx == 0 || glyph.cy == 0 || text.cx == 0)
    spacing = 0;
  int room = horizontal ? client.Width() : client.Height();
  int glyphLen = horizontal ? glyph.cx : glyph.cy;
  int textLen = horizontal ? text.cx : text.cy;
  if (margin == -1) {
    if (spacing == -1) {
      // The free room is split in three: before, between and after. A room of 100 with a glyph of
      // 18 and a text of 40 gives 14, so the glyph starts at 14 and the text at 46, ending at 86.
      margin = (room - glyphLen - textLen) / 3;
      spacing = margin;
    } else {
      // Same sizes with a spacing of 4: the margin is 19, the glyph starts at 19 and the text at
      // 41, leaving 19 behind it. When the parts exceed the room the margin turns negative and
      // they stick out at both ends.
      margin = (room - glyphLen - spacing - textLen) / 2;
    }
  } else if (spacing == -1) {
    // The margin is fixed here, so the text is centred in what remains after the glyph: margin 4
    // leaves 78 for a text of 40, so 19 on both sides of it.
    spacing = (room - margin - glyphLen - textLen) / 2;
  }
  GlyphLayout out;
  int glyphAt = 0, textAt = 0;
  if (layout == blGlyphLeft || layout == blGlyphTop) {
    glyphAt = margin;
    textAt = margin + glyphLen + spacing;
  } else {
    // Right and bottom layouts measure the margin from the far edge and put the text before the
    // glyph: room 100, margin 19 and spacing 4 place the glyph at 63 and the text at 19.
    glyphAt = room - margin - glyphLen;
    textAt = glyphAt - spacing - textLen;
  }
  if (horizontal) {
    // Across the layout direction the parts are centred separately. The +1 gives an odd spare
    // pixel to the top or left: height 25 with a glyph of 18 starts at 4.
    out.glyphPos = TPoint(client.Left + glyphAt, client.Top + (client.Height() - glyph.cy + 1) / 2);
    int ty = client.Top + (client.Height() - text.cy + 1) / 2;
    out.textRect = TRect(client.Left + textAt, ty, client.Left + textAt + text.cx, ty + text.cy);
  } else {
    out.glyphPos = TPoint(client.Left + (client.Width() - glyph.cx + 1) / 2, client.Top + glyphAt);
    int tx = client.Left + (client.Width() - text.cx + 1) / 2;
    out.textRect = TRect(tx, client.Top + textAt, tx + text.cx, client.Top + textAt + text.cy);
  }
  return out;
}

void DrawGlyph(TCanvas* canvas, TBitmap* glyph, int numGlyphs, TButtonState state, TPoint pos)
{
  TSize size = GlyphSize(glyph, numGlyphs);
  // Covers a null or empty glyph before its bits are touched.
  if (size.cx == 0)
    return;
  const uint32_t* bits = glyph->Bits();
  TColor transparent = glyph->TransparentColor();
  int index = ImageIndex(state, std::clamp(numGlyphs, 1, 4));
  if (index >= 0) {
    HDC src = glyph->Canvas()->Handle();
    TransparentBlt(canvas->Handle(), pos.X, pos.Y, size.cx, size.cy, src, index * size.cx, 0, size.cx, size.cy,
                   static_cast<UINT>(ColorToRGB(transparent)));
    return;
  }
  // Disabled without its own image: the shape embossed in the 3-D colours.
  TColor light = static_cast<TColor>(ColorToRGB(clBtnHighlight));
  TColor shadow = static_cast<TColor>(ColorToRGB(clBtnShadow));
  // The highlight copy, shifted one pixel down and right, goes first so that the shadow copy
  // covers it where they overlap.
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < size.cy; ++y) {
      for (int x = 0; x < size.cx; ++x) {
        // The row stride is the width of the whole strip, while x stays inside the first image.
        uint32_t p = bits[static_cast<size_t>(y) * glyph->Width() + x];
        // The transparent colour may be a system colour constant, so it is resolved to RGB before
        // it is compared with a pixel.
        if (PixelColor(p) == static_cast<TColor>(ColorToRGB(transparent)))
          continue;
        if (pass == 0)
          canvas->SetPixels(pos.X + x + 1, pos.Y + y + 1, light);
        else
          canvas->SetPixels(pos.X + x, pos.Y + y, shadow);
      }
    }
  }
}

void DrawGlyphAndCaption(TCanvas* canvas, const TRect& client, TPoint offset, const UnicodeString& caption,
                         TButtonLayout layout, int margin, int spacing, TBitmap* glyph, int numGlyphs,
                         TButtonState state)
{
  TSize glyphSize = GlyphSize(glyph, numGlyphs);
  TSize textSize(0, 0);
  if (!caption.IsEmpty()) {
    TRect measure(0, 0, client.Width(), 0);
    UnicodeString text = caption;
    // tfCalcRect makes this a measurement: the rectangle is resized to fit the text and nothing is
    // painted.
    canvas->TextRect(measure, text, tfCalcRect | tfSingleLine);
    textSize = TSize(measure.Width(), measure.Height());
  }
  GlyphLayout at = LayoutGlyph(client, glyphSize, textSize, layout, margin, spacing);
  DrawGlyph(canvas, glyph, numGlyphs, state, TPoint(at.glyphPos.X + offset.X, at.glyphPos.Y + offset.Y));
  if (caption.IsEmpty())
    return;
  TRect r(at.textRect.Left + offset.X, at.textRect.Top + offset.Y, at.textRect.Right + offset.X,
          at.textRect.Bottom + offset.Y);
  // A clear brush keeps the text from painting a box over the face.
  canvas->Brush()->SetStyle(bsClear);
  UnicodeString text = caption;
  int format = tfCenter | tfVerticalCenter | tfSingleLine;
  if (state == bsDisabled) {
    TColor keep = canvas->Font()->Color();
    // The same embossing as a disabled glyph gets: a highlight copy one pixel off, then the shadow
    // copy over it. The font colour is put back afterwards because the canvas belongs to the
    // caller.
    TRect lit(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
    canvas->Font()->SetColor(clBtnHighlight);
    canvas->TextRect(lit, text, format);
    canvas->Font()->SetColor(clBtnShadow);
    canvas->TextRect(r, text, format);
    canvas->Font()->SetColor(keep);
    return;
  }
  canvas->TextRect(r, text, format);
}

namespace {

// Coordinates fit the 18 x 18 bitmap of MakeKindGlyph; dx shifts the whole tick, which DrawAll
// uses to set two of them four pixels apart.
void Tick(TCanvas* c, TColor color, int dx)
{
  c->Pen()->SetColor(color);
  c->Pen()->SetWidth(3);
  c->MoveTo(3 + dx, 9);
  c->LineTo(7 + dx, 13);
  c->LineTo(15 + dx, 4);
}

void Cross(TCanvas* c, TColor color)
{
  c->Pen()->SetColor(color);
  c->Pen()->SetWidth(3);
  c->MoveTo(4, 4);
  c->LineTo(14, 14);
  c->MoveTo(14, 4);
  c->LineTo(4, 14);
}

void Letter(TCanvas* c, TColor color, const char16_t* text)
{
  c->Font()->SetName(u"DejaVu Sans");
  // A negative height asks for the character height without internal leading.
  c->Font()->SetHeight(-14);
  c->Font()->SetStyle(TFontStyles() << fsBold);
  c->Font()->SetColor(color);
  c->Brush()->SetStyle(bsClear);
  TRect r(0, 0, 18, 18);
  UnicodeString t(text);
  c->TextRect(r, t, tfCenter | tfVerticalCenter | tfSingleLine);
}

void DrawOk(TCanvas* c) { Tick(c, clGreen, 0); }
void DrawCancel(TCanvas* c) { Cross(c, clRed); }
void DrawHelp(TCanvas* c) { Letter(c, clNavy, u"?"); }
void DrawYes(TCanvas* c) { Tick(c, clGreen, 0); }
void DrawNo(TCanvas* c)
{
  c->Pen()->SetColor(clRed);
  c->Pen()->SetWidth(2);
  c->Brush()->SetStyle(bsClear);
  c->Ellipse(2, 2, 16, 16);
  c->MoveTo(5, 13);
  c->LineTo(13, 5);
}
void DrawClose(TCanvas* c)
{
  // A door standing open.
  c->Pen()->SetColor(clTeal);
  c->Brush()->SetColor(clTeal);
  c->Rectangle(4, 2, 11, 16);
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetStyle(bsClear);
  c->Rectangle(3, 1, 15, 17);
  c->SetPixels(9, 9, clYellow);
}
void DrawAbort(TCanvas* c)
{
  c->Pen()->SetColor(clRed);
  c->Brush()->SetColor(clRed);
  c->Ellipse(1, 1, 17, 17);
  // The white cross must follow the filled disc, which would cover it otherwise.
  Cross(c, clWhite);
}
void DrawRetry(TCanvas* c)
{
  c->Pen()->SetColor(clGreen);
  c->Pen()->SetWidth(2);
  c->Brush()->SetStyle(bsClear);
  c->Ellipse(3, 3, 15, 15);
  c->Pen()->SetWidth(1);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clGreen);
  TPoint head[] = {TPoint(11, 1), TPoint(16, 4), TPoint(11, 7)};
  c->Polygon(head, 2);
}
void DrawIgnore(TCanvas* c) { Letter(c, clGray, u"!"); }
void DrawAll(TCanvas* c)
{
  Tick(c, clGreen, -2);
  Tick(c, clGreen, 2);
}

using DrawFn = void (*)(TCanvas*);
// Indexed by the numeric value of TBitBtnKind without a range check, so the entries must keep the
// order of the enum and a new kind needs its entry here.
constexpr DrawFn kKindGlyphs[] = {
    nullptr,     // bkCustom
    DrawOk,      // bkOK
    DrawCancel,  // bkCancel
    DrawHelp,    // bkHelp
    DrawYes,     // bkYes
    DrawNo,      // bkNo
    DrawClose,   // bkClose
    DrawAbort,   // bkAbort
    DrawRetry,   // bkRetry
    DrawIgnore,  // bkIgnore
    DrawAll,     // bkAll
};

}  // namespace

void MakeKindGlyph(TBitBtnKind kind, TBitmap* into)
{
  DrawFn draw = kKindGlyphs[static_cast<int>(kind)];
  if (!draw) {
    into->SetSize(0, 0);
    return;
  }
  into->SetSize(18, 18);
  TCanvas* c = into->Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clOlive);
  // The whole square is painted first, so whatever the kind's function leaves untouched stays
  // olive and drops out when the glyph is drawn.
  c->FillRect(TRect(0, 0, 18, 18));
  c->Pen()->SetStyle(psSolid);
  draw(c);
  // The corner pixel names the transparent colour; keep it background.
  c->SetPixels(0, 17, clOlive);
}

}  // namespace vcl::detail
