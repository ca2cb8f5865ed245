// The analysis thresholds a user edits in a trace: loss, reflectance and
// end of fibre in the fixed parameters, the attenuation threshold in the
// maker parameters. Each stores thousandths rounded half up and held to
// what the 16-bit field can take, so that a large entry stays large
// instead of wrapping round to a small one.
#pragma once

#include <cstdint>

class TSorBlockFixedParameters;
class TSorBlockZRVParameters;

namespace TraceThresholds {

// value x 1000 + 0.5, truncated, held to 0..65535.
uint16_t ToThresholdWord(double thousandths);

// dB.
void SetLossThreshold(TSorBlockFixedParameters& fixed, double value);
// dB, negative; the field holds it positive.
void SetReflectanceThreshold(TSorBlockFixedParameters& fixed, double value);
void SetEndThreshold(TSorBlockFixedParameters& fixed, double value);
// dB/km.
void SetCtThreshold(TSorBlockZRVParameters& maker, double value);

// The largest threshold the fields take (dB, dB/km).
constexpr double kLargestThreshold = 65.535;

}  // namespace TraceThresholds
