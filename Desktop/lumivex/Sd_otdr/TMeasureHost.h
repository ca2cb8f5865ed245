// What a remote measurement needs of the main window and of the trace
// window that receives the trace. Every call but the spreadsheet export
// comes on the user-interface thread.
#pragma once

#include <cstdint>

#include "TBoxView.h"

class TSetupProgress;
class TModules;
class TSorData;
class TTH;

// The main window's status-bar progress bar.
struct TMeasureProgressBar {
  int Min = 0;
  int Max = 100;
  int Position = 0;
  uint32_t Colour = 0;  // RGB(red, green, blue) as red | green << 8 | blue << 16
  bool TextShown = false;
  bool Visible = false;
};

class TMeasureHost {
public:
  virtual ~TMeasureHost() = default;

  // The trace window: its trace at index, its box, ranges and painting.
  virtual TSorData* WindowTrace(int index) = 0;
  // The visible distance range of the trace box (or of a shown second
  // window), 1e-5 km; false when there is none.
  virtual bool VisibleDistance(long& from, long& to) = 0;
  virtual void RefreshRanges(bool fit) = 0;
  virtual void Repaint() = 0;
  virtual void SetFinished(bool finished) = 0;

  // The main window.
  virtual void SetMeasuring(bool measuring) = 0;
  virtual TMeasureProgressBar& ProgressBar() = 0;
  // The bar's fields changed: the main window draws them.
  virtual void ProgressBarChanged() {}
  virtual TSetupProgress* SetupWindow() = 0;
  virtual TModules* Modules() = 0;
  virtual bool CorrectZero() = 0;
  virtual bool AutomaticMode() = 0;
  virtual int SpreadsheetExport() = 0;  // the [common] excel key
  // The current laser's analysis thresholds; null for the defaults.
  virtual TTH* LaserThresholds() = 0;
  virtual void RefreshRibbon() = 0;
  // step 3 starts, 0 evaluates (non-zero: another probe), 6 ends.
  virtual int AutoMeasureSetup(TSorData* trace, int step) = 0;
  virtual bool CheckFiberConnection(TSorData* trace) = 0;
  virtual void UnloadModulesAndTerminate() = 0;
  virtual void RestartPowerPolling() = 0;
  virtual void OfferUpload() = 0;
  // False when the sequence is over.
  virtual bool NextLaser(bool temperaturePlus) = 0;
  virtual void TemperatureHook() = 0;
  virtual void TemperatureMeasured() = 0;
  virtual void ExportSpreadsheet(const char* path) = 0;
  virtual void Beep() = 0;
  // Shows the error box of a failed pass; the desktop's from the thread.
  virtual void ErrorBox(const char* text, const char* caption) = 0;

  // The trace window's box and the box of the other trace window (auto
  // zoom); false when there is none.
  virtual bool GetBoxView(TBoxView&) { return false; }
  virtual void SetBoxView(const TBoxView&) {}
  virtual bool GetPreviousView(TBoxView&) { return false; }
  // The other box's regime and marker positions (markers 1 and 3 at 0 first).
  virtual void TakeOverPreviousView() {}
  // Temperature plus: the second window's trace and the derived sensor trace.
  virtual void TemperaturePlusUpdate(TSorData*) {}
  // The trace object of the window's trace learns whether set-up runs.
  virtual void SetAutomaticSetupFlag(TSorData*, int) {}
};
