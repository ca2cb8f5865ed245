// The key-event table made from the detection's records
// (TAutoAnalyzer::FillKeyEvents, TAutoAnalyzer::ClassifyEvent) and the
// recomputation of one key event after its markers were edited.
#pragma once

#include "sor/TSorData.h"

// Reflectance and loss as for any event (end events as end events), then
// ACI from the least-squares line over ML0 .. ML1.
void RecalcKeyEventLoss(TSorData& trace, TSorBlockKeyEvents1E& event);
