#include "analysis/TransitionModel.h"

#include <cmath>

namespace {

// Model inside the span, 0 <= e <= d, in the precision of T. The tests
// against 1e-6 are made in double on the products of the form's precision.
template <typename T>
T InsideModel(T a, T s1, T s2, int32_t d, int32_t e)
{
  // A span of no points: the start of the span, no division by zero.
  if (d == 0)
    return T(1);
  const T ten = T(10);
  const T ds1 = static_cast<T>(d) * s1;
  const T ds2 = static_cast<T>(d) * s2;
  T u;
  if (static_cast<double>(ds1) < 1e-6) {
    u = T(1) - static_cast<T>(e) / static_cast<T>(d);
  } else {
    const T A = std::pow(ten, -ds1 / T(5));
    u = (std::pow(ten, -(static_cast<T>(e) * s1) / T(5)) - A) / (T(1) - A);
  }
  T v;
  if (static_cast<double>(ds2) < 1e-6) {
    v = static_cast<T>(e) / static_cast<T>(d);
  } else {
    const T B = std::pow(ten, -ds2 / T(5));
    v = (T(1) - std::pow(ten, -(static_cast<T>(e) * s2) / T(5))) / (T(1) - B);
  }
  return u + v * std::pow(ten, (-a - ds2) / T(5));
}

template <typename T>
T Level(T a, T s1, T s2, int32_t d, int32_t e)
{
  if (e > d)
    return a + static_cast<T>(e) * s2;
  if (e < 0)
    return static_cast<T>(e) * s1;
  const T m = InsideModel(a, s1, s2, d, e);
  return m > 0 ? T(-5) * std::log10(m) : T(-0.0);
}

}  // namespace

float CalcTransitionModel(float step, float slope1, float slope2, int32_t span, int32_t point)
{
  // Outside the span the values are levels in dB; callers stay inside.
  if (point > span)
    return static_cast<float>(point) * slope2 + step;
  if (point < 0)
    return static_cast<float>(point) * slope1;
  return InsideModel<float>(step, slope1, slope2, span, point);
}

float CalcTransitionLevel(float step, float slope1, float slope2, int32_t span, int32_t point)
{
  return Level<float>(step, slope1, slope2, span, point);
}

double CalcTransitionLevel(double step, double slope1, double slope2, int32_t span, int32_t point)
{
  return Level<double>(step, slope1, slope2, span, point);
}
