/*
 * Converts threshold values to the unsigned 16-bit thousandths kept in the trace blocks, with one
 * shared helper that rounds and clamps.
 */
#include "appcore/TraceThresholdSetters.h"

#include <cmath>

#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockZRVParameters.h"

namespace TraceThresholds {

uint16_t ToThresholdWord(double thousandths)
{
  const double rounded = thousandths + 0.5;
  // Written as a negated test so that NaN also gives 0; converting NaN to an integer would be
  // undefined.
  if (!(rounded > 0.0))
    return 0;
  if (rounded >= 65535.0)
    return 65535;
  return static_cast<uint16_t>(rounded);
}

void SetLossThreshold(TSorBlockFixedParameters& fixed, double value) { fixed.LT = ToThresholdWord(value * 1000.0); }

void SetReflectanceThreshold(TSorBlockFixedParameters& fixed, double value)
{
  // Reflectance is stored without its sign: -40.0 becomes 40000, -70.0 is clamped to 65535, and a
  // positive value gives 0.
  fixed.RT = ToThresholdWord(-value * 1000.0);
}

void SetEndThreshold(TSorBlockFixedParameters& fixed, double value) { fixed.ET = ToThresholdWord(value * 1000.0); }

void SetCtThreshold(TSorBlockZRVParameters& maker, double value) { maker.CT = ToThresholdWord(value * 1000.0); }

}  // namespace TraceThresholds
