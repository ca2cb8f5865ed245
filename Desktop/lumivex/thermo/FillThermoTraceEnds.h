// Completes a temperature trace before its first fibre section and after
// its last event.
#pragma once

class TSorData;

// Nothing with fewer than 3 key events. The points up to the start of the
// first fibre section take the line fitted over that section; those from
// the last event on the instrument temperature.
void FillThermoTraceEnds(TSorData* trace);
