// A set of monitoring thresholds: 0 event loss, 1 reflectance, 2
// attenuation coefficient, 3 (memory only), 4.
#pragma once

#include <array>

#include "sor/TShortThreshold.h"
#include "sor/TSorBlock.h"

class TThresholdsRFTSSet : public TSorBlock {
public:
  static constexpr int32_t Count = 5;
  // Threshold 3 is not stored in the file.
  static constexpr int32_t NotStored = 3;

  TThresholdsRFTSSet() = default;
  TThresholdsRFTSSet(const TThresholdsRFTSSet& other) : TSorBlock() { Assign(other); }
  TThresholdsRFTSSet& operator=(const TThresholdsRFTSSet& other)
  {
    Assign(other);
    return *this;
  }

  bool IsEmpty() const override { return false; }
  int32_t GetTypeId() const override { return SorTypeThresholdsRFTSSet; }
  // Enabled, then thresholds 0, 1, 2 and 4.
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  void Assign(const TThresholdsRFTSSet& other)
  {
    if (&other == this)
      return;
    Enabled = other.Enabled;
    for (int32_t i = 0; i < Count; ++i)
      Thresholds[static_cast<size_t>(i)] = other.Thresholds[static_cast<size_t>(i)];
  }

  uint16_t Enabled = 1;
  std::array<TShortThreshold, Count> Thresholds;
};
