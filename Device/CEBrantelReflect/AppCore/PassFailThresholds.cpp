/*
 * Holds one set of pass/fail limits: a loss, a reflectance and a list of attenuation limits keyed
 * by wavelength. Setting a wavelength updates its pair or appends one, which keeps wavelengths
 * unique, and the comparison relies on that.
 */
#include "appcore/PassFailThresholds.h"

#include <cmath>

#include "devui/FatalAssertion.h"

namespace {

constexpr const char* kAssertSource = "PassFailThresholds";
// Limits closer than this count as equal, so small rounding differences from unit conversion do
// not look like a change.
constexpr double kTolerance = 1e-6;

bool Near(double a, double b)
{
  return std::fabs(a - b) < kTolerance;  // false for NaN
}

}  // namespace

double PassFailThresholds::GetAttenuationThreshold(int32_t wavelength) const
{
  for (const auto& pair : attenuations_)
    if (pair.first == wavelength)
      return pair.second;
  // A wavelength without a pair has the default limit but is not added to the list, so it does not
  // count in GetAttenuationsNum.
  return kDefaultAttenuation;
}

void PassFailThresholds::SetAttenuationThreshold(int32_t wavelength, double limit)
{
  for (auto& pair : attenuations_) {
    if (pair.first == wavelength) {
      pair.second = limit;
      return;
    }
  }
  attenuations_.emplace_back(wavelength, limit);
}

const std::pair<int32_t, double>& PassFailThresholds::GetAttenuation(size_t index) const
{
  FATAL_ASSERT(index < attenuations_.size());
  return attenuations_[index];
}

// The order of the pairs does not matter: {1310, 1550} equals {1550, 1310} if the limits agree.
// With equal sizes and unique wavelengths, searching in one direction is enough. A pair that holds
// the default limit still differs from a missing pair.
bool PassFailThresholds::operator==(const PassFailThresholds& other) const
{
  if (!Near(loss_, other.loss_) || !Near(reflectance_, other.reflectance_))
    return false;
  if (attenuations_.size() != other.attenuations_.size())
    return false;
  for (const auto& pair : attenuations_) {
    bool found = false;
    for (const auto& theirs : other.attenuations_) {
      if (theirs.first == pair.first) {
        found = Near(pair.second, theirs.second);
        break;
      }
    }
    if (!found)
      return false;
  }
  return true;
}
