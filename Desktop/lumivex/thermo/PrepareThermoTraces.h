// Gives an anti-Stokes trace the events of a Rayleigh trace of the same
// fibre, with anti-Stokes losses, slopes and reflectances, and puts the
// measured anti-Stokes data (its embedded "SOR" trace) in its place.
#pragma once

class TSorData;

// P: the trace that becomes the temperature trace, carrying the anti-Stokes
// trace as "SOR"; R: the Rayleigh trace (its event `first` is recomputed
// when P has a calibration). Nothing for a null R or a P without "SOR".
// as2el non-zero: events after the first take the anti-Stokes trace's loss.
void PrepareThermoTraces(TSorData* P, TSorData* R, int as2el);

// Index of the first fibre event: 1 when |AO| <= L1 / 2, else 0.
class TAtpRecord;
int FirstThermoEvent(const TSorData& trace, const TAtpRecord& calibration);
