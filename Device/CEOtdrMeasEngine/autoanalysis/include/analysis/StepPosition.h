// Least-squares position of a level step whose transition spans w points
// after p.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

// Best step position from p on, n the averaging width; slope in dB per point.
int32_t FitStepPosition(const TSorData& d, int32_t p, int32_t w, int32_t n, float slope);
