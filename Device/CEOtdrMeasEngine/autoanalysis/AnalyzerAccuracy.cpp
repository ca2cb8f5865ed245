// Accuracy of level means above the noise and its inverses.
#include <algorithm>
#include <cmath>

#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"

double TAutoAnalyzer::MeanAccuracy(double d, int32_t n)
{
  // A mean of no points is as uncertain as one point.
  if (n < 1)
    n = 1;
  const double y = std::min(2.0 - d, 65.535);
  const double a = 5 * std::log10(1 + std::pow(10.0, 0.2 * y) / std::sqrt(static_cast<double>(n))) + 0.002;
  return std::max(a, 0.002);
}

double TAutoAnalyzer::LevelForAccuracy(double a)
{
  if (a <= 0)
    a = 0.001;
  a = std::min(a, 65.535);
  return 2.0 - 5 * std::log10(std::pow(10.0, 0.2 * a) - 1);
}

double TAutoAnalyzer::LevelForAccuracyAt(double b, double a)
{
  b = std::min(b, 65.535);
  if (a <= 0)
    a = 0.001;
  a = std::min(a, 65.535);
  return 5 * std::log10(std::pow(10.0, 0.2 * b) / (std::pow(10.0, 0.2 * a) - 1));
}

int32_t TAutoAnalyzer::PointsForAccuracy(double d, double a)
{
  double n = std::pow(10.0, 0.4 * (LevelForAccuracy(a) - d));
  n = std::min(n, 32767.0);
  return TruncHeld(n + 0.999);
}

double TAutoAnalyzer::DetectionLevel(double level, int32_t n) const
{
  return PolarLevel + MeanAccuracy(level - FloorLevel, n);
}

int32_t TAutoAnalyzer::WindowForLevel(double level, double a, int32_t lo, int32_t hi) const
{
  int32_t n = PointsForAccuracy(level - FloorLevel, a);
  if (n > 20)
    n = (n - 20) / 2 + 20;
  return std::max(lo, std::min(n, hi));
}

double TAutoAnalyzer::PulseAccuracy() const
{
  double w = 0;
  if (Trace != nullptr)
    w = Trace->FixedParameters->GetPulseWidthAtTime(0);
  // A trace without a pulse width counts as a 1 ns pulse.
  if (w < 1)
    w = 1;
  return 0.5 / std::sqrt(w) + 0.002;
}
