// The three change thresholds of monitoring, persisted in "Monitor.ini".
#pragma once

#include "utility/TIni.h"
#include "utility/TString.h"

class TdTH {
public:
  // A null name selects "Monitor.ini".
  explicit TdTH(const char* fileName = nullptr);

  void SetDefaults();
  void ReadKeys(TIniSection& section);
  void WriteKeys(TIniSection& section) const;
  // As TTH::ReadWrite, on this record's file.
  int ReadWrite(const char* sectionName, char mode);
  int ReadWrite(char mode) { return ReadWrite("NON", mode); }

  const TString& GetFileName() const { return fileName_; }
  void SetFileName(const char* fileName);

  double dTHLoss;  // dB
  double dTHRef;   // dB
  double ddBkm;    // dB/km; ini key "d(dBkm)"

private:
  TString fileName_;
};
