// Unit terms of the level estimates: the attenuation of a receiver channel
// for a pulse, the laser's power, the unit's reference level and the filter
// index of a pulse width.
#pragma once

#include <cstdint>

#include "otdr_unit/TUnitOTDR.h"

// The unit's level term (none: levels are relative to the reference level).
constexpr double kUnitLevelTerm = 0.0;

// The attenuation of channel c for a pulse of w ns: the mode gain in dB.
double UnitAttenuation(const TUnitOTDR& unit, int32_t channel, double pulseNs);
// The active laser's power value, divided by its attenuation value unless
// the unit runs at low power.
double LaserPower(const TUnitOTDR& unit, int32_t lowPower);
// The level (dB) the unit expects for a pulse of p ns.
double UnitReferenceLevel(const TUnitOTDR& unit, double pulseNs);
// The receiver filter for a pulse width: 0 up to 30 ns, 1 up to 300 ns,
// 2 up to 3000 ns, 3 above.
int32_t FilterIndex(double pulseNs);
