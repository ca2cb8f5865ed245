// The Map block: the list of the file's blocks with their revisions and
// sizes, the Map itself counted in NB.
#pragma once

#include "sor/TQdArray.h"
#include "sor/TSorBlock.h"
#include "sor/TSorBlockMapBlockInfo.h"

class TSorBlockMap : public TSorBlock {
public:
  TSorBlockMap() : TSorBlock("Map", 200) {}

  bool IsEmpty() const override { return false; }
  // 8 + the entries' bytes + the identifier with its NUL (issue 2).
  int32_t GetSize() override;
  int32_t GetTypeId() const override { return SorTypeMap; }
  uint16_t GetMaxRevision() const override { return SorMaxFileBlockRevision; }
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  void AddEntry(const TString& blockId, uint16_t revision, int32_t size);
  // Deep copy: revision, MapSize, NB and a new copy of every entry.
  void Assign(const TSorBlockMap* source);

  int32_t MapSize = 0;
  int16_t NB = 1;
  TQdArray<TSorBlockMapBlockInfo> Entries;
  // Bytes in front of the Map that the reader stepped over (memory only).
  int32_t SkippedBytes = 0;

private:
  // Stream position of the "Map" identifier behind a prefix, or -1.
  int64_t FindPrefixedMap(TSorFile& stream, int64_t start);
};
