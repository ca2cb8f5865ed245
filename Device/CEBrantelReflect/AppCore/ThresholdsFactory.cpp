/*
 * Looks up the pass/fail set named in the configuration and turns it into the loss, reflectance
 * and attenuation limits for one trace.
 */
#include "appcore/ThresholdsFactory.h"

#include <limits>

#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/PassFailThresholdsContainer.h"
#include "sor/TSorData.h"

EventThresholds ThresholdsFactory::MakeThresholds(const TSorData& data) const
{
  const std::u16string name = config_.GetPassFailThresholdsName().GetString();
  if (!container_.HasThresholdsWithName(name)) {
    // Without a set of that name each limit is infinity, which no finite value exceeds.
    constexpr double kNever = std::numeric_limits<double>::infinity();
    return {kNever, kNever, kNever};
  }
  const PassFailThresholds& set = container_.GetThresholdsByName(name);
  // A trace without its wavelength gets the set's default limit.
  const double attenuation = data.GeneralParameters ? set.GetAttenuationThreshold(data.GeneralParameters->NW)
                                                    : PassFailThresholds::kDefaultAttenuation;
  return {set.GetLoss(), set.GetReflectance(), attenuation};
}
