// What a renderer gives: the image and, when it knows them, the plot's
// window and grid division sizes (km across, dB up).
#pragma once

#include "rengine/ImageData.h"

namespace treport {

struct RenderedTrace {
  // xMin, xMax, yMin, yMax, division width, division height.
  double metrics[6] = {0, 0, 0, 0, 0, 0};
  bool hasMetrics = false;
  ImageData image;
};

}  // namespace treport
