/*
 * Finds defects in a frame in three steps: a response plane that rates each pixel by gradient and
 * by difference from a reference brightness, seeds where the response is high, and regions grown
 * from the seeds. Each step reads what the one before left in the context, so their order is
 * fixed. The results are the defect list and a label plane in which the pixels of a listed defect
 * carry its label. The planes are allocated on the first run and reused while defectReady stays
 * set.
 */
#include "ofd/DefectDetector.h"

#include <algorithm>
#include <cstdint>

#include "ofd/Whole.h"

namespace Ofd {

namespace {

// Label plane values below the first defect label.
constexpr uint8_t labelFree = 0;
// The order of these values matters: growing accepts any label up to labelSeed, so excluded pixels
// and defect labels have to stay above it.
constexpr uint8_t labelSeed = 1;
constexpr uint8_t labelExcluded = 2;
constexpr int32_t firstLabel = 3;
// Labels are stored in 8-bit pixels, which leaves 3 to 255 for defects, 253 in all.
constexpr int32_t lastLabel = 255;

void initialise(AnalysisContext& context, const ImagePlane& analysis)
{
  context.responsePlane = ImagePlane::allocate(analysis.width, analysis.height, PixelGray8);
  context.labelPlane = ImagePlane::allocate(analysis.width, analysis.height, PixelGray8);
  // Left, up, right and down only: pixels that touch just at a corner are not joined.
  context.neighbours = {Corner{-1, 0}, Corner{0, -1}, Corner{1, 0}, Corner{0, 1}};
  context.stack.reserve(static_cast<size_t>(analysis.width) * analysis.height);
  context.defectReady = true;
}

// Mean of the pixels of a rectangle clamped to the plane; 0 when it is empty.
int32_t clampedMean(const ImagePlane& table, int32_t w, int32_t h, Rect r, const Rect* hole = nullptr)
{
  r = Rect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, w), std::min(r.bottom, h)};
  if (r.right <= r.left || r.bottom <= r.top)
    return 0;
  int64_t sum = tableSum(table, r.left, r.top, r.right, r.bottom);
  int64_t area = int64_t{r.right - r.left} * (r.bottom - r.top);
  if (hole != nullptr) {
    // The hole is cut to the rectangle first, so that only sum and area really inside it are taken
    // off. A 10 x 10 rectangle with sum 5000 and a 4 x 4 hole with sum 800 gives 4200 / 84 = 50.
    const Rect k{std::clamp(hole->left, r.left, r.right), std::clamp(hole->top, r.top, r.bottom),
                 std::clamp(hole->right, r.left, r.right), std::clamp(hole->bottom, r.top, r.bottom)};
    if (k.right > k.left && k.bottom > k.top) {
      sum -= tableSum(table, k.left, k.top, k.right, k.bottom);
      area -= int64_t{k.right - k.left} * (k.bottom - k.top);
    }
  }
  // A hole that covers the whole rectangle leaves no area; the mean is then 0 and nothing is
  // divided.
  return area > 0 ? static_cast<int32_t>(sum / area) : 0;
}

