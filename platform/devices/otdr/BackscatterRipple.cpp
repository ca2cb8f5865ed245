/*
 * Builds a table of smoothed random levels once and reads it back by linear interpolation. The
 * constructor draws white noise from the seed, smooths it with GaussianKernel and scales it into
 * levels_, so equal arguments give an equal pattern. Unusable arguments leave levels_ empty, which
 * LevelAt and FactorAt take as no ripple.
 */
#include "otdr/BackscatterRipple.h"

#include <algorithm>
#include <cmath>

#include "otdr/GaussianNoise.h"

namespace {

// Grid points per correlation length, and the most a field holds.
constexpr double PointsPerLength = 4.0;
constexpr double MaxGridPoints = 4.0e6;

std::vector<double> GaussianKernel(double sigmaPoints)
{
  const int32_t radius = std::max(1, static_cast<int32_t>(std::ceil(3.0 * sigmaPoints)));
  std::vector<double> k(static_cast<size_t>(2 * radius + 1));
  double squares = 0.0;
  for (int32_t j = -radius; j <= radius; ++j) {
    const double v = std::exp(-0.5 * (j / sigmaPoints) * (j / sigmaPoints));
    k[static_cast<size_t>(j + radius)] = v;
    squares += v * v;
  }
  // Unit variance of the smoothed white noise.
  for (double& v : k)
    v /= std::sqrt(squares);
  return k;
}

}  // namespace

BackscatterRipple::BackscatterRipple(double rmsDb, double lengthNs, double fromNs, double toNs, uint64_t seed)
{
  if (!(rmsDb > 0.0) || !(lengthNs > 0.0) || !(toNs > fromNs))
    return;
  // A length of 100 ns over 100000 ns gives a 25 ns step and a kernel of 25 points; the second
  // term widens the step only when the range would need more than MaxGridPoints.
  stepNs_ = std::max(lengthNs / PointsPerLength, (toNs - fromNs) / MaxGridPoints);
  startNs_ = fromNs;
  const std::vector<double> kernel = GaussianKernel(lengthNs / stepNs_);
  const int32_t radius = static_cast<int32_t>(kernel.size() / 2);
  // The extra two points cover a partly filled last step and keep the table at three points or
  // more, which LevelAt relies on when it subtracts 2 from the size.
  const int32_t n = static_cast<int32_t>(std::ceil((toNs - fromNs) / stepNs_)) + 2;
  // The white noise runs a kernel's width beyond both ends, so the field is
  // as smooth there as inside.
  GaussianNoise noise(seed);
  std::vector<double> white(static_cast<size_t>(n + 2 * radius));
  for (double& w : white)
    w = noise.Next();
  levels_.assign(static_cast<size_t>(n), 0.0);
  for (int32_t i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int32_t j = 0; j < static_cast<int32_t>(kernel.size()); ++j)
      sum += kernel[static_cast<size_t>(j)] * white[static_cast<size_t>(i + j)];
    levels_[static_cast<size_t>(i)] = rmsDb * sum;
  }
}

double BackscatterRipple::LevelAt(double t) const
{
  if (levels_.empty())
    return 0.0;
  const double x = (t - startNs_) / stepNs_;
  // The negated test also turns away a NaN time.
  if (!(x >= 0.0) || x > static_cast<double>(levels_.size() - 1))
    return 0.0;
  // At exactly the last point the index steps back by one and f becomes 1, so i + 1 stays inside
  // the table.
  const size_t i = std::min(static_cast<size_t>(x), levels_.size() - 2);
  const double f = x - static_cast<double>(i);
  return levels_[i] + f * (levels_[i + 1] - levels_[i]);
}

double BackscatterRipple::FactorAt(double t) const { return levels_.empty() ? 1.0 : std::pow(10.0, LevelAt(t) / 5.0); }
