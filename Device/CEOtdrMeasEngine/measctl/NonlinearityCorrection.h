// The receiver's compression of strong signals, undone with a polynomial in
// the level relative to full scale; also the record's level bookkeeping
// (scale, relative zero, usable span) that joining and the dB conversion
// rely on, so it runs even with both coefficients 0.
#pragma once

#include <cstdint>

#include "TAcqTrace.h"

// a linear, b quadratic coefficient. mode > 0: rebuild the level array from
// the samples and correct from it; mode < 0: correct from the level array
// as it stands (it still holds the levels before any correction); mode 0:
// correct the samples in place.
void CorrectNonlinearity(TAcqTrace& record, float a, float b, int32_t mode);
