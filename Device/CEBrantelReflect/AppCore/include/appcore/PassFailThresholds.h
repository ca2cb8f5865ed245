// The limits of one named pass/fail set: splice loss, reflectance and one
// attenuation-coefficient limit per wavelength.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class PassFailThresholds {
public:
  static constexpr double kDefaultAttenuation = 0.5;  // dB/km, for a wavelength without a limit

  double GetLoss() const { return loss_; }
  void SetLoss(double loss) { loss_ = loss; }
  double GetReflectance() const { return reflectance_; }
  void SetReflectance(double reflectance) { reflectance_ = reflectance; }

  double GetAttenuationThreshold(int32_t wavelength) const;
  // Overwrites an existing pair in place, else appends one.
  void SetAttenuationThreshold(int32_t wavelength, double limit);
  size_t GetAttenuationsNum() const { return attenuations_.size(); }
  const std::pair<int32_t, double>& GetAttenuation(size_t index) const;

  // Within 1e-6 in every value, same wavelengths.
  bool operator==(const PassFailThresholds& other) const;
  bool operator!=(const PassFailThresholds& other) const { return !(*this == other); }

private:
  double loss_ = 0;
  double reflectance_ = 0;
  std::vector<std::pair<int32_t, double>> attenuations_;
};
