// One landmark of the measured link.
#pragma once

#include "sor/TSorBlock.h"

class TSorBlockLinkParamLandmark : public TSorBlock {
public:
  TSorBlockLinkParamLandmark() : TSorBlock("", 200) {}

  int32_t GetTypeId() const override { return SorTypeLinkParamLandmark; }
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Every field; the landmark's own revision stays.
  void Assign(const TSorBlockLinkParamLandmark* source);

  int16_t LMN = 1;        // landmark number
  TString LMC = "?";      // landmark code, 2 bytes
  int32_t LML = 0;        // location, 100 ps
  int16_t REN = 1;        // related key event number
  int32_t Longitude = 0;  // GPS longitude
  int32_t Latitude = 0;   // GPS latitude
  int16_t FCI = 0;        // fibre correction factor lead-in fibre
  int32_t SMI = 0;        // sheath marker entering
  int32_t SML = 0;        // sheath marker leaving
  TString USML = "FT";    // sheath marker units, 2 bytes
  int16_t MFDL = 0;       // mode field diameter leaving
  TString CMT = " ";      // comment
};
