// The window of thermo-ui: one temperature trace as the desktop program's
// trace window shows it (curve, threshold lines, excess panel with the
// alarm, balloon tip) and the temperature commands of its main window
// (thresholds form, automation setup, statistics).
#pragma once

#include <memory>
#include <string>

#include "Opentraces/TRef.h"
#include "Sd_prefs/TRefPreferences.h"
#include "TAlertPlayer.h"
#include "TBalloonTip.h"
#include "TTemperatureController.h"
#include "vcl/TChart.h"
#include "vcl/TFastLineSeries.h"
#include "vcl/TForm.h"
#include "vcl/TMainMenu.h"
#include "vcl/TStatusBar.h"
#include "vcl/TTimer.h"

struct ThermoUiOptions {
  std::string configFolder;  // Windows path; empty: the program's etc_gui
  std::string trace;         // a trace file to open
  enum class Start { Trace, Thresholds, Automation, Statistics } start = Start::Trace;
  std::string statisticsFolder;
};

class TfrmThermoUi : public vcl::TForm {
public:
  // Made by the application: the options come from StartOptions().
  explicit TfrmThermoUi(vcl::TComponent* owner);
  static ThermoUiOptions& StartOptions();
  ~TfrmThermoUi() override;

  bool OpenTrace(const std::string& path);
  void actModeThermoThresholdExecute(vcl::TObject* sender);
  void actMeasThermoAutomationExecute(vcl::TObject* sender);
  void actCmpTStatExecute(vcl::TObject* sender);
  void WndProc(vcl::TMessage& message) override;

private:
  void OpenClick(vcl::TObject* sender);
  void EnterTemperatureMode();
  void CheckThresholds();
  void LoadThresholdLines();
  void UpdateBalloon();
  void UpdateStatus();
  void PlotTrace();
  void ShowStart(vcl::TObject* sender);

  ThermoUiOptions options;
  std::string thermoIni;
  std::unique_ptr<TRefPreferences> preferencesFile;
  TRefPreferences& preferences;
  std::unique_ptr<TAlertPlayer> alertPlayer;
  std::unique_ptr<TRef> ref;
  std::unique_ptr<TTemperatureController> controller;
  TBalloonTip* balloon = nullptr;
  vcl::TMainMenu* menu;
  vcl::TChart* traceBox;
  vcl::TFastLineSeries* curve;
  vcl::TFastLineSeries* lines[3];
  vcl::TStatusBar* status;
  vcl::TTimer* startTimer;
  vcl::TTimer* statusTimer;
};
