// Analysis stage; it keeps its state in the analysis context.
#pragma once

#include "ofd/AnalysisContext.h"

namespace Ofd {

class BlurringDetector {
public:
  void run(AnalysisContext& context) const;

  struct Verdict {
    double blur;
    bool blurred;
  };
  // Blur estimate from the levels' sharpness against the threshold. A zero
  // contrast or a zero denominator gives no usable estimate: blurred, with
  // the last level's factor as the estimate.
  static Verdict judge(const std::vector<BlurLevel>& levels, double contrast, double threshold, double blurLimit);
};

}  // namespace Ofd
