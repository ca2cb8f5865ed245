// A fixed pattern on the backscatter of a fibre: the coherent fading of a
// narrow laser over about half a pulse, or a slow wander of the fibre's
// scattering between events. It is a factor on the backscatter power, the
// same in every shot, so averaging does not make it smaller.
#pragma once

#include <cstdint>
#include <vector>

class BackscatterRipple {
public:
  BackscatterRipple() = default;
  // White Gaussian levels smoothed by a Gaussian of lengthNs (one-way time,
  // its standard deviation) and scaled to rmsDb on the 5 x log10 scale,
  // over one-way times [fromNs, toNs]. rmsDb or lengthNs 0: no ripple.
  BackscatterRipple(double rmsDb, double lengthNs, double fromNs, double toNs, uint64_t seed);

  bool Empty() const { return levels_.empty(); }
  // The ripple in dB at one-way time t (0 outside the covered times).
  double LevelAt(double t) const;
  // The factor on the backscatter power at t: 10^(level / 5).
  double FactorAt(double t) const;

private:
  double startNs_ = 0.0;
  double stepNs_ = 1.0;
  std::vector<double> levels_;
};
