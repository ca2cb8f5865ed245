// A model of a trace's levels drawn from its key events (the reference of
// the multimode computation with a template).
#pragma once

class TSorData;

// Nothing with fewer than 2 key events or without a time base. measuredStart
// >= 1 starts from the mean level of event 1's section instead of startLevel.
void BuildEventModelTrace(TSorData* M, short scaleFactor, double startLevel, double degDb, int measuredStart);
