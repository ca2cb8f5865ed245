// Measurements on a curve for the tests: straight-line fits of the level
// over a stretch of points, and the reflectance a peak stands for.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Levels (5 x log10) of a curve in span units; non-positive values give a
// level far below anything measured.
inline std::vector<double> CurveLevels(const std::vector<double>& samples)
{
  std::vector<double> levels(samples.size());
  for (size_t i = 0; i < samples.size(); ++i)
    levels[i] = samples[i] > 0.0 ? 5.0 * std::log10(samples[i]) : -99.0;
  return levels;
}

// Least-squares line level = a + b x over points [first, last], x in km.
struct LineFit {
  double intercept = 0.0;
  double slope = 0.0;       // dB per km
  double slopeError = 0.0;  // standard error of the slope
  double residual = 0.0;    // standard deviation of the residuals
  double meanX = 0.0;
  double sxx = 0.0;
  int32_t count = 0;

  double At(double x) const { return intercept + slope * x; }
  // Standard error of the line's value at x.
  double ErrorAt(double x) const
  {
    return count > 2 ? residual * std::sqrt(1.0 / count + (x - meanX) * (x - meanX) / sxx) : 1e9;
  }
};

// kmPerPoint converts point indices to km.
inline LineFit FitLine(const std::vector<double>& levels, int64_t first, int64_t last, double kmPerPoint)
{
  LineFit fit;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, static_cast<int64_t>(levels.size()) - 1);
  if (last - first < 2)
    return fit;
  double sx = 0, sy = 0;
  for (int64_t i = first; i <= last; ++i) {
    sx += i * kmPerPoint;
    sy += levels[static_cast<size_t>(i)];
  }
  fit.count = static_cast<int32_t>(last - first + 1);
  fit.meanX = sx / fit.count;
  const double my = sy / fit.count;
  double sxy = 0;
  for (int64_t i = first; i <= last; ++i) {
    const double dx = i * kmPerPoint - fit.meanX;
    fit.sxx += dx * dx;
    sxy += dx * (levels[static_cast<size_t>(i)] - my);
  }
  fit.slope = sxy / fit.sxx;
  fit.intercept = my - fit.slope * fit.meanX;
  double ss = 0;
  for (int64_t i = first; i <= last; ++i) {
    const double r = levels[static_cast<size_t>(i)] - fit.At(i * kmPerPoint);
    ss += r * r;
  }
  fit.residual = std::sqrt(ss / (fit.count - 2));
  fit.slopeError = fit.residual / std::sqrt(fit.sxx);
  return fit;
}

// Reflectance in dB of a peak heightDb above the backscatter (one-way dB
// scale) for a pulse of pulseNs and a backscatter coefficient bcDb at 1 ns:
// R = BC + 10 log10(W) + 10 log10(10^(H/5) - 1).
inline double ReflectanceFromPeak(double heightDb, double pulseNs, double bcDb)
{
  return bcDb + 10.0 * std::log10(pulseNs) + 10.0 * std::log10(std::pow(10.0, heightDb / 5.0) - 1.0);
}

inline double Mean(const std::vector<double>& v, int64_t first, int64_t last)
{
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, static_cast<int64_t>(v.size()) - 1);
  double s = 0;
  for (int64_t i = first; i <= last; ++i)
    s += v[static_cast<size_t>(i)];
  return last >= first ? s / static_cast<double>(last - first + 1) : 0.0;
}

inline double StdDev(const std::vector<double>& v, int64_t first, int64_t last)
{
  const double m = Mean(v, first, last);
  double s = 0;
  for (int64_t i = first; i <= last; ++i)
    s += (v[static_cast<size_t>(i)] - m) * (v[static_cast<size_t>(i)] - m);
  return std::sqrt(s / static_cast<double>(last - first));
}
