// Shared pieces of the temperature computations: the quantities every one
// of them reads off a trace, and the one way a temperature is stored.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

// Instrument temperature, deg C: TEMP x 0.01 - 273.15, or TEMP2 when TEMP is
// 0. No temperature (both 0) or one at or below absolute zero gives 22 deg C.
double InstrumentTemperature(const TSorData& trace);

// km per time unit (100 ps) in the trace's fibre; 0 for a group index <= 0.
double SpeedFactor(const TSorData& trace);

// Writes temperature T (deg C) into point i of the first group as the level
// -T: the raw value is the signed 16-bit trunc(-T x 100) (held to that
// range) and the level is that raw value read back at the group's scale
// factor; a
// temperature that is not finite is stored as fallback. Points outside the
// group are not written.
void WriteTemperature(TSorData& trace, int32_t i, double t, double fallback);

// Makes the trace a temperature trace: TYP "TC", flag bit 14, scale factor
// 10000, DataPts kind 2 with the levels read from the raw points, display
// range lowest .. highest; measured points kept for writing are dropped.
void SetTemperatureScale(TSorData& trace);
void FinishTemperatureTrace(TSorData& trace, double lowest, double highest);

// The level vector from the raw points; a temperature trace (kind 2) reads
// them as signed 16-bit values, so that temperatures below 0 keep their sign.
void ComputeThermoLevels(TSorData& trace);

// Temperature (deg C) of point i of a temperature trace: the negated level.
inline double TemperatureAt(const TSorData& trace, int32_t i) { return -trace.DataPoints->GetLevel(i); }

// Event loss in dB stored as the 32-bit loss (0.001 dB toward zero) and the
// 16-bit EL, both held to their ranges.
void StoreEventLoss(TSorBlockKeyEvents1E& e, double lossDb);
// Loss in dB of an event: its 32-bit loss.
inline double EventLossDb(const TSorBlockKeyEvents1E& e) { return e.ReadLoss * 0.001; }

// A value in 0.001 units toward zero, held to 16 or 32 bits.
int16_t ToMilli16(double value);
int32_t ToMilli32(double value);

// Event i of a block, the last one for i beyond it; null without events.
TSorBlockKeyEvents1E* EventAt(const TSorBlockKeyEvents& k, int32_t i);

// The trace embedded as item "SOR", or null.
TSorData* EmbeddedTrace(const TSorData& trace);
