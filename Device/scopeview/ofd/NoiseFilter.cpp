/*
 * Averages the last frames and builds the smaller pyramid levels, the last of which becomes the
 * analysis plane. A running sum per pixel gains the new frame and loses the oldest, so the cost
 * does not grow with the number of frames.
 */
#include "ofd/NoiseFilter.h"

namespace Ofd {

void NoiseFilter::run(AnalysisContext& context) const
{
  const int32_t averaged = context.options->framesAveraged;
  FrameImage& frame = *context.frame;
  if (!context.noiseReady) {
    if (averaged > 1) {
      context.accumulator = ImagePlane::allocate(context.width, context.height, PixelSigned16);
      fill(context.accumulator, 0);
    }
    context.noiseReady = true;
  }

  if (averaged > 1) {
    // Once full, the queue briefly holds one frame too many, until the oldest is subtracted and
    // dropped.
    context.frameQueue.push_back(frame.gray.lend());
    const ImagePlane& acc = context.accumulator;
    for (uint32_t y = 0; y < context.height; ++y) {
      const uint8_t* in = frame.gray.row(y);
      int16_t* sum = acc.rowAs<int16_t>(y);
      for (uint32_t x = 0; x < context.width; ++x)
        sum[x] = static_cast<int16_t>(sum[x] + in[x]);
    }
    if (context.frameQueue.size() > static_cast<size_t>(averaged)) {
      const ImagePlane& oldest = context.frameQueue.front();
      for (uint32_t y = 0; y < context.height; ++y) {
        const uint8_t* out = oldest.row(y);
        int16_t* sum = acc.rowAs<int16_t>(y);
        for (uint32_t x = 0; x < context.width; ++x)
          sum[x] = static_cast<int16_t>(sum[x] - out[x]);
      }
      context.frameQueue.pop_front();
    }
    // Mean of the queued frames, rounded half up.
    const int32_t n = static_cast<int32_t>(context.frameQueue.size());
    const ImagePlane level0 = context.pyramid.level(0);
    for (uint32_t y = 0; y < context.height; ++y) {
      const int16_t* sum = acc.rowAs<const int16_t>(y);
      uint8_t* out = level0.row(y);
      for (uint32_t x = 0; x < context.width; ++x)
        out[x] = static_cast<uint8_t>((sum[x] + n / 2) / n);
    }
  }

  // Each level is made from the one before, so the order must run from large to small.
  for (size_t k = 1; k < context.pyramid.levelCount(); ++k)
    halfScale(context.pyramid.level(k - 1), context.pyramid.level(k));
  frame.analysis = context.pyramid.level(context.pyramid.levelCount() - 1);
}

}  // namespace Ofd
