// The module manager: the library loader, the module utility, calls of the
// "auto" and "info" modules, the fibre connection check and the choice of
// measurement settings from a probe trace.
#pragma once

#include <memory>
#include <string>

#include "Sd_otdr/TParametersMF.h"
#include "vcl/UnicodeString.h"
#include "win/types.h"

class TModuleDll;
class TModuleUtil;
class TOTDR;
class TRef;
class TSorData;
struct TAutoData;
namespace lumivex {
class TArrayParameters;
}

// The settings chosen from the end of a probe trace.
struct TAutoMeasureChoice {
  double RangeKm;
  int AverTimeS;
  double PulseNs;
};

// r is 1.6 x the distance of the end event, km; probe 0 or 1; unit letter
// 'M' limits range and pulse.
TAutoMeasureChoice ChooseAutoMeasurement(double r, int probe, char unitLetter);

class TModules {
public:
  // programFolder with its final '\'.
  explicit TModules(const vcl::UnicodeString& programFolder);
  TModules(const TModules&) = delete;
  TModules& operator=(const TModules&) = delete;
  ~TModules();

  TModuleDll* Loader() const { return loader_.get(); }
  TModuleUtil* Util() const { return util_.get(); }

  // The auto module's answer; 0 when none is bound or it threw.
  int DoAuto(int code, TAutoData* data, int arg);
  // True when the info module changed the trace's description.
  bool DoInfo(TRef* trace, void* application, bool edit);
  void RefreshPluginCaptions();
  // False (and the averaging time code -5) for a bad fibre connection.
  bool CheckFiberConnection(const TSorData* trace);
  void RememberInstrument(TOTDR* instrument) { autoOtdr_ = instrument; }

  // The automatic choice of measurement settings. Step 1 starts it on the
  // instrument (the first probe's settings written); step 0 evaluates a
  // probe trace and answers 1 while one more probe is wanted; step 3
  // applies the choice before a further laser's measurement; step 5 forgets
  // the choice; step 6 falls back to short-fibre settings after a bad
  // connection.
  int AutoMeasureSetup(TOTDR* instrument, int step);
  int AutoMeasureSetup(TSorData* trace, int step);

  int AutoAverTime() const { return autoAverTime_; }
  int AutoStep() const { return autoStep_; }
  double AutoRange() const { return autoRange_; }
  double AutoPulse() const { return autoPulse_; }
  double AutoResolution() const { return autoResolution_; }
  const lumivex::TParametersMF& AutoParams() const { return autoParams_; }

  // A shortcut to the program; empty texts take the defaults: the user's
  // desktop folder + "\<program name>.lnk", the program name as
  // description, no arguments. The result of CreateShellLink.
  HRESULT CreateDesktopShortcut(std::string linkFile, std::string description, std::string arguments);

private:
  char UnitLetter() const;
  // A parameter set of the remembered instrument: the preset section
  // "MEAS" + suffix when a suffix is given, else the instrument's defaults.
  std::unique_ptr<lumivex::TArrayParameters> NewParameterSet() const;
  // Fills the record from the set (for one laser when wavelength > 0) and
  // writes it into the instrument's parameter file.
  void WriteParameters(const lumivex::TArrayParameters& set, int wavelength);
  // The first probe's or the next probe's settings from a preset section.
  int StartProbe(const char* suffix, bool forLaser, int nextStep, int answer);
  void TakeRecordChoice();
  void ApplyChoice(lumivex::TArrayParameters& set);
  int EvaluateProbe(TSorData* trace);
  int ApplyBeforeMeasurement();
  int FallBack();

  std::string programFolder_;
  std::unique_ptr<TModuleDll> loader_;
  std::unique_ptr<TModuleUtil> util_;
  lumivex::TParametersMF autoParams_;
  int autoStep_ = 0;
  TOTDR* autoOtdr_ = nullptr;
  double autoRange_ = 0.0;
  double autoPulse_ = 0.0;
  double autoResolution_ = 0.0;
  int autoAverTime_ = 0;
  int autoTimeValue_ = 0;
};
