/*
 * Draws the window's 16-pixel pictures with canvas calls. A painter draws one picture from a given
 * x offset, in its normal or greyed colours; Strip fills a bitmap with the key colour and calls
 * the painter once per picture. AddTreeImages puts one-picture strips into an image list, and
 * SetButtonGlyphs gives two-picture strips to the buttons. Folder serves both uses.
 */
#include "DevsyncPictures.h"

#include <functional>
#include <memory>
#include <vector>

#include "vcl/TBitBtn.h"
#include "vcl/TBitmap.h"
#include "vcl/TCanvas.h"
#include "vcl/TImageList.h"

using namespace vcl;

namespace {

// The background key: AddMasked makes pixels of this colour transparent, so a painter must not use
// it for anything meant to be seen.
constexpr TColor kTransparent = clFuchsia;

using Painter = std::function<void(TCanvas* canvas, int x, bool enabled)>;

// Only the first picture is painted enabled. With pictures = 2 the bitmap is 32 by 16, the normal
// picture at x = 0 and the grey one at x = 16.
std::unique_ptr<TBitmap> Strip(int pictures, const Painter& paint)
{
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(16 * pictures, 16);
  TCanvas* canvas = bitmap->Canvas();
  canvas->Brush()->SetColor(kTransparent);
  canvas->FillRect(TRect(0, 0, 16 * pictures, 16));
  for (int i = 0; i < pictures; ++i)
    paint(canvas, 16 * i, i == 0);
  return bitmap;
}

void Box(TCanvas* canvas, int x1, int y1, int x2, int y2, TColor fill, TColor line)
{
  canvas->Brush()->SetColor(fill);
  canvas->Pen()->SetColor(line);
  canvas->Rectangle(x1, y1, x2, y2);
}

void Folder(TCanvas* canvas, int x, bool enabled)
{
  const TColor line = enabled ? TColor(0x006080) : clGray;
  Box(canvas, x + 1, 3, x + 7, 6, enabled ? TColor(0x40C0F0) : clSilver, line);
  // Drawn after the tab, so the body covers the tab's lower edge.
  Box(canvas, x + 1, 5, x + 15, 14, enabled ? TColor(0x60D8FF) : clSilver, line);
}

void Page(TCanvas* canvas, int x, bool enabled)
{
  const TColor line = enabled ? clGray : clSilver;
  Box(canvas, x + 3, 1, x + 13, 15, clWhite, line);
  canvas->Pen()->SetColor(line);
  for (int y = 4; y <= 11; y += 2) {
    canvas->MoveTo(x + 5, y);
    canvas->LineTo(x + 11, y);
  }
}

void TracePage(TCanvas* canvas, int x, bool enabled)
{
  Box(canvas, x + 2, 1, x + 14, 15, clWhite, enabled ? clNavy : clGray);
  // A falling backscatter line with one reflection.
  canvas->Pen()->SetColor(enabled ? clBlue : clGray);
  canvas->MoveTo(x + 3, 4);
  canvas->LineTo(x + 7, 7);
  canvas->LineTo(x + 8, 4);
  canvas->LineTo(x + 9, 9);
  canvas->LineTo(x + 13, 12);
}

void Tick(TCanvas* canvas, int x, bool enabled)
{
  canvas->Pen()->SetColor(enabled ? clGreen : clGray);
  for (int d = 0; d < 2; ++d) {
    canvas->MoveTo(x + 3, 8 + d);
    canvas->LineTo(x + 6, 11 + d);
    canvas->LineTo(x + 13, 4 + d);
  }
}

void Arrows(TCanvas* canvas, int x, bool enabled)
{
  canvas->Pen()->SetColor(enabled ? clGreen : clGray);
  // The ring is filled with the key colour to keep its inside see-through; the arrow head then
  // needs a solid brush again.
  canvas->Brush()->SetColor(kTransparent);
  canvas->Ellipse(x + 2, 2, x + 14, 14);
  canvas->Brush()->SetColor(enabled ? clGreen : clGray);
  canvas->Polygon(std::vector<TPoint>{TPoint(x + 10, 1), TPoint(x + 14, 4), TPoint(x + 10, 6)});
}

void Copies(TCanvas* canvas, int x, bool enabled)
{
  const TColor line = enabled ? clNavy : clGray;
  Box(canvas, x + 1, 1, x + 10, 12, clWhite, line);
  Box(canvas, x + 5, 4, x + 15, 15, clWhite, line);
  canvas->Pen()->SetColor(enabled ? clBlue : clGray);
  canvas->MoveTo(x + 7, 8);
  canvas->LineTo(x + 13, 8);
  canvas->MoveTo(x + 7, 11);
  canvas->LineTo(x + 13, 11);
}

void Glyph(TBitBtn* button, const Painter& paint)
{
  auto strip = Strip(2, paint);
  button->SetNumGlyphs(2);
  button->SetGlyph(strip.get());
}

}  // namespace

void AddTreeImages(TImageList* list)
{
  // The order fixes the image indexes 0, 1 and 2 that TfrmFilesRapi::ImageIndexFor returns.
  for (const Painter& paint : {Painter(Folder), Painter(Page), Painter(TracePage)}) {
    auto picture = Strip(1, paint);
    list->AddMasked(picture.get(), kTransparent);
  }
}

void SetButtonGlyphs(TBitBtn* close, TBitBtn* refresh, TBitBtn* copy, TBitBtn* browse)
{
  Glyph(close, Tick);
  Glyph(refresh, Arrows);
  Glyph(copy, Copies);
  Glyph(browse, Folder);
}
