#include "analysis/LineGeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

void CalcLineCoefficients(double x1, double y1, double x2, double y2, double& slope, double& intercept)
{
  if (y1 != y2 && x1 != x2) {
    slope = (y1 - y2) / (x1 - x2);
    intercept = (y1 * x2 - y2 * x1) / (x2 - x1);
  } else {
    slope = 0;
    intercept = y1;
  }
}

int32_t ClipLineToRect(double& x1, double& y1, double& x2, double& y2, double xmin, double ymin, double xmax,
                       double ymax)
{
  double k = 0;
  double q = 0;
  CalcLineCoefficients(x1, y1, x2, y2, k, q);
  if (y2 < y1)
    std::swap(y1, y2);
  if (ymax < y1 || y2 < ymin)
    return 0;
  x1 = std::max(x1, xmin);
  x2 = std::min(x2, xmax);
  y1 = std::max(y1, ymin);
  y2 = std::min(y2, ymax);
  if (k != 0) {
    // x range in which the line lies inside the y range.
    const double r = 1 / k;
    double u = (y1 - q) * r;
    double v = (y2 - q) * r;
    if (v < u)
      std::swap(u, v);
    x1 = std::max(x1, u);
    x2 = std::min(x2, v);
  }
  if (xmax < x1 || x2 < xmin || x2 < x1)
    return 0;
  y1 = k * x1 + q;
  y2 = k * x2 + q;
  return 1;
}

double TransitionModel(double a, float s1, float s2, int32_t d, int32_t e)
{
  if (e > d)
    return e * s2 + a;
  if (e < 0)
    return e * s1;
  // A span of no points is all first section.
  if (d == 0)
    return 1.0;
  // The span products are taken in single precision, as the slopes are.
  double U;
  const double ds1 = static_cast<float>(d) * s1;
  if (ds1 >= 1e-6) {
    const double A = std::pow(10.0, -ds1 / 5);
    U = (std::pow(10.0, -e * static_cast<double>(s1) / 5) - A) / (1 - A);
  } else {
    U = 1 - static_cast<double>(e) / d;
  }
  double V;
  const double ds2 = static_cast<float>(d) * s2;
  if (ds2 >= 1e-6) {
    const double B = std::pow(10.0, -ds2 / 5);
    V = (1 - std::pow(10.0, -e * static_cast<double>(s2) / 5)) / (1 - B);
  } else {
    V = static_cast<double>(e) / d;
  }
  return std::pow(10.0, (-a - ds2) / 5) * V + U;
}

double CalcTransitionLevel(double a, float s1, float s2, int32_t d, int32_t e)
{
  // Outside the span the level goes on with the slope there; the model's
  // values for those points are levels already.
  if (e > d)
    return a + e * s2;
  if (e < 0)
    return e * s1;
  const double m = TransitionModel(a, s1, s2, d, e);
  return m > 0 ? -5 * std::log10(m) : -0.0;
}

double CalcPulseResponseFactor(double w, double e, double s)
{
  const double g = 0.8333333333333334 * std::min(w, s);
  const double rise = 1 - std::pow(10.0, -w * e / 5);
  // Limits of (w / g) x (1 - exp(-g / w)): 1 as g goes to 0; the rise is 0 for w = 0.
  if (w == 0)
    return 0;
  if (g == 0)
    return rise;
  return rise * (w / g) * (1 - std::exp(-g / w));
}
