// Totals of a whole link kept in the KeyEvents block (end-to-end loss,
// optical return loss and its markers) and the two trace-wide settings a
// user may change after a measurement: the group index and the
// backscatter coefficient. Times in 100 ps, levels in dB.
#pragma once

#include <cstdint>

class TSorData;

// Sets EEL from the first and last events; nothing for a "TC" trace or
// fewer than two events.
void CalcEndToEndLoss(TSorData& trace);

// Level (dB, never above 0) of the backscattered power between t1 and t2,
// per pulse; 0 when t1 >= t2 or the pulse width there is 0.
double IntegrateBackscatter(const TSorData& trace, double t1, double t2);

// Return loss (dB) of the link part between t1 and t2; 0 without events.
double CalcOrl(const TSorData& trace, double t1, double t2);

// ORL = CalcOrl(ELMP1, ELMP2) in 0.001 dB (held to 0..65535), RLMP1/RLMP2
// from ELMP1/ELMP2; returns the stored value, or 2 at once for a "TC" trace.
int32_t UpdateLinkOrl(TSorData& trace);

// Rescales every ACI to the new index n, stores GI and, unless the trace
// is "TC", updates ORL.
void SetGroupIndex(TSorData& trace, double n);

// Moves every non-zero ER by the change of the coefficient bc (dB,
// negative), stores BC and updates ORL; nothing for a "TC" trace.
void SetBackscatterCoefficient(TSorData& trace, double bc);
