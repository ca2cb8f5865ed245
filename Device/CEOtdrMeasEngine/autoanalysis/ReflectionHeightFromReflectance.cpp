#include "analysis/ReflectionHeightFromReflectance.h"

#include "analysis/EventParameters.h"
#include "sor/TSorData.h"

double ReflectionHeightFromReflectance(const TSorData& trace, double t, double reflectance)
{
  // The event parameters' inverse, at the width of the pulse group t lies in.
  return HeightFromReflectance(reflectance, trace.GetPulseWidthAtTime(t), -trace.FixedParameters->BC * 0.1);
}
