// The main window: construction of the process-wide objects, the first
// activation, the message map, the command lines and the close order.
#include "TfrmMain.h"
#include "TTemperatureController.h"
#include "TThermoMeasAutomation.h"
#include "TfrmChild.h"

#include <windows.h>
#include "win/user.h"

#include <cstring>

#include "ForwardedCommandLine.h"
#include "Opentraces/TChildActionTarget.h"
#include "Opentraces/TOpenTraces.h"
#include "Opentraces/TRef.h"
#include "Ribbonpagehandler/TTracePages.h"
#include "Sd_main/TMainTraceWindowHost.h"
#include "Sd_otdr/TArrayParameters.h"
#include "Sd_otdr/TMeasPrmSetup.h"
#include "Sd_otdr/TMeasure.h"
#include "Sd_otdr/TPowerMeasure.h"
#include "Sd_otdr/TfrmPowerMeas.h"
#include "Sd_otdr/TfrmProgress.h"
#include "Sd_prefs/TfrmPreferences.h"
#include "SpreadsheetExport.h"
#include "TAlertPlayer.h"
#include "TFileDialogUniversal.h"
#include "TMDIRibbonSystemButtonGroup.h"
#include "TMainMeasureHost.h"
#include "TQProgressBar.h"
#include "TRefBox.h"
#include "Vcl_util/DialogFolder.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/ProgramFolder.h"
#include "Vcl_util/TModuleDll.h"
#include "Vcl_util/TModuleFiles.h"
#include "Vcl_util/TModuleUtil.h"
#include "Vcl_util/TModules.h"
#include "Vcl_util/TOTDR.h"
#include "Vcl_util/TStringResource.h"
#include "ViewTexts.h"
#include "analysis/TTH.h"
#include "sor/SorLog.h"
#include "sor/TLenUnit.h"
#include "utility/TIni.h"
#include "utility/TLogFile.h"
#include "vcl/FormatSettings.h"
#include "vcl/TApplication.h"
#include "vcl/TTimer.h"
#include "win/shellapi.h"

using namespace vcl;

namespace {

constexpr UINT WM_CONNECT_DEVICE = WM_USER + 35;
constexpr UINT WM_START_AVERAGED_MEASUREMENT = WM_USER + 30;
constexpr UINT WM_BALLOON_CLOSED = WM_USER + 33;
constexpr UINT WM_THERMO_TEMPLATES = WM_USER + 31;

UnicodeString TableText(int id) { return StringResource != nullptr ? StringResource->GetString(id) : UnicodeString(); }

bool FolderHasEntries(const UnicodeString& folder)
{
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + u"*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return false;
  FindClose(search);
  return true;
}

}  // namespace

TfrmMain::TfrmMain(TComponent* AOwner) : TForm(AOwner)
{
  ViewTexts::UsePreferences(&prefs_);
  SetCaption(u"Lumivex");
  SetPosition(poDesigned);
  SetBounds(0, 0, 1024, 740);
  SetFormStyle(fsMDIForm);
  CreateActions();
  CreateRibbon();
  CreateLayout();

  // The command line's state and marks start clear.
  cmdTarget_.ReflectIniPath = ProgramFolderPath() + u"etc_gui\\reflect.ini";
  cmdTarget_.FirstActivationDone = [this] { return firstActivationDone_; };
  cmdTarget_.PostConnect = [this] { PostMessageW(Handle(), WM_CONNECT_DEVICE, 0, 0); };
  cmdTarget_.CheckDeviceOn = [this] { prefs_.CheckDevice = 1; };
  cmdTarget_.SetCaption = [this](const UnicodeString& caption) { SetCaption(caption); };
  cmdTarget_.OpenModuleFile = [this](const UnicodeString& name) { OpenModuleFile(name); };
  cmdTarget_.OpenPdfFile = [this](const UnicodeString& name) { OpenPdfFile(name); };
  cmdTarget_.OpenTraceFile = [this](const UnicodeString& name) { OpenTraceFile(name, 0); };

  FileOpenTimer = new TTimer(this);
  FileOpenTimer->SetEnabled(false);
  FileOpenTimer->SetInterval(200);
  FileOpenTimer->OnTimer = [this](TObject* s) { FileOpenTimerTimer(s); };
  DecimalSeparator = u'.';
  Application->OnHint = [this](TObject* s) { ShowHint(s); };

  StringResource = new TStringResource();
  openTraces_ = std::make_unique<TOpenTraces>();
  windowHost_ = std::make_unique<TMainTraceWindowHost>(*this);

  CreateProcessObjects();
  colors_.Load();
  prefs_.Read();
  ReadProgramSettings();
  CreateTraceWindowObjects();
  WireTraceWindowActions();
  WireMeasurementCommands();
  WireTemperatureCommands();
  CreateMeasPrmPage();
  ReloadMeasPrmPage();
  WireMainCommands();
  WireReportCommands();
  ShowPreferencesPage();
  ShowViewPage();
  CreateTracePages();
  EnableTraceControls(false);
  // The tab the ribbon opens on asks for no regime.
  lastRegime_ = 0;

  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
  OnClose = [this](TObject* s, TCloseAction& action) { FormClose(s, action); };
}

