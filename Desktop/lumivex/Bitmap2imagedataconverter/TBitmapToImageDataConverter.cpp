#include "TBitmapToImageDataConverter.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "win/module.h"
#include "win/rsrc.h"

namespace {

constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiBitfields = 3;
// Far above any logo; keeps the size arithmetic in range.
constexpr int64_t MaxPixels = 16 << 20;

uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Where the bitmap's header and pixels lie in the resource: the file as it
// was compiled in ("BM" and its file header) or a packed bitmap.
struct BitmapLayout {
  int width = 0;
  int height = 0;  // rows from the top down when the stored height is negative
  bool topDown = false;
  int bitsPerPixel = 0;
  size_t pixelOffset = 0;
  size_t stride = 0;
};

bool ReadLayout(const uint8_t* bytes, size_t size, BitmapLayout& layout)
{
  size_t header = 0;
  size_t pixelOffset = 0;
  if (size >= 14 && bytes[0] == 'B' && bytes[1] == 'M') {
    header = 14;
    pixelOffset = ReadU32(bytes + 10);
  }
  if (size < header + 40)
    return false;
  const uint8_t* info = bytes + header;
  const uint32_t infoSize = ReadU32(info);
  const auto width = static_cast<int32_t>(ReadU32(info + 4));
  const auto height = static_cast<int32_t>(ReadU32(info + 8));
  const uint16_t bits = ReadU16(info + 14);
  const uint32_t compression = ReadU32(info + 16);
  if (infoSize < 40 || width <= 0 || height == 0 || height == INT32_MIN)
    return false;
  // Only the true-colour forms carry their own pixels without a palette.
  if (bits != 24 && bits != 32)
    return false;
  if (compression != BiRgb && !(compression == BiBitfields && bits == 32))
    return false;
  const int rows = height < 0 ? -height : height;
  if (static_cast<int64_t>(width) * rows > MaxPixels)
    return false;
  if (pixelOffset == 0)
    pixelOffset = header + infoSize + (compression == BiBitfields && infoSize == 40 ? 12 : 0);
  layout.width = width;
  layout.height = rows;
  layout.topDown = height < 0;
  layout.bitsPerPixel = bits;
  layout.pixelOffset = pixelOffset;
  layout.stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  return pixelOffset <= size && layout.stride * static_cast<size_t>(rows) <= size - pixelOffset;
}

}  // namespace

// The pixels are taken from the resource itself, not from a bitmap made for
// the display: a device bitmap has the screen's depth, and on a 16- or 24-bit
// display no logo (and so no report) would come out.
TBitmapToImageDataConverter::TBitmapToImageDataConverter(int resourceId)
{
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId & 0xFFFF), RT_BITMAP);
  if (found == nullptr)
    return;
  const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
  const size_t size = SizeofResource(module, found);
  BitmapLayout layout;
  if (bytes == nullptr || !ReadLayout(bytes, size, layout))
    return;
  const size_t bytesPerPixel = static_cast<size_t>(layout.bitsPerPixel) / 8;
  std::vector<uint8_t> rgb(static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height) * 3);
  uint8_t* out = rgb.data();
  for (int y = 0; y < layout.height; ++y) {
    const int stored = layout.topDown ? y : layout.height - 1 - y;
    const uint8_t* row = bytes + layout.pixelOffset + layout.stride * static_cast<size_t>(stored);
    // Stored blue, green, red (and a fourth byte at 32 bits).
    for (int x = 0; x < layout.width; ++x, out += 3) {
      const uint8_t* pixel = row + bytesPerPixel * static_cast<size_t>(x);
      out[0] = pixel[2];
      out[1] = pixel[1];
      out[2] = pixel[0];
    }
  }
  image_ = std::make_unique<treport::ImageData>(std::move(rgb), static_cast<unsigned>(layout.width),
                                                static_cast<unsigned>(layout.height), 24u);
}

TBitmapToImageDataConverter::~TBitmapToImageDataConverter() = default;
