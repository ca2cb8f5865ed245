// A main window and trace window for remote measurements in tests and in
// the host program: one trace, the status-bar bar as fields, and every
// call that belongs to other parts of the program recorded by name.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Sd_otdr/TMeasureHost.h"
#include "Sd_otdr/TfrmProgress.h"
#include "sor/TSorData.h"

// Stands in for the main window during a measurement: the public fields are the answers a test
// prepares, and the calls made by the measurement are kept for checking afterwards. Calls that
// belong to other parts of the program go through Record into Calls, while progress and state go
// into fields of their own. lock_ covers Calls in Record and Called and nothing else. OnUpdate
// lets a test step in while a measurement is running.
class RecordingMeasureHost : public TMeasureHost {
public:
  RecordingMeasureHost() : Trace(std::make_unique<TSorData>()), Setup(std::make_unique<TfrmProgress>(nullptr)) {}

  // Only window 0 has a trace; other indexes give null. The host keeps ownership.
  TSorData* WindowTrace(int index) override { return index == 0 ? Trace.get() : nullptr; }
  // Both limits are written even when the result is false.
  bool VisibleDistance(long& from, long& to) override
  {
    from = VisibleFrom;
    to = VisibleTo;
    return HasBox;
  }
  void RefreshRanges(bool fit) override { Record(fit ? "RefreshRanges(fit)" : "RefreshRanges"); }
  void Repaint() override { Record("Repaint"); }
  void SetFinished(bool finished) override { Finished = finished; }
  void SetMeasuring(bool measuring) override { Measuring = measuring; }
  TMeasureProgressBar& ProgressBar() override { return Bar; }
  TSetupProgress* SetupWindow() override { return Setup.get(); }
  // Only switching on is noted; a call with 0 leaves no entry.
  void SetAutomaticSetupFlag(TSorData*, int on) override
  {
    if (on != 0)
      SetupPositions.push_back(Setup->ProgressBar->Position());
  }
  TModules* Modules() override { return ModuleManager; }
  bool CorrectZero() override { return ZeroCorrection; }
  bool AutomaticMode() override { return Automatic; }
  int SpreadsheetExport() override { return Excel; }
  TTH* LaserThresholds() override { return Thresholds; }
  // Count and position are stored before the callback runs, so OnUpdate already sees the entry of
  // its own update.
  void RefreshRibbon() override
  {
    Updates += 1;
    Positions.push_back(Bar.Position);
    if (OnUpdate)
      OnUpdate(Updates);
  }
  // Only step 0 uses up a probe, because the other steps fail the first test and skip the
  // decrement. With SetupProbes = 3 the calls answer 1, 1, 0; with the default 1 the first call
  // already answers 0.
  int AutoMeasureSetup(TSorData*, int step) override
  {
    Record("AutoMeasureSetup(" + std::to_string(step) + ")");
    return step == 0 && SetupProbes-- > 1 ? 1 : 0;
  }
  bool CheckFiberConnection(TSorData*) override { return GoodFibre; }
  void UnloadModulesAndTerminate() override { Record("Unload"); }
  void RestartPowerPolling() override { Record("PowerPolling"); }
  void OfferUpload() override
  {
    // Recorded before the throw, so a test can see the attempt even when it fails.
    Record("Upload");
    if (UploadFails)
      throw std::runtime_error("the upload window failed");
  }
  bool NextLaser(bool) override
  {
    Record("NextLaser");
    return false;
  }
  void TemperatureHook() override { Record("TemperatureHook"); }
  void TemperatureMeasured() override { Record("TemperatureMeasured"); }
  void ExportSpreadsheet(const char* path) override { Record(std::string("Spreadsheet ") + path); }
  void Beep() override { Record("Beep"); }
  // The caption comes before the text in the record, the reverse of the parameters.
  void ErrorBox(const char* text, const char* caption) override
  {
    Record(std::string("ErrorBox ") + caption + " " + text);
  }

  bool GetBoxView(TBoxView& view) override
  {
    view = View;
    return HasView;
  }
  // Stores the view without touching HasView, so GetBoxView still answers false until the test
  // sets that field.
  void SetBoxView(const TBoxView& view) override { View = view; }
  bool GetPreviousView(TBoxView& view) override
  {
    view = Previous;
    return HasPrevious;
  }
  void TakeOverPreviousView() override { Record("TakeOverPreviousView"); }

  // Compares whole entries: "RefreshRanges" does not match "RefreshRanges(fit)", and a spreadsheet
  // call needs its path. Use this while another thread may still record, as reading Calls directly
  // takes no lock.
  bool Called(const std::string& name) const
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (const std::string& c : Calls)
      if (c == name)
        return true;
    return false;
  }
  void Record(const std::string& name)
  {
    std::lock_guard<std::mutex> hold(lock_);
    Calls.push_back(name);
  }

  std::unique_ptr<TSorData> Trace;
  std::unique_ptr<TfrmProgress> Setup;
  TMeasureProgressBar Bar;
  TModules* ModuleManager = nullptr;
  TTH* Thresholds = nullptr;
  bool HasBox = false;
  long VisibleFrom = 0;
  long VisibleTo = 0;
  bool Finished = false;
  bool Measuring = false;
  bool ZeroCorrection = false;
  bool Automatic = false;
  bool GoodFibre = true;
  bool UploadFails = false;
  int Excel = 0;
  bool HasView = false;
  TBoxView View;
  bool HasPrevious = false;
  TBoxView Previous;
  int SetupProbes = 1;  // probes the set-up asks for before it ends
  int Updates = 0;
  std::vector<int> Positions;  // the bar's position after each update
  std::vector<std::string> Calls;
  std::function<void(int)> OnUpdate;  // after each shown update
  std::vector<int> SetupPositions;    // the set-up bar before each set-up update moves it

private:
  // Mutable so that the const Called can take it.
  mutable std::mutex lock_;
};
