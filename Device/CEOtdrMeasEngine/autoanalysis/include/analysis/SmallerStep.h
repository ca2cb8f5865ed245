// Steps under the loss threshold inside a fibre section: they stay out of
// the table, but a line fitted across one tilts by a quarter of its size.
#pragma once

#include <cstdint>

class TSorData;

// The stretch [a, b) of clean backscatter in a section, its ends cut at
// every step inside it that stands out of the section's noise and of the
// scatter of the steps of windows of four pulses along it: a returns the
// start behind the last such step, b the end before the first.
void CleanSectionBetween(const TSorData& trace, int32_t& a, int32_t& b);
