#include "CEMorvikReflect.h"

#include <cstdlib>
#include <exception>

#include "TraceFileManager.h"
#include "appcore/AppResources.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/CoreResources.h"
#include "appcore/FactorySettings.h"
#include "appcore/InitScreenDialog.h"
#include "appcore/MainMenuDialog.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/RemoteControl.h"
#include "appcore/SchemePens.h"
#include "appcore/TraceReportGenerator.h"
#include "devui/ConfigError.h"
#include "devui/FatalAssertion.h"
#include "devui/KeyboardControlledDialog.h"
#include "devui/Logging.h"
#include "devui/Message.h"
#include "devui/ProcessingDialog.h"
#include "devui/QuestionDialog.h"
#include "devui/ReportResourceLibrary.h"
#include "devui/UnicodeUtils.h"
#include "devui/WindowsPathUtils.h"
#include "sor/TLenUnit.h"
#include "toolcli/WindowedCommandLine.h"
#include "traceview/TraceViewDialog.h"
#include "utility/TLogFile.h"
#include "win/module.h"

namespace {
constexpr const char* kAssertSource = "CEMorvikReflect";
constexpr const char16_t* kRegistryKey = u"Morvik Reflect Quendor";
constexpr uint32_t kAllLogLines = 7;

CCEMorvikReflectApp* theReflectApp = nullptr;

// An end through exit() (a fatal assertion) runs the engine module's
// destructors before the application's: the run's thread must be gone by
// then. Registered after the module was loaded, this runs before them.
void StopThreadsAtExit()
{
  if (theReflectApp != nullptr)
    theReflectApp->StopThreads();
}
}  // namespace

CCEMorvikReflectApp::CCEMorvikReflectApp()
    : normalColors(this), invertedColors(this), appConfig(kSettingsKey, 1), fileSystem(appConfig), config(appConfig)
{
  theReflectApp = this;
  lenUnit = std::make_unique<TLenUnit>();
  LenUnit = lenUnit.get();
  const CString appPath = GetAppPath();
  FATAL_ASSERT(appPath.GetLength() > 0);
  logFile = std::make_unique<TLogFile>(WideToUtf8String(std::u16string((appPath + u"reflect.log").GetString())).c_str(),
                                       true, 0);
  logFile->SetLevelMask(kAllLogLines);
  LogFile = logFile.get();
  SetApplicationMembers(&config, &passFailThresholdsContainer);
  SetApplicationFileSystem(&fileSystem);
  SetApplicationVersionString(kVersionText);
}

CCEMorvikReflectApp::~CCEMorvikReflectApp()
{
  Shutdown();
  if (theReflectApp == this)
    theReflectApp = nullptr;
}

void CCEMorvikReflectApp::SetLanguage(const LanguageSettings& settings)
{
  languageSettings = settings;
  config.SetLanguageSettings(settings);
}

namespace {

const toolcli::ToolInfo kReflectTool{
    "BrantelReflect", "", "The instrument's reflectometer program.", {}, "BrantelReflect", 0, 0, "no operand"};

}  // namespace

