// 256-bin histograms, their cumulative form and interpolated quantiles.
#pragma once

#include <array>
#include <cstdint>

#include "ofd/ImagePlane.h"

namespace Ofd {

using Histogram = std::array<uint32_t, 256>;
using Cumulative = std::array<uint32_t, 257>;

// C[0] = 0, C[i + 1] = C[i] + h[i].
void cumulativeHistogram(const Histogram& h, Cumulative& c);
// Quantile q (clamped to [0, 1]) interpolated within its bin.
double histogramQuantile(const Cumulative& c, double q);
// Every pixel of an 8-bit plane.
void intensityHistogram(const ImagePlane& plane, Histogram& h);
// max(|mean(left, right) - p|, |mean(up, down) - p|) of every inner pixel.
void secondDifferenceHistogram(const ImagePlane& plane, Histogram& h);

}  // namespace Ofd
