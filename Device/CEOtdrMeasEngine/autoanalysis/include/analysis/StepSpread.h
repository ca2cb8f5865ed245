// Scatter of level steps over a stretch, the measure of how rough a fibre
// section is.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

// (high - low) / 4 + |2 w slope + low + high| from the step measures over
// lag w, taken away from a single step when one stands out.
float EstimateStepSpread(const TSorData& d, int32_t from, int32_t to, int32_t w, float slope);
