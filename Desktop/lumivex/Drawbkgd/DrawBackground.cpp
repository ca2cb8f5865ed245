/*
 * Paints the gradient row by row into an off-screen bitmap, lays the mark over it and copies the
 * result to the target canvas in one draw, so no half-finished picture shows there. The mark is
 * loaded on first use and kept for later calls.
 */
#include "DrawBackground.h"

#include <cmath>

namespace {

constexpr int BackgroundMarkResource = 203;

// The program's mark, when the program carries it.
TPngImage* BackgroundMark()
{
  // The static's initialiser runs once. A failed load is kept as null, so it is not tried again
  // and the background simply goes without the mark.
  static std::unique_ptr<TPngImage> mark = [] {
    auto png = std::make_unique<TPngImage>();
    try {
      png->LoadFromResourceID(GetModuleHandleW(nullptr), BackgroundMarkResource);
    } catch (...) {
      png.reset();
    }
    return png;
  }();
  return mark.get();
}

}  // namespace

int GradientChannel(int a, int b, int y, int height)
{
  if (height <= 0)
    return a;
  // Ceil rounds upward for a falling channel too: from 200 to 100 at row 1 of 3, -33.3 becomes -33
  // and gives 167.
  return a + static_cast<int>(std::ceil(static_cast<double>(y) * (b - a) / height));
}

void DrawBackground(TCanvas* canvas, const TRect& rect, TColor top, TColor bottom)
{
  const int width = rect.Width();
  const int height = rect.Height();
  if (width <= 0 || height <= 0)
    return;
  TBitmap bitmap;
  bitmap.SetSize(width, height);
  TCanvas* c = bitmap.Canvas();
  const int r0 = top & 0xFF, g0 = (top >> 8) & 0xFF, b0 = (top >> 16) & 0xFF;
  const int r1 = bottom & 0xFF, g1 = (bottom >> 8) & 0xFF, b1 = (bottom >> 16) & 0xFF;
  for (int y = rect.Top; y <= rect.Bottom - 2; ++y) {
    const int r = GradientChannel(r0, r1, y, height);
    const int g = GradientChannel(g0, g1, y, height);
    const int b = GradientChannel(b0, b1, y, height);
    c->Pen()->SetColor(static_cast<TColor>(r | (g << 8) | (b << 16)));
    c->MoveTo(0, y - rect.Top);
    c->LineTo(width, y - rect.Top);
  }
  if (TPngImage* mark = BackgroundMark())
    c->Draw(width - mark->Width() - 10, 10, mark);
  canvas->Draw(rect.Left, rect.Top, &bitmap);
}
