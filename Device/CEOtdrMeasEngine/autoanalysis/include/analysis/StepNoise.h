// Noise-limited step size: the smallest level step that stands out of the
// noise over a stretch.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

// Step size in dB (pos: the start of the quietest segment), 0 when it lies
// above the limit (0.45 dB, 0.225 dB on multimode fibre). Stretches shorter
// than 16 points give the estimate from the noise floor alone, unlimited.
float EstimateStepNoise(const TSorData& d, int32_t a, int32_t b, int32_t w, float slope, int32_t& pos);
