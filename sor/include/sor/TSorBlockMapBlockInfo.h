// One entry of the Map: a block's identifier, revision and size in bytes.
#pragma once

#include "sor/TSorBlock.h"

class TSorBlockMapBlockInfo : public TSorBlock {
public:
  TSorBlockMapBlockInfo() : TSorBlock(" ", 0) {}
  TSorBlockMapBlockInfo(const TString& blockId, uint16_t revision, int32_t size);

  int32_t GetTypeId() const override { return SorTypeMapBlockInfo; }
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Block id, revision and size.
  void Assign(const TSorBlockMapBlockInfo* source);

  int32_t Size = 0;
};
