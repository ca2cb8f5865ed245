// The module manager: the library loader, the module utility, calls of the
// "auto" and "info" modules, the fibre connection check and the choice of
// measurement settings from a probe trace.
#pragma once

#include <memory>
#include <string>

#include "vcl/UnicodeString.h"
#include "win/types.h"

class TModuleDll;
class TModuleUtil;
class TOTDR;
class TRef;
class TSorData;
struct TAutoData;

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

  int AutoAverTime() const { return autoAverTime_; }

  // A shortcut to the program; empty texts take the defaults: the user's
  // desktop folder + "\<program name>.lnk", the program name as
  // description, no arguments. The result of CreateShellLink.
  HRESULT CreateDesktopShortcut(std::string linkFile, std::string description, std::string arguments);

private:
  std::string programFolder_;
  std::unique_ptr<TModuleDll> loader_;
  std::unique_ptr<TModuleUtil> util_;
  int autoStep_ = 0;
  TOTDR* autoOtdr_ = nullptr;
  double autoRange_ = 0.0;
  double autoPulse_ = 0.0;
  double autoResolution_ = 0.0;
  int autoAverTime_ = 0;
  int autoTimeValue_ = 0;
};
