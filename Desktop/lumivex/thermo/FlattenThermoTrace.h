// The first half of the anti-Stokes conversion: the trace made flat event by
// event (fibre attenuation, event losses and reflection decays removed).
#pragma once

#include <cstdint>

#include "ThermoGeometry.h"
#include "sor/TSorData.h"

struct FlattenResult {
  int32_t currentPoint = 0;  // H after the last event
  int32_t firstPoint = 0;    // first point of the flattened fibre
};

// Flattens trace's levels with the events ke (their reflectances may be
// re-estimated). g must have been read from trace. Writes only points that
// exist.
FlattenResult FlattenThermoTrace(TSorData& trace, TSorBlockKeyEvents& ke, const ThermoGeometry& g);
