// Analysis stage; it keeps its state in the analysis context.
#pragma once

#include "ofd/AnalysisContext.h"

namespace Ofd {

class FiberDetector {
public:
  void run(AnalysisContext& context) const;
  // Scores one radius hypothesis over the analysis plane; true when a centre was found.
  bool evaluate(FiberCandidate& candidate, const ImagePlane& table, int32_t width, int32_t height,
                double minContrast) const;
};

}  // namespace Ofd
