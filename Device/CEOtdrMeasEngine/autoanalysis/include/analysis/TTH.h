// The thresholds that steer the trace analysis, persisted in "ThresH.ini".
// A plain value: copied whole, owning only its file name.
#pragma once

#include <cstdint>

#include "analysis/TEventLine.h"
#include "utility/TIni.h"
#include "utility/TString.h"

class TTH {
public:
  // A null name selects "ThresH.ini".
  explicit TTH(const char* fileName = nullptr);

  void SetDefaults();
  // The thresholds the measurement engine hands the analysis after a
  // complete measurement (fixed, not the file's): loss 0.05 dB, reflectance
  // -65 dB, end 20 dB, 0.3 dB/km.
  void SetFreshMeasurement();
  // Missing, empty or unparsable keys leave their fields as they are.
  void ReadKeys(TIniSection& section);
  void WriteKeys(TIniSection& section) const;
  // Mode 'r': 0 when the file cannot be opened, else 1. Mode 'w': 0 when the
  // file cannot be written, else 1; the file's other sections are kept. Any
  // other mode: 1, nothing read or written.
  int ReadWrite(const char* sectionName, char mode);
  int ReadWrite(char mode) { return ReadWrite("NON", mode); }
  // 1 when the file loads and holds the section.
  int SectionExists(const char* sectionName) const;

  // Stores the line under "Ev" or "Ev<index>" as "%c %6.3lf(%.3lf)" of Kind,
  // Second and First, after cutting both values to three decimals in place.
  static void WriteEventLine(TEventLine& line, TIniSection& section, int32_t index);

  const TString& GetFileName() const { return fileName_; }
  void SetFileName(const char* fileName);

  double THLoss;            // event loss threshold, dB
  double THRef;             // reflectance threshold, dB
  double THEnd;             // end-of-fibre threshold, dB
  double THEndPON;          // end-of-fibre threshold for PON links, dB
  double SpareLevel;        // not read by the analysis
  double Event;             // event threshold of the detection, dB
  double dBkm;              // attenuation-coefficient threshold, dB/km
  double SpareStep;         // not read by the analysis
  double polar;             // level margin of the event search, dB
  double RefSat;            // saturation level of reflection peaks, dB
  double MinSpacing;        // smallest span from a section start to its event, km
  int32_t SpareCount;       // not read by the analysis
  int32_t MinPin;           // smallest span of an event record, points
  int32_t MaxWindow;        // largest window of the event walk, points
  double LevelOffset;       // offset to the noise floor that ends the event walk, dB
  int32_t FixedThresholds;  // non-zero: the record's own thresholds are used
  int32_t SkipDetector;     // greater than 0: the detector stage is skipped

private:
  TString fileName_;
};
