#include "ofd/Pyramid.h"

#include <stdexcept>

namespace Ofd {

Pyramid::Pyramid(const OfdOptions& options, uint32_t width, uint32_t height)
{
  // Smallest L with 2^L greater than the factor; a factor below 1 gives none.
  int32_t levelLimit = 0;
  if (options.pyramidFactor >= 1)
    while ((int64_t{1} << levelLimit) <= options.pyramidFactor)
      ++levelLimit;
  if (levelLimit == 0)
    throw std::runtime_error("no pyramid level for the pyramid factor");

  levels_.push_back(ImagePlane::allocate(width, height, PixelGray8));
  uint32_t w = width;
  uint32_t h = height;
  while (static_cast<int32_t>(levels_.size()) < levelLimit) {
    w = (w + 1) >> 1;
    h = (h + 1) >> 1;
    if (w < 3 || h < 3)
      break;
    levels_.push_back(ImagePlane::allocate(w, h, PixelGray8));
  }

  if (options.framesAveraged < 2) {
    frameRing_.push_back(levels_[0].lend());  // frames go straight into level 0
  } else {
    // One slot more than the queue, so the slot written never holds a queued frame.
    for (int32_t i = 0; i <= options.framesAveraged; ++i)
      frameRing_.push_back(ImagePlane::allocate(width, height, PixelGray8));
  }
}

ImagePlane Pyramid::nextFrameSlot()
{
  ringIndex_ = static_cast<uint32_t>((ringIndex_ + 1) % frameRing_.size());
  return frameRing_[ringIndex_].lend();
}

}  // namespace Ofd
