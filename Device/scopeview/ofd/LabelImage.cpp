/*
 * Enlarges the label plane to the caller's image, painting each label as a block of f by f pixels.
 * Labels below 3 are left as 0.
 */
#include "ofd/LabelImage.h"

#include <algorithm>
#include <cstring>

namespace Ofd {

void writeLabelImage(const ImagePlane& labels, uint32_t f, OfdImage& target)
{
  for (uint32_t y = 0; y < target.height; ++y)
    std::memset(target.pixels + static_cast<size_t>(y) * target.stride, 0, target.width);
  if (labels.data == nullptr)
    return;
  for (uint32_t y = 0; y < labels.height; ++y) {
    const uint8_t* row = labels.row(y);
    for (uint32_t x = 0; x < labels.width; ++x) {
      if (row[x] < 3)
        continue;
      // Levels round up when halved, so the last block can overrun: width 5 at factor 2 has three
      // labels, and the third is cut to one column.
      const uint64_t bottom = std::min<uint64_t>(uint64_t{y} * f + f, target.height);
      const uint64_t right = std::min<uint64_t>(uint64_t{x} * f + f, target.width);
      for (uint64_t by = uint64_t{y} * f; by < bottom; ++by) {
        uint8_t* out = target.pixels + by * target.stride;
        for (uint64_t bx = uint64_t{x} * f; bx < right; ++bx)
          out[bx] = row[x];
      }
    }
  }
}

}  // namespace Ofd
