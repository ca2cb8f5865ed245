// GenParams: the descriptive data of a trace (language, cable and fibre,
// wavelength, locations, user offset, operator, comment).
#pragma once

#include "sor/TSorBlock.h"

class TSorBlockGeneralParameters : public TSorBlock {
public:
  TSorBlockGeneralParameters() : TSorBlock("GenParams", 200) {}

  bool IsEmpty() const override { return false; }
  int32_t GetTypeId() const override { return SorTypeGeneralParameters; }
  uint16_t GetMaxRevision() const override { return SorMaxFileBlockRevision; }
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Revision and every field.
  void Assign(const TSorBlockGeneralParameters* source);

  TString LC = "EN";   // language code, 2 bytes
  TString CID = " ";   // cable identifier
  TString FID = " ";   // fibre identifier
  int16_t FT = 652;    // fibre type (issue 2)
  int16_t NW = 1310;   // nominal wavelength, nm
  TString OL = " ";    // originating location
  TString TL = " ";    // terminating location
  TString CCD = " ";   // cable code
  TString CDF = "BC";  // current data flag, 2 bytes
  int32_t UO = 0;      // user offset, 100 ps
  int32_t UOD = 0;     // user offset distance (issue 2)
  TString OP = " ";    // operator
  TString CMT = " ";   // comment
};
