// Analysis stage; it keeps its state in the analysis context.
#pragma once

#include "ofd/AnalysisContext.h"

namespace Ofd {

class DefectDetector {
public:
  void run(AnalysisContext& context) const;
};

}  // namespace Ofd
