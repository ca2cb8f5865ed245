// One analysis threshold set per laser of the instrument, read from the
// engine's etc/ThresH.ini section "MINIMAL" for every unit the engine lists.
#pragma once

#include <map>
#include <memory>

#include "analysis/TTH.h"
#include "mfc/CString.h"

class AnalysisThresholds {
public:
  // The engine binding must exist. An unreadable file leaves the defaults
  // (and says so in the log) instead of ending the program.
  AnalysisThresholds();
  AnalysisThresholds(const AnalysisThresholds&) = delete;
  AnalysisThresholds& operator=(const AnalysisThresholds&) = delete;

  // Fatal for a laser the engine did not list.
  const TTH& Get(const CString& laserName) const;
  size_t Size() const { return thresholds.size(); }

private:
  std::map<CString, std::unique_ptr<TTH>> thresholds;
};
