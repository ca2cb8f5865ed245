// The recovery of the sensitive receiver after a reflection that saturated
// it: the stretch behind the reflection where the sensitive trace reads too
// low, described by its half-decay length, its amplitude and its floor.
#pragma once

#include <cstdint>
#include <span>

#include "TAcqTrace.h"

// r locates the reflection (its samples), e is the deficit of the sensitive
// trace relative to r, indexed like r's samples; noise gives the noiseRms.
// x and j are the reflection's index, last the stretch's last index. The
// result is the reflection's strength, 0 without a usable tail; halfLength
// is 0 unless a decay length was found; amplitude and base keep their
// values when the steps that set them are not reached.
float CharacteriseDecayTail(const TAcqTrace& r, int32_t x, int32_t j, int32_t last, std::span<const float> e,
                            const TAcqTrace& noise, int32_t& halfLength, float& amplitude, float& base);
