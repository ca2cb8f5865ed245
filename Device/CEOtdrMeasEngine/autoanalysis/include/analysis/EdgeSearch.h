// Backward searches for the start of a rise: the edge before a level step
// and the start of a reflection.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

// Start of the rise into p searched backward, not below lower + 1; x is the
// rise per point that still counts as flat.
int32_t FindEdgeBackward(const TSorData& d, int32_t p, int32_t lower, double x);
// Start of the reflection between p and its top q; p when L(p) > L(q).
int32_t FindReflectionStart(const TSorData& d, int32_t p, int32_t q);
