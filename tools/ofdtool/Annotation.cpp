/*
 * Turns a grey frame and its analysis result into an RGB picture and saves it as a PNG. The frame
 * is copied first, then the zone circles, the centre and the defect boxes are drawn over it, so
 * later marks cover earlier ones. All drawing goes through one clipped pixel write, which lets
 * shapes run past the edge.
 */
#include "Annotation.h"

#include <win/gdi.h>
#include <windows.h>
#include "standin/TopDownDib.h"
#include "win/gdi.h"

#include <string>

namespace ofdtool {

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// Zone colours as the inspection program draws them.
constexpr Rgb centreColour{250, 0, 250};
constexpr Rgb zoneAColour{250, 0, 250};
constexpr Rgb zoneBColour{240, 240, 0};
constexpr Rgb zoneCColour{0, 0, 255};
constexpr Rgb zoneDColour{255, 255, 0};
constexpr Rgb classColours[3] = {{0, 200, 0}, {255, 220, 0}, {255, 0, 0}};

// The coordinates are signed and 64 bits wide so that points left of or above the frame arrive as
// negative numbers and are dropped before the cast to size_t.
void plot(RgbImage& image, int64_t x, int64_t y, Rgb c)
{
  if (x < 0 || y < 0 || x >= image.width || y >= image.height)
    return;
  // Three bytes per pixel without row padding: at width 100, the point x 2, y 1 starts at byte
  // (100 + 2) * 3 = 306.
  uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + static_cast<size_t>(x)) * 3];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

// Midpoint circle, plotting the points symmetric in x and y.
void circle(RgbImage& image, int32_t cx, int32_t cy, int32_t radius, Rgb c)
{
  if (radius <= 0)
    return;
  // The error term tells whether the next step must also move x inwards. Radius 3 starts at (3,0)
  // with error -2, goes to (3,1) with error 1, then to (2,2), and stops once x is below y. This
  // covers one eighth of the circle; the sign and swap loops mirror it into the rest.
  int64_t x = radius, y = 0, error = 1 - radius;
  while (x >= y) {
    for (int64_t sx : {-1, 1})
      for (int64_t sy : {-1, 1}) {
        plot(image, cx + sx * x, cy + sy * y, c);
        plot(image, cx + sx * y, cy + sy * x, c);
      }
    ++y;
    if (error < 0) {
      error += 2 * y + 1;
    } else {
      --x;
      error += 2 * (y - x) + 1;
    }
  }
}

// Takes right and bottom as one past the last pixel, so the outline surrounds the defect without
// covering it: left 10 and right 13 draw columns 9 and 13.
void box(RgbImage& image, const OfdDefect& d, Rgb c)
{
  for (int64_t x = d.left - 1; x <= d.right; ++x) {
    plot(image, x, d.top - 1, c);
    plot(image, x, d.bottom, c);
  }
  for (int64_t y = d.top - 1; y <= d.bottom; ++y) {
    plot(image, d.left - 1, y, c);
    plot(image, d.right, y, c);
  }
}

}  // namespace

RgbImage annotate(const endface::EndFaceImage& frame, const OfdResult& result)
{
  RgbImage image;
  image.width = frame.width();
  image.height = frame.height();
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t g = frame.gray(x, y);
      plot(image, x, y, Rgb{g, g, g});
    }
  if (result.fiberFound) {
    circle(image, result.centerX, result.centerY, result.zoneBRadius, zoneBColour);
    circle(image, result.centerX, result.centerY, result.zoneARadius, zoneAColour);
    circle(image, result.centerX, result.centerY, result.zoneCRadius, zoneCColour);
    circle(image, result.centerX, result.centerY, result.zoneDRadius, zoneDColour);
    plot(image, result.centerX, result.centerY, centreColour);
  }
  for (uint32_t i = 0; i < result.defectCount; ++i) {
    const OfdDefect& d = result.defects[i];
    // The class range check also guards the index into the three colours. Defects with zone 0 get
    // no box.
    if (d.zone != 0 && d.sizeClass >= 0 && d.sizeClass <= 2)
      box(image, d, classColours[d.sizeClass]);
  }
  return image;
}

bool writePng(const RgbImage& image, const std::string& path, std::string& error)
{
  // A 32-bpp top-down DIB section of the drawing stand-in, saved as PNG.
  const BITMAPINFO info = win::gdi::TopDownDibInfo(static_cast<LONG>(image.width), static_cast<LONG>(image.height));
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) {
    error = "cannot create a bitmap of " + std::to_string(image.width) + " x " + std::to_string(image.height);
    return false;
  }
  uint8_t* out = static_cast<uint8_t*>(bits);
  const size_t count = static_cast<size_t>(image.width) * image.height;
  // Both buffers hold their rows without gaps, since 32-bit pixels need no row padding, so one
  // running index serves both. Pixel 1 goes from bytes 3 to 5 into bytes 4 to 7.
  for (size_t i = 0; i < count; ++i) {
    out[4 * i] = image.pixels[3 * i + 2];  // blue, green, red, opaque
    out[4 * i + 1] = image.pixels[3 * i + 1];
    out[4 * i + 2] = image.pixels[3 * i];
    out[4 * i + 3] = 255;
  }
  const BOOL saved = win::gdi::SaveBitmapToHost(bitmap, path.c_str(), win::gdi::ImageFormat::Png);
  // The bitmap owns the memory behind bits, so it is deleted only after saving, and before the
  // result is tested so that both outcomes release it.
  DeleteObject(bitmap);
  if (!saved) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace ofdtool
