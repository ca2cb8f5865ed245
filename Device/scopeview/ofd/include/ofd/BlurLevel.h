// One scale of the blur estimate.
#pragma once

#include <cstdint>

#include "ofd/Histogram.h"
#include "ofd/ImagePlane.h"

namespace Ofd {

struct BlurLevel {
  int32_t factor = 1;  // 2^k
  ImagePlane plane;    // lent pyramid level or a plane of its own
  Histogram histogram{};
  Cumulative cumulative{};
  double sharpness = 0.0;
};

}  // namespace Ofd
