// One deviation found by the monitoring comparison and its judgement.
#pragma once

#include "sor/TSorBlock.h"

class TShortDeviation : public TSorBlock {
public:
  TShortDeviation() = default;
  TShortDeviation(const TShortDeviation& other) : TSorBlock() { Assign(other); }
  TShortDeviation& operator=(const TShortDeviation& other)
  {
    Assign(other);
    return *this;
  }

  bool IsEmpty() const override { return false; }
  int32_t GetTypeId() const override { return SorTypeShortDeviation; }
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  void Assign(const TShortDeviation& other)
  {
    Flags = other.Flags;
    Deviation = other.Deviation;
  }

  // bit 0: the trace's own value; bit 1: judged; bit 2: beyond the threshold
  uint16_t Flags = 0;
  uint16_t Deviation = 0;
};
