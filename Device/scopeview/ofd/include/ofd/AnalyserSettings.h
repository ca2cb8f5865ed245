// Analyser settings that the options record does not carry.
#pragma once

#include <cstdint>

namespace Ofd {

struct AnalyserSettings {
  bool blurringCheck = true;
  bool fiberDetection = true;
  bool defectDetection = true;
  double minFiberContrast = 25.0;  // grey levels
  double contrastQuantile = 0.999;
  double blurLevelsLimit = 32.0;
  double referenceContrast = 64.0;
  int32_t minDefectArea = 4;  // pixels
};

}  // namespace Ofd