BOOL CCEMorvikReflectApp::InitInstance()
{
  // Help, the version and a wrong command line are answered before any window opens.
  toolcli::EndWhenAnswered(kReflectTool, m_lpCmdLine);
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN), 0);
  SetRegistryKey(kRegistryKey);
  // A lost or damaged hive: the start-up settings get their factory values.
  const bool factorySettings = CFactorySettings(GetAppPath(), GetLanguageLibraries()).FillMissing(appConfig);
  LoadResourceLibraries();
  normalColors.Load(false);
  invertedColors.Load(true);
  pens = std::make_unique<SchemePens>(normalColors);
  serialNumber = appConfig.GetString(u"Serial Number", u"");
  deviceType = appConfig.GetString(u"Device Type", u"");
  linkLibraryName = appConfig.GetString(u"ID_DLL", u"");
  document = std::make_unique<CCEMorvikReflectDoc>();
  RecreateSchemePens(*pens, config.GetInvertBackground() ? invertedColors : normalColors);
  SetApplicationSchemePens(pens.get());
  lenUnit->SetType(static_cast<int32_t>(config.GetUIDistanceUnit()));
  CreateMainWindows();
  // The menu stays over the start screen: while the start-up may still ask
  // or tell (the device, automatic saving) it would cover the boxes.
  initScreenDialog->ShowMainMenu(false);
  document->AddObserver(initScreenDialog.get());
  document->AddObserver(traceViewDialog.get());
  PumpWaitingMessages();
  ProcessingDialogHolder processing;
  CreateEmptyProcessingDialog(processing, CWnd::GetForegroundWindow());
  CreateReportGenerator();
  InitializeDevice();
  CloseProcessingDialog(std::move(processing));
  PumpWaitingMessages();
  initScreenDialog->ShowDeviceInfo();
  WireLiveFibreMessages();
  ReadPassFailThresholds();
  config.AddObserver(traceViewDialog.get());
  passFailThresholdsContainer.AddObserver(traceViewDialog.get());
  const ControlVFL* vfl = deviceManager->GetLightSourceControl();
  config.SetVflPresent(vfl != nullptr && vfl->GetVflIndex() >= 0);
  config.NotifyDeviceStateObservers();
  EnableRemoteControl(config, false);
  InstallNullLoggingCallback();
  askingAtStartUp = true;
  if (factorySettings)
    ShowMessageById(IDS_FACTORY_SETTINGS, initScreenDialog.get());
  AskAboutAutosave();
  askingAtStartUp = false;
  startUpDone = true;
  initScreenDialog->SetFocus();
  initScreenDialog->ShowMainMenu(document->refsList.GetRefCount() == 0);
  if (measureAfterStartUp && FindAppDeviceManager() != nullptr) {
    CMainMenuDialog& menu = traceViewDialog->GetMainMenuDialog();
    if (menu.m_hWnd != nullptr && menu.IsWindowVisible())
      menu.ShowMenu(false);
    document->StartMeasurementAfterCheck();
  }
  return TRUE;
}

void CCEMorvikReflectApp::LoadResourceLibraries()
{
  languageSettings.languageDll = appConfig.GetString(u"DefaultLanguageDLL", u"");
  if (languageSettings.languageDll.IsEmpty())
    throw ConfigError("languageDll name");
  languageSettings.reportLanguage = appConfig.GetString(u"ReportLang", u"Eng");
  const std::string libraryName = WideToUtf8String(std::u16string(languageSettings.languageDll.GetString()));
  LogMessage("Loading main resource dll...", libraryName.c_str());
  m_resDll = LoadLibraryW(languageSettings.languageDll);
  LogMessage(m_resDll != nullptr ? "Loading main resource dll sucessfull" : "Loading main resource dll failure", "");
  FATAL_ASSERT_TEXT(m_resDll != nullptr, "m_resDll && \"Resource library not found\"");
  AfxSetResourceHandle(m_resDll);
  const std::string reportLibrary = "report_" + libraryName;
  LogMessage("Loading report resource dll...", reportLibrary.c_str());
  const bool loadingResult = LoadReportResourceLibrary(reportLibrary.c_str());
  LogMessage(loadingResult ? "Loading report resource dll success" : "Loading report resource dll failure", "");
  FATAL_ASSERT(loadingResult);
}

void CCEMorvikReflectApp::CreateMainWindows()
{
  FATAL_ASSERT(document);
  traceViewDialog = std::make_unique<CTraceViewDialog>(*document);
  FATAL_ASSERT_TEXT(traceViewDialog->Create(CTraceViewDialog::IDD, nullptr),
                    "traceViewDialog->Create(CTraceViewDialog::IDD, 0)");
  traceViewDialog->SetWindowPos(nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                SWP_NOZORDER | SWP_NOACTIVATE);
  traceViewDialog->ShowWindow(SW_HIDE);
  m_pMainWnd = traceViewDialog.get();
  SetApplicationMeasurementView(traceViewDialog.get());
  initScreenDialog = std::make_unique<CInitScreenDialog>(*document, traceViewDialog.get());
  FATAL_ASSERT_TEXT(initScreenDialog->Create(CInitScreenDialog::IDD, nullptr),
                    "initScreenDialog->Create(CInitScreenDialog::IDD, 0)");
  initScreenDialog->SetWindowPos(nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                 SWP_NOZORDER);
  initScreenDialog->ShowWindow(SW_SHOW);
  initScreenDialog->SetFocus();
  for (CReflectDialog* screen :
       {static_cast<CReflectDialog*>(traceViewDialog.get()), static_cast<CReflectDialog*>(initScreenDialog.get())})
    screen->GetMainMenuDialog().SetFileManager([this](CWnd* parent) { ShowFileSystemDialog(*document, parent); });
}

