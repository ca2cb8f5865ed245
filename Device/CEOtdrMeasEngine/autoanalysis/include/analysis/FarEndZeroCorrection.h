// The trace filter's far-end zero correction: removes the drift of the
// receiver's zero line from the far part of a long-range trace.
#pragma once

class TSorData;

// Corrects the trace in place; a trace shorter than 70 km of range, without
// a floor or without a clear far minimum is left unchanged.
void CorrectZero(TSorData* trace);
