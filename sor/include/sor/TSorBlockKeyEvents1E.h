// One key event: position, loss, reflectance, code and loss markers.
#pragma once

#include "sor/TSorBlock.h"

class TSorBlockKeyEvents1E : public TSorBlock {
public:
  TSorBlockKeyEvents1E() : TSorBlock("", 200) {}

  int32_t GetTypeId() const override { return SorTypeKeyEvents1E; }
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Every field, the loss as read included.
  void Assign(const TSorBlockKeyEvents1E* source);

  int16_t EN = 1;         // event number
  int32_t EPT = 0;        // position, 100 ps
  int16_t ACI = 0;        // attenuation coefficient before the event
  int16_t EL = 0;         // loss, 0.001 dB
  int32_t ER = 0;         // reflectance, 0.001 dB
  TString EC = "0F9999";  // event code, 6 bytes
  TString LMT = "2P";     // loss measurement technique, 2 bytes
  int32_t ML0 = 0;        // loss markers, 100 ps (issue 2)
  int32_t ML1 = 0;
  int32_t ML2 = 0;
  int32_t ML3 = 0;
  int32_t ML4 = 0;
  TString CMT = " ";  // comment
  // EL as read (memory only); the analysis keeps the unlimited loss here.
  int32_t ReadLoss = 0;
};
