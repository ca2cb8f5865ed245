// Helpers shared by the image classes: whole streams as bytes and pixel
// conversions between the bitmaps' premultiplied 0xAARRGGBB and straight
// RGBA.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/TBitmap.h"
#include "vcl/TStream.h"

namespace vcl::detail {

// The rest of the stream from its position.
std::vector<uint8_t> ReadAll(TStream* stream);

// Straight (not premultiplied) RGBA bytes of a bitmap's pixels.
std::vector<uint8_t> ToRgba(const TBitmap& bitmap, bool opaque);
// Fills a bitmap of the size from straight RGBA bytes.
void FromRgba(TBitmap& bitmap, int width, int height, const uint8_t* rgba);

// A bitmap made from an image in memory (any format gdi reads), or false.
bool DecodeImage(TBitmap& bitmap, const std::vector<uint8_t>& bytes);
// Any pixel whose alpha is not 0xFF.
bool HasTranslucentPixels(const TBitmap& bitmap);
// Draws a bitmap whose alpha is premultiplied, blended over the canvas.
void DrawBlended(TBitmap& bitmap, TCanvas* canvas, const TRect& rect);

}  // namespace vcl::detail
