// One monitoring level: its name, its own threshold set, one threshold set
// per key event and the threshold of the link's end-to-end loss.
#pragma once

#include "sor/TQdArray.h"
#include "sor/TShortThreshold.h"
#include "sor/TSorBlock.h"
#include "sor/TThresholdsRFTSSet.h"

class TRFTSLevel : public TSorBlock {
public:
  TRFTSLevel() = default;
  TRFTSLevel(const TRFTSLevel& other);
  TRFTSLevel& operator=(const TRFTSLevel&) = delete;

  bool IsEmpty() const override { return false; }
  int32_t GetTypeId() const override { return SorTypeRFTSLevel; }
  // The revision of the block decides whether the extra threshold is there.
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  TThresholdsRFTSSet& GetThresholds() { return Thresholds; }
  // A copy of set at position i of the per-event list (appended for an i
  // past the end); the set then at i, none for an empty list.
  TThresholdsRFTSSet* InsertEventThresholds(const TThresholdsRFTSSet& set, int32_t i);
  void DeleteEventThresholds(int32_t i);
  void ClearEventThresholds();

  uint16_t Enabled = 0;
  TString LevelName;
  TThresholdsRFTSSet Thresholds;
  uint16_t TNTS = 0;  // number of per-event sets, equal to EventThresholds.Count()
  TQdArray<TThresholdsRFTSSet> EventThresholds;
  TShortThreshold ExtraThreshold;  // revision 203 on
};
