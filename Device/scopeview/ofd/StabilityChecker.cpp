/*
 * Judges whether the image held still by comparing the newest and oldest queued frames, unshifted
 * and shifted by one pixel in four directions. The noise filter must have filled the queue first.
 */
#include "ofd/StabilityChecker.h"

#include <cmath>

namespace Ofd {

// The one-pixel border is skipped because every shift needs a neighbour. A larger step samples
// fewer pixels.
ShiftSums frameShiftSsd(const ImagePlane& newest, const ImagePlane& oldest, uint32_t step)
{
  ShiftSums total;
  if (newest.width < 3 || newest.height < 3)
    return total;
  for (uint32_t y = 1; y < newest.height - 1; y += step) {
    const uint8_t* ra = newest.row(y);
    const uint8_t* up = oldest.row(y - 1);
    const uint8_t* rb = oldest.row(y);
    const uint8_t* down = oldest.row(y + 1);
    // Row sums fit 32 bits; the totals are 64-bit.
    uint32_t su = 0, sl = 0, sc = 0, sr = 0, sd = 0;
    for (uint32_t x = 1; x < newest.width - 1; x += step) {
      const int32_t p = ra[x];
      const int32_t du = p - up[x], dl = p - rb[x - 1], dc = p - rb[x], dr = p - rb[x + 1], dd = p - down[x];
      su += static_cast<uint32_t>(du * du);
      sl += static_cast<uint32_t>(dl * dl);
      sc += static_cast<uint32_t>(dc * dc);
      sr += static_cast<uint32_t>(dr * dr);
      sd += static_cast<uint32_t>(dd * dd);
    }
    total.up += su;
    total.left += sl;
    total.centre += sc;
    total.right += sr;
    total.down += sd;
  }
  return total;
}

void StabilityChecker::run(AnalysisContext& context) const
{
  context.stable = true;
  const int32_t averaged = context.options->framesAveraged;
  // Without averaging, or until the queue is full, the image counts as stable.
  if (averaged <= 1 || context.frameQueue.size() < static_cast<size_t>(averaged))
    return;
  const ShiftSums s = frameShiftSsd(context.frameQueue.back(), context.frameQueue.front(), 2);
  // The unshifted sum must be strictly smallest, so a uniform image, with all sums equal, counts
  // as unstable.
  if (!(s.centre < s.up && s.centre < s.left && s.centre < s.right && s.centre < s.down)) {
    context.stable = false;
    return;
  }
  // Sub-pixel position of the minimum of the sums.
  const double c = static_cast<double>(s.centre);
  const double l = static_cast<double>(s.left), r = static_cast<double>(s.right);
  const double u = static_cast<double>(s.up), d = static_cast<double>(s.down);
  // Fits a parabola through three sums; the strict test above keeps the divisor positive. Sums 40,
  // 10 and 20 give 0.5 * 20 / 40 = 0.25 pixels.
  const double dx = 0.5 * (l - r) / (l + r - 2 * c);
  const double dy = 0.5 * (u - d) / (u + d - 2 * c);
  context.stable = std::sqrt(dx * dx + dy * dy) < 0.75;
}

}  // namespace Ofd
