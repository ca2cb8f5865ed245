// One trace file in memory: one object per block of the Standard OTDR
// Record, the maker blocks, and every block it does not know as raw bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sor/SorChecksumCheck.h"
#include "sor/TQdArray.h"
#include "sor/TSorBlock.h"
#include "sor/TSorBlockCRC.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockEmbData.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockLinkParameters.h"
#include "sor/TSorBlockMap.h"
#include "sor/TSorBlockRFTSEvents.h"
#include "sor/TSorBlockRFTSParameters.h"
#include "sor/TSorBlockSpecial.h"
#include "sor/TSorBlockSupplierParameters.h"
#include "sor/TSorBlockZRVEvents.h"
#include "sor/TSorBlockZRVParameters.h"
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
  // A checksum that differs is no failure: ReadChecksum says so, the
  // installed log gets a warning, and the value is kept by a rewrite of the
  // unchanged trace.
  void Read(TSorFile& stream);
  // The same for the main blocks only (Map, GenParams, SupParams, FxdParams,
  // KeyEvents, LnkParams, DataPts, ZRVParams), for previews: the others stay
  // empty and the checksum is not checked.
  void ReadBrief(TSorFile& stream);
  // Writes the whole trace with a new Map and a trailing checksum; the
  // stream status tells success.
  void Write(TSorFile& stream);
  void Dump(FILE* out);
  // Bytes that Write produces, measured with a counting stream.
  int32_t GetWrittenSize();
  // Opens path with mode and writes the trace; the stream status (0 done).
  int32_t WriteToFile(const char* path, const char* mode);
  // The same; on failure why receives the reason, as the system said it.
  int32_t WriteToFile(const char* path, const char* mode, std::string& why);

  // Deep copy of source (nothing for null or this trace); the copy has
  // both write flags set.
  void Assign(const TSorData* source);
  // Maker parameters, data points and fixed parameters of source.
  void AssignTraceData(const TSorData* source);
  // The descriptive fields of source (and its module serial when asked).
  void AssignTraceInfo(const TSorData* source, bool withModuleSerial);

  // Points, times (100 ps) and distances (km).
  double GroupIndex() const;
  double PointToTime(int32_t i) const;
  double PointToDistance(int32_t i) const;
  double TimeToPoint(double t) const;
  double TimeToDistance(double t) const;
  double DistanceToTime(double d) const;
  double GetStartTime() const;
  double GetEndTime() const;
  // Level in dB at time t, between two points when interpolate is set.
  double LevelAtTime(double t, bool interpolate) const;
  // Mean level of the points from t1 up to t2; lowest and highest out.
  float LevelStatistics(double t1, double t2, float& lowest, float& highest) const;
  // Highest level of the points from t1 up to before t2 and its time.
  double FindMaxLevel(double t1, double t2, double& tOut) const;
  // ns; 0 without pulse widths.
  double GetPulseWidthAtTime(double t) const;
  // Mean of a point and its two neighbours (the point itself at the ends,
  // 0 outside the trace).
  double GetSmoothedLevel(int32_t i) const;

  // Display level range; returns the trace kind.
  int32_t ComputeLevelRange();
  // Puts the event, marker and landmark positions read from a file onto the
  // trace's time axis, where the model keeps them: a negative user offset
  // becomes positive and is added to every position (the maker's own
  // convention); a positive one is added when the file counted the
  // positions from the user-offset origin (PositionsFromOrigin, which the
  // reader sets and this clears).
  void ApplyUserOffset();
  // Adds shift to every event, marker and landmark position.
  void ShiftPositions(int32_t shift);
  // The in-memory "LINF" item of the linear levels, built now; the point
  // count.
  int32_t BuildLinearPoints();
  // The "LINF" item, built when first asked for; the point count.
  int32_t DeferLinearPoints();
  // The "LINF" points are not held until next asked for: those tied to
  // unchanged levels, and those that are bit for bit what the saved
  // measured levels (or else the levels) give on the scale now, wait on
  // those levels again. Points of other values stay. True when none are
  // held now.
  bool ReleaseLinearPoints();

  // The authenticity mark (constants in SorAuthenticityMark.h).
  bool IsKnownSupplier() const;
  bool CheckPulseWidthConsistency() const;
  bool HasMakerVersionTag() const;
  bool IsAuthenticLegacy() const;
  // Fingerprint of the points the writer stores; empty without points.
  std::vector<uint8_t> ComputeFingerprint() const;
  bool FingerprintMatches() const;
  void RefreshFingerprint();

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

  // Maker blocks.
  std::unique_ptr<TSorBlockRFTSParameters> RFTSParameters;
  std::unique_ptr<TSorBlockRFTSEvents> RFTSEvents;
  std::unique_ptr<TSorBlockEmbData> EmbData;
  std::unique_ptr<TSorBlockZRVEvents> ZRVEvents;
  std::unique_ptr<TSorBlockZRVParameters> ZRVParameters;

  // Blocks with identifiers this program does not know, in file order.
  TQdArray<TSorBlockSpecial> UnknownBlocks;

  // Set by the reader when the file counts its positions from the user-offset
  // origin: every file without the maker parameters (other makers' files)
  // and every file whose maker parameters carry the origin mark; this
  // program's earlier files, whose maker parameters lack the mark, hold
  // them on the time axis. The writer always stores them from the origin
  // (and marks the maker parameters when the user offset is positive).
  bool PositionsFromOrigin = false;
  // What the reader changed on its way from the file to the model (memory
  // only), for showing a file as it is.
  struct ReadAdjustments {
    int32_t UserOffset = 0;               // UO as stored
    int32_t PositionShift = 0;            // added to every event, marker and landmark position
    bool PointCountFilled = false;        // the one group's NPPW was 0
    bool TemperatureScaleRaised = false;  // SF 100 of a temperature trace became 10000
    bool NoiseFloorScaleRaised = false;   // NFSF 100 became 10000
    bool LevelScaleFilled = false;        // MAX was 0: set from the lowest level
    uint16_t StoredScale = 0;             // Scale before that
  };
  ReadAdjustments Adjusted;
  // The checksum of the file last read from the start of its stream
  // (memory only; none for a trace nested in another).
  SorChecksumCheck ReadChecksum;
  // Puts back what the file held in place of the reader's changes above;
  // the model then no longer follows its own conventions (for dumps of a
  // file as it is).
  void UndoReadAdjustments();

  uint8_t NotAuthentic = 1;
  // Set by a host once it has analysed the points held; cleared by a fill
  // with fresh points (memory only, kept by a whole-trace copy).
  uint8_t Analysed = 0;
  // The measurement record (never in files): AveragingOverride is the
  // acquisition mode (0 not measured, 1 single, 2 repeating); the averages
  // and the averaging time (0.1 s) follow it.
  int32_t AveragingOverride = 0;
  int32_t OverrideAverages = 0;
  int32_t OverrideAveragingTime = 0;
  double MeasuredPointSpacing = 0.0;  // km
  int32_t MeasuredWindowPoints = 0;
  double MeasuredWindowStart = 0.0;  // two-way ns
  double MeasuredWindowEnd = 0.0;
  double LowestLevel = -1.0;
  double HighestLevel = 0;

private:
  // The data points the writer stores: AltDataPoints when set.
  TSorBlockDataPoints* WrittenDataPoints() const { return AltDataPoints ? AltDataPoints.get() : DataPoints.get(); }
  void FinishRead();
  void ReadBlocks(TSorFile& stream, bool brief);
  // ReadChecksum; on a mismatch the warning and what keeps the value.
  void CheckReadChecksum(TSorFile& stream, int64_t mapStart);
  // The CRC a write of the trace as it stands reaches before its checksum.
  uint16_t CrcOfWrite() const;
  // LowestLevel and HighestLevel; lowest counts only without a level scale.
  int32_t SetLevelRange(float lowest);
  // ApplyUserOffset; what it added to every position.
  int32_t MovePositionsOntoTimeAxis();
};

// Default of a named monitoring parameter derived from trace (none without
// a trace or for other names).
bool GetDefaultUniversalParameter(double& out, const TString& name, const TSorData* trace);
