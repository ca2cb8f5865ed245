// The report wizard's worker: writes one PDF of all traces, or one PDF per
// trace into a folder, from its own copies of the traces, after preparing
// them (user offset, analysis, saving). It tells the wizard's window of each
// file written (WM_USER+41), of errors it showed (WM_USER+44) and of its end
// (WM_USER+42), and frees itself when it is done.
#pragma once

#include <atomic>
#include <string>

#include "cloud/TRwTraceData.h"
#include "vcl/AnsiString.h"
#include "vcl/TThread.h"
#include "vcl/UnicodeString.h"
#include "win/types.h"

class TReportingThread : public vcl::TThread {
public:
  static constexpr UINT WM_FILE_WRITTEN = 0x0400 + 41;  // wParam files of the run, lParam index
  static constexpr UINT WM_RUN_ENDED = 0x0400 + 42;
  static constexpr UINT WM_ERROR_SHOWN = 0x0400 + 44;

  // Made suspended; one file for all traces until StartSeparate.
  TReportingThread(HWND notify, const vcl::AnsiString& resourceDll, const vcl::AnsiString& fontsFile, int landscape,
                   bool full);
  ~TReportingThread() override;

  // Copy the caller's traces (on the caller's thread) and start.
  void StartSingle(const TRwTraceDataList& traces, const vcl::UnicodeString& outputFile);
  void StartSeparate(const TRwTraceDataList& traces, const vcl::UnicodeString& outputFolder);

  // The window goes away before the worker ends: no more messages to it, and
  // the boxes have no owner.
  void DetachWindow() { notify_.store(nullptr); }

  // Preparation options, set before the start.
  bool ApplyAutoAnalysis = false;
  bool FixUserOffsetOption = false;
  bool BindToNearestEvent = false;
  bool SaveModifiedTraces = false;
  double UserOffsetDistance = 0;  // km
  // Where prepared traces are saved (also the per-trace files' folder).
  vcl::UnicodeString OutputFolder;

  // The one-way time to a distance in the trace's time unit (100 ps), cut
  // towards zero; with bindToEvent the time of the nearest key event when
  // one lies nearer than the trace's end time.
  static int32_t UserOffsetTime(const class TSorData& trace, double distanceKm, bool bindToEvent);
  // The last component of a trace name with the characters a file name
  // cannot hold replaced by '_'; empty when nothing usable is left.
  static std::string PlainFileName(const std::string& name);

protected:
  void Execute() override;

private:
  void SetTraces(const TRwTraceDataList& traces);
  void ClearTraces();
  void Prepare();
  void FixUserOffset();
  void ApplyAnalysis();
  void SaveTraces();
  void RunSingle();
  void RunSeparate();
  // On the main thread: the error box owned by the window.
  void ShowError();
  void ReportError(const vcl::UnicodeString& text, bool send);
  void Post(UINT message, WPARAM wParam, LPARAM lParam);
  vcl::UnicodeString FileInFolder(const std::string& plainName) const;

  std::atomic<HWND> notify_;
  vcl::AnsiString resourceDll_;
  vcl::AnsiString fontsFile_;
  int landscape_;
  bool full_;
  bool separate_ = false;
  TRwTraceDataList traces_;
  vcl::UnicodeString outputFile_;
  vcl::UnicodeString messageText_;
};
