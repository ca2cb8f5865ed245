/*
 * Finds the fibre as the square whose inside is darker than the ring around it. The first run in a
 * context builds one candidate per whole radius; each run then refreshes a summed-area table, so a
 * square's sum costs a few lookups at any size. Radii are searched from coarse to fine, and for
 * each radius tried, evaluate searches the centres in the same way. The best radius fixes the zone
 * radii and the pixel scale, all in pixels of the analysis plane.
 */
#include "ofd/FiberDetector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ofd/Whole.h"

namespace Ofd {

namespace {

constexpr int32_t centreSteps[] = {16, 8, 4, 2, 1};
constexpr int32_t radiusSteps[] = {8, 4, 2, 1};

// Candidates stand in steps of one pixel, so neighbouring indices are neighbouring radii, which
// the search in run relies on. A minimum radius above the larger plane side leaves the list empty,
// and no fibre is found.
void initialise(AnalysisContext& context, const ImagePlane& analysis)
{
  context.table = ImagePlane::allocate(analysis.width + 1, analysis.height + 1, PixelTable32);
  const double factor = context.options->pyramidFactor;
  // Radii beyond the plane cannot fit; bounding them keeps the list finite.
  const double largest = std::max(analysis.width, analysis.height);
  // Rounding outwards keeps the whole requested range: 40 to 100 at factor 4 becomes 10 to 25.
  const double rMin = std::max(0.0, std::floor(context.options->minFiberRadius / factor));
  const double rMax = std::min(largest, std::ceil(context.options->maxFiberRadius / factor));
  // Corner offsets count 32-bit table entries, not bytes.
  const uint32_t tableStride = context.table.stride / 4;
  context.candidates.clear();
  for (int32_t r = cutToInt(rMin); r <= cutToInt(rMax); ++r) {
    FiberCandidate candidate;
    candidate.radius = r;
    candidate.outer = SquareRegion(cutToInt(r * 1.1));
    candidate.inner = SquareRegion(r);
    candidate.outer.prepare(tableStride);
    candidate.inner.prepare(tableStride);
    context.candidates.push_back(std::move(candidate));
  }
  context.fiberReady = true;
}

void clearGeometry(AnalysisContext& context)
{
  context.fiberFound = false;
  context.centerX = context.centerY = context.fiberRadius = 0.0;
  context.zoneRadius.fill(0.0);
  context.micronsPerPixel = 0.0;
}

}  // namespace

// Leaves the best centre and score in the candidate and returns whether one beat minContrast.
bool FiberDetector::evaluate(FiberCandidate& c, const ImagePlane& table, int32_t width, int32_t height,
                             double minContrast) const
{
  const int32_t a = c.outer.halfSize();
  const int32_t b = c.inner.halfSize();
  // Keeps the outer square inside the plane for every centre tried. When the plane is too small
  // the window is empty and nothing is found.
  const int32_t margin = (c.outer.boundingBox().right - c.outer.boundingBox().left) / 2;
  const Rect window{margin, margin, width - margin, height - margin};
  c.found = false;
  // The smallest positive normal double, so a score must be positive to count.
  c.bestScore = DBL_MIN;
  Rect pass = window;
  // Areas follow from the half sizes: radius 40 has an outer half size of 44, giving 7744 - 6400 =
  // 1344 ring pixels around 6400 inner ones.
  const double ringArea = 4.0 * a * a - 4.0 * b * b;
  const double innerArea = 4.0 * b * b;
  const uint32_t tableStride = table.stride / 4;
  const uint32_t* base = table.rowAs<const uint32_t>(0);
  for (size_t s = 0; s < std::size(centreSteps); ++s) {
    const int32_t t = centreSteps[s];
    for (int32_t y = pass.top; y < pass.bottom; y += t) {
      const uint32_t* rowAtCentre = base + static_cast<size_t>(y) * tableStride;
      for (int32_t x = pass.left; x < pass.right; x += t) {
        const uint32_t inner = c.inner.sumAt(rowAtCentre + x);
        const uint32_t outer = c.outer.sumAt(rowAtCentre + x);
        // Mean of the ring between the squares minus the mean inside.
        const double score = (static_cast<double>(outer) - static_cast<double>(inner)) / ringArea -
                             static_cast<double>(inner) / innerArea;
        if (score > minContrast && score > c.bestScore) {
          c.bestScore = score;
          c.bestX = x;
          c.bestY = y;
          c.found = true;
        }
      }
    }
    // If the 16-pixel grid finds nothing, the finer steps are not tried.
    if (!c.found || s + 1 == std::size(centreSteps))
      break;
    const int32_t next = centreSteps[s + 1];
    const int32_t bx = static_cast<int32_t>(c.bestX);
    const int32_t by = static_cast<int32_t>(c.bestY);
    // Looks three fine steps to either side of the best centre, so after the 16-pixel pass it
    // covers 24 pixels each way in steps of 8. The added 1 includes the last position, as right
    // and bottom are exclusive.
    pass = Rect{std::max(window.left, bx - 3 * next), std::max(window.top, by - 3 * next),
                std::min(window.right, bx + 3 * next + 1), std::min(window.bottom, by + 3 * next + 1)};
  }
  return c.found;
}

void FiberDetector::run(AnalysisContext& context) const
{
  if (!context.settings->fiberDetection)
    return;
  const ImagePlane& analysis = context.frame->analysis;
  if (!context.fiberReady)
    initialise(context, analysis);

  // The context still holds the last frame's table and geometry, so both are renewed before the
  // search.
  summedAreaTable(analysis, context.table);
  clearGeometry(context);
  for (FiberCandidate& c : context.candidates)
    c.visited = false;

  const int32_t count = static_cast<int32_t>(context.candidates.size());
  const int32_t width = static_cast<int32_t>(analysis.width);
  const int32_t height = static_cast<int32_t>(analysis.height);
  double best = DBL_MIN;
  int32_t lo = 0;
  int32_t hi = count - 1;
  for (int32_t s : radiusSteps) {
    int32_t nextLo = lo;
    for (int32_t i = lo; i <= hi; i += s) {
      FiberCandidate& c = context.candidates[static_cast<size_t>(i)];
      if (c.visited)
        continue;
      c.visited = true;
      if (evaluate(c, context.table, width, height, context.settings->minFiberContrast) && c.bestScore > best) {
        best = c.bestScore;
        context.fiberFound = true;
        context.centerX = c.bestX;
        context.centerY = c.bestY;
        context.fiberRadius = c.radius;
        // The upper bound moves at once, but the lower one waits for the next pass, as this pass
        // is already beyond it. A new best at index 32 with step 8 ends the pass at 56 and starts
        // the next at 8.
        hi = std::min(count - 1, i + 3 * s);
        nextLo = std::max(0, i - 3 * s);
      }
    }
    lo = nextLo;
  }

  if (!context.fiberFound) {
    clearGeometry(context);
    return;
  }
  const OfdOptions& o = *context.options;
  const double r = context.fiberRadius;
  const double d = o.fiberDiameter;
  // Zones keep their proportion to the fibre: with a fibre diameter of 125, a zone B diameter of
  // 120 and a radius of 50, zone B gets radius 48.
  context.zoneRadius = {o.zoneADiameter / d * r, o.zoneBDiameter / d * r, o.zoneCDiameter / d * r,
                        o.zoneDDiameter / d * r};
  // The defect stage needs a zone B square of at least 2 pixels to take the
  // fibre's mean; a smaller (or non-finite) geometry is no usable fibre.
  if (!(context.zoneRadius[IndexB] >= 2.0) || !std::isfinite(context.zoneRadius[IndexB]) ||
      !std::isfinite(context.zoneRadius[IndexD])) {
    clearGeometry(context);
    return;
  }
  // The half is there because a diameter is divided by a radius: 120 / 48 * 0.5 = 1.25.
  context.micronsPerPixel = (o.zoneBDiameter / context.zoneRadius[IndexB]) * 0.5;
}

}  // namespace Ofd
