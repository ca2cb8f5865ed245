// Analysis stage; it keeps its state in the analysis context.
#pragma once

#include "ofd/AnalysisContext.h"

namespace Ofd {

class StabilityChecker {
public:
  void run(AnalysisContext& context) const;
};

// Sums of squared differences of the newest frame against the oldest one
// displaced up, left, not at all, right and down, on every step-th pixel.
struct ShiftSums {
  uint64_t up = 0, left = 0, centre = 0, right = 0, down = 0;
};

ShiftSums frameShiftSsd(const ImagePlane& newest, const ImagePlane& oldest, uint32_t step);

}  // namespace Ofd
