#include "ReflectionHeightFromReflectance.h"

#include <cmath>

#include "sor/TSorData.h"

double ReflectionHeightFromReflectance(const TSorData& trace, double t, double reflectance)
{
  const double pw = trace.GetPulseWidthAtTime(t);
  const double b = -trace.FixedParameters->BC * 0.1;
  if (!(pw > 0))
    return 0;
  // Inverse of R = 10 log10((10^(H/5) - 1) PW) + B.
  return 5 * std::log10(std::pow(10.0, (reflectance - b) * 0.1) / pw + 1);
}
