// The main window's report wizard, print and upload commands and the two
// report settings of the user's ini file.
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "ReportSettings.h"
#include "Sd_singlefileupload.h"
#include "SpreadsheetExport.h"
#include "TReportPrinter.h"
#include "TfrmChild.h"
#include "TfrmMain.h"
#include "TfrmReportWizard.h"
#include "Vcl_util/ProgramFolder.h"
#include "vcl/FileUtils.h"

using namespace vcl;

// Supplies open traces to the report wizard, the printer and the upload dialog, and keeps one
// spreadsheet export for each thread. The wizard asks for all trace windows through a callback,
// while print and upload take the current trace of one window. The exports sit in spreadsheets_
// under the thread's id, guarded by spreadsheetsLock_: StartExcel, ExportToExcel and StopExcel
// find the same object only when called from the same thread.
UnicodeString TfrmMain::GetReportResourceDll()
{
  return ReadReportResourceDll(ProgramFolderPath(), prefs_.LanguageFile);
}

UnicodeString TfrmMain::GetReportFontsFile() { return ReadReportFontsFile(ProgramFolderPath(), prefs_.LanguageFile); }

// activeIndex is written only when the active window is a trace window, so the caller presets it.
// It counts trace windows, not MDI children: a trace window behind one child of another kind has
// index 0.
void TfrmMain::GetOpenDocuments(TRwDocumentList& documents, int& activeIndex)
{
  documents.clear();
  TfrmChild* active = ActiveChild();
  for (int i = 0; i < MDIChildCount(); ++i) {
    auto* child = dynamic_cast<TfrmChild*>(MDIChildren(i));
    if (!child)
      continue;
    if (child == active)
      activeIndex = static_cast<int>(documents.size());
    documents.push_back({AnsiString(child->Caption()), child->RefList()});
  }
}

void TfrmMain::RunReportWizard(TObject*)
{
  const AnsiString resourceDll(GetReportResourceDll());
  const AnsiString fontsFile(GetReportFontsFile());
  // The wizard frees itself when it closes.
  auto* wizard = new TfrmReportWizard(this, resourceDll, fontsFile);
  wizard->OnGetDocuments = [this](TRwDocumentList& documents) {
    int active = -1;
    GetOpenDocuments(documents, active);
  };
  EnableActiveRefBox(false);
  // The box is enabled again on an exception too; otherwise it would stay disabled after a failed
  // wizard.
  try {
    wizard->Execute();
  } catch (...) {
    EnableActiveRefBox(true);
    throw;
  }
  EnableActiveRefBox(true);
}

// The list has one entry even without a current trace, which then keeps its default values.
// SorData is borrowed from the trace, so the trace must outlive the use of the list.
TRwTraceDataList TfrmMain::CurrentTraceList(TfrmChild* child)
{
  TRwTraceDataList list(1);
  TRefList* refs = child->RefList();
  if (refs && refs->CurrentIndex >= 0 && refs->CurrentIndex < refs->Count()) {
    TRef* ref = refs->Items(refs->CurrentIndex);
    list[0].SorData = ref->Data.get();
    list[0].FileName = AnsiString(ExtractFileName(ref->FileName)).str();
  }
  return list;
}

void TfrmMain::PrintCurrentTrace(TObject*)
{
  TfrmChild* child = ActiveChild();
  if (!child)
    return;
  auto* printer =
      new TReportPrinter(CurrentTraceList(child), AnsiString(GetReportResourceDll()), AnsiString("Courier New"), 1);
  // Asks for the printer and either starts the job or releases it.
  printer->Print();
}

void TfrmMain::OpenUploadDialog(TfrmChild* child)
{
  if (!child)
    return;
  TRefList* refs = child->RefList();
  // Stays null without a current trace; the dialog is opened all the same.
  TRef* trace = nullptr;
  if (refs && refs->CurrentIndex >= 0 && refs->CurrentIndex < refs->Count())
    trace = refs->Items(refs->CurrentIndex);
  auto* dialog =
      new TfrmSingleFileUpload(this, trace, prefs_.LumivexServerPort, AnsiString(prefs_.LumivexServerAddr).str());
  dialog->Execute();
}

void TfrmMain::actFileUploadExecute(TObject*) { OpenUploadDialog(ActiveChild()); }

void TfrmMain::UploadAfterMeasurement(TfrmChild* child)
{
  if (prefs_.UploadAfterMeasurement != 0)
    OpenUploadDialog(child);
}

void TfrmMain::StartExcel()
{
  TSpreadsheetExport* spreadsheet = nullptr;
  {
    // The lock covers the map alone, so a slow start does not hold up other threads. The pointer
    // stays valid afterwards because the map holds the object through a unique_ptr.
    const std::lock_guard<std::mutex> lock(spreadsheetsLock_);
    auto& slot = spreadsheets_[std::this_thread::get_id()];
    if (slot == nullptr)
      slot = std::make_unique<TSpreadsheetExport>(ProgramFolderPath());
    spreadsheet = slot.get();
  }
  // The failure text reaches the status bar on the user-interface thread.
  spreadsheet->Start([this](const UnicodeString& text) { statusBar_->SetSimpleText(text); });
}

void TfrmMain::ExportToExcel(TSorData* data, const UnicodeString& target)
{
  TSpreadsheetExport* spreadsheet = nullptr;
  {
    const std::lock_guard<std::mutex> lock(spreadsheetsLock_);
    // Uses find rather than the index operator, so an export from a thread that never started one
    // leaves no entry behind.
    auto found = spreadsheets_.find(std::this_thread::get_id());
    if (found != spreadsheets_.end())
      spreadsheet = found->second.get();
  }
  if (spreadsheet != nullptr) {
    spreadsheet->Export(data, target);
    return;
  }
  // Not started: the table is written and nothing takes it over.
  TSpreadsheetExport unstarted(ProgramFolderPath());
  unstarted.Export(data, target);
}

void TfrmMain::StopExcel()
{
  std::unique_ptr<TSpreadsheetExport> spreadsheet;
  {
    const std::lock_guard<std::mutex> lock(spreadsheetsLock_);
    auto found = spreadsheets_.find(std::this_thread::get_id());
    if (found == spreadsheets_.end())
      return;
    // Taken out of the map under the lock and stopped outside it; the object is destroyed when the
    // method returns. A thread without an entry has nothing to stop.
    spreadsheet = std::move(found->second);
    spreadsheets_.erase(found);
  }
  spreadsheet->Stop();
}

void TfrmMain::WireReportCommands()
{
  FindAction("actReportWizard")->OnExecute = [this](TObject* s) { RunReportWizard(s); };
  TCustomAction* print = FindAction("actFilePrint");
  print->OnExecute = [this](TObject* s) { PrintCurrentTrace(s); };
  print->OnUpdate = [this](TObject* s) { ChildActionProxyUpdate(s); };
  TCustomAction* upload = FindAction("actFileUpload");
  upload->OnExecute = [this](TObject* s) { actFileUploadExecute(s); };
  // The upload stays enabled.
  upload->OnUpdate = [](TObject*) {};
}
