// One monitoring threshold: absolute or relative limit.
#pragma once

#include "sor/TSorBlock.h"

// Keeps both limits beside the flag that picks one; copy construction and assignment both go
// through Assign, so a field added here is copied only if Assign copies it.
class TShortThreshold : public TSorBlock {
public:
  TShortThreshold() = default;
  // TSorBlock's copy constructor is deleted, so the base starts fresh, with RevisionNo 0.
  TShortThreshold(const TShortThreshold& other) : TSorBlock() { Assign(other); }
  TShortThreshold& operator=(const TShortThreshold& other)
  {
    Assign(other);
    return *this;
  }

  bool IsEmpty() const override { return false; }
  int32_t GetTypeId() const override { return SorTypeShortThreshold; }
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // RevisionNo and BlockId are left alone: the target keeps its own.
  void Assign(const TShortThreshold& other)
  {
    Absolute = other.Absolute;
    AbsoluteThreshold = other.AbsoluteThreshold;
    RelativeThreshold = other.RelativeThreshold;
  }

  uint16_t Absolute = 0;  // non-zero: the absolute limit applies
  uint16_t AbsoluteThreshold = 0;
  uint16_t RelativeThreshold = 0;
};
