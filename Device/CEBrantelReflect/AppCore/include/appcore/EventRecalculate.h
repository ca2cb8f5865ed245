// Every key event of a trace computed again from the trace, in place.
#pragma once

#include <cstdint>

class TSorData;
class TSorBlockKeyEvents;

// Markers and positions stay; the answer is always 0.
int32_t RefEventRecalculate(TSorData* data, TSorBlockKeyEvents* events);
