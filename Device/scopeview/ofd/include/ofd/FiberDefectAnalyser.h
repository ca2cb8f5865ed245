// The analyser behind an Ofd handle: options, the context of the current
// image size and the six stages in their order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ofd/AnalyserSettings.h"
#include "ofd/AnalysisContext.h"
#include "ofd/BlurringDetector.h"
#include "ofd/DefectClassifier.h"
#include "ofd/DefectDetector.h"
#include "ofd/FiberDetector.h"
#include "ofd/NoiseFilter.h"
#include "ofd/Ofd.h"
#include "ofd/StabilityChecker.h"

namespace Ofd {

// Defaults set at creation.
OfdOptions defaultOptions();

// Text of the failure raised when a stage fails on a frame.
std::string stageFailureMessage(const char* stage, double timeMs);

class FiberDefectAnalyser {
public:
  FiberDefectAnalyser();

  const OfdOptions& options() const { return options_; }
  // 0, or -1 for values the analysis cannot work with (options unchanged).
  int32_t setOptions(const OfdOptions& options);
  int32_t analyse(const OfdImage& image, OfdResult& result, OfdImage* labelImage, const OfdImage* mask);

  // The context of the last analysed size, for inspection; null before.
  const AnalysisContext* context() const { return context_.get(); }

private:
  template <class Stage>
  void runStage(const char* name, const Stage& stage, AnalysisContext& context);
  void fillResult(OfdResult& result) const;
  void writeLabels(OfdImage& labelImage) const;

  OfdOptions options_;
  AnalyserSettings settings_;
  bool dropHarmless_ = true;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  std::unique_ptr<AnalysisContext> context_;

  NoiseFilter _noiseFilter;
  BlurringDetector _blurringDetector;
  FiberDetector _fiberDetector;
  StabilityChecker _stabilityChecker;
  DefectDetector _defectDetector;
  DefectClassifier _defectClassifier;
};

}  // namespace Ofd
