// Recovery tail of the receiver after a strong reflection: how far and how
// slowly the level comes back after its dip.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

// The point where the tail is measured, with its linear ratio and its time
// constant in points; 0 when the stretch gives no estimate (too short, no
// rise, no dip, or no maker parameters for the linear scale).
int32_t EstimateRecoveryTail(const TSorData& d, int32_t a, int32_t b, float slope, double& ratio, double& tau);