TfrmMain::~TfrmMain()
{
  // Freed without FormClose: the window buttons still hold the hook, and the
  // program's objects are still there.
  ReleaseProcessObjects();
  // Trace windows still open go before the modules (the application frees
  // them before this window when the program ends).
  while (MDIChildCount() > 0)
    delete MDIChildren(MDIChildCount() - 1);
  DestroyTracePages();
  ReleaseModules();
  if (ViewTexts::UsedPreferences() == &prefs_)
    ViewTexts::UsePreferences(nullptr);
}

TRef* TfrmMain::TraceBuffer() const { return openTraces_->Buffer(); }
TRef* TfrmMain::TemplateRef() const { return openTraces_->Template(); }
TRef* TfrmMain::ThermoTemplate() const { return openTraces_->ThermoTemplate(); }

void TfrmMain::CreateProcessObjects()
{
  const UnicodeString folder = ProgramFolderPath();
  LogFile = new TLogFile(AnsiString(folder + u"share\\reflect.log").c_str(), false, 0);
  // The trace reader's warnings (a checksum that differs) go to the log.
  SetSorLogFile(LogFile);
  LenUnit = new TLenUnit();
  thresholds_ = std::make_unique<TTH>(AnsiString(folder + u"etc\\ThresH.ini").c_str());
  Modules = new TModules(folder);
  CreateDevice();
  Modules->Util()->Preferences = &prefs_;
}

void TfrmMain::ReadProgramSettings()
{
  TIni ini(AnsiString(ProgramFolderPath() + u"etc_gui\\reflect.ini").c_str());
  ini.Load();
  firstActivationPending_ = true;
  TIniSection* common = ini.AddSection("common");
  LogFile->SetLevelMask(static_cast<uint32_t>(common->GetInt("loglevel", 0)));
  TIniSection* modules = ini.AddSection("modules");
  // Nothing configured, nothing to load (and no box about it).
  const AnsiString autoName = modules->GetString("auto", "");
  if (!autoName.IsEmpty())
    Modules->Loader()->LoadAuto(autoName.ToUnicode());
  const AnsiString infoName = modules->GetString("info", "");
  if (!infoName.IsEmpty())
    Modules->Loader()->LoadInfo(infoName.ToUnicode());
  LoadLanguage();
  excelAllowed_ = common->GetInt("excel", 0) != 0;
}

namespace {

// The form's image list. This program draws only the measuring picture
// (37), a trace falling behind its launch pulse; the places before it stay
// empty (transparent).
TImageList* MakeFormImages(TComponent* owner)
{
  auto* images = new TImageList(owner);
  images->SetWidth(16);
  images->SetHeight(16);
  const int count = TfrmMain::MeasuringImageIndex + 1;
  TBitmap strip;
  strip.SetSize(16 * count, 16);
  TCanvas* c = strip.Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(Rect(0, 0, 16 * count, 16));
  const int x = 16 * TfrmMain::MeasuringImageIndex;
  c->Pen()->SetColor(clNavy);
  c->Pen()->SetWidth(2);
  c->MoveTo(x + 1, 14);
  c->LineTo(x + 2, 2);
  c->LineTo(x + 4, 6);
  c->LineTo(x + 10, 9);
  c->LineTo(x + 11, 5);
  c->LineTo(x + 12, 11);
  c->LineTo(x + 15, 13);
  images->AddMasked(&strip, clFuchsia);
  return images;
}

}  // namespace

