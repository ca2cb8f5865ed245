// The request record a host passes to the analysis module's
// ServiceFunction. The host owns it and every object it points to.
#pragma once

#include "analysis/TdTH.h"

class TSorData;
class TTH;

struct TAutoData {
  TSorData* trace = nullptr;  // analysed (codes 0, 1) or compared (code 2)
  TTH* thresholds = nullptr;  // null: the trace's own thresholds
  TdTH dth;                   // carried for the host; not read here
  TSorData* base = nullptr;   // the base trace of code 2
};