void computeResponse(AnalysisContext& context, const ImagePlane& analysis, int32_t cx, int32_t cy, int32_t meanInside,
                     int32_t meanOutside)
{
  const Rect& roi = context.roi;
  const ImagePlane& response = context.responsePlane;
  // Pixels skipped below keep this 0 and so cannot exceed a threshold as leftovers of an earlier
  // frame.
  fill(view(response, roi.left, roi.top, roi.right, roi.bottom), 0);
  const double rB = context.zoneRadius[IndexB];
  // Squared limits spare a root per pixel. With a zone B radius of 100, pixels nearer than 90 are
  // compared with the inner mean and those beyond 120, up to the zone D radius, with the outer
  // mean. The ring between, around the fibre's edge, is left out.
  const int64_t g = cutToInt(rB * 0.9);
  const int64_t b = cutToInt(rB * 1.2);
  const int64_t d = cutToInt(context.zoneRadius[IndexD]);
  const int64_t gradientWeight = context.options->gradientWeight;
  const int64_t contrastWeight = context.options->contrastWeight;
  // One pixel is left free on each side because the gradient reads all four neighbours.
  for (int32_t y = roi.top + 1; y < roi.bottom - 1; ++y) {
    const uint8_t* up = analysis.row(static_cast<uint32_t>(y - 1));
    const uint8_t* row = analysis.row(static_cast<uint32_t>(y));
    const uint8_t* down = analysis.row(static_cast<uint32_t>(y + 1));
    uint8_t* out = response.row(static_cast<uint32_t>(y));
    const int64_t dy = y - cy;
    for (int32_t x = roi.left + 1; x < roi.right - 1; ++x) {
      const int64_t dx = x - cx;
      const int64_t rho2 = dx * dx + dy * dy;
      const int32_t p = row[x];
      int32_t diff;
      if (rho2 < g * g)
        diff = meanInside - p;
      else if (b * b < rho2 && rho2 <= d * d)
        diff = meanOutside - p;
      else
        continue;
      // Brighter than the fibre's mean is no defect on the fibre.
      if (rho2 < g * g && diff < 0)
        continue;
      const int64_t gx = row[x + 1] - row[x - 1];
      const int64_t gy = down[x] - up[x];
      // The difference is squared, so outside the fibre brighter and darker pixels count alike.
      // Weights of 64 for the gradient and 128 for the contrast, with gx 20, gy 10 and diff -16,
      // give (500 * 64 + 128 * 256) / 256 = 253.
      const int64_t r = ((gx * gx + gy * gy) * gradientWeight + contrastWeight * diff * diff) / 256;
      // Larger responses are held at 255; a plain cast would wrap a strong one round to a small
      // value.
      out[x] = static_cast<uint8_t>(std::min<int64_t>(r, 255));
    }
  }
}

void markSeeds(AnalysisContext& context)
{
  const Rect& roi = context.roi;
  const Rect inner{roi.left + 1, roi.top + 1, roi.right - 1, roi.bottom - 1};
  // The excluded surround stops the growing, which makes no bounds checks of its own. Labels
  // inside are all rewritten below, so nothing remains from the last frame.
  fillOutside(context.labelPlane, inner, labelExcluded);
  const uint8_t seed = context.options->seedThreshold;
  for (int32_t y = inner.top; y < inner.bottom; ++y) {
    const uint8_t* response = context.responsePlane.row(static_cast<uint32_t>(y));
    uint8_t* label = context.labelPlane.row(static_cast<uint32_t>(y));
    for (int32_t x = inner.left; x < inner.right; ++x)
      label[x] = response[x] > seed ? labelSeed : labelFree;
  }
}

