// The main window's ways of opening traces into trace windows, the recent
// files of the ribbon, and the commands of the docked trace list.
#include <windows.h>
#include "win/user.h"

#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Opentraces/TTraceFiles.h"
#include "Pdfsorextractor/TPdfSorExtractor.h"
#include "Refbox/TRefBox.h"
#include "Sd_child/TfrmChild.h"
#include "Sd_clsc/TfrmCloseConfirm.h"
#include "Sd_main/TMainTraceWindowHost.h"
#include "Sd_msgboxcheck/TMsgBoxCheck.h"
#include "Sd_reflistcontainer/TfrmRefListContainer.h"
#include "Sd_tfiledlgs/TFileDialogUniversal.h"
#include "TfrmMain.h"
#include "Vcl_util/DialogFolder.h"
#include "Vcl_util/FileErrorBox.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/ProgramFolder.h"
#include "Vcl_util/TModuleFiles.h"
#include "Vcl_util/TStringResource.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"
#include "thermomon/TAlertPlayer.h"
#include "thermomon/TThermoMeasAutomation.h"
#include "vcl/TApplication.h"

using namespace vcl;

namespace {

// Loads traces first and builds the trace window afterwards, so a file that cannot be read leaves
// no empty window behind. OpenTraceFile and OpenTemplateFile share OpenTraceWindow and then follow
// the file names stored inside the trace, while a PDF report goes through an extractor that can
// yield several traces for one window. The recent list in prefs_ is shared state: opening adds to
// it and the ribbon's entries are rebuilt from it. CreateTraceWindowObjects makes the dialogs, the
// file module and the docked list that the rest uses.
UnicodeString TableText(int id) { return StringResource != nullptr ? StringResource->GetString(id) : UnicodeString(); }

bool IsRegularFile(const UnicodeString& name)
{
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// ExtractFileExt gives the last extension only, so "a.sor.pdf" counts as a PDF, and SameText
// ignores case, so ".PDF" does too.
bool HasPdfExtension(const UnicodeString& name) { return SameText(ExtractFileExt(name), u".pdf"); }

// Reports bigger than this are not opened for a preview.
constexpr uint64_t PreviewPdfLimit = 32ull << 20;

// One icon per kind of event mark: launch, reflective, gain, loss, section
// start and end, ends of fibre, out of range.
void FillEventImages(TImageList* list)
{
  constexpr int size = 12;
  list->SetWidth(size);
  list->SetHeight(size);
  // The position in this array becomes the index of the icon in the list, so entries may be
  // recoloured but not reordered. The plain 0 of kinds 8 and 9 is black.
  const TColor colours[11] = {clRed, clGreen, clBlue, clPurple, clTeal, clMaroon, clMaroon, clGray, 0, 0, clBlack};
  for (int kind = 0; kind < 11; ++kind) {
    TBitmap icon;
    icon.SetSize(size, size);
    TCanvas* c = icon.Canvas();
    c->Brush()->SetColor(clFuchsia);
    // Fuchsia is the colour that AddMasked turns transparent below, so a mark drawn in it would
    // vanish.
    c->FillRect(Rect(0, 0, size, size));
    c->Brush()->SetColor(colours[kind]);
    c->Pen()->SetColor(colours[kind]);
    // Kinds 3 and 4 are bars of 3 pixels at the left and right edge: with a size of 12 they cover
    // columns 0 to 2 and 9 to 11.
    if (kind == 3 || kind == 4) {
      c->FillRect(Rect(kind == 3 ? 0 : size - 3, 0, kind == 3 ? 3 : size, size));
    } else {
      const TPoint triangle[3] = {TPoint(0, size - 1), TPoint(size - 1, size - 1), TPoint(size / 2, 1)};
      // As in the VCL, the second argument is the index of the last point, not the number of
      // points.
      c->Polygon(triangle, 2);
    }
    list->AddMasked(&icon, clFuchsia);
  }
}

}  // namespace

// Needed before CreateTracePages, which hands EventImageList to the event table and gives
// refListContainer_ its observer, and before CreateChild, which passes the container to each
// window. Objects created with this window as owner are freed by it; the others go with their
// unique_ptr members.
void TfrmMain::CreateTraceWindowObjects()
{
  EventImageList = new TImageList(this);
  FillEventImages(EventImageList);

  openDialog_ = std::make_unique<TFileOpenDlgAllWinOS>(nullptr);
  openDialog_->AddFileType(u".sor", TableText(10001) + u" (.SOR)");
  openDialog_->AddFileType(u".sor.pdf", TableText(10004) + u" (.SOR.PDF)");
  openDialog_->AddFileType(u".sor;*.sor.pdf", TableText(10005));
  openDialog_->AddFileType(u".*", TableText(10000));
  saveDialog_ = std::make_unique<TFileSaveDlgAllWinOS>(nullptr);
  saveDialog_->AddFileType(u".sor", TableText(10001) + u" (.SOR)");
  saveDialog_->AddFileType(u".txt", u"Text file (.TXT)");
  saveDialog_->AddFileType(u".csv", u"Comma-separated values (.CSV)");
  saveDialog_->AddFileType(u".sor.pdf", u"PDF with embedded SOR (.SOR.PDF)");

  files_ = std::make_unique<TModuleFiles>(ProgramFolderPath());
  // The module only borrows the dialogs; openDialog_ and saveDialog_ keep owning them and must
  // live as long as it uses them.
  files_->SetOpenDialog(openDialog_.get(), saveDialog_.get());
  files_->SetPreviewLoader(
      [this](const UnicodeString& name, TRef* preview) { return LoadPdfPreviewTrace(name, preview); });
  if (!prefs_.SaveAsExSetupFile.IsEmpty())
    files_->SetSaveAsExSetupFile(prefs_.SaveAsExSetupFile);

  closeConfirm_ = new TfrmCloseConfirm(this);
  alertPlayer_ = std::make_unique<TAlertPlayer>(this);
  thermoAutomation_ = std::make_unique<TThermoMeasAutomation>(instrument_.get(), &prefs_);
  // The series' requests come back through this window's queue.
  thermoAutomation_->PostRequest = [this](UINT message) { PostMessageW(Handle(), message, 0, 0); };
  // The slot is chosen in OpenTemplateFile, which sends nothing but 1 and 2.
  OnTemplateLoaded = [this](int slot, const TRef* trace) {
    if (slot == 1)
      thermoAutomation_->SetTemplate1(trace);
    else
      thermoAutomation_->SetTemplate2(trace);
  };

  refListContainer_ = new TfrmRefListContainer(this);
  refListContainer_->SetParent(DockPanelRight);
  refListContainer_->SetAlign(alClient);
  refListContainer_->ShowAction = FindAction("actRefShow");
  refListContainer_->HideAction = FindAction("actRefHide");
  refListContainer_->SetDeleteAction(FindAction("actRefDelete"));
  refListContainer_->SetPropertiesAction(FindAction("actRefShowProperties"));
  refListContainer_->SetSeparateEmbDataAction(FindAction("actCmpSeparateEmbData"));
  refListContainer_->SetDeleteEmbDataAction(FindAction("actCmpDelEmbData"));
  refListContainer_->OnRefSelect = [this](TObject* s) { SelectRefFromList(s); };
  // A callback instead of a stored box, because the answer changes with the active window and is
  // null when there is none.
  refListContainer_->OnGetRefBox = [this] { return GetActiveRefBox(); };
}

// The actions are used here without a null test, so the action list and the ribbon must have been
// built before.
void TfrmMain::WireTraceWindowActions()
{
  FindAction("actFileOpen")->OnExecute = [this](TObject*) { FileOpenDialog(); };
  FindAction("actFileCreate")->OnExecute = [this](TObject*) { FileCreate(); };
  // Reads the selection of the docked list when a command runs, not when it is wired.
  const auto selected = [this] { return refListContainer_->GetItemIndex(); };
  FindAction("actRefShow")->OnExecute = [this, selected](TObject*) {
    if (TfrmChild* child = ActiveChild())
      child->ShowRef(selected());
  };
  FindAction("actRefHide")->OnExecute = [this, selected](TObject*) {
    if (TfrmChild* child = ActiveChild())
      child->HideRef(selected());
  };
  TCustomAction* remove = FindAction("actRefDelete");
  remove->OnExecute = [this, selected](TObject*) {
    if (TfrmChild* child = ActiveChild())
      child->DeleteRef(selected());
  };
  remove->OnUpdate = [this, remove, selected](TObject*) {
    TfrmChild* child = ActiveChild();
    // Index 0 and the last remaining trace cannot be deleted: with two traces, index 1 enables the
    // command and index 0 does not.
    remove->SetEnabled(child != nullptr && selected() != 0 && child->GetRefCount() > 1);
  };
  FindAction("actRefShowProperties")->OnExecute = [this, selected](TObject*) {
    if (TfrmChild* child = ActiveChild())
      child->ShowRefProperties(selected());
  };
  FindAction("actCmpRefListUp")->OnExecute = [this](TObject* s) { CmpRefListUpDown(s); };
  FindAction("actCmpRefListDown")->OnExecute = [this](TObject* s) { CmpRefListUpDown(s); };
  ribbon_->OnRecentItemClick = [this](TObject* s, const UnicodeString& name, int index) {
    BrantelRibbonRecentItemClick(s, name, index);
  };
}

// Null means that no MDI child is open or that the active one is not a trace window; callers have
// to test for it.
TfrmChild* TfrmMain::ActiveChild()
{
  if (MDIChildCount() == 0)
    return nullptr;
  return dynamic_cast<TfrmChild*>(ActiveMDIChild());
}

int TfrmMain::TraceWindowCount()
{
  int count = 0;
  for (int i = 0; i < MDIChildCount(); ++i)
    if (dynamic_cast<TfrmChild*>(MDIChildren(i)) != nullptr)
      ++count;
  return count;
}

TRefBox* TfrmMain::GetActiveRefBox()
{
  TfrmChild* child = ActiveChild();
  return child != nullptr ? child->RefBox : nullptr;
}

// Runs the list's choice as the actCmpRefSelect command, so both share one handler.
void TfrmMain::SelectRefFromList(TObject*)
{
  if (TCustomAction* action = FindAction("actCmpRefSelect"))
    action->Execute();
}

void TfrmMain::CmpRefListUpDown(TObject* Sender)
{
  auto* action = dynamic_cast<TComponent*>(Sender);
  if (action == nullptr)
    return;
  // Both commands come here and differ by their Tag: 510 moves up, any other value moves down.
  if (action->Tag == 510)
    refListContainer_->SelectPrevious();
  else
    refListContainer_->SelectNext();
}

// Makes a window without traces; the callers add them afterwards. The list container and the page
// handlers are bound before Show, so the window is connected when it first appears.
TfrmChild* TfrmMain::CreateChild(const UnicodeString& name)
{
  // The page handlers of the ribbon do not ask for a regime yet.
  const TRefRegime regime = static_cast<TRefRegime>(lastRegime_);
  auto* child = new TfrmChild(Application, regime, windowHost_.get());
  child->SetCaption(ExtractFileName(name));
  child->SetRefListContainer(refListContainer_);
  BindChildPages(child);
  // An MDI child is shown from the start.
  child->Show();
  UpdateRibbon();
  // A count of 1 means that the window just made is the only one, so the controls are switched on
  // at the step from none to one and later windows are not maximized here.
  if (TraceWindowCount() == 1) {
    EnableTraceControls(true);
    if (prefs_.MaximizeNew)
      child->SetWindowState(wsMaximized);
  }
  return child;
}

// The problem text and the result are separate: a trace may load and still have something to
// report, so the text is shown either way and Loaded alone decides. files_ must not be null, which
// OpenTraceWindow tests first.
bool TfrmMain::LoadShowingProblems(TRef* trace)
{
  const TTraceFiles::TLoadResult result = files_->Traces().LoadRef(trace);
  if (!result.Problem.IsEmpty())
    ShowFileError(result.Problem, result.Caption);
  return result.Loaded;
}

// Returns null and leaves opened as it was when the load fails. On success name holds the path
// without quotes, for finding linked files beside it, and the trace has been handed to the window.
TfrmChild* TfrmMain::OpenTraceWindow(const UnicodeString& fileName, int notFromFile, TRef*& opened, UnicodeString& name)
{
  name = fileName;
  // Strings count from 1. A quoted C:\a.sor has 10 characters, so the 8 from position 2 are kept;
  // a leading quote is taken to imply a closing one.
  if (name.Length() > 0 && name[1] == u'"')
    name = name.SubString(2, name.Length() - 2);
  auto trace = std::make_unique<TRef>(name);
  trace->NotFromFile = notFromFile;
  if (files_ == nullptr || !LoadShowingProblems(trace.get()))
    return nullptr;
  prefs_.AddRecentFile(AnsiString(name).ToUnicode());
  UpdateRecentItems();
  TfrmChild* child = CreateChild(name);
  // Released only after CreateChild, so the trace is still freed if making the window throws.
  opened = trace.release();
  child->AddRef(opened, true);
  UpdateRibbon();
  return child;
}

void TfrmMain::OpenTraceFile(const UnicodeString& fileName, int notFromFile)
{
  TRef* opened = nullptr;
  UnicodeString name;
  TfrmChild* child = OpenTraceWindow(fileName, notFromFile, opened, name);
  if (child == nullptr)
    return;
  OpenLinkedTraces(child, opened, name, true, nullptr);
  // Comes after the linked traces, and also runs when the user declined to open them.
  child->InitTemperatureMonitor();
}

// Unlike OpenTraceFile, this opens the linked traces without asking, offers each loaded trace as a
// template and does not start the temperature monitor.
TfrmChild* TfrmMain::OpenTemplateFile(const UnicodeString& fileName)
{
  TRef* opened = nullptr;
  UnicodeString name;
  TfrmChild* child = OpenTraceWindow(fileName, 0, opened, name);
  if (child == nullptr)
    return nullptr;
  const auto take = [this](const TRef* trace) {
    // Missing data or parameters count as 0, which matches neither template. A value of 1550 goes
    // to slot 1 and 1625 to slot 2; a trace with 1310 is not passed on.
    const int nm = trace->Data != nullptr && trace->Data->GeneralParameters ? trace->Data->GeneralParameters->NW : 0;
    if (OnTemplateLoaded && (nm == 1550 || nm == 1625))
      OnTemplateLoaded(nm == 1550 ? 1 : 2, trace);
  };
  // The window may refuse traces: the templates are taken as they load.
  take(opened);
  OpenLinkedTraces(child, opened, name, false, take);
  return child;
}

// Adds the files named inside opened to the same window; opened->Data must be set. With ask, the
// question appears at the first file that exists, so a trace whose linked files are all gone asks
// nothing.
void TfrmMain::OpenLinkedTraces(TfrmChild* child, TRef* opened, const UnicodeString& name, bool ask,
                                const std::function<void(const TRef*)>& loaded)
{
  const TSorBlockZRVParameters* zrv = opened->Data->ZRVParameters.get();
  if (zrv == nullptr)
    return;
  // The names are read now: the trace may be refused below.
  std::vector<UnicodeString> linked;
  for (size_t i = 0; i < zrv->WideNames.size(); ++i)
    linked.push_back(UnicodeString(zrv->WideNames[i].c_str()));
  const UnicodeString folder = ExtractFilePath(name);
  bool asked = false;
  for (const UnicodeString& entry : linked) {
    // Such a name is no longer than an extension: ".sor" has 4 characters and is skipped, "a.sor"
    // has 5 and is tried.
    if (entry.Length() <= 4)
      continue;
    // Only regular files: a name in a trace must not open a device or a
    // folder.
    UnicodeString candidate = folder + ExtractFileName(entry);
    // The folder of the opened file comes first, so traces moved together still find each other;
    // the stored path is the fallback.
    if (!IsRegularFile(candidate)) {
      candidate = entry;
      if (!IsRegularFile(candidate))
        continue;
    }
    // One answer covers all remaining names: after a yes nothing more is asked, and a no ends the
    // loop.
    if (ask && !asked) {
      asked = true;
      if (MessageBoxWithCheck(this, TableText(3607), Application->Title(), MB_YESNO, 0, u"OpenLinkedSor") != mrYes)
        return;
    }
    auto trace = std::make_unique<TRef>(candidate);
    if (!LoadShowingProblems(trace.get()))
      continue;
    // Called while the local pointer still owns the trace, since the window may refuse it once it
    // is released below.
    if (loaded)
      loaded(trace.get());
    child->AddRef(trace.release(), true);
    UpdateRibbon();
  }
}

// A report that is read but holds no traces opens no window and still joins the recent files. A
// failed extraction only reaches the log.
void TfrmMain::OpenPdfFile(const UnicodeString& name)
{
  if (!FileExists(name))
    return;
  TPdfSorExtractor extractor(name);
  if (!extractor.Extract()) {
    LogError('D', "no traces read from report ", AnsiString(name).c_str());
    return;
  }
  if (extractor.GetCount() > 0) {
    TfrmChild* child = CreateChild(name);
    for (int i = 0; i < extractor.GetCount(); ++i) {
      auto trace = std::make_unique<TRef>();
      extractor.ReadTrace(i, trace.get());
      child->AddRef(trace.release(), true);
      UpdateRibbon();
    }
  }
  prefs_.AddRecentFile(AnsiString(name).ToUnicode());
  UpdateRecentItems();
}

void TfrmMain::OpenModuleFile(const UnicodeString& displayName)
{
  const UnicodeString name = StringReplace(displayName, u"\"", u"", rfReplaceAll);
  // The open calls return nothing, so a grown window count is the sign of success. Without it
  // ActiveChild could give a window that was open before, and that one would be renamed.
  const int before = MDIChildCount();
  if (name.Pos(u".sor.pdf") > 0) {
    OpenPdfFile(ProgramFolderPath() + u"share\\~temppdf.pdf");
    TfrmChild* child = MDIChildCount() > before ? ActiveChild() : nullptr;
    if (child == nullptr)
      return;
    child->SetModified(false);
    const std::u16string text = name.u16();
    // The branch was entered because this same text was found, so cut is valid: "a.sor.pdf"
    // becomes "a.sor".
    const size_t cut = text.rfind(u".sor.pdf");
    const UnicodeString shown = UnicodeString(text.substr(0, cut)) + u".sor";
    child->SetCaption(ExtractFileName(shown));
    if (TRef* current = child->CurrentRef())
      current->FileName = shown;
    child->UpdateRefListView(false);
    return;
  }
  OpenTraceFile(ProgramFolderPath() + u"share\\~tempsor.sor", 0);
  TfrmChild* child = MDIChildCount() > before ? ActiveChild() : nullptr;
  if (child == nullptr)
    return;
  child->SetModified(true);
  if (TRef* current = child->CurrentRef()) {
    current->Modified = 1;
    current->FileName = name;
  }
  child->SetCaption(ExtractFileName(name));
  child->UpdateRefListView(false);
}

// The result tells that a file was chosen, not that it could be opened.
bool TfrmMain::FileOpenDialog()
{
  EnableActiveRefBox(false);
  UnicodeString name;
  const bool chosen = files_ != nullptr && files_->ExecuteOpenDialog(name) != 0;
  if (chosen) {
    if (HasPdfExtension(name))
      OpenPdfFile(name);
    else
      OpenTraceFile(name, 0);
  }
  EnableActiveRefBox(true);
  return chosen;
}

void TfrmMain::FileCreate()
{
  EnableActiveRefBox(false);
  auto* trace = new TRef(u"empty.sor");
  trace->Modified = 1;
  TfrmChild* child = CreateChild(u"emtpy.sor");
  child->AddRef(trace, true);
  UpdateRibbon();
  EnableActiveRefBox(true);
}

// False means that the name is no PDF and preview is untouched. True means that preview is
// settled, with the first trace of the report or empty.
bool TfrmMain::LoadPdfPreviewTrace(const UnicodeString& fileName, TRef* preview)
{
  if (!HasPdfExtension(fileName))
    return false;
  TPdfSorExtractor extractor(fileName, PreviewPdfLimit);
  if (!extractor.Extract() || extractor.GetCount() == 0) {
    // Nothing the service can read either: the preview stays empty.
    preview->NotFromFile = 1;
    preview->Clear();
    // Set on both sides of Clear, so the flag holds whatever Clear does to it.
    preview->NotFromFile = 1;
    return true;
  }
  extractor.ReadTrace(0, preview);
  return true;
}

// Empty entries are skipped, so positions in the ribbon and in prefs_.RecentFiles can differ;
// BrantelRibbonRecentItemClick counts the same way to find the entry again.
void TfrmMain::UpdateRecentItems()
{
  ribbon_->ClearRecentItems();
  const UnicodeString folder = ProgramFolderPath();
  for (size_t i = 0; i < prefs_.RecentFiles.size(); ++i) {
    const UnicodeString& entry = prefs_.RecentFiles[i];
    if (entry.IsEmpty())
      continue;
    // An absolute entry stays as it is.
    const bool absolute = entry.Pos(u":") > 0 || entry[1] == u'\\';
    UnicodeString combined = absolute ? entry : folder + entry;
    // 259 characters and the terminator fill the 260 of MAX_PATH.
    if (combined.Length() > 259)
      combined = combined.SubString(1, 259);
    ribbon_->AddRecentItem(combined);
  }
  TRibbonRecentItems* items = ribbon_->RecentItems();
  for (int i = 0; i < items->Count(); ++i)
    items->SetCaption(i, ShortenRecentCaption(ShownPath(items->Items(i).Caption)));
}

// DrawTextW does the shortening: DT_MODIFYSTRING writes the result back into the buffer, and
// DT_PATH_ELLIPSIS drops text from the middle, keeping as much as it can of the part after the
// last backslash.
UnicodeString TfrmMain::ShortenRecentCaption(const UnicodeString& caption)
{
  TCanvas* canvas = Canvas();
  if (canvas->TextWidth(caption) <= 200)
    return caption;
  char16_t buffer[260] = {};
  const std::u16string text = caption.u16().substr(0, 259);
  std::copy(text.begin(), text.end(), buffer);
  RECT rect{0, 0, 200, canvas->TextHeight(caption)};
  if (DrawTextW(canvas->Handle(), buffer, -1, &rect,
                DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_SINGLELINE | DT_VCENTER | DT_RIGHT) == 0)
    return caption;
  return UnicodeString(buffer);
}

void TfrmMain::BrantelRibbonRecentItemClick(TObject*, const UnicodeString&, int Index)
{
  // The ribbon lists the entries oldest first.
  const int count = ribbon_->RecentItems()->Count();
  // Turns the place in the ribbon into a place among the non-empty entries: of 5 items, Index 0
  // gives entry 4 and Index 4 gives entry 0.
  int entry = count - Index - 1;
  int seen = -1;
  UnicodeString name;
  for (size_t i = 0; i < prefs_.RecentFiles.size(); ++i) {
    if (prefs_.RecentFiles[i].IsEmpty())
      continue;
    if (++seen == entry) {
      name = prefs_.RecentFiles[i];
      break;
    }
  }
  // An Index outside the list matches no entry and ends here.
  if (name.IsEmpty())
    return;
  if (name.Pos(u":") == 0)
    name = ProgramFolderPath() + name;
  if (HasPdfExtension(name))
    OpenPdfFile(name);
  else
    OpenTraceFile(name, 0);
}
