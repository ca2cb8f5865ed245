/*
 * Makes PDF reports from traces on a worker thread, either one file per trace in a folder or a
 * single file for all. A Start method copies the traces, sets the destination and releases the
 * suspended thread, so the options have to be set before it. Execute then prepares the copies,
 * generates the reports, tells the notify window the results by message and frees the copies.
 * Errors are shown on the main thread while the worker waits, and WM_RUN_ENDED comes last in
 * either mode.
 */
#include "TReportingThread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "Bitmap2imagedataconverter/TBitmapToImageDataConverter.h"
#include "Pdfreport/TPdfReport.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TModules.h"
#include "analysis/TAutoData.h"
#include "sor/SorDistance.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "win/user.h"
#include "win/userctl.h"

namespace {

constexpr int LogoResource = 302;
constexpr auto EndPause = std::chrono::milliseconds(500);

vcl::UnicodeString Quoted(const vcl::UnicodeString& path) { return u"\"" + path + u"\""; }

}  // namespace

TReportingThread::TReportingThread(HWND notify, const vcl::AnsiString& resourceDll, const vcl::AnsiString& fontsFile,
                                   int landscape, bool full)
    : vcl::TThread(true),
      notify_(notify),
      resourceDll_(resourceDll),
      fontsFile_(fontsFile),
      landscape_(landscape),
      full_(full)
{
  // The object deletes itself once the thread ends, so a caller must not rely on its pointer after
  // a Start method.
  FreeOnTerminate = true;
}

// A worker asked to stop before it began never runs Execute: its copies go
// here.
TReportingThread::~TReportingThread() { ClearTraces(); }

void TReportingThread::StartSingle(const TRwTraceDataList& traces, const vcl::UnicodeString& outputFile)
{
  SetTraces(traces);
  separate_ = false;
  outputFile_ = outputFile;
  Start();
}

void TReportingThread::StartSeparate(const TRwTraceDataList& traces, const vcl::UnicodeString& outputFolder)
{
  SetTraces(traces);
  separate_ = true;
  OutputFolder = outputFolder;
  Start();
}

// Gives the worker its own TSorData objects, which Prepare may change. traces_ owns them through
// raw pointers that ClearTraces deletes.
void TReportingThread::SetTraces(const TRwTraceDataList& traces)
{
  ClearTraces();
  for (const TRwTraceData& entry : traces) {
    TRwTraceData copy;
    copy.SorData = new TSorData;
    copy.SorData->Assign(entry.SorData);
    copy.FileName = entry.FileName;
    traces_.push_back(copy);
  }
}

// Emptying the list after the deletes makes a second call harmless; Execute and the destructor
// both call it.
void TReportingThread::ClearTraces()
{
  for (TRwTraceData& entry : traces_)
    delete entry.SorData;
  traces_.clear();
}

void TReportingThread::Execute()
{
  if (separate_)
    RunSeparate();
  else
    RunSingle();
  ClearTraces();
}

// The order matters: analysis sees the new offset, and the saved files carry both changes.
void TReportingThread::Prepare()
{
  if (FixUserOffsetOption)
    FixUserOffset();
  if (ApplyAutoAnalysis)
    ApplyAnalysis();
  if (SaveModifiedTraces)
    SaveTraces();
}

int32_t TReportingThread::UserOffsetTime(const TSorData& trace, double distanceKm, bool bindToEvent)
{
  // One-way travel time to the distance, in 100 ps.
  const double perTime = SorDistance::KmPerTime(SorDistance::GroupIndex(trace.FixedParameters->GI));
  // Cut towards zero; a distance beyond what the field holds keeps its end.
  const double time = std::trunc(distanceKm / perTime);
  // NaN is tested first because clamp would let it through, and clamping precedes the cast because
  // converting an out-of-range double is undefined.
  auto t = std::isnan(time) ? 0 : static_cast<int32_t>(std::clamp(time, -2147483648.0, 2147483647.0));
  if (!bindToEvent)
    return t;
  // An event wins only if its distance is below the end time, and on a tie the earlier one stays.
  // With t 5000, end time 20000 and events at 4000, 5300 and 9000, the distances are 1000, 300 and
  // 4000, so the result is 5300.
  auto best = static_cast<int64_t>(trace.GetEndTime());
  int found = -1;
  const TSorBlockKeyEvents& events = *trace.KeyEvents;
  for (int i = 0; i < events.TNKE && i < events.Events.Count(); ++i) {
    const int64_t d = std::llabs(static_cast<int64_t>(t) - events.Events.At(i)->EPT);
    if (d < best) {
      best = d;
      found = i;
    }
  }
  if (found >= 0)
    t = events.Events.At(found)->EPT;
  return t;
}

void TReportingThread::FixUserOffset()
{
  for (TRwTraceData& entry : traces_)
    entry.SorData->GeneralParameters->UO = UserOffsetTime(*entry.SorData, UserOffsetDistance, BindToNearestEvent);
}

