/*
 * Moves pixels between streams, encoded images, bitmaps and the screen. Bitmaps hold colours
 * already multiplied by alpha, while the RGBA byte arrays hold them unmultiplied, so the two
 * conversions divide and multiply by alpha. Blending passes the bitmap's pixels on as they are,
 * since AlphaBlend expects the multiplied form.
 */
#include "ImageData.h"

#include "vcl/TCanvas.h"

namespace vcl::detail {

std::vector<uint8_t> ReadAll(TStream* stream)
{
  // A position at or past the end gives an empty result and no read.
  int64_t left = stream->Size() - stream->Position();
  std::vector<uint8_t> bytes(static_cast<size_t>(left > 0 ? left : 0));
  if (!bytes.empty())
    stream->ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  return bytes;
}

std::vector<uint8_t> ToRgba(const TBitmap& bitmap, bool opaque)
{
  const int w = bitmap.Width(), h = bitmap.Height();
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  const uint32_t* px = bitmap.Bits();
  for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
    // A bitmap without pixel memory comes out white when opaque is set, and fully transparent
    // otherwise.
    uint32_t p = px ? px[i] : 0x00FFFFFF;
    unsigned a = opaque ? 255 : p >> 24;
    unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // Alpha 128 with a stored 64 gives (64 * 255 + 64) / 128 = 128. The cap at 255 handles a
    // stored colour larger than its alpha. With opaque set, colours are copied unchanged.
    if (a != 255 && a != 0) {
      // Undo the premultiplication, rounding to the nearest value.
      r = std::min(255u, (r * 255 + a / 2) / a);
      g = std::min(255u, (g * 255 + a / 2) / a);
      b = std::min(255u, (b * 255 + a / 2) / a);
    } else if (a == 0) {
      r = g = b = 0;
    }
    out[i * 4] = static_cast<uint8_t>(r);
    out[i * 4 + 1] = static_cast<uint8_t>(g);
    out[i * 4 + 2] = static_cast<uint8_t>(b);
    out[i * 4 + 3] = static_cast<uint8_t>(a);
  }
  return out;
}

void FromRgba(TBitmap& bitmap, int width, int height, const uint8_t* rgba)
{
  bitmap.SetSize(0, 0);
  bitmap.SetSize(width, height);
  uint32_t* px = bitmap.Bits();
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
    unsigned r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2], a = rgba[i * 4 + 3];
    // Adding 127 rounds the division: colour 128 at alpha 128 is stored as 16511 / 255 = 64.
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
    px[i] = (a << 24) | (r << 16) | (g << 8) | b;
  }
}

bool DecodeImage(TBitmap& bitmap, const std::vector<uint8_t>& bytes)
{
  if (bytes.empty())
    return false;
  // The bitmap is touched only after decoding succeeds, so a failure leaves its picture in place.
  HBITMAP h = win::gdi::LoadImageMemory(bytes.data(), bytes.size());
  if (!h)
    return false;
  bitmap.SetHandle(h);
  return true;
}

bool HasTranslucentPixels(const TBitmap& bitmap)
{
  const uint32_t* px = bitmap.Bits();
  for (size_t i = 0, n = static_cast<size_t>(bitmap.Width()) * bitmap.Height(); px && i < n; ++i)
    if ((px[i] >> 24) != 0xFF)
      return true;
  return false;
}

void DrawBlended(TBitmap& bitmap, TCanvas* canvas, const TRect& rect)
{
  if (bitmap.Empty())
    return;
  // A constant alpha of 255 adds no further fading, so only the pixels' own alpha counts. The
  // picture is stretched to the rectangle.
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(canvas->Handle(), rect.Left, rect.Top, rect.Width(), rect.Height(), bitmap.Canvas()->Handle(), 0, 0,
             bitmap.Width(), bitmap.Height(), bf);
}

}  // namespace vcl::detail