void TfrmMain::CreateLayout()
{
  statusBar_ = new TStatusBar(this);
  statusBar_->SetParent(this);
  // The connection state, the measuring picture, the measurement's bar
  // and the hints.
  for (int width : {300, 21, 75, 50})
    statusBar_->Panels()->Add()->SetWidth(width);
  statusBar_->Panels()->Items(2)->SetAlignment(taCenter);
  // The status bar has no border of its own in this class library.
  constexpr int statusBorder = 0;
  ImageList = MakeFormImages(this);
  statusImage_ = new TImage(statusBar_);
  statusImage_->SetParent(statusBar_);
  statusImage_->SetBounds(300 + statusBorder + 2, statusBorder + 2, 21 - 4, statusBar_->ClientHeight());
  ImageList->GetBitmap(MeasuringImageIndex, statusImage_->Picture()->Bitmap());
  statusImage_->SetTransparent(true);
  statusImage_->SetVisible(false);
  statusProgress_ = new TQProgressBar(statusBar_);
  statusProgress_->SetParent(statusBar_);
  statusProgress_->SetBounds(300 + 21 + 2, 2, 75 - 4, statusBar_->Height() - 4);
  statusProgress_->SetMin(0);
  statusProgress_->SetMax(100);
  statusProgress_->SetPosition(10);
  statusProgress_->Font()->SetStyle(TFontStyles{fsBold});
  statusProgress_->SetShowText(false);
  statusProgress_->SetVisible(false);

  DockPanelLeft = new TPanel(this);
  DockPanelLeft->SetParent(this);
  DockPanelLeft->SetAlign(alLeft);
  DockPanelLeft->SetWidth(0);
  DockPanelLeft->SetBevelOuter(bvNone);
  Splitter2 = new TSplitter(this);
  Splitter2->SetParent(this);
  Splitter2->SetAlign(alLeft);
  Splitter2->SetWidth(3);

  DockPanelRight = new TPanel(this);
  DockPanelRight->SetParent(this);
  DockPanelRight->SetAlign(alRight);
  DockPanelRight->SetWidth(prefs_.EPS[3]);
  DockPanelRight->SetBevelOuter(bvNone);
  Splitter1 = new TSplitter(this);
  Splitter1->SetParent(this);
  Splitter1->SetAlign(alRight);
  Splitter1->SetWidth(3);

  // The events table comes with its own window; its place in the dock is
  // kept. The trace list with its overview fills the rest.
  EventsTablePanel = new TPanel(this);
  EventsTablePanel->SetParent(DockPanelRight);
  EventsTablePanel->SetAlign(alTop);
  EventsTablePanel->SetHeight(prefs_.EPS[4]);
  EventsTablePanel->SetBevelOuter(bvLowered);
  RightPanelHorzSplitter = new TSplitter(this);
  RightPanelHorzSplitter->SetParent(DockPanelRight);
  RightPanelHorzSplitter->SetAlign(alTop);
  RightPanelHorzSplitter->SetHeight(3);
  RightPanelHorzSplitter->SetTop(EventsTablePanel->Height() + 1);
  dlgPrinterSetup = new TPrinterSetupDialog(this);
}

void TfrmMain::FormShow(TObject*) { AlignRibbonGroupControls(); }

void TfrmMain::FormActivate(TObject*)
{
  if (!firstActivationPending_)
    return;
  // The connection's modal window activates this one again on its way out.
  firstActivationPending_ = false;
  FileOpenTimer->SetEnabled(true);
  if (prefs_.KeepPosSize) {
    if (prefs_.WPS[0] != 0) {
      SetWindowState(wsMaximized);
    } else {
      SetWindowState(wsNormal);
      SetBounds(prefs_.WPS[1], prefs_.WPS[2], prefs_.WPS[3], prefs_.WPS[4]);
    }
    DockPanelRight->SetWidth(prefs_.EPS[3]);
    EventsTablePanel->SetHeight(prefs_.EPS[4]);
  }
  if (prefs_.KeepWorkDir) {
    const UnicodeString dir = prefs_.WorkDir.Pos(u":") > 0 ? prefs_.WorkDir : ProgramFolderPath() + prefs_.WorkDir;
    const DWORD attributes = GetFileAttributesW(dir.c_str());
    // A folder of the host's own file system is no working folder of the user's.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        !IsHostFileSystemPath(dir))
      SetCurrentDirectoryW(dir.c_str());
  }
  if (prefs_.EnableFilesDrop)
    DragAcceptFiles(Handle(), TRUE);
  if (cmdState_.AutoRunMark)
    Application->Minimize();
  if (prefs_.CheckDevice || cmdState_.AutoRunMark || cmdState_.ConnectMark)
    ConnectDevice();
  if (cmdState_.AutoRunMark)
    FindAction("actMeasAverStart")->Execute();
  UpdateRecentItems();
  const UnicodeString folder = ProgramFolderPath();
  FindAction("actMeasSetup")->SetEnabled(FolderHasEntries(folder + u"etc\\") && FolderHasEntries(folder + u"lib\\"));
  AskFileAssociations();
  firstActivationDone_ = true;
}

