/*
 * Loads one set of analysis thresholds for each laser the measurement module reports, and hands
 * them out by laser name. The module must be bound before construction.
 */
#include "appcore/AnalysisThresholds.h"

#include "appcore/MeasurementModuleBinding.h"
#include "appcore/OtdrDevice.h"
#include "appcore/ThresholdsIni.h"
#include "devui/FatalAssertion.h"
#include "devui/Logging.h"

namespace {
constexpr const char* kAssertSource = "AnalysisThresholds.cpp";
constexpr const char* kSection = "MINIMAL";
}  // namespace

AnalysisThresholds::AnalysisThresholds()
{
  FATAL_ASSERT_TEXT(ModuleDll != nullptr, "ModuleDll");
  const std::string path = ThresholdsIniPath();
  const OtdrDevice device(ModuleDll->ServiceFunction);
  bool reported = false;
  for (const CString& laser : device.GetUnits()) {
    auto set = std::make_unique<TTH>(path.c_str());
    // A failed read is logged once, not once per laser, as all of them read the same file. The set
    // is kept all the same.
    if (set->ReadWrite(kSection, 'r') != 1 && !reported) {
      LogMessage("Can't read analysis thresholds, defaults used:", path.c_str());
      reported = true;
    }
    // A name listed twice: the later entry stands.
    thresholds[laser] = std::move(set);
  }
  // A section named after a laser is not read: every laser uses "MINIMAL".
}

// The name must be one the device listed at construction; an unknown one is a fatal assertion.
const TTH& AnalysisThresholds::Get(const CString& laserName) const
{
  const auto it = thresholds.find(laserName);
  FATAL_ASSERT_TEXT(it != thresholds.end(), "thresholds.find( laserName ) != thresholds.end()");
  return *it->second;
}