void CCEMorvikReflectApp::CreateReportGenerator()
{
  const CString langCode = languageSettings.reportLanguage;
  FATAL_ASSERT(langCode.GetLength() > 0);
  const CString fontsFolderPath = config.GetFontsFolderPath();
  const CString fontFile = config.GetReportFont(langCode);
  FATAL_ASSERT(fontsFolderPath.GetLength() > 0);
  FATAL_ASSERT(fontFile.GetLength() > 0);
  const CString fontPath = CWindowsPathUtils::AppendRelativePath(fontsFolderPath, fontFile);
  FATAL_ASSERT_TEXT(LenUnit, "LenUnit");
  try {
    traceReportGenerator = std::make_unique<TraceReportGenerator>(*LenUnit, fontPath);
  } catch (const std::exception&) {
    traceReportGenerator.reset();
    LogMessage("Can't create trace report generator...", "");
  }
  SetApplicationReportGenerator(traceReportGenerator.get());
}

void CCEMorvikReflectApp::InitializeDevice()
{
  deviceManager =
      std::make_unique<OtdrDeviceManager>(WideToUtf8String(std::u16string(GetAppPath().GetString())), *document);
  SetApplicationDeviceManager(deviceManager.get());
  // The measurer is made during the start-up; its windows are registered as
  // it is made, before any run can send.
  deviceManager->wireMeasurer = [this](TMeasure& measure) {
    FATAL_ASSERT_TEXT(traceViewDialog, "traceViewDialog");
    FATAL_ASSERT_TEXT(traceViewDialog->m_hWnd != nullptr, "traceViewDialogHwnd");
    FATAL_ASSERT_TEXT(initScreenDialog, "initScreenDialog");
    FATAL_ASSERT_TEXT(initScreenDialog->m_hWnd != nullptr, "initScreenDialogHwnd");
    for (MessageSource* source : {&measure.startedSource, &measure.errorSource, &measure.stepStateSource,
                                  &measure.rawDataSource, &measure.finishedSource, &measure.newTraceSource,
                                  &measure.traceUpdateSource, &measure.completedSource, &measure.liveFiberSource})
      source->AddReceiver(traceViewDialog->m_hWnd);
    measure.errorSource.AddReceiver(initScreenDialog->m_hWnd);
  };
  deviceManager->wireDetector = [this](LiveFBDetect& detector) {
    for (MessageSource* source : {&detector.readingSource, &detector.startedSource, &detector.stoppedSource}) {
      source->AddReceiver(traceViewDialog->m_hWnd);
      source->AddReceiver(initScreenDialog->m_hWnd);
    }
  };
  deviceManager->Initialize();
  FATAL_ASSERT_TEXT(deviceManager->GetMeasurer() != nullptr, "measure");
  static const bool stopsAtExit = std::atexit(&StopThreadsAtExit) == 0;
  (void)stopsAtExit;
}

void CCEMorvikReflectApp::WireLiveFibreMessages()
{
  // The detector's windows were registered as it was made.
  if (deviceManager->GetLiveFiberDetector() == nullptr)
    LogMessage("Not initialized live fiber detector...", "");
}

void CCEMorvikReflectApp::ReadPassFailThresholds()
{
  const CString path =
      CWindowsPathUtils::AppendRelativePath(GetAppPath(), config.GetPassFailThresholdsRelativeFilePath());
  FATAL_ASSERT_TEXT(passFailThresholdsContainer.ReadFromDisk(std::u16string(path.GetString())),
                    "passFailThresholdsContainer.ReadFromDisk( CWindowsPathUtils::AppendRelativePath( GetAppPath(), "
                    "GetConfig().GetPassFailThresholdsRelativeFilePath() ) )");
}

void CCEMorvikReflectApp::AskAboutAutosave()
{
  FATAL_ASSERT(document);
  const bool enabled = config.GetTemplateNameEnabled() && config.GetAutoSavingEnabled();
  bool keep = false;
  if (enabled)
    keep = AskQuestionById(IDS_AUTOSAVE_QUESTION, 0, IDS_YES, IDS_NO);
  config.SetAutoSavingEnabled(enabled && keep);
}

bool CCEMorvikReflectApp::IsScreenWindow(HWND window) const
{
  const HWND root = window != nullptr ? ::GetAncestor(window, GA_ROOT) : nullptr;
  if (root == nullptr)
    return false;
  if ((traceViewDialog && root == traceViewDialog->m_hWnd) || (initScreenDialog && root == initScreenDialog->m_hWnd))
    return true;
  CWnd* wnd = CWnd::FromHandlePermanent(root);
  return wnd != nullptr && wnd->IsKindOf(RUNTIME_CLASS(CMainMenuDialog));
}

