/*
 * Turns one camera frame into a defect verdict. A call validates the images, copies the frame as
 * gray into a slot of the pyramid, runs six stages in order and scales their findings back to
 * full-image pixels. The stages talk only through the AnalysisContext, which lives on between
 * calls because averaging needs earlier frames. New options or another image size discard it, and
 * averaging then starts again from an empty queue.
 */
#include "ofd/FiberDefectAnalyser.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "ofd/LabelImage.h"
#include "ofd/StandardZones.h"
#include "ofd/Whole.h"

namespace Ofd {

namespace {

// Gray value of a blue-green-red pixel: BT.601 luma in 14-bit fixed point.
inline uint8_t luma(const uint8_t* bgr)
{
  // The weights add up to 16384, which is 2^14, so white stays 255 and the cast loses nothing.
  // Adding 8192 rounds to the nearest value.
  return static_cast<uint8_t>((1868u * bgr[0] + 9617u * bgr[1] + 4899u * bgr[2] + 8192u) >> 14);
}

// The noise filter's 16-bit accumulator holds at most 128 frames of 255.
constexpr int32_t maxFramesAveraged = 128;

}  // namespace

// The radii are in full-image pixels; the fibre detector divides them by pyramidFactor. Fields not
// assigned here keep the zero from the initialiser.
OfdOptions defaultOptions()
{
  OfdOptions o{};
  o.blurLimit = 4.0;
  setStandardZones(o, false);
  o.pyramidFactor = 1;
  o.framesAveraged = 1;
  o.minFiberRadius = 40.0;
  o.maxFiberRadius = 100.0;
  o.gradientWeight = 256;
  o.contrastWeight = 64;
  o.seedThreshold = 152;
  o.growThreshold = 104;
  o.dropHarmless = 1;
  return o;
}

std::string stageFailureMessage(const char* stage, double timeMs)
{
  return "There is an exception during execution of '" + std::string(stage) + "' algorithm! " +
         "Time = " + std::to_string(static_cast<int64_t>(timeMs)) + " ms.";
}

FiberDefectAnalyser::FiberDefectAnalyser() : options_(defaultOptions()) {}

// A refusal returns before anything changes, so the previous options stay in force. A
// framesAveraged of 0 or less is accepted and acts like 1, no averaging.
int32_t FiberDefectAnalyser::setOptions(const OfdOptions& options)
{
  // Below factor 1 the pyramid has no level to analyse; above 128 frames the
  // accumulator overflows.
  if (options.pyramidFactor < 1 || options.framesAveraged > maxFramesAveraged)
    return -1;
  options_ = options;
  dropHarmless_ = options.dropHarmless != 0;
  options_.dropHarmless = dropHarmless_ ? 1 : 0;
  // The context's tables and frame queue were sized from the old options, so the next analyse must
  // build a new one.
  width_ = height_ = 0;
  context_.reset();
  return 0;
}

// Replaces whatever a stage throws with one error that names the stage and the frame time; analyse
// turns it into -1.
template <class Stage>
void FiberDefectAnalyser::runStage(const char* name, const Stage& stage, AnalysisContext& context)
{
  try {
    stage.run(context);
  } catch (...) {
    throw std::runtime_error(stageFailureMessage(name, context.frame->timeMs));
  }
}

int32_t FiberDefectAnalyser::analyse(const OfdImage& image, OfdResult& result, OfdImage* labelImage,
                                     const OfdImage* mask)
{
  // Format 1 has one gray byte per pixel, format 2 three bytes in blue-green-red order.
  if (image.format != 1 && image.format != 2)
    return -4;
  if (image.pixels == nullptr && image.width > 0 && image.height > 0)
    return -2;
  // The mask is checked before the frame takes a ring slot, so a refused
  // call leaves the averaged frames intact.
  if (mask != nullptr) {
    // A mask has format 3 and must match the frame's size, since it is wrapped without scaling.
    if (mask->format != 3)
      return -4;
    if (mask->width != image.width || mask->height != image.height)
      return -5;
  }

  try {
    // If building the context throws, context_ stays null, so the next call tries again even at
    // the same size.
    if (!context_ || image.width != width_ || image.height != height_) {
      context_.reset();
      width_ = image.width;
      height_ = image.height;
      context_ = std::make_unique<AnalysisContext>(options_, settings_, dropHarmless_, width_, height_);
    }
    AnalysisContext& context = *context_;

    FrameImage frame;
    frame.timeMs = image.frameTime * 1000;
    // Without averaging this slot is pyramid level 0 itself; otherwise it is a ring slot that the
    // noise filter averages into level 0.
    frame.gray = context.pyramid.nextFrameSlot();
    for (uint32_t y = 0; y < image.height; ++y) {
      const uint8_t* in = image.pixels + static_cast<size_t>(y) * image.stride;
      uint8_t* out = frame.gray.row(y);
      if (image.format == 1) {
        std::memcpy(out, in, image.width);
      } else {
        for (uint32_t x = 0; x < image.width; ++x)
          out[x] = luma(in + 3 * x);
      }
    }
    if (mask != nullptr)
      frame.mask = ImagePlane::wrap(mask->width, mask->height, mask->stride, PixelMask32, mask->pixels);

    // The order matters: the noise filter sets the analysis plane that the fibre detector reads
    // and fills the queue that the stability checker compares.
    context.frame = &frame;
    runStage("_noiseFilter", _noiseFilter, context);
    runStage("_fiberDetector", _fiberDetector, context);
    runStage("_blurringDetector", _blurringDetector, context);
    runStage("_stabilityChecker", _stabilityChecker, context);
    runStage("_defectDetector", _defectDetector, context);
    runStage("_defectClassifier", _defectClassifier, context);
    fillResult(result);
    // The frame is a local of this call, so the pointer must not outlive it; the catch block
    // clears it too.
    context.frame = nullptr;

    if (labelImage != nullptr) {
      // The label image is checked after the stages, so a refusal here comes with a filled result
      // and a frame already counted in the average.
      if (labelImage->format != 1)
        return -4;
      if (labelImage->width != image.width || labelImage->height != image.height)
        return -5;
      if (labelImage->pixels == nullptr && image.width > 0 && image.height > 0)
        return -2;
      writeLabels(*labelImage);
    }
  } catch (...) {
    if (context_)
      context_->frame = nullptr;
    return -1;
  }
  return 0;
}

void FiberDefectAnalyser::fillResult(OfdResult& r) const
{
  const AnalysisContext& c = *context_;
  const int32_t f = options_.pyramidFactor;
  r.stable = c.stable ? 1 : 0;
  r.sharp = c.blurred ? 0 : 1;
  r.blur = c.blur;
  r.fiberFound = c.fiberFound ? 1 : 0;
  r.centerX = cutToInt(c.centerX * f);
  r.centerY = cutToInt(c.centerY * f);
  r.zoneARadius = cutToInt(c.zoneRadius[IndexA] * f);
  r.zoneBRadius = cutToInt(c.zoneRadius[IndexB] * f);
  r.zoneCRadius = cutToInt(c.zoneRadius[IndexC] * f);
  r.zoneDRadius = cutToInt(c.zoneRadius[IndexD] * f);
  r.micronsPerPixel = c.micronsPerPixel / f;

  // The result only points into this vector, so its defects last until the next analyse, a change
  // of options or the end of the analyser.
  std::vector<OfdDefect>& out = context_->resultDefects;
  out.clear();
  for (OfdDefect d : c.defects) {
    d.left *= f;
    d.top *= f;
    d.right *= f;
    d.bottom *= f;
    // Lengths scale by the factor and areas by its square: at factor 4 a left edge of 25 becomes
    // 100 and an area of 10 becomes 160.
    d.area *= f * f;
    out.push_back(d);
  }
  r.defectCount = static_cast<uint32_t>(out.size());
  r.defects = out.empty() ? nullptr : out.data();
  std::memcpy(r.counts, c.counts, sizeof r.counts);
  r.conclusion = c.conclusion;
}

void FiberDefectAnalyser::writeLabels(OfdImage& labelImage) const
{
  writeLabelImage(context_->labelPlane, static_cast<uint32_t>(options_.pyramidFactor), labelImage);
}

}  // namespace Ofd
