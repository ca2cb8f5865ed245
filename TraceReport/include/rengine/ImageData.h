// A plain pixel buffer: rows from the top, each pixel red, green, blue for
// 24 bits per pixel, no gap bytes between rows.
#pragma once

#include <cstdint>
#include <vector>

namespace treport {

class ImageData {
public:
  ImageData() = default;
  // Copies ceil(width x height x bitsPerPixel / 8) bytes from data.
  ImageData(const uint8_t* data, unsigned width, unsigned height, unsigned bitsPerPixel);
  // Takes the bytes, which must be exactly width x height x bitsPerPixel / 8.
  ImageData(std::vector<uint8_t> data, unsigned width, unsigned height, unsigned bitsPerPixel);

  unsigned GetWidth() const { return _width; }
  unsigned GetHeight() const { return _height; }
  unsigned GetBitsPerPixel() const { return _bitsPerPixel; }
  const std::vector<uint8_t>& GetData() const { return _data; }

private:
  std::vector<uint8_t> _data;
  unsigned _width = 0;
  unsigned _height = 0;
  unsigned _bitsPerPixel = 24;
};

}  // namespace treport
