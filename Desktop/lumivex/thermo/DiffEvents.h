// Event differences between a trace and the trace it embeds as "SOR".
#pragma once

class TSorData;
class TSorBlockKeyEvents;

// out: a copy of embedded's events whose slopes and losses are embedded's
// minus outer's and whose reflectances are 0. Nothing without outer events.
void DiffEvents(TSorData* embedded, TSorData* outer, TSorBlockKeyEvents* out);
// DiffEvents of the trace's embedded "SOR" trace and the trace.
void DiffEventsWithEmbeddedTrace(TSorData* trace, TSorBlockKeyEvents* out);
