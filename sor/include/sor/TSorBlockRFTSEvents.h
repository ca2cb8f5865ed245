// RFTSEvents: the result of comparing a trace with its base trace: the
// base and level applied, one record per key event, the verdict on the
// end-to-end loss and the result code. Written only with a level name.
#pragma once

#include "sor/TQdArray.h"
#include "sor/TShortDeviation.h"
#include "sor/TSorBlock.h"
#include "sor/TSorBlockRFTSEvents1E.h"

class TSorBlockRFTSEvents : public TSorBlock {
public:
  static constexpr uint16_t WriteRevision = 204;

  TSorBlockRFTSEvents() : TSorBlock("RFTSEvents", 209) {}
  TSorBlockRFTSEvents(const TSorBlockRFTSEvents& other);
  // Takes the content and revision of other; keeps this block's BlockId.
  TSorBlockRFTSEvents& operator=(const TSorBlockRFTSEvents& other);

  bool IsEmpty() const override { return LevelName.IsEmpty(); }
  int32_t GetTypeId() const override { return SorTypeRFTSEvents; }
  uint16_t GetMaxRevision() const override { return SorMaxFileBlockRevision; }
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Deep copy; a null source throws "Null pointer exception".
  void Assign(const TSorBlockRFTSEvents* source);

  // Bookkeeping after key event i was inserted or removed; nothing while
  // the block carries no result.
  void InsertEvent(int32_t i);
  void DeleteEvent(int32_t i);
  void ClearEvents();
  // Places event at i (cut to the count); the record then at i.
  TSorBlockRFTSEvents1E* InsertEventAt(TSorBlockRFTSEvents1E* event, int32_t i);
  void Add(TSorBlockRFTSEvents1E* event);

  TString BaseSorName;
  TString LevelName;
  TString MonitorVersion;
  uint16_t Flags = 0;    // bit 2: Fail
  uint16_t TNRFTSE = 0;  // number of records, equal to Events.Count()
  TQdArray<TSorBlockRFTSEvents1E> Events;
  TShortDeviation Deviation;  // revision 202 on
  int32_t MonitorResult = 0;  // revision 204 on
};
