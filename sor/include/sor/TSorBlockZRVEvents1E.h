// One maker event record: a section between markers with its loss, code
// and loss-measurement technique.
#pragma once

#include "sor/TSorBlock.h"

class TSorBlockZRVEvents1E : public TSorBlock {
public:
  TSorBlockZRVEvents1E() : TSorBlock("", 200) {}

  int32_t GetTypeId() const override { return SorTypeZRVEvents1E; }
  // The block's revision decides the layout (dCT and dLT from 201).
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Copies every field; nothing when source is this record or null.
  void Assign(const TSorBlockZRVEvents1E* source);

  uint16_t EN = 1;        // record number, 1-based
  int16_t EL = 0;         // loss, 0.001 dB
  TString EC = "GU9999";  // code, 6 bytes in the file
  TString LMT = "2P";     // loss-measurement technique, 2 bytes
  int32_t ML0 = 0;        // section start, time units of the key events
  int32_t ML1 = 0;        // section end
  int32_t ML2 = 0;
  TString CMT = " ";  // comment
  uint16_t dCT = 0;   // revision 201 on
  uint16_t dLT = 0;
};
