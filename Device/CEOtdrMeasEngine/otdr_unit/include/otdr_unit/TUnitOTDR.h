// The description of the instrument's optical unit: identification texts,
// calibration values, lasers, light sources, the temperature record and the
// photodiode weights. The measurement module and the engine share this one
// definition, because the engine reads and writes the module's object.
#pragma once

#include <cstdint>
#include <vector>

#include "otdr_unit/TAtpRecord.h"
#include "otdr_unit/TLaserRecord.h"
#include "otdr_unit/TLightSource.h"
#include "utility/TIni.h"
#include "utility/TString.h"

// Holds the state of one optical unit: scalar calibration values beside tables of lasers and light
// sources, with the temperature record embedded. Construction runs Reset, and the unit-file
// methods then work on the same public fields. Reading is split into private steps that pass
// results forward through their arguments, from the unit section to the lasers and on to the
// sources. ActiveLaser picks the laser whose name GetActiveLaserName returns, while the automatic
// set-up walks the table with LaserTableSize and Laser.
class TUnitOTDR {
public:
  struct AttenuationPair {
    double AF = 0.0;
    double TF = 0.0;
  };
  struct PhdWeight {
    int16_t W = 0;
    double K = 0.0;
  };
  static constexpr int32_t PhdWeightCount = 4;
  static constexpr int32_t PairCount = 4;

  // Reset runs after the member initialisers below, so a value it assigns overrides the default
  // written beside the field.
  TUnitOTDR() { Reset(); }
  TUnitOTDR(const TUnitOTDR&) = delete;
  TUnitOTDR& operator=(const TUnitOTDR&) = delete;

  void Reset();
  void SetLaserCount(int32_t count);
  void SetDefaultLasers();
  void AdjustForModuleKind(const char* kind, int32_t laser);
  TString GetLaserName(int32_t laser) const;
  TString GetActiveLaserName() const { return GetLaserName(ActiveLaser); }
  int16_t SelectLaserByName(const char* name);
  // The automatic set-up passes a wavelength in nm here, 1550 when no laser is chosen, and ignores
  // the result.
  int16_t SelectLaserByWavelength(int32_t number);
  static TString FormatThreeDecimals(double value);

  // The laser record, or null past the table.
  TLaserRecord* Laser(int32_t index);
  // Callers looping up to LaserTableSize dereference the result unchecked, so every index below
  // that size must yield a record.
  const TLaserRecord* Laser(int32_t index) const;
  // Records present: TL, but never more than the table holds.
  int32_t LaserTableSize() const;

  // Unit files (reading, patching, writing).
  static TString SectionName(const char* base, const char* suffix);
  int LoadFile(const char* path);
  int ApplyPatch(const char* path);
  int ReadFromIni(TIni& ini, const char* suffix);
  int WriteToIni(const char* path) const;

  TString HardwareText;  // the module's description text; not in unit files
  TString SN;
  TString ID;
  TString MFID;
  TString MN;
  TString OMSN;
  TString Date;
  TString CMT;
  double SC = 0.0;
  int16_t U25 = 0;
  int16_t U25A = 0;
  int16_t ModuleWord1 = 0;
  double kPW = 100.0;
  int32_t oPW = 0;
  int16_t A25 = 0;
  double dAdT = 0.0;
  double G23 = 20.0;
  int16_t ActiveLaser = 0;
  int16_t ModuleWord2 = 0;
  // Kept apart from the size of Lasers: with TL 3 and two records, LaserTableSize gives 2, so
  // loops take their bound from there.
  int16_t TL = 0;
  int16_t Tfrc = 0;
  int16_t ModuleWord3 = 0;
  int16_t Twk = 0;
  double Wk = 0.0;
  // Resizing this vector invalidates pointers and references to its records.
  std::vector<TLaserRecord> Lasers;
  std::vector<TLightSource> Sources;
  int16_t SourceCount = 0;
  int16_t SourcesUsed = 0;
  TAtpRecord Atp;
  int16_t VL = 10;
  int16_t VH = 610;
  int16_t GainIndex = 0;
  int16_t Rkom = 2000;
  int16_t NonlinearityOff = 0;
  int16_t ModuleWord4 = 0;
  // Below 0.01 the automatic set-up assumes low gain: a 3 km single-mode fibre then gets a 100 ns
  // pulse and 8 averages, not 30 ns and 4.
  double dM = 0.0;
  double dM2 = 0.0;
  double Tm2 = -1.0;
  double pM = 0.0;
  double Temperature = 25.0;
  double Temperature2 = -99.0;
  double CoolerValue = -1.0;
  double Rt = -1.0;
  double dMdT = 0.0;
  double dMdT2 = 0.0;
  int32_t PWMax = 4;
  int32_t PWMin = 0;
  int32_t PwmStart = 64;
  int32_t PwmStep = 64;
  int32_t PWFix = -1;
  int32_t PWM25 = 2;
  int32_t DmPwm = -1;
  int32_t ApdTick = 0;
  int32_t ApdTuneRequest = 0;
  int32_t PWTm = 25;
  int32_t ModuleInt1 = 1;
  double PWdW = 1.0;
  double ApdValue1 = 0.0;
  double ModuleDoubles[3] = {0.0, 0.0, 0.0};
  double ApdValue2 = -1.0;
  double SqoSpread = 0.0;
  double sqo0 = -1.0;
  double kAPD = 1.2;
  double ModeOffset = -1.0;
  double CheckZ = 0.0;
  double TuneZ = 0.0;
  double ModuleDouble4 = 0.0;
  int16_t PDn = 0;
  double swG_5dB = 5.21;
  double swG2 = 0.0;
  double NF = 20.0;
  int16_t BW = 1000;
  double LF = 0.0;
  double LF2 = 0.0;
  double tLF = 1.0;
  double GainFactor = 1.0;
  AttenuationPair Pairs[PairCount];
  int16_t tBE = 50;
  double VVV = 0.0;
  double kVcc = 0.0;
  int16_t ModuleWord5 = 15;
  double ALV = -20.0;
  int16_t TW = 0;
  PhdWeight PhdWeights[PhdWeightCount];

private:
  // Hands unitIFb back by reference; ReadLaserSections takes it by value, so this step comes
  // first.
  void ReadUnitSection(TIniSection& unit, TIni& ini, const char* suffix, bool full, int32_t& unitIFb);
  // Reports through anySource, which ReadSources takes as input, so the lasers are read before the
  // sources.
  void ReadLaserSections(TIni& ini, const char* suffix, bool full, int32_t unitIFb, bool& anySource);
  void ReadSources(TIni& ini, const char* suffix, bool full, bool anySource);
  void ReadPhd(TIni& ini, const char* suffix, bool full);
};
