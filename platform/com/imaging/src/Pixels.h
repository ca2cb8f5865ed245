// A decoded picture: 24-bit rows, blue-green-red, top-down, rows padded to
// four bytes as in a device-independent bitmap; and the property items
// that travel with it.
#pragma once

#include <cstdint>
#include <vector>

#include "win/imaging.h"

namespace imaging {

struct Pixels {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
  std::vector<uint8_t> bytes;

  static uint32_t StrideFor(uint32_t width) { return (width * 3u + 3u) & ~3u; }
  // False when the size is zero or too large to hold.
  bool Allocate(uint32_t w, uint32_t h);
  uint8_t* Row(uint32_t y) { return bytes.data() + static_cast<size_t>(y) * stride; }
  const uint8_t* Row(uint32_t y) const { return bytes.data() + static_cast<size_t>(y) * stride; }
};

// The image information of 24-bit pixels of that raw format.
ImageInfo InfoOf(const Pixels& pixels, const GUID& rawFormat);

struct Property {
  PROPID id = 0;
  WORD type = 0;
  std::vector<uint8_t> value;
};
using Properties = std::vector<Property>;

enum class Format { Unknown, Jpeg, Png, Bmp };

}  // namespace imaging
