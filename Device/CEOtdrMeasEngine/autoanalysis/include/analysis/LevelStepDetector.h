// Step detector of the event walk: two windows slide along a stretch and
// the first level step that stands out of the fibre slope is reported.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

// First step in [s, e) with windows of w points: tN the rise and tP the
// loss that count (both positive, dB), tLin the level below which means are
// taken in the linear domain, slope0 the fibre slope in dB per point.
// Returns the step's point (e when none) and its size through step.
int32_t DetectLevelStep(TSorData& d, int32_t s, int32_t e, int32_t w, float tN, float tP, float tLin, float slope0,
                        float& step);
