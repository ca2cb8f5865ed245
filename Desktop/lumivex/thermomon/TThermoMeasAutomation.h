// Repeated temperature measurement: after each measurement that finished
// normally, the temperature trace, the saving under dated and numbered
// names, and the request for the next averaged measurement (at once or
// after a pause) while an automatic series runs; and the parameters of the
// two template traces (1550 and 1625 nm) applied to the instrument.
#pragma once

#include <functional>
#include <memory>

#include "Opentraces/TRef.h"
#include "Sd_prefs/TRefPreferences.h"
#include "vcl/TTimer.h"
#include "vcl/Types.h"
#include "vcl/UnicodeString.h"

class TOTDR;
class TfrmChild;

// Posted to the main window: start the next averaged measurement.
constexpr UINT WM_THERMO_NEXT_MEASUREMENT = WM_USER + 30;
// Posted to the main window: load and apply the measurement templates.
constexpr UINT WM_THERMO_AUTOMATION_STEP = WM_USER + 31;

class TThermoMeasAutomation {
public:
  TThermoMeasAutomation(TOTDR* instrument, TRefPreferences* preferences);
  ~TThermoMeasAutomation();
  TThermoMeasAutomation(const TThermoMeasAutomation&) = delete;
  TThermoMeasAutomation& operator=(const TThermoMeasAutomation&) = delete;

  // The instrument is replaced at every connection.
  void SetInstrument(TOTDR* otdr) { instrument = otdr; }

  bool IsTemplateAutoLoad() const { return preferences->TemplateAutoLoad != 0; }
  bool IsAutoSave() const { return preferences->AutoSave != 0; }
  bool IsPlotting() const { return preferences->AutoPlot != 0 && active != 0; }
  vcl::UnicodeString GetTemplatePath() const { return preferences->TemplatePath; }
  vcl::UnicodeString GetAutoSaveDir() const { return preferences->AutoSaveDir; }

  // The automation keeps copies: the windows that showed them may close.
  void SetTemplate1(const TRef* ref);
  void SetTemplate2(const TRef* ref);
  TRef* GetTemplate1() const { return template1.get(); }
  TRef* GetTemplate2() const { return template2.get(); }
  void ApplyTemplates();

  void SetTemperatureWindow(TfrmChild* window) { temperatureWindow = window; }
  TfrmChild* GetTraceWindow() const { return traceWindow; }
  TfrmChild* GetTemperatureWindow() const { return temperatureWindow; }
  // A closing window is forgotten.
  void WindowClosing(TfrmChild* window);

  vcl::UnicodeString MakeFileStem() const;
  vcl::UnicodeString MakeFilePath() const;
  int FindLastNumber() const;
  void SaveResults();

  bool IsMeasured() const { return measured; }
  void SetMeasured(bool value) { measured = value; }
  bool IsActive() const { return active != 0; }
  int LastNumber() const { return lastNumber; }

  // An averaged measurement starts in window: with AutoMeas, AutoPlot or
  // AutoSave set it begins (or continues) the automatic series, and the
  // window receives its traces.
  void AveragedMeasurementStarting(TfrmChild* window);
  // The instrument connected: with TemplateAutoLoad the main window is
  // asked once to load and apply the templates.
  void InstrumentConnected();

  void OnMeasurementDone();
  void OnTimer(vcl::TObject* sender);
  void Stop();
  void UpdateInterval();
  vcl::TTimer* Timer() const { return timer.get(); }
  // Where the requests go; the application's main form when empty.
  std::function<void(UINT message)> PostRequest;

private:
  void PostToMainWindow(UINT message);

  TRefPreferences* preferences;
  std::unique_ptr<vcl::TTimer> timer;
  std::unique_ptr<TRef> template1;  // 1550 nm
  std::unique_ptr<TRef> template2;  // 1625 nm
  TOTDR* instrument;
  TfrmChild* traceWindow = nullptr;
  TfrmChild* temperatureWindow = nullptr;
  int lastNumber = 0;
  bool measured = false;
  int active = 0;
};
