// ZRVEvents: the maker's section events kept beside the key events (loss
// between two markers, least-squares sections of the lead-in).
#pragma once

#include "sor/TQdArray.h"
#include "sor/TSorBlock.h"
#include "sor/TSorBlockZRVEvents1E.h"

class TSorBlockZRVEvents : public TSorBlock {
public:
  TSorBlockZRVEvents() : TSorBlock("ZRVEvents", 209) {}

  // Written into every file that carries maker blocks, even without records.
  bool IsEmpty() const override { return false; }
  int32_t GetTypeId() const override { return SorTypeZRVEvents; }
  uint16_t GetMaxRevision() const override { return SorMaxFileBlockRevision; }
  void ReadBody(TSorFile& stream) override;
  // Renumbers the records 1, 2, ... as it writes them.
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Deep copy; nothing when source is this block or null.
  void Assign(const TSorBlockZRVEvents* source);
  // Appends a record the block then owns, keeping TNE.
  void Add(TSorBlockZRVEvents1E* event);

  uint16_t TNE = 0;  // number of records, equal to Events.Count()
  TQdArray<TSorBlockZRVEvents1E> Events;
};
