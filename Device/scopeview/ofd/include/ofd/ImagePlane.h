// Plane header of the analysis: owns its pixels or lends someone else's.
#pragma once

#include <cstdint>
#include <memory>

namespace Ofd {

// Pixel type codes used by the analysis.
enum PixelType : uint32_t {
  PixelGray8 = 1,
  PixelBgr24 = 3,
  PixelMask32 = 4,
  PixelSigned16 = 5,
  PixelTable32 = 6,
};

// Bytes per pixel of a pixel type code; 0 for an unknown code.
uint32_t bytesPerPixel(uint32_t pixelType);

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;   // exclusive
  int32_t bottom = 0;  // exclusive
};

class ImagePlane {
public:
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
  uint32_t pixelType = 0;
  uint8_t* data = nullptr;

  ImagePlane() = default;
  ImagePlane(const ImagePlane&) = delete;
  ImagePlane& operator=(const ImagePlane&) = delete;
  ImagePlane(ImagePlane&& other) noexcept;
  ImagePlane& operator=(ImagePlane&& other) noexcept;
  ~ImagePlane() = default;

  // A plane of its own; stride is the row rounded up to 8 bytes.
  static ImagePlane allocate(uint32_t width, uint32_t height, uint32_t pixelType);
  // A header over pixels that belong to someone else.
  static ImagePlane wrap(uint32_t width, uint32_t height, uint32_t stride, uint32_t pixelType, uint8_t* data);

  bool ownsData() const { return storage_ != nullptr; }
  // A non-owning copy of this header.
  ImagePlane lend() const { return wrap(width, height, stride, pixelType, data); }

  uint8_t* row(uint32_t y) const { return data + static_cast<size_t>(y) * stride; }
  template <class T>
  T* rowAs(uint32_t y) const
  {
    return reinterpret_cast<T*>(row(y));
  }

private:
  std::unique_ptr<uint8_t[]> storage_;
};

// Sets width * bytes-per-pixel bytes of every row to value.
void fill(const ImagePlane& plane, uint8_t value);
// Sets every 8-bit pixel outside [left, right) x [top, bottom) to value.
void fillOutside(const ImagePlane& plane, const Rect& rect, uint8_t value);
// A non-owning header of the rectangle clamped to the plane; empty when the
// plane has no data or the rectangle is inverted.
ImagePlane view(const ImagePlane& plane, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Copies width * bytes-per-pixel bytes of each row.
void copyRows(const ImagePlane& source, const ImagePlane& target);
// 2 x 2 mean into a plane of half the size, rounded up.
void halfScale(const ImagePlane& source, const ImagePlane& target);
// (width + 1) x (height + 1) table of 32-bit prefix sums, row 0 and column 0 zero.
void summedAreaTable(const ImagePlane& source, const ImagePlane& table);

// Sum of the source pixels in [x0, x1) x [y0, y1) from a summed-area table.
inline uint32_t tableSum(const ImagePlane& table, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
  const uint32_t* r0 = table.rowAs<const uint32_t>(static_cast<uint32_t>(y0));
  const uint32_t* r1 = table.rowAs<const uint32_t>(static_cast<uint32_t>(y1));
  // Wrapping 32-bit arithmetic keeps the difference exact.
  return r1[x1] - r0[x1] - r1[x0] + r0[x0];
}

}  // namespace Ofd
