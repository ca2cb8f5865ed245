/*
 * Keeps the pixels of an image in its own byte vector, either copied from a raw pointer or moved
 * in from the caller.
 */
#include "rengine/ImageData.h"

#include "rengine/ReportAssert.h"

namespace treport {

ImageData::ImageData(const uint8_t* data, unsigned width, unsigned height, unsigned bitsPerPixel)
    : _width(width), _height(height), _bitsPerPixel(bitsPerPixel)
{
  RENGINE_ASSERT(width > 0 && height > 0);
  RENGINE_ASSERT(data != 0);
  // Whole bytes: the last one may be partly used.
  const uint64_t bits = static_cast<uint64_t>(width) * height * bitsPerPixel;
  // Rounds up to whole bytes: 3 x 3 pixels at 1 bit are 9 bits, and (9 + 7) / 8 gives 2 bytes to
  // copy.
  _data.assign(data, data + (bits + 7) / 8);
}

ImageData::ImageData(std::vector<uint8_t> data, unsigned width, unsigned height, unsigned bitsPerPixel)
    : _width(width), _height(height), _bitsPerPixel(bitsPerPixel)
{
  RENGINE_ASSERT(width > 0 && height > 0);
  // Computed in 64 bits so that large dimensions do not overflow; 10 x 3 pixels at 24 bits must
  // come with exactly 90 bytes.
  const uint64_t estimatedSizeInBytes = static_cast<uint64_t>(width) * height * bitsPerPixel / 8;
  RENGINE_ASSERT((data.size() == estimatedSizeInBytes) && "Wrong data ?");
  _data = std::move(data);
}

}  // namespace treport
