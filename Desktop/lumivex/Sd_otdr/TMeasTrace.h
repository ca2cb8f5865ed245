// The trace the measurement module fills while it measures: a trace record
// with the progress fields the module and the desktop share.
#pragma once

#include <cstdint>

#include "sor/TSorData.h"

struct TMeasProgress {
  static constexpr int32_t Counted = 1;
  static constexpr int32_t Live = 2;
  static constexpr int32_t NoAnalysis = 2;

  int32_t Kind = 0;           // 1 counted, 2 live
  int32_t Total = 0;          // updates of a counted measurement
  int32_t AnalysisState = 0;  // 2: do not analyse
  double SamplingKm = 0.0;    // 0 when the module does not set it
  int32_t TimeTenths = 0;     // averaging time so far, 0.1 s
  int32_t Count = 0;          // averaging count
};

class TMeasTrace : public TSorData {
public:
  TMeasProgress Progress;
};