void TfrmMain::FormCloseQuery(TObject*, bool& CanClose)
{
  // The connection window works on the instrument: it ends first.
  CanClose = !connecting_;
  if (!CanClose)
    return;
  if (prefs_.ConfirmExit)
    CanClose = MessageBoxW(Handle(), TableText(3501).c_str(), u"?", MB_TASKMODAL | MB_ICONQUESTION | MB_YESNO) == IDYES;
}

void TfrmMain::FormClose(TObject*, TCloseAction&)
{
  closing_ = true;
  if (prefs_.KeepPosSize && !cmdState_.AutoRunMark) {
    if (WindowState() == wsMaximized) {
      prefs_.WPS[0] = 1;
    } else {
      prefs_.WPS = {0, Left(), Top(), Width(), Height()};
    }
    prefs_.EPS[3] = DockPanelRight->Width();
    prefs_.EPS[4] = EventsTablePanel->Height();
  }
  if (prefs_.KeepWorkDir) {
    char16_t dir[MAX_PATH] = {};
    if (GetCurrentDirectoryW(MAX_PATH, dir) > 0 && !IsHostFileSystemPath(UnicodeString(dir)))
      prefs_.WorkDir = UnicodeString(dir);
  }
  prefs_.Write();
  ReleaseProcessObjects();
}

// Also run by the destructor for a window freed without being closed (it
// finds the objects already gone after FormClose).
void TfrmMain::ReleaseProcessObjects()
{
  // The threads end before the instrument they talk to.
  StopMeasurementQuick();
  StopPowerMeasure();
  measurements_.clear();
  FreeMeasPrmPage();
  delete mdiButtons_;
  mdiButtons_ = nullptr;
  // The trace file service logs and asks the modules: it goes before them.
  files_.reset();
  thermoAutomation_.reset();
  // Trace windows may outlive this window: their alarms stop and forget
  // the player that goes now.
  for (int i = 0; i < MDIChildCount(); ++i)
    if (auto* child = dynamic_cast<TfrmChild*>(MDIChildren(i)))
      if (TTemperatureController* controller = child->TemperatureController()) {
        controller->HideExcessFrame();
        controller->SetAlertPlayer(nullptr);
      }
  alertPlayer_.reset();
  instrument_.reset();
  thresholds_.reset();
  delete LenUnit;
  LenUnit = nullptr;
  openTraces_->ReleaseStores();
  delete StringResource;
  StringResource = nullptr;
}

// Not in FormClose: the trace windows outlive it, and what a module made in
// their traces (the analysis's events and items) calls that library's code
// when it is freed, so the libraries are unloaded only after the windows.
void TfrmMain::ReleaseModules()
{
  // The modules hold the log they were given: they go first.
  delete Modules;
  Modules = nullptr;
  SetSorLogFile(nullptr);
  delete LogFile;
  LogFile = nullptr;
}

void TfrmMain::FileOpenTimerTimer(TObject*)
{
  if (!firstActivationDone_)
    return;
  FileOpenTimer->SetEnabled(false);
  HandleCommandLine(GetCommandLineW());
}

void TfrmMain::ShowHint(TObject*) { statusBar_->Panels()->Items(3)->SetText(Application->Hint()); }

void TfrmMain::SetTitle(const UnicodeString& fileName)
{
  const UnicodeString title = Application->Title();
  ribbon_->SetCaption(fileName.IsEmpty() ? title : fileName + u" - " + title);
}

void TfrmMain::ResetActiveControl()
{
  if (TWinControl* control = ActiveControl()) {
    control->SetEnabled(false);
    control->SetEnabled(true);
  }
}

void TfrmMain::EnableActiveRefBox(bool on)
{
  if (TRefBox* box = GetActiveRefBox())
    box->Activate(on);
}

void TfrmMain::HandleCommandLine(const char16_t* commandLine)
{
  TCommandLineHandler handler(cmdState_, cmdTarget_);
  handler.Handle(commandLine);
}

