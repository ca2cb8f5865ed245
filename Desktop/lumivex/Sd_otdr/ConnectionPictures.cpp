/*
 * Paints one picture of the connection window into a bitmap. DrawConnectionPicture sizes and
 * clears the bitmap, then hands its canvas to DrawWaiting or DrawMark. Both set the canvas brush
 * and pen as they go, so colours and widths carry over from one drawing step to the next.
 */
#include "ConnectionPictures.h"

#include "vcl/TCanvas.h"
#include "vcl/TColor.h"

using namespace vcl;

namespace {

constexpr TColor kBackground = clBtnFace;
constexpr TColor kDim = 0x8C8C8C;
// TColor keeps blue in the high byte and red in the low one: D7 is the blue part here and 00 the
// red.
constexpr TColor kLit = 0xD77800;  // blue
constexpr TColor kGood = 0x2E9B2E;
constexpr TColor kBad = 0x2020D0;

void Disc(TCanvas* c, int x1, int y1, int x2, int y2, TColor color)
{
  c->Brush()->SetColor(color);
  c->Pen()->SetColor(color);
  c->Ellipse(x1, y1, x2, y2);
}

// A plug and a socket with the lit step of the signal between them.
void DrawWaiting(TCanvas* c, int w, int h, int lit)
{
  const int y = h / 2;
  c->Brush()->SetColor(0x505050);
  c->Pen()->SetColor(0x505050);
  c->Rectangle(0, y - 6, 5, y + 6);
  c->Rectangle(w - 5, y - 6, w, y + 6);
  for (int i = 0; i < 3; ++i) {
    // The discs start at 8, 16 and 24, are 6 wide and end at 30, so a width of at least 35 keeps
    // them clear of the right block.
    const int x = 8 + i * 8;
    Disc(c, x, y - 3, x + 6, y + 3, i == lit ? kLit : kDim);
  }
}

void DrawMark(TCanvas* c, int w, int h, bool good)
{
  Disc(c, 2, 2, w - 2, h - 2, good ? kGood : kBad);
  c->Pen()->SetColor(0xFFFFFF);
  c->Pen()->SetWidth(6);
  if (good) {
    // Multiplying before dividing keeps the integer percentages usable: a width of 64 gives 64 *
    // 27 / 100 = 17, whereas 27 / 100 alone would be 0.
    c->MoveTo(w * 27 / 100, h * 52 / 100);
    c->LineTo(w * 44 / 100, h * 70 / 100);
    c->LineTo(w * 74 / 100, h * 33 / 100);
  } else {
    c->MoveTo(w * 32 / 100, h * 32 / 100);
    c->LineTo(w * 68 / 100, h * 68 / 100);
    c->MoveTo(w * 68 / 100, h * 32 / 100);
    c->LineTo(w * 32 / 100, h * 68 / 100);
  }
  // The pen belongs to the canvas, so the width of 6 would otherwise carry over to later outlines.
  c->Pen()->SetWidth(1);
}

}  // namespace

void DrawConnectionPicture(TBitmap* bitmap, int width, int height, ConnectionPicture picture)
{
  bitmap->SetSize(width, height);
  TCanvas* c = bitmap->Canvas();
  c->Brush()->SetColor(kBackground);
  c->FillRect(TRect(0, 0, width, height));
  switch (picture) {
  case ConnectionPicture::Wait1:
    DrawWaiting(c, width, height, 0);
    break;
  case ConnectionPicture::Wait2:
    DrawWaiting(c, width, height, 1);
    break;
  case ConnectionPicture::Wait3:
    DrawWaiting(c, width, height, 2);
    break;
  case ConnectionPicture::Success:
    DrawMark(c, width, height, true);
    break;
  case ConnectionPicture::Failure:
    DrawMark(c, width, height, false);
    break;
  }
}
