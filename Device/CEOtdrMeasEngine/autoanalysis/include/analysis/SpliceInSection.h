// Main detector: the first non-reflective step (splice or bend, loss or
// gain) inside a stretch that the detection passes left without an event.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

// Step point in [s, e], or 0 when the stretch holds none. tp/tn the
// positive and negative step thresholds (dB); slope (dB per point) may be
// refined; stepOut the step size; win the per-point windows of mode 7;
// linOut the start of the straight section at s (negative when none); hint
// in: a known point of the stretch, out: the front limit. width is unused.
int32_t FindSpliceInSection(TSorData& d, int32_t s, int32_t e, float width, float tp, float tn, float& slope,
                            float& stepOut, const int16_t* win, int32_t& linOut, int32_t& hint);
