// The launch level at the front connector and the excess level that the
// front reflection leaves on the fibre behind it.
#pragma once

#include <cstdint>

class TSorData;

// 0 the trace allows no estimate, 1 the reflection saturates (the excess is
// doubled), 2 done. alpha in dB/km (<= 0: the typical attenuation); g < 0
// is a given launch level; mode 0 measures the level behind the reflection.
int32_t AnalyseFrontReflection(TSorData& trace, float& excess, float& launchLevel, float g, float alpha, float mode);
