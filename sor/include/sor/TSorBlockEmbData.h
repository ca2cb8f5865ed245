// EmbData: the embedded items of a trace (nested traces, monitoring
// events, raw data, the in-memory linear points).
#pragma once

#include "sor/TEmbData1E.h"
#include "sor/TQdArray.h"
#include "sor/TSorBlock.h"

class TSorBlockEmbData : public TSorBlock {
public:
  static constexpr uint16_t WriteRevision = 200;

  TSorBlockEmbData() : TSorBlock("EmbData", 209) {}

  // Written into every file that carries maker blocks.
  bool IsEmpty() const override { return false; }
  int32_t GetTypeId() const override { return SorTypeEmbData; }
  uint16_t GetMaxRevision() const override { return SorMaxFileBlockRevision; }
  void ReadBody(TSorFile& stream) override;
  // Only the items whose write flag is on, counted in the stored TNED.
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Deep copy; a null source throws "Null pointer exception" and leaves
  // the block empty.
  // copiedFrom, copiedTo: as TEmbData1E::Assign.
  void Assign(const TSorBlockEmbData* source, const TSorBlockDataPoints* copiedFrom = nullptr,
              TSorBlockDataPoints* copiedTo = nullptr);

  int32_t GetCount() const { return TNED; }
  // Item i, the last one for i at or past the count, null without items.
  TEmbData1E* GetItem(int32_t i) const { return Items.At(i); }
  // The first item with that description (case-insensitive), or null.
  TEmbData1E* FindItem(const char* description) const;
  // Appends an item the block then owns.
  void Add(TEmbData1E* item);
  // Removes and deletes item i (cut to the last); nothing when empty.
  void Delete(int32_t i);

  uint16_t TNED = 0;  // items held, written or not
  TQdArray<TEmbData1E> Items;
};