void TReportingThread::ApplyAnalysis()
{
  TAutoData request;
  for (TRwTraceData& entry : traces_) {
    try {
      request.trace = entry.SorData;
      if (Modules != nullptr)
        Modules->DoAuto(0, &request, 0);
    } catch (...) {
      // One trace's analysis failing leaves the others to it.
    }
  }
}

// Each prepared trace under its own (plain) name in the output folder; a
// trace that cannot be written is told like a report that failed.
void TReportingThread::SaveTraces()
{
  for (TRwTraceData& entry : traces_) {
    const std::string name = PlainFileName(entry.FileName);
    const vcl::UnicodeString path = name.empty() ? OutputFolder : FileInFolder(name);
    bool written = false;
    if (!name.empty()) {
      TSorFile out("wb", path.c_str());
      if (out.GetStatus() == 0) {
        entry.SorData->Write(out);
        written = out.GetStatus() == 0 && out.Close() == 0;
      }
    }
    if (!written)
      ReportError(u"Cannot save trace " + Quoted(path), false);
  }
}

// Only the part after the last separator counts, so C:\data\run:1?.sor becomes run_1_.sor, and a
// name ending in a separator becomes empty. Callers have to handle the empty result.
std::string TReportingThread::PlainFileName(const std::string& name)
{
  const size_t cut = name.find_last_of("\\/");
  std::string plain = cut == std::string::npos ? name : name.substr(cut + 1);
  for (char& c : plain)
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
      c = '_';
  if (plain == "." || plain == "..")
    plain.clear();
  return plain;
}

vcl::UnicodeString TReportingThread::FileInFolder(const std::string& plainName) const
{
  return OutputFolder + u"\\" + vcl::AnsiString(plainName).ToUnicode();
}

void TReportingThread::RunSeparate()
{
  try {
    Prepare();
    TPdfReport report(resourceDll_, fontsFile_);
    const int count = static_cast<int>(traces_.size());
    for (int i = 0; i < count && !Terminated(); ++i) {
      TRwTraceDataList one{traces_[static_cast<size_t>(i)]};
      const std::string name = PlainFileName(one.front().FileName);
      // The extension is added, not swapped: a.sor gives a.sor.pdf.
      const vcl::UnicodeString path = FileInFolder(name + ".pdf");
      try {
        // A name with nothing left of it would write ".pdf" beside the others.
        if (name.empty())
          throw vcl::Exception(u"No file name");
        TBitmapToImageDataConverter logo(LogoResource);
        report.Generate(one, logo.GetImageData(), landscape_, full_);
        report.SaveToFile(vcl::AnsiString(path));
        Post(WM_FILE_WRITTEN, static_cast<WPARAM>(count), static_cast<LPARAM>(i));
      } catch (...) {
        // A failure here costs one trace its report and the loop goes on; the outer catch takes
        // failures in Prepare or the report's set-up, which end the run.
        ReportError(u"Cannot generate report " + Quoted(path), false);
      }
    }
    std::this_thread::sleep_for(EndPause);
  } catch (...) {
    ReportError(u"Report generating error.", true);
  }
  Post(WM_RUN_ENDED, 0, 0);
}

void TReportingThread::RunSingle()
{
  try {
    Prepare();
    TPdfReport report(resourceDll_, fontsFile_);
    TBitmapToImageDataConverter logo(LogoResource);
    report.Generate(traces_, logo.GetImageData(), landscape_, full_);
    report.SaveToFile(vcl::AnsiString(outputFile_));
    Post(WM_FILE_WRITTEN, 1, 0);
    std::this_thread::sleep_for(EndPause);
  } catch (...) {
    ReportError(u"Cannot generate report " + Quoted(outputFile_), false);
  }
  Post(WM_RUN_ENDED, 0, 0);
}

void TReportingThread::ReportError(const vcl::UnicodeString& text, bool send)
{
  messageText_ = text;
  // Synchronize returns only after ShowError has run, so the worker stands still until the box is
  // closed and messageText_ is not overwritten while it is shown.
  Synchronize([this] { ShowError(); });
  if (send) {
    // The wizard has handled the failure of the whole run before the end.
    if (HWND window = notify_.load())
      SendMessageW(window, WM_ERROR_SHOWN, 0, 0);
  } else {
    Post(WM_ERROR_SHOWN, 0, 0);
  }
}

void TReportingThread::ShowError()
{
  MessageBoxW(notify_.load(), messageText_.c_str(), u"Report Wizard", MB_ICONERROR);
}

void TReportingThread::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
  // Read once, so the test and the call use the same handle even if notify_ changes meanwhile.
  // Without a window the message is dropped.
  if (HWND window = notify_.load())
    PostMessageW(window, message, wParam, lParam);
}
