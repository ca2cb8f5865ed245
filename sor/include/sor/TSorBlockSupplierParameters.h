// SupParams: seven texts about the instrument and its software.
#pragma once

#include "sor/TSorBlock.h"

class TSorBlockSupplierParameters : public TSorBlock {
public:
  TSorBlockSupplierParameters() : TSorBlock("SupParams", 200) {}

  bool IsEmpty() const override { return false; }
  int32_t GetTypeId() const override { return SorTypeSupplierParameters; }
  uint16_t GetMaxRevision() const override { return SorMaxFileBlockRevision; }
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Revision and the seven texts.
  void Assign(const TSorBlockSupplierParameters* source);

  TString SN = " ";    // supplier name
  TString MFID = " ";  // mainframe identifier
  TString OTDR = " ";  // OTDR identifier
  TString OMID = " ";  // optical module identifier
  TString OMSN = " ";  // optical module serial number
  TString SR = " ";    // software release
  TString OT = " ";    // other text
};
