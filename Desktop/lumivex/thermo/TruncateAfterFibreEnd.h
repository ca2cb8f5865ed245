// Cuts a temperature trace 3 km beyond the fibre end.
#pragma once

class TSorData;

// Keeps the points up to 3 km after the first end event (after the trace
// origin without one). Never adds points, never cuts to none.
void TruncateAfterFibreEnd(TSorData* trace);
