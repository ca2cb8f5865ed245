// Everything the stages keep for one image size; rebuilt on a size or option
// change, so frame history never mixes sizes or settings.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ofd/AnalyserSettings.h"
#include "ofd/BlurLevel.h"
#include "ofd/FiberCandidate.h"
#include "ofd/FrameImage.h"
#include "ofd/FrameQueue.h"
#include "ofd/Histogram.h"
#include "ofd/ImagePlane.h"
#include "ofd/Ofd.h"
#include "ofd/Pyramid.h"

namespace Ofd {

enum Zone : int32_t { ZoneOutside = 0, ZoneD = 1, ZoneC = 2, ZoneB = 3, ZoneA = 4 };
enum ZoneIndex : size_t { IndexA = 0, IndexB = 1, IndexC = 2, IndexD = 3 };

struct AnalysisContext {
  AnalysisContext(const OfdOptions& options, const AnalyserSettings& settings, bool dropHarmless, uint32_t width,
                  uint32_t height);

  const OfdOptions* options;
  const AnalyserSettings* settings;
  bool dropHarmless;
  uint32_t width;
  uint32_t height;

  Pyramid pyramid;
  FrameImage* frame = nullptr;  // the frame being analysed

  // Noise filter.
  bool noiseReady = false;
  FrameQueue frameQueue;
  ImagePlane accumulator;

  // Fibre detector.
  bool fiberReady = false;
  ImagePlane table;
  std::vector<FiberCandidate> candidates;
  bool fiberFound = false;
  double centerX = 0.0;
  double centerY = 0.0;
  double fiberRadius = 0.0;
  std::array<double, 4> zoneRadius{};  // A..D, analysis pixels
  double micronsPerPixel = 0.0;        // per analysis pixel

  // Blurring and stability.
  bool blurReady = false;
  std::vector<BlurLevel> blurLevels;
  Histogram intensity{};
  Cumulative intensityCumulative{};
  double contrast = 0.0;
  double threshold = 0.0;
  double blur = 0.0;
  bool blurred = false;
  bool stable = true;

  // Defect detector.
  bool defectReady = false;
  ImagePlane responsePlane;
  ImagePlane labelPlane;
  Rect roi;
  std::array<Corner, 4> neighbours{};
  std::vector<OfdDefect> defects;
  std::vector<int32_t> stack;  // pixel offsets of the region growing

  // Classifier and result.
  uint32_t counts[4][3] = {};
  int32_t conclusion = 0;
  std::vector<OfdDefect> resultDefects;
};

}  // namespace Ofd
