// A block this program does not parse, kept as its raw bytes (identifier
// included) and written back unchanged.
#pragma once

#include <vector>

#include "sor/TSorBlock.h"

class TSorBlockSpecial : public TSorBlock {
public:
  // The block as the Map lists it: identifier, revision and size in bytes.
  TSorBlockSpecial(const TString& blockId, uint16_t revision, int32_t size);
  // Empty identifier, no bytes.
  TSorBlockSpecial() : TSorBlockSpecial("", 0, 0) {}

  bool IsEmpty() const override { return Size == 0; }
  int32_t GetTypeId() const override { return SorTypeSpecial; }
  uint16_t GetMaxRevision() const override { return 65099; }
  // Size bytes from the block's start; a block cut off by the end of data
  // keeps the bytes that were there.
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Revision, size, identifier and a copy of the bytes.
  void Assign(const TSorBlockSpecial* source);

  int32_t Size = 0;
  std::vector<uint8_t> Data;
};
