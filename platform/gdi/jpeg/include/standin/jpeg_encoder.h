// The one JPEG encoder (libjpeg into memory) behind every image stand-in
// that writes JPEG: the bitmap files of the drawing layer, the class
// library's JPEG image, the imaging codecs and the simulated camera.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace jpeg {

// The layout of the rows the caller hands over.
enum class JpegRows : uint8_t {
  Rgb,   // 3 bytes a pixel: red, green, blue
  Bgr,   // 3 bytes a pixel: blue, green, red
  Gray,  // 1 byte a pixel
};

// Row y (0 at the top) in the layout asked for; valid until the next call.
using JpegRowSource = std::function<const uint8_t*(int y)>;

// Baseline JPEG at quality 0..100 (held to that range); app1: the payload
// of an APP1 marker (Exif) written after the header, when not null and it
// fits a marker. False (out empty) on any libjpeg failure.
bool EncodeJpeg(int width, int height, JpegRows layout, int quality, const JpegRowSource& row,
                std::vector<uint8_t>& out, const std::vector<uint8_t>* app1 = nullptr);

}  // namespace jpeg
