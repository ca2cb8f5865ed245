// RFTSParams: the thresholds of a base trace for fibre monitoring: a
// general set, the monitoring levels with their per-event sets, the active
// level and named numeric parameters. Written only when it holds a level.
#pragma once

#include "sor/TQdArray.h"
#include "sor/TRFTSLevel.h"
#include "sor/TRFTSUniversalParameter.h"
#include "sor/TSorBlock.h"
#include "sor/TThresholdsRFTSSet.h"

class TSorBlockRFTSParameters : public TSorBlock {
public:
  static constexpr uint16_t WriteRevision = 203;

  TSorBlockRFTSParameters() : TSorBlock("RFTSParams", 209) {}
  TSorBlockRFTSParameters(const TSorBlockRFTSParameters& other);
  // Takes the content and revision of other; keeps this block's BlockId.
  TSorBlockRFTSParameters& operator=(const TSorBlockRFTSParameters& other);

  bool IsEmpty() const override { return TNL == 0; }
  int32_t GetTypeId() const override { return SorTypeRFTSParameters; }
  uint16_t GetMaxRevision() const override { return SorMaxFileBlockRevision; }
  void ReadBody(TSorFile& stream) override;
  void WriteBody(TSorFile& stream) override;
  void Dump(FILE* out) override;

  // Deep copy; a null source throws "Null pointer exception".
  void Assign(const TSorBlockRFTSParameters* source);

  // Bookkeeping after key event i was inserted or removed.
  void InsertEvent(int32_t i);
  int32_t DeleteEvent(int32_t i);
  int32_t ClearEvents();

  void AddLevel(TRFTSLevel* level);
  void AddParameter(TRFTSUniversalParameter* parameter);
  // Index of the first parameter whose name equals the trimmed name, -1.
  int32_t IndexOfUniversalParameter(const TString& name) const;
  TRFTSUniversalParameter* GetUniversalParameter(const TString& name) const;

  TThresholdsRFTSSet General;
  int16_t ActiveLevel = -1;  // -1: none
  uint16_t TNL = 0;          // number of levels, equal to Levels.Count()
  TQdArray<TRFTSLevel> Levels;
  uint16_t Reserved202 = 0;  // revision 202 on, kept and written back
  TQdArray<TRFTSUniversalParameter> Parameters;
};
