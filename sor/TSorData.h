// One trace file in memory: one object per block of the Standard OTDR
// Record, the maker blocks, and every block it does not know as raw bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "sor/TQdArray.h"
#include "sor/TSorBlock.h"
#include "sor/TSorBlockCRC.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockLinkParameters.h"
#include "sor/TSorBlockMap.h"
#include "sor/TSorBlockSpecial.h"
#include "sor/TSorBlockSupplierParameters.h"
#include "sor/TSorFile.h"

class TSorData {
public:
  TSorData();
  ~TSorData();

  TSorData(const TSorData&) = delete;
  TSorData& operator=(const TSorData&) = delete;

  // Every block with its defaults; no alternative points, no unknown blocks.
  void CreateBlocks();
  void DeleteBlocks();

  // Replaces the content by the trace at the stream's position; the stream
  // status tells success (0). Impossible counts abort with an exception
  // (callers catch around Read); what was read before stays in the model.
  void Read(TSorFile& stream);
  // Writes the whole trace with a new Map and a trailing checksum; the
  // stream status tells success.
  void Write(TSorFile& stream);
  void Dump(FILE* out);

  // Display level range; returns the trace kind.
  int32_t ComputeLevelRange();
  // A negative user offset becomes positive and shifts every position.
  void ApplyUserOffset();

  int32_t WriteUnknownBlocks = 1;
  int32_t WriteMakerBlocks = 1;
  uint16_t Revision = 200;

  std::unique_ptr<TSorBlockMap> Map;
  std::unique_ptr<TSorBlockGeneralParameters> GeneralParameters;
  std::unique_ptr<TSorBlockSupplierParameters> SupplierParameters;
  std::unique_ptr<TSorBlockFixedParameters> FixedParameters;
  std::unique_ptr<TSorBlockKeyEvents> KeyEvents;
  std::unique_ptr<TSorBlockLinkParameters> LinkParameters;
  std::unique_ptr<TSorBlockDataPoints> DataPoints;
  std::unique_ptr<TSorBlockCRC> Checksum;
  // Written in place of DataPoints when set.
  std::unique_ptr<TSorBlockDataPoints> AltDataPoints;

  // Maker blocks, made by CreateSorBlock; a name without its own class is
  // held raw and written back with the revision it was read with.
  std::unique_ptr<TSorBlock> RFTSParameters;
  std::unique_ptr<TSorBlock> RFTSEvents;
  std::unique_ptr<TSorBlock> EmbData;
  std::unique_ptr<TSorBlock> ZRVEvents;
  std::unique_ptr<TSorBlock> ZRVParameters;

  // Blocks with identifiers this program does not know, in file order.
  TQdArray<TSorBlockSpecial> UnknownBlocks;

  uint8_t NotAuthentic = 1;
  int32_t AveragingOverride = 0;
  int32_t OverrideAverages = 0;
  int32_t OverrideAveragingTime = 0;
  double LowestLevel = -1.0;
  double HighestLevel = 0;

private:
  // The data points the writer stores: AltDataPoints when set.
  TSorBlockDataPoints* WrittenDataPoints() const
  {
    return AltDataPoints ? AltDataPoints.get() : DataPoints.get();
  }
  // Trace kind held by the maker parameters (reflectogram while they are raw).
  int32_t MakerTraceKind() const;
  void FinishRead();
};
