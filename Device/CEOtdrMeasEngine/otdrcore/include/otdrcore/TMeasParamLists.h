// The engine's lists of measurement choices (lasers, ranges, markers,
// resolutions, pulses, averaging counts and times, fast modes, ScaleAVR),
// kept consistent with the unit and its settings, and read and changed by
// parameter number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "otdr_unit/TArrayParameters.h"
#include "otdr_unit/TParamList.h"

class TInstrument;
class TLenUnit;
class TSorData;
class TTH;
class TUnitOTDR;

class TMeasParamLists {
public:
  static constexpr int32_t MaxAccepted = 32;
  // Laser names are kept to this many characters.
  static constexpr size_t LaserNameLimit = 119;

  struct ParamText {
    std::string Text;
    int32_t Number = -1;
  };

  TMeasParamLists(TInstrument* instrument, TLenUnit* lenUnit);
  TMeasParamLists(const TMeasParamLists&) = delete;
  TMeasParamLists& operator=(const TMeasParamLists&) = delete;
  ~TMeasParamLists();

  void Reload(bool recreate);
  ParamText GetParamText(int32_t p);
  // Takes the parameter number minus one.
  void SetParam(int32_t index, int32_t value);
  std::string GetLaserText(int32_t kind, int32_t laser) const;
  void WriteModuleFile(int32_t mode);

  // Rules.
  void RebuildAll();
  void OnLaserChanged();
  void OnRangeOrMarkerChanged(int32_t kind);
  void BuildMarkerLists(int32_t which);
  void BuildResolutionList();
  void OnResolutionChanged();
  void ChooseAutoResolution();
  void BuildPulseList();
  void OnPulseChanged();
  void UpdateAveraging();
  void OnAveragingChanged(int32_t kind);
  void BuildFastTimeList();
  void ReadFilterFlags();
  void WriteFilterFlags();
  void OnGroupIndexChanged();
  void OnScaleModeChanged();
  int32_t TakeFromTrace(const TSorData& trace);
  void LoadPresetFromModelFile();
  int32_t LoadPresetFile(const char* path);

  TParamList RangeList{0};
  TParamList L1List{1};
  TParamList L2List{2};
  TParamList ResolutionList{3};
  TParamList PulseList{0};
  TParamList LaserList{-1};
  TParamList FastList{0};
  TParamList AveragesList{1};
  TParamList TimeList{2};
  TParamList ScaleAVRList{0};
  double GroupIndexValue = 0.0;
  double BackscatterValue = 0.0;
  uint8_t TimeModeOn = 0;
  uint8_t LaserChosen = 0;
  uint8_t FiltersOff = 0;
  uint8_t LowPower = 0;
  uint8_t ManualScaleAVR = 0;
  std::unique_ptr<TArrayParameters> Settings;
  TInstrument* Instrument = nullptr;  // not owned
  TLenUnit* LenUnit = nullptr;        // the host's, not owned
  TTH* Thresholds = nullptr;          // not owned
  int32_t AcceptedModes[MaxAccepted] = {};
  int32_t AcceptedCount = 0;

private:
  void CreateSettings();
  TUnitOTDR* Unit() const;
  TLenUnit& Units();
  std::string FormatKm(double km);
  std::string FormatShort(double value);
  // The active laser's record, or null without a laser table.
  const struct TLaserRecord* ActiveLaser() const;
  bool FlagOn(const char* key) const;
  bool FlagNonZero(const char* key) const;
  int32_t ModuleService(int32_t code, int32_t& value);

  std::unique_ptr<TLenUnit> ownUnit_;
};