void growRegions(AnalysisContext& context)
{
  const Rect& roi = context.roi;
  const ImagePlane& labels = context.labelPlane;
  const ImagePlane& response = context.responsePlane;
  // One set of offsets and indexes serves both planes. That works because they are allocated with
  // the same size and format and so share a stride.
  const int32_t stride = static_cast<int32_t>(labels.stride);
  const uint8_t grow = context.options->growThreshold;
  int32_t offsets[4];
  for (size_t n = 0; n < 4; ++n)
    offsets[n] = context.neighbours[n].y * stride + context.neighbours[n].x;
  uint8_t* labelBase = labels.data;
  const uint8_t* responseBase = response.data;

  context.defects.clear();
  for (int32_t y = roi.top; y < roi.bottom; ++y) {
    for (int32_t x = roi.left; x < roi.right; ++x) {
      const int32_t start = y * stride + x;
      if (labelBase[start] != labelSeed)
        continue;
      // The label follows from the length of the list, so a region rejected as too small frees its
      // label for the next one.
      const int32_t value = static_cast<int32_t>(context.defects.size()) + firstLabel;
      // When the labels run out the scan ends, and the remaining seeds are not listed.
      if (value > lastLabel)
        return;
      const uint8_t label = static_cast<uint8_t>(value);
      // Right and bottom are exclusive, so a single pixel has a box of 1 x 1.
      OfdDefect defect{x, y, x + 1, y + 1, label, 0, 0.0, 0, 0};
      context.stack.clear();
      context.stack.push_back(start);
      // Region pixels are labelled Excluded (2) outside the inner rectangle,
      // so growing never leaves the region of interest.
      while (!context.stack.empty()) {
        const int32_t at = context.stack.back();
        context.stack.pop_back();
        // A pixel can be pushed by several neighbours before it is labelled; skipping the repeats
        // keeps the area right.
        if (labelBase[at] == label)
          continue;
        labelBase[at] = label;
        ++defect.area;
        const int32_t px = at % stride;
        const int32_t py = at / stride;
        defect.left = std::min(defect.left, px);
        defect.top = std::min(defect.top, py);
        defect.right = std::max(defect.right, px + 1);
        defect.bottom = std::max(defect.bottom, py + 1);
        for (int32_t o : offsets) {
          const int32_t next = at + o;
          // A neighbour only has to pass growThreshold, while the start of a region had to pass
          // seedThreshold.
          if (responseBase[next] > grow && labelBase[next] <= labelSeed)
            context.stack.push_back(next);
        }
      }
      if (defect.area >= context.settings->minDefectArea) {
        context.defects.push_back(defect);
        continue;
      }
      // A rejected region becomes excluded, so its pixels neither start a region again nor join a
      // later one, and its label can be reused.
      for (int32_t ry = defect.top; ry < defect.bottom; ++ry) {
        uint8_t* row = labels.row(static_cast<uint32_t>(ry));
        for (int32_t rx = defect.left; rx < defect.right; ++rx)
          if (row[rx] == label)
            row[rx] = labelExcluded;
      }
    }
  }
}

}  // namespace

void DefectDetector::run(AnalysisContext& context) const
{
  if (!context.settings->defectDetection)
    return;
  const ImagePlane& analysis = context.frame->analysis;
  if (!context.defectReady)
    initialise(context, analysis);

  if (!context.fiberFound || context.blurred || !context.stable) {
    // Empties the results, so that nothing from the previous frame is taken for a finding in this
    // one.
    fill(context.responsePlane, 0);
    fill(context.labelPlane, 0);
    context.defects.clear();
    return;
  }

  const int32_t w = static_cast<int32_t>(analysis.width);
  const int32_t h = static_cast<int32_t>(analysis.height);
  const int32_t cx = cutToInt(context.centerX);
  const int32_t cy = cutToInt(context.centerY);
  const int32_t rD = cutToInt(context.zoneRadius[IndexD]);
  // The region is cut at the picture's edges. The classifier compares its middle with the centre
  // to tell whether zone D fits into the picture.
  context.roi = Rect{std::max(cx - rD, 0), std::max(cy - rD, 0), std::min(cx + rD, w), std::min(cy + rD, h)};

  // Reference levels: the mean inside the fibre and the mean of the region
  // of interest around the fibre's outer square.
  const double rB = context.zoneRadius[IndexB];
  // The corners of this square lie at about 0.85 of the zone B radius, still within the 0.9 that
  // computeResponse treats as the inside.
  const int32_t a = cutToInt(rB * 0.6);
  const int32_t meanInside = clampedMean(context.table, w, h, Rect{cx - a, cy - a, cx + a, cy + a});
  const int32_t b = cutToInt(rB * 1.2);
  // The hole keeps the fibre and its edge out of the outer mean. Both means use context.table,
  // which therefore has to belong to the current frame.
  const Rect outerSquare{cx - b, cy - b, cx + b, cy + b};
  const int32_t meanOutside = clampedMean(context.table, w, h, context.roi, &outerSquare);

  computeResponse(context, analysis, cx, cy, meanInside, meanOutside);
  markSeeds(context);
  growRegions(context);
}

}  // namespace Ofd
