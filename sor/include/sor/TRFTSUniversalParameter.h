// A named numeric monitoring parameter: its value is Value / Scale.
#pragma once

#include <cstdint>
#include <cstdio>

#include "sor/TSorFile.h"
#include "utility/TString.h"

class TRFTSUniversalParameter {
public:
  TRFTSUniversalParameter() = default;
  TRFTSUniversalParameter(const TRFTSUniversalParameter&) = default;
  TRFTSUniversalParameter& operator=(const TRFTSUniversalParameter&) = default;
  virtual ~TRFTSUniversalParameter() = default;

  virtual int32_t Reserved() { return 0; }

  void ReadBody(TSorFile& stream);
  void WriteBody(TSorFile& stream) const;
  void Dump(FILE* out) const;

  TString Name = "?";  // compared exactly, case-sensitive
  int32_t Value = 0;
  uint16_t Scale = 1;
};
