// The measurement parameter record: what to measure, as the engine writes it
// into section "MEAS" of the module's parameter file and as it hands it to
// the module's averaging services. Both libraries share this definition.
#pragma once

#include <cstdint>
#include <memory>

#include "otdr_unit/TMeasSwitches.h"
#include "utility/CopyingPtr.h"
#include "utility/TIni.h"
#include "utility/TString.h"

class TArrayParameters;
class TUnitOTDR;

class TParametersMF {
public:
  // Every field is copied; the flag section is copied, not shared, so that
  // each record deletes only its own.
  void CopyFrom(const TParametersMF& source) { *this = source; }

  // Fills the record from the settings table of the active laser and the unit.
  void Assign(const TArrayParameters& table, const TUnitOTDR& unit);
  // Section "MEAS" of the ini, created at the end when absent.
  void WriteToFile(TIni& ini) const;

  int16_t Model = 0;
  TString Unit;
  TString Name;
  double GI = 0.0;
  double BC = 0.0;
  double Lmax = 0.0;    // km
  double LmaxNs = 0.0;  // "Lmax(nS)", two-way ns
  double L1 = 0.0;      // two-way ns
  double L2 = 0.0;      // two-way ns
  double ExtraWindow = 0.0;
  uint8_t ExtraLM = 0;
  double dL = 0.0;
  int16_t Serial = 0;
  int16_t Takt = 0;
  uint16_t X = 1;
  double Sum = 0.0;
  double Pulse = 0.0;
  double PulseNs = 0.0;  // "Pulse(nS)"
  uint8_t ExtraTP = 0;
  uint16_t flTime = 0;
  uint16_t ScaleAVR = 0;
  uint16_t AVR = 0;
  uint16_t TimeS = 0;   // "Time(s)"
  uint16_t FastMs = 0;  // "Fast(ms)"
  uint16_t SavedScaleAVR = 0;
  int32_t RepeatMode = 0;
  int32_t HPointsFactor = 0;
  int16_t NumLaser = 0;
  int16_t WL = 0;
  TMeasSwitches Switches;
  CopyingPtr<TIniSection> FlagSection;
};