bool CCEMorvikReflectApp::IsAnyScreenWindow(HWND window) const
{
  if (IsScreenWindow(window))
    return true;
  const HWND root = window != nullptr ? ::GetAncestor(window, GA_ROOT) : nullptr;
  CWnd* wnd = root != nullptr ? CWnd::FromHandlePermanent(root) : nullptr;
  return dynamic_cast<CKeyboardControlledDialog*>(wnd) != nullptr && dynamic_cast<CQuestionDialog*>(wnd) == nullptr;
}

BOOL CCEMorvikReflectApp::PreTranslateMessage(MSG* pMsg)
{
  // Until the start-up has asked its last question the screens take no keys:
  // they would open screens inside the start-up and beneath its questions.
  // The measure key waits for the end of the start-up; pressed while the
  // start-up asks its question it is dropped, for the run would start beneath
  // the question and its escape would answer it.
  const bool key = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
  if (!startUpDone && key) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F9) {
      measureAfterStartUp = measureAfterStartUp || !askingAtStartUp;
      return TRUE;
    }
    if (IsScreenWindow(pMsg->hwnd))
      return TRUE;
  }
  // While a run starts (the engine's auto setup, the worker's checks) the
  // screens take no keys and the measure key does not start a second run;
  // the start's own questions still take theirs.
  if (key && document && document->startingRun) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F9)
      return TRUE;
    if (IsAnyScreenWindow(pMsg->hwnd))
      return TRUE;
  }
  const BOOL result = CWinApp::PreTranslateMessage(pMsg);
  // The measure key while the start-up still runs (its boxes pump messages)
  // waits for the device manager: before it there is nothing to measure with.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F9 && document && traceViewDialog &&
      FindAppDeviceManager() != nullptr) {
    CMainMenuDialog& menu = traceViewDialog->GetMainMenuDialog();
    if (menu.m_hWnd != nullptr && menu.IsWindowVisible())
      menu.ShowMenu(false);
    document->StartMeasurementAfterCheck();
  }
  return result;
}

CCEMorvikReflectDoc& CCEMorvikReflectApp::GetDocument() const
{
  FATAL_ASSERT(document);
  return *document;
}

CTraceViewDialog& CCEMorvikReflectApp::GetTraceViewDialog() const
{
  FATAL_ASSERT(traceViewDialog);
  return *traceViewDialog;
}

CString CCEMorvikReflectApp::GetIdentityText() const
{
  FATAL_ASSERT(initScreenDialog);
  return initScreenDialog->GetIdentityText();
}

int CCEMorvikReflectApp::ExitInstance()
{
  // The windows go while the window system is still there.
  Shutdown();
  return CWinApp::ExitInstance();
}

void CCEMorvikReflectApp::StopThreads()
{
  if (!deviceManager)
    return;
  if (TMeasure* measure = deviceManager->GetMeasurer()) {
    // Only a running measurement is stopped: a stop request while nothing
    // runs is the end-of-run handling, which would beep and ask about saving
    // as the program closes.
    if (measure->IsRunning())
      measure->RequestStop();
    measure->JoinThread();
  }
  if (LiveFBDetect* detector = deviceManager->GetLiveFiberDetector())
    detector->StopAndJoin();
}

void CCEMorvikReflectApp::Shutdown()
{
  if (shutDown)
    return;
  shutDown = true;
  // Nothing that the worker or the detector reaches goes before they end.
  StopThreads();
  if (traceViewDialog) {
    config.RemoveObserver(traceViewDialog.get());
    if (document)
      document->RemoveObserver(traceViewDialog.get());
    if (traceViewDialog->m_hWnd != nullptr)
      traceViewDialog->DestroyWindow();
  }
  SetApplicationMeasurementView(nullptr);
  m_pMainWnd = nullptr;
  if (initScreenDialog) {
    if (document)
      document->RemoveObserver(initScreenDialog.get());
    if (initScreenDialog->m_hWnd != nullptr)
      initScreenDialog->DestroyWindow();
  }
  deviceManager.reset();
  SetApplicationDeviceManager(nullptr);
  SetApplicationReportGenerator(nullptr);
  traceReportGenerator.reset();
  traceViewDialog.reset();
  initScreenDialog.reset();
  document.reset();
  SetApplicationSchemePens(nullptr);
  pens.reset();
  SetApplicationMembers(nullptr, nullptr);
  SetApplicationFileSystem(nullptr);
  // Last, and the globals cleared with them.
  LenUnit = nullptr;
  lenUnit.reset();
  LogFile = nullptr;
  logFile.reset();
}
