/*
 * Counts gray values or local roughness into 256 bins and reads quantiles from the running totals.
 */
#include "ofd/Histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Ofd {

// Entry i holds the number of pixels below value i, so c needs 257 entries and c[256] is the
// total.
void cumulativeHistogram(const Histogram& h, Cumulative& c)
{
  c[0] = 0;
  for (size_t i = 0; i < 256; ++i)
    c[i + 1] = c[i] + h[i];
}

double histogramQuantile(const Cumulative& c, double q)
{
  q = std::clamp(q, 0.0, 1.0);
  const double total = c[256];
  // An empty histogram gives target 0 and returns 0 before the divisions by total.
  const uint32_t target = static_cast<uint32_t>(std::floor(total * q));
  size_t i = 0;
  while (i < 256 && c[i] < target)
    ++i;
  if (i == 0)
    return 0.0;
  const double p = c[i - 1] / total;
  return static_cast<double>(i) + (q - p) / (c[i] / total - p);
}

void intensityHistogram(const ImagePlane& plane, Histogram& h)
{
  h.fill(0);
  for (uint32_t y = 0; y < plane.height; ++y) {
    const uint8_t* row = plane.row(y);
    for (uint32_t x = 0; x < plane.width; ++x)
      ++h[row[x]];
  }
}

// Bins how far each inner pixel departs from the mean of its opposite neighbours, taking the
// larger direction: neighbours 10 and 13 around 20 give 8.
void secondDifferenceHistogram(const ImagePlane& plane, Histogram& h)
{
  h.fill(0);
  if (plane.width < 3 || plane.height < 3)
    return;
  for (uint32_t y = 1; y + 1 < plane.height; ++y) {
    const uint8_t* up = plane.row(y - 1);
    const uint8_t* row = plane.row(y);
    const uint8_t* down = plane.row(y + 1);
    for (uint32_t x = 1; x + 1 < plane.width; ++x) {
      const int32_t p = row[x];
      const int32_t dh = std::abs(((row[x - 1] + row[x + 1] + 1) >> 1) - p);
      const int32_t dv = std::abs(((up[x] + down[x] + 1) >> 1) - p);
      ++h[static_cast<size_t>(std::max(dh, dv))];
    }
  }
}

}  // namespace Ofd