void TfrmMain::WndProc(TMessage& Message)
{
  switch (Message.Msg) {
  case WM_COPYDATA:
    WMCopyData(Message);
    return;
  case WM_DROPFILES:
    WMDropFiles(Message);
    return;
  case WM_CONNECT_DEVICE:
    WMConnectDevice(Message);
    return;
  case WM_START_AVERAGED_MEASUREMENT:
    WMStartAveragedMeasurement(Message);
    return;
  case WM_BALLOON_CLOSED:
    WMBalloonClosed(Message);
    return;
  case WM_THERMO_TEMPLATES:
    WMThermoAutomationStep(Message);
    return;
  default:
    TForm::WndProc(Message);
  }
}

void TfrmMain::WMCopyData(TMessage& Message)
{
  std::u16string text;
  if (!ReadForwardedCommandLine(reinterpret_cast<const COPYDATASTRUCT*>(Message.LParam), text)) {
    LogError('D', "forwarded command line refused:", "not a command line record");
    Message.Result = 0;
    return;
  }
  HandleCommandLine(text.c_str());
  Application->BringToFront();
  Message.Result = 1;
}

void TfrmMain::WMDropFiles(TMessage& Message)
{
  HDROP drop = reinterpret_cast<HDROP>(Message.WParam);
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    char16_t name[513] = {};
    DragQueryFileW(drop, i, name, 513);
    OpenTraceFile(UnicodeString(name), 0);
  }
  DragFinish(drop);
  Message.Result = 0;
}

void TfrmMain::WMConnectDevice(TMessage& Message)
{
  if (!IsConnected())
    ConnectDevice();
  Message.Result = 0;
}

void TfrmMain::WMStartAveragedMeasurement(TMessage& Message)
{
  MeasStart(FindAction("actMeasAverStart"));
  Message.Result = 0;
}

void TfrmMain::WMBalloonClosed(TMessage& Message)
{
  prefs_.ShowMaxTemperatureTip = 0;
  Message.Result = 0;
}

void TfrmMain::FileExit(TObject*) { Close(); }

void TfrmMain::FilePrintSetup(TObject*)
{
  EnableActiveRefBox(false);
  dlgPrinterSetup->Execute();
  EnableActiveRefBox(true);
}

void TfrmMain::OnAdvancedSetupShow(TObject*)
{
  // The module stores the address of a text pointer in out: both locals
  // hold a whole pointer.
  void* in = nullptr;
  void* out = nullptr;
  if (instrument_ == nullptr || instrument_->CallService(MeasService::AdvancedSetupText, &in, &out) == 0 ||
      out == nullptr)
    return;
  const char* text = *static_cast<const char* const*>(out);
  if (text == nullptr)
    return;
  const size_t length = strnlen(text, 4096);
  const UnicodeString shown = AnsiString(std::string(text, length)).ToUnicode();
  MessageBoxW(Handle(), shown.c_str(), u"Info", MB_OK);
}

TChildActionTarget* TfrmMain::ActiveChildTarget()
{
  if (MDIChildCount() == 0)
    return nullptr;
  return dynamic_cast<TChildActionTarget*>(ActiveMDIChild());
}

void TfrmMain::ChildActionProxyExecute(TObject* Sender)
{
  TChildActionTarget* target = ActiveChildTarget();
  if (target == nullptr)
    return;
  try {
    target->ChildActionExecute(dynamic_cast<TBasicAction*>(Sender));
  } catch (...) {
    // A failed command simply has no effect.
  }
}

void TfrmMain::ChildActionProxyUpdate(TObject* Sender)
{
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  TChildActionTarget* target = ActiveChildTarget();
  if (target == nullptr) {
    if (action != nullptr)
      action->SetEnabled(false);
    return;
  }
  try {
    target->ChildActionUpdate(action);
  } catch (...) {}
}

void TfrmMain::UpdateRibbon()
{
  if (TRibbonPageHandler* page = tracePages_ != nullptr ? tracePages_->ForTab(ribbon_->TabIndex()) : nullptr)
    page->Refresh();
  ribbon_->Changed();
}

void TfrmMain::RegimeChanged(int regime)
{
  if (regime != 0 || inRegimeChange_)
    return;
  inRegimeChange_ = true;
  if (LenUnit != nullptr)
    LenUnit->SetType(prefs_.DistanceUnit);
  inRegimeChange_ = false;
}

TCustomAction* TfrmMain::FindAction(const char* name) const
{
  const auto found = actions_.find(name);
  return found != actions_.end() ? found->second : nullptr;
}
