// The averaged curve an acquisition delivers: one value per point, in span
// units above the dark level (noise makes values near 0 negative).
#pragma once

#include <cstdint>
#include <vector>

struct BackscatterCurve {
  std::vector<double> samples;
  double startNs = 0.0;    // one-way time of the first point
  double spacingNs = 0.0;  // one-way time between points
  int32_t averages = 1;
  double darkLevel = 0.0;   // fraction of full scale
  double quantum = 0.0;     // resolution of the summed converter codes, span units
  double noiseSigma = 0.0;  // noise of the averaged curve, span units

  double TimeOfPoint(double i) const { return startNs + i * spacingNs; }
  double PointOfTime(double t) const { return (t - startNs) / spacingNs; }
};
