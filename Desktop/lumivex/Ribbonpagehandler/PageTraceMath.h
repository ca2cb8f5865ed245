// Times, levels and texts the trace pages read at the markers.
#pragma once

#include <string>

#include <vcl.h>

class TSorData;

namespace PageTraceMath {

// km per 100 ps of the trace.
double KmPerTime(const TSorData& d);
// Time (100 ps, user offset included) of a marker position (1e-5 km).
double MarkerTime(const TSorData& d, long position);
// Marker position of a time, truncated.
long TimePosition(const TSorData& d, double t);
// Interpolated level (dB) at a marker position.
double LevelAtPosition(const TSorData& d, long position);
// "RL", "AS" or "TC" by the maker parameters' trace type text.
std::string TraceKind(const TSorData& d);
void SetText(TControl* control, const std::string& text);

}  // namespace PageTraceMath
