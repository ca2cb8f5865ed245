// Whether a trace read cleanly can be worked with: drawn, analysed, put in a
// report. A trace that fails is refused with the reason, never worked on
// with infinite distances or points that are not there.
#pragma once

#include <string>

class TSorData;

// Empty when the trace is usable, else why not (one line).
std::string WhyTraceIsUnusable(const TSorData& trace);
