// A least-squares line of the trace level fitted between two markers of
// the trace plot, drawn with XOR over the picture.
#pragma once

#include <cstdint>

struct ApproximationLine {
  int kind = 0;  // 6: also a vertical segment down to the trace at start
  int32_t start = -1;
  int32_t end = -2;
  double clientStartX = 0.0;
  double clientEndX = 0.0;
  double clientStartY = 0.0;
  double clientEndY = 0.0;
  double slope = 0.0;  // dB per time unit (100 ps)
  double intercept = 0.0;
  double plotSlope = 0.0;  // plot level value = plotSlope x position + plotOffset
  double plotOffset = 0.0;
};
