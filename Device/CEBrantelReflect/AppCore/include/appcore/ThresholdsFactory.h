// The pass/fail limits that apply to one trace: the active set's loss and
// reflectance and its attenuation limit at the trace's wavelength.
#pragma once

class CCEMorvikReflectConfig;
class PassFailThresholdsContainer;
class TSorData;

struct EventThresholds {
  double loss;         // dB
  double reflectance;  // dB
  double attenuation;  // dB/km
};

class ThresholdsFactory {
public:
  ThresholdsFactory(const CCEMorvikReflectConfig& config, const PassFailThresholdsContainer& container)
      : config_(config), container_(container)
  {}

  // Without a set of the active name nothing fails: every limit is infinite.
  EventThresholds MakeThresholds(const TSorData& data) const;

private:
  const CCEMorvikReflectConfig& config_;
  const PassFailThresholdsContainer& container_;
};
