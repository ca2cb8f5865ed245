/*
 * Closed formulas on plain numbers, with guards that keep roots, logarithms and divisions defined.
 */
#include "analysis/DetectorFormulas.h"

#include <algorithm>
#include <cmath>
#include <utility>

double RampRms(double a, double x, double y)
{
  // The mean square of a line falling from a to a - r: a = 3 and r = 3 give 9 - 9 + 3 = 3.
  const double r = x * y;
  // Never negative in exact arithmetic; rounding must not make it NaN.
  return std::sqrt(std::max(0.0, a * a - a * r + r * r / 3));
}

double ReflectionHeightTerm(double a, double b, double q)
{
  if (a * b <= 0)
    return 0;
  const double v = a * b + 1 - a * a * q;
  return v > 0 ? 5 * std::log10(v) : 0;
}

double PulseResponse(double a, double b, double q)
{
  if (a == 0)
    return 0;
  const double u = 0.8333333333333334 * std::min(a, q);
  const double rise = 1 - std::pow(10.0, -0.2 * a * b);
  // The limit for u towards 0, where a / u would divide by zero.
  if (u == 0)
    return rise;
  return rise * (a / u) * (1 - std::exp(-u / a));
}

void SwapValues(double& a, double& b) { std::swap(a, b); }
