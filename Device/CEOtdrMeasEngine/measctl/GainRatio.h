// The factor that turns the levels of a reference trace taken at reduced
// sensitivity (b) into the levels of the main trace (a), measured where both
// are valid: a well above its noise and safely below saturation. The nominal
// factor b.scale / a.scale is off by the tolerance of the gain steps.
#pragma once

#include <cstdint>

#include "TAcqTrace.h"

// 0: not reliable (ratio may be the nominal one), 1: reliable, 2: reliable
// and measured over more than a tenth of a. mode 0 measures nothing; modes
// 1 to 3 widen how far the result may lie from the nominal ratio.
int32_t EstimateGainRatio(const TAcqTrace& a, const TAcqTrace& b, int32_t mode, float& ratio);
// The ratio of a's levels to b's within one band of a's levels, at fraction
// of a's span; the weight of the result, 0 when there is none.
int32_t MeasureLevelRatio(const TAcqTrace& a, const TAcqTrace& b, float fraction, float tolerance, float& ratio);
// The fraction of a's span at which to measure, from the longest run of a
// near its top over which the ratio to b holds.
double ChooseRatioLevel(const TAcqTrace& a, const TAcqTrace& b, double F);
