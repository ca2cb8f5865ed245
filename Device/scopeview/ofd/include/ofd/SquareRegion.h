// A square around a centre, summed from a summed-area table with four reads.
#pragma once

#include <cstdint>
#include <vector>

#include "ofd/ImagePlane.h"

namespace Ofd {

struct Corner {
  int32_t x;
  int32_t y;
};

class SquareRegion {
public:
  SquareRegion() = default;
  explicit SquareRegion(int32_t halfSize);

  int32_t halfSize() const { return half_; }
  uint32_t area() const { return area_; }
  const Rect& boundingBox() const { return box_; }  // inclusive corners
  // Splits the corners into table offsets added and subtracted, for a table
  // of the given stride in entries.
  void prepare(uint32_t tableStride);
  // Sum of the pixels in [cx - a, cx + a) x [cy - a, cy + a).
  uint32_t sumAt(const uint32_t* tableAtCentre) const
  {
    uint32_t sum = 0;
    for (int32_t p : plus_)
      sum += tableAtCentre[p];
    for (int32_t m : minus_)
      sum -= tableAtCentre[m];
    return sum;
  }

private:
  int32_t half_ = 0;
  uint32_t area_ = 0;
  Rect box_;
  std::vector<Corner> corners_;
  std::vector<int32_t> plus_;
  std::vector<int32_t> minus_;
};

}  // namespace Ofd
