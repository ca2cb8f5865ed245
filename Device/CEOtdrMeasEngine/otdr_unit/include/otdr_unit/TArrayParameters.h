// The measurement settings table of the active laser: what the unit offers
// (ranges, pulses, acquisition modes, averaging counts, times and fast-mode
// durations) and the choice in use, with its own built-in contents by model
// code until a settings file replaces them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "utility/TIni.h"
#include "utility/TString.h"

class TSorData;

struct TRangeRecord {
  double Label = 0.0;  // km
  double Value = 0.0;  // 0.1 m
  int16_t Diskret = 0;
  uint8_t ExtraLM = 0;
};

struct TPulseRecord {
  double Label = 0.0;  // nominal width shown, ns
  double Value = 0.0;  // width used in calculations, ns
  uint8_t ExtraTP = 0;
};

struct TModeRecord {
  double Label = 0.0;
  int16_t Serial = 0;  // interleaved sub-acquisitions
  int16_t Takt = 0;    // clock divider
  int16_t X = 0;
  double Sum = 0.0;
  double Lmin = 0.0;  // the four lengths in 0.1 m
  double Lmax = 0.0;
  double OffsBeg = 0.0;
  double OffsEnd = 0.0;
};

class TArrayParameters {
public:
  static constexpr size_t TimeTextSize = 128;
  // The most entries a settings file may announce for one table.
  static constexpr int32_t MaxTableEntries = 1024;

  explicit TArrayParameters(int32_t modelCode);
  TArrayParameters(const TArrayParameters&) = delete;
  TArrayParameters& operator=(const TArrayParameters&) = delete;
  ~TArrayParameters() { Clear(); }

  void SetModes(const TModeRecord* records, int32_t count);
  void Clear();
  double PassTime() const;
  int16_t CountPulses(double pulseLimit, double divisor, bool useLastRange) const;
  int16_t CalcDefaultSAVR() const;

  // Settings files.
  int ReadSettingsFile(const char* path);
  void ReadLaserSection(TIni& ini, const char* sectionName);
  void WriteLaserSection(TIni& ini, const char* sectionName) const;
  // The laser name is read from and may be replaced by the file's.
  int ReadLaser(const char* path, const char* unitId, TString& laserName);
  int LoadLaserSection(const char* path, const char* sectionName);
  int SaveLaserFile(const char* path, const char* unitId, const char* sectionName);

  // The records in use; an all-zero record when the index is outside its table.
  const TRangeRecord& RangeAt(int32_t i) const;
  const TPulseRecord& PulseAt(int32_t i) const;
  const TModeRecord& ModeAt(int32_t i) const;
  const TRangeRecord& CurrentRange() const { return RangeAt(Range); }
  const TPulseRecord& CurrentPulse() const { return PulseAt(Pulse); }
  const TModeRecord& CurrentMode() const { return ModeAt(Mode); }
  // An entry of a value table; 0 outside it.
  static int16_t ValueAt(const std::vector<int16_t>& values, int32_t i);

  void SetTimeText(const char* text);

  int32_t LoadStatus = 0;
  int16_t ModelCode = 0;
  double NomTakt = 30.0;
  int16_t DefaultMode = 1;
  int16_t Mode = 1;
  int16_t ModeCount = 0;
  int16_t AutoResolution = 1;
  std::vector<TModeRecord> Modes;
  int16_t DefaultRange = 3;
  int16_t Range = 3;
  int16_t RangeCount = 0;
  std::vector<TRangeRecord> Ranges;
  double L1 = 0.0;  // km
  double L2 = 0.0;  // km
  int16_t DefaultPulse = 1;
  int16_t Pulse = 1;
  int16_t PulseCount = 0;
  std::vector<TPulseRecord> Pulses;
  int32_t GroupIndex = 146800;      // x 100000
  int32_t BackscatterCoef = 80000;  // dB x -1000
  int16_t WLFlag = 0;
  int16_t flFast = 0;
  char TimeText[TimeTextSize] = {};
  int16_t TimeMode = 0;
  int16_t flAuto = 0;
  int16_t ScaleAVRLimit = 4096;
  int16_t ScaleAVR = 4096;
  int16_t AvrInUse = 0;
  int16_t AvrComputed = 0;
  int16_t DefaultAvr = 2;
  int16_t Avr = 2;
  int16_t AvrCount = 0;
  std::vector<int16_t> AvrValues;
  int16_t DefaultTime = 2;
  int16_t Time = 2;
  int16_t TimeCount = 0;
  std::vector<int16_t> TimeValues;  // s
  int16_t DefaultFast = 2;
  int16_t Fast = 2;
  int16_t FastCount = 0;
  std::vector<int16_t> FastValues;  // ms
  std::unique_ptr<TIniSection> FlagSection;
};

// Group index shown to the user (1.468) into the table's form (146800).
int32_t GroupIndexOfValue(double value);
// Backscatter coefficient in dB (-80.0) into the table's form (80000).
int32_t BackscatterCoefOfDb(double db);
// Distance in km of a trace time (100 ps units).
double TraceTimeToKm(const TSorData& trace, double time);
