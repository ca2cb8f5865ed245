// Helpers that run stages of the analysis on planes made in the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "endface/EndFaceImage.h"
#include "ofd/AnalysisContext.h"
#include "ofd/FiberDefectAnalyser.h"
#include "ofd/NoiseFilter.h"

namespace ofdtest {

// A context with its own options, fed frame by frame through the noise filter.
class StageBench {
public:
  StageBench(const OfdOptions& options, uint32_t width, uint32_t height)
      : options_(options),
        context_(std::make_unique<Ofd::AnalysisContext>(options_, settings_, options.dropHarmless != 0, width, height))
  {}

  Ofd::AnalysisContext& context() { return *context_; }
  Ofd::FrameImage& frame() { return frame_; }

  // Writes a frame into the next ring slot (pixel(x, y) gives its value) and
  // runs the noise filter, as ofd_analyse does.
  void feed(const std::function<uint8_t(uint32_t, uint32_t)>& pixel)
  {
    frame_ = Ofd::FrameImage();
    frame_.gray = context_->pyramid.nextFrameSlot();
    for (uint32_t y = 0; y < context_->height; ++y)
      for (uint32_t x = 0; x < context_->width; ++x)
        frame_.gray.row(y)[x] = pixel(x, y);
    context_->frame = &frame_;
    Ofd::NoiseFilter().run(*context_);
  }
  void feed(const endface::EndFaceImage& image)
  {
    feed([&](uint32_t x, uint32_t y) { return image.gray(x, y); });
  }

private:
  OfdOptions options_;
  Ofd::AnalyserSettings settings_;
  std::unique_ptr<Ofd::AnalysisContext> context_;
  Ofd::FrameImage frame_;
};

// Descriptor of a rendered image.
inline OfdImage describe(endface::EndFaceImage& image, double frameTime = 0.1)
{
  return OfdImage{
      static_cast<uint32_t>(image.format()), image.width(), image.height(), image.stride(), image.data(), 0, frameTime};
}

// The inspection program's options for scope type 1.
inline OfdOptions scopeOneOptions()
{
  OfdOptions o = Ofd::defaultOptions();
  o.blurLimit = 1.0;
  o.framesAveraged = 4;
  o.minFiberRadius = 42.0;
  o.maxFiberRadius = 48.0;
  o.seedThreshold = 254;
  o.growThreshold = 253;
  return o;
}

}  // namespace ofdtest
