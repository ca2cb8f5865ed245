// One scale-factor group of the data points: 16-bit samples and their
// scale factor.
#pragma once

#include <string>
#include <vector>

#include "sor/TSorBlock.h"

class TSorBlockDataPoints1SF : public TSorBlock {
public:
  TSorBlockDataPoints1SF() : TSorBlock("", 200) {}

  bool IsEmpty() const override { return Points.empty(); }
  int32_t GetTypeId() const override { return SorTypeDataPoints1SF; }
  // A point count above SorMaxGroupPoints (or negative) aborts the read
  // (exception carrying 0). A group cut off by the end of data holds the
  // samples that were there (status 3).
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  int32_t Count() const { return static_cast<int32_t>(Points.size()); }
  // SF and every sample.
  void Assign(const TSorBlockDataPoints1SF* source);

  std::vector<uint16_t> Points;  // TPS samples
  int16_t SF = 1000;             // a sample v stands for v x SF x 1e-6 dB
};

constexpr int32_t SorMaxGroupPoints = 1000000;

// Why a group of count points (more than SorMaxGroupPoints) is refused.
std::string SorTooManyPointsText(int32_t count);
