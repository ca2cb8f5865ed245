// The monitoring result of one key event: five deviations (3 in memory
// only) and the event's flags.
#pragma once

#include <array>

#include "sor/TShortDeviation.h"
#include "sor/TSorBlock.h"

class TSorBlockRFTSEvents1E : public TSorBlock {
public:
  static constexpr int32_t Count = 5;
  static constexpr int32_t NotStored = 3;

  TSorBlockRFTSEvents1E() = default;
  TSorBlockRFTSEvents1E(const TSorBlockRFTSEvents1E& other) : TSorBlock() { Assign(other); }
  TSorBlockRFTSEvents1E& operator=(const TSorBlockRFTSEvents1E& other)
  {
    Assign(other);
    return *this;
  }

  bool IsEmpty() const override { return false; }
  int32_t GetTypeId() const override { return SorTypeRFTSEvents1E; }
  // Deviations 0, 1, 2 and 4, then Flags.
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  void Assign(const TSorBlockRFTSEvents1E& other)
  {
    if (&other == this)
      return;
    for (size_t i = 0; i < Deviations.size(); ++i)
      Deviations[i] = other.Deviations[i];
    Flags = other.Flags;
  }

  std::array<TShortDeviation, Count> Deviations;
  // bit 0 judged, bit 1 Base (inserted), bit 2 Fail, bit 3 fibre ends here
  uint16_t Flags = 0;
};
