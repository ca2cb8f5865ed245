// The frame of one ofd_analyse call.
#pragma once

#include "ofd/ImagePlane.h"

namespace Ofd {

struct FrameImage {
  double timeMs = 0.0;
  ImagePlane gray;      // lent ring slot of the pyramid
  ImagePlane analysis;  // lent coarsest pyramid level, set by the noise filter
  ImagePlane mask;      // lent caller's mask, stored only
};

}  // namespace Ofd
