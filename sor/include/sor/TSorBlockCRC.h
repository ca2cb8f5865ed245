// The checksum block: the CRC-16 of every byte written before its value.
#pragma once

#include "sor/TSorBlock.h"

class TSorBlockCRC : public TSorBlock {
public:
  TSorBlockCRC() : TSorBlock("Cksum", 209) {}

  bool IsEmpty() const override { return false; }
  int32_t GetTypeId() const override { return SorTypeCRC; }
  uint16_t GetMaxRevision() const override { return SorMaxFileBlockRevision; }
  void ReadBody(TSorFile& stream) override;
  // Takes the stream's CRC, reached just before the value, as Value.
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Revision and the stored value.
  void Assign(const TSorBlockCRC* source);

  uint16_t Value = 0;
};
