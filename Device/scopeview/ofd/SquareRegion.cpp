/*
 * Describes a square around a centre by its corner offsets in a summed-area table.
 */
#include "ofd/SquareRegion.h"

#include <algorithm>

namespace Ofd {

SquareRegion::SquareRegion(int32_t halfSize)
    : half_(halfSize),
      area_(static_cast<uint32_t>(4 * halfSize * halfSize)),
      corners_{{-halfSize, -halfSize}, {halfSize, -halfSize}, {halfSize, halfSize}, {-halfSize, halfSize}}
{}

// Must run before sums are taken, with the stride in table entries.
void SquareRegion::prepare(uint32_t tableStride)
{
  plus_.clear();
  minus_.clear();
  box_ = Rect{corners_[0].x, corners_[0].y, corners_[0].x, corners_[0].y};
  for (size_t i = 0; i < corners_.size(); ++i) {
    const Corner& c = corners_[i];
    const Corner& before = corners_[i == 0 ? corners_.size() - 1 : i - 1];
    const int32_t position = c.y * static_cast<int32_t>(tableStride) + c.x;
    // A corner below or above its predecessor closes a vertical edge.
    (c.x == before.x ? plus_ : minus_).push_back(position);
    box_.left = std::min(box_.left, c.x);
    box_.top = std::min(box_.top, c.y);
    box_.right = std::max(box_.right, c.x);
    box_.bottom = std::max(box_.bottom, c.y);
  }
}

}  // namespace Ofd
