// Analysis stage; it keeps its state in the analysis context.
#pragma once

#include "ofd/AnalysisContext.h"

namespace Ofd {

class DefectClassifier {
public:
  void run(AnalysisContext& context) const;
  // Zone number of a distance from the centre in micrometres.
  static int32_t zoneOfDistance(const OfdOptions& options, double microns);
};

}  // namespace Ofd
