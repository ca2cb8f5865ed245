// Measures of a trace that the monitoring end check and the search for new
// events share. Times in 100 ps.
#pragma once

class TSorData;
class TSorBlockKeyEvents1E;

// dB/km of the least-squares line between t1 and t2; 0 when t2 <= t1.
double SectionAttenuation(const TSorData& trace, double t1, double t2);
// Loss above the trace's LT and reflectance above -RT; false without an event.
bool IsSignificantEvent(const TSorData& trace, const TSorBlockKeyEvents1E* event);
