// What the result list shows of each reading and of all of them.
#pragma once

#include <vector>

#include "PMResult.h"
#include "mfc/CString.h"

// The power, relative to the reference when one was in force.
float ResultValue(const PMResult& result);

// The wavelength, the shown value and the reference, as the list's row
// gives them: a value relative to a reference is in dB.
CString ResultReadingText(const PMResult& result);

struct ResultStatistics {
  float minimum = 0;
  float maximum = 0;
  float mean = 0;
  // Population standard deviation.
  float deviation = 0;
};

// Over the shown values of all readings, in single precision; all 0 for none.
ResultStatistics ComputeStatistics(const std::vector<PMResult>& results);
