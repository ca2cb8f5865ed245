// Turns a simulated acquisition of a link into a trace file model filled
// as the instrument fills it, and writes the truth of the link beside it.
#pragma once

#include <cstdint>
#include <string>

#include "otdr/BackscatterCurve.h"
#include "otdr/FibreModel.h"
#include "otdr/LinkDescription.h"
#include "sor/TSorData.h"

// Depth of the level scale: the 24-bit full-scale sum, 5 x log10(0xFFF000).
inline constexpr double SyntheticFullScaleLinear = 16773120.0;

// One-way spacing of the points as the file stores it (DS truncated).
double StoredSpacingNs(const LinkDescription& description);

// Level in dB of a linear value x (x = 1 is one step of the full-scale sum)
// for a scale of depth maxDb: 5 x log10(x) above 2, linear below, never
// above 0 dB.
float SyntheticLevelOfLinear(double x, double maxDb);

struct SyntheticTrace {
  LinkDescription description;
  BackscatterCurve curve;
};

// Runs the acquisition with the stored spacing.
SyntheticTrace AcquireSyntheticTrace(const LinkDescription& description);

// Fills trace (fresh blocks) from the acquisition. utcSeconds stamps
// FxdParams, localSeconds the maker block.
void FillSorData(const SyntheticTrace& synthetic, uint32_t utcSeconds, int32_t localSeconds, TSorData& trace);

// The truth file: link, sections and events, one "word key=value" line each.
std::string FormatTruth(const SyntheticTrace& synthetic);
