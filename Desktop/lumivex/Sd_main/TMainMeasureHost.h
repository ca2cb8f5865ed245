// What a remote measurement reaches of the main window and of the trace
// window that receives its trace. A window that closed meanwhile is
// asked for nothing: its traces are gone.
#pragma once

#include "Sd_otdr/TMeasureHost.h"

class TfrmChild;
class TfrmMain;

class TMainMeasureHost : public TMeasureHost {
public:
  TMainMeasureHost(TfrmMain* main, TfrmChild* window) : Main(main), Window(window) {}

  TSorData* WindowTrace(int index) override;
  bool VisibleDistance(long& from, long& to) override;
  void RefreshRanges(bool fit) override;
  void Repaint() override;
  void SetFinished(bool finished) override { Finished = finished; }
  void SetMeasuring(bool measuring) override;
  TMeasureProgressBar& ProgressBar() override { return Bar; }
  void ProgressBarChanged() override;
  TSetupProgress* SetupWindow() override;
  TModules* Modules() override;
  bool CorrectZero() override;
  bool AutomaticMode() override;
  int SpreadsheetExport() override;
  TTH* LaserThresholds() override;
  void RefreshRibbon() override;
  // No automatic set-up is offered by the module manager: no probes.
  int AutoMeasureSetup(TSorData* trace, int step) override;
  bool CheckFiberConnection(TSorData* trace) override;
  void UnloadModulesAndTerminate() override;
  void RestartPowerPolling() override;
  void OfferUpload() override;
  bool NextLaser(bool temperaturePlus) override;
  void TemperatureHook() override;
  void TemperatureMeasured() override;
  void TemperaturePlusUpdate(TSorData* measured) override;
  bool GetBoxView(TBoxView& view) override;
  void SetBoxView(const TBoxView& view) override;
  bool GetPreviousView(TBoxView& view) override;
  void TakeOverPreviousView() override;
  void SetAutomaticSetupFlag(TSorData* trace, int on) override;
  void ExportSpreadsheet(const char* path) override;
  void Beep() override;
  void ErrorBox(const char* text, const char* caption) override;

  TfrmMain* Main;
  TfrmChild* Window;
  // The trace window that was second in the window order at the start:
  // auto zoom takes over its view.
  TfrmChild* Previous = nullptr;
  TMeasureProgressBar Bar;
  bool Finished = false;

private:
  TfrmChild* OpenWindow() const;
};
