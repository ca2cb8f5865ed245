/*
 * Provides image planes that either own their pixels or borrow them, and the row-wise operations
 * the analysis stages build on. Rows are reached through a byte stride, so owned planes, wrapped
 * caller images and views all work with the same functions. The functions that write into a target
 * do not check its size; the caller must allocate it to fit.
 */
#include "ofd/ImagePlane.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Ofd {

namespace {

struct PixelSize {
  uint32_t type;
  uint32_t bytes;
};

constexpr PixelSize pixelSizes[] = {
    {1, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {2, 2}, {5, 2}, {3, 3}, {4, 4}, {6, 4}, {8, 4}, {7, 8}, {9, 8},
};

}  // namespace

// An unknown type yields 0, and allocate would then give every row the same address, so callers
// must pass a listed type.
uint32_t bytesPerPixel(uint32_t pixelType)
{
  for (const PixelSize& p : pixelSizes)
    if (p.type == pixelType)
      return p.bytes;
  return 0;
}

// The heap block keeps its address, so data stays valid in the new plane while the source becomes
// empty.
ImagePlane::ImagePlane(ImagePlane&& other) noexcept
    : width(other.width),
      height(other.height),
      stride(other.stride),
      pixelType(other.pixelType),
      data(other.data),
      storage_(std::move(other.storage_))
{
  other.width = other.height = other.stride = other.pixelType = 0;
  other.data = nullptr;
}

ImagePlane& ImagePlane::operator=(ImagePlane&& other) noexcept
{
  if (this != &other) {
    // Frees the pixels this plane owned before, so views of them become invalid.
    storage_ = std::move(other.storage_);
    width = std::exchange(other.width, 0);
    height = std::exchange(other.height, 0);
    stride = std::exchange(other.stride, 0);
    pixelType = std::exchange(other.pixelType, 0);
    data = std::exchange(other.data, nullptr);
  }
  return *this;
}

ImagePlane ImagePlane::allocate(uint32_t width, uint32_t height, uint32_t pixelType)
{
  ImagePlane plane;
  plane.width = width;
  plane.height = height;
  plane.pixelType = pixelType;
  // Rounds the row up to 8 bytes: 5 gray pixels take 8. Rows of 32-bit entries are thus aligned,
  // and dividing the stride by 4 is exact.
  plane.stride = (width * bytesPerPixel(pixelType) + 7) & ~7u;
  const size_t bytes = static_cast<size_t>(plane.stride) * height;
  // The array starts zeroed, and the spare byte keeps data non-null for an empty plane.
  plane.storage_ = std::make_unique<uint8_t[]>(bytes > 0 ? bytes : 1);
  plane.data = plane.storage_.get();
  return plane;
}

// Takes no ownership; the caller must keep the pixels alive as long as the plane is used.
ImagePlane ImagePlane::wrap(uint32_t width, uint32_t height, uint32_t stride, uint32_t pixelType, uint8_t* data)
{
  ImagePlane plane;
  plane.width = width;
  plane.height = height;
  plane.stride = stride;
  plane.pixelType = pixelType;
  plane.data = data;
  return plane;
}

// Sets single bytes, so in wider pixels the value repeats in each byte. Row padding is left alone.
void fill(const ImagePlane& plane, uint8_t value)
{
  const size_t bytes = static_cast<size_t>(plane.width) * bytesPerPixel(plane.pixelType);
  for (uint32_t y = 0; y < plane.height; ++y)
    std::memset(plane.row(y), value, bytes);
}

// Works on planes with one byte per pixel. An inverted or fully outside rectangle counts as empty,
// so the whole plane is filled.
void fillOutside(const ImagePlane& plane, const Rect& rect, uint8_t value)
{
  const int32_t w = static_cast<int32_t>(plane.width);
  const int32_t h = static_cast<int32_t>(plane.height);
  const int32_t left = std::clamp(rect.left, 0, w);
  const int32_t right = std::clamp(rect.right, left, w);
  const int32_t top = std::clamp(rect.top, 0, h);
  const int32_t bottom = std::clamp(rect.bottom, top, h);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = plane.row(static_cast<uint32_t>(y));
    if (y < top || y >= bottom || left >= right) {
      std::memset(row, value, static_cast<size_t>(w));
      continue;
    }
    std::memset(row, value, static_cast<size_t>(left));
    std::memset(row + right, value, static_cast<size_t>(w - right));
  }
}

// Shares the pixels and stride of the plane, which must outlive the view. Right and bottom are
// exclusive, and edges beyond the plane are clipped.
ImagePlane view(const ImagePlane& plane, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
  if (plane.data == nullptr || right < left || bottom < top)
    return ImagePlane();
  const int32_t w = static_cast<int32_t>(plane.width);
  const int32_t h = static_cast<int32_t>(plane.height);
  left = std::clamp(left, 0, w);
  right = std::clamp(right, 0, w);
  top = std::clamp(top, 0, h);
  bottom = std::clamp(bottom, 0, h);
  const uint32_t bpp = bytesPerPixel(plane.pixelType);
  return ImagePlane::wrap(static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top), plane.stride,
                          plane.pixelType, plane.row(static_cast<uint32_t>(top)) + static_cast<size_t>(left) * bpp);
}

void copyRows(const ImagePlane& source, const ImagePlane& target)
{
  const size_t bytes = static_cast<size_t>(source.width) * bytesPerPixel(source.pixelType);
  for (uint32_t y = 0; y < source.height; ++y)
    std::memcpy(target.row(y), source.row(y), bytes);
}

// The target must measure half the source, rounded up, as the pyramid levels do. Four pixels 10,
// 11, 12 and 14 give (47 + 2) >> 2 = 12.
void halfScale(const ImagePlane& source, const ImagePlane& target)
{
  const uint32_t w = source.width;
  const uint32_t h = source.height;
  const uint32_t pairs = w / 2;
  for (uint32_t j = 0; j < target.height; ++j) {
    const uint8_t* r0 = source.row(2 * j);
    // An odd last row is used twice.
    const uint8_t* r1 = 2 * j + 1 < h ? source.row(2 * j + 1) : r0;
    uint8_t* out = target.row(j);
    for (uint32_t i = 0; i < pairs; ++i) {
      const uint32_t sum = r0[2 * i] + r0[2 * i + 1] + r1[2 * i] + r1[2 * i + 1];
      out[i] = static_cast<uint8_t>((sum + 2) >> 2);
    }
    if (w & 1)  // an odd last column averages its two rows only
      out[pairs] = static_cast<uint8_t>((r0[w - 1] + r1[w - 1] + 1) >> 1);
  }
}

// Entry (x, y) is the sum of the pixels above row y and left of column x, so four entries give the
// sum of any rectangle. The table needs one row and column more than the source.
void summedAreaTable(const ImagePlane& source, const ImagePlane& table)
{
  uint32_t* first = table.rowAs<uint32_t>(0);
  // The zero row here and the zero first column below let rectangles touch the top and left edges
  // without special cases.
  std::fill(first, first + source.width + 1, 0u);
  for (uint32_t y = 0; y < source.height; ++y) {
    const uint8_t* in = source.row(y);
    const uint32_t* above = table.rowAs<const uint32_t>(y);
    uint32_t* out = table.rowAs<uint32_t>(y + 1);
    out[0] = 0;
    uint32_t rowSum = 0;
    for (uint32_t x = 0; x < source.width; ++x) {
      rowSum += in[x];
      out[x + 1] = above[x + 1] + rowSum;
    }
  }
}

}  // namespace Ofd
