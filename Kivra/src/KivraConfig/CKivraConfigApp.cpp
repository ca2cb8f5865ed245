/*
 * Runs the program from command line to exit code. InitInstance answers the help switches, then
 * RunCommandLine parses and carries out the actions, and RunDialog follows unless nogui is set.
 * Errors of the actions end in ReportError, which sets the exit code that ExitInstance returns.
 * ExitInstance also undoes what was taken on the way: the version-check thread first, the COM
 * initialisation last.
 */
#include "CKivraConfigApp.h"

#include <windows.h>

#include <stdexcept>

#include "CKivraConfigDlg.h"
#include "common/win/RegistryException.h"
#include "mfc/AfxMessageBox.h"
#include "mfc/CWinThread.h"
#include "standin/path.h"
#include "standin/text.h"
#include "toolcli/WindowedCommandLine.h"
#include "win/commctrl.h"
#include "win/process.h"
#include "win/user.h"

namespace {

// The switches are CKivraConfigCommandLineInfo's: "-" or "/" before them.
const toolcli::ToolInfo kTool{
    "KivraConfig",
    "[-nogui] [-log FILE] [-enableall|-disableall] [-enableFEATURE|-disableFEATURE]...\n"
    "[-nogui] [-registerdll|-unregisterdll DLL] [-registerschema|-unregisterschema|-reregisterschema]",
    "Configures the trace-file shell extension: its features, registration and property schema;\n"
    "without -nogui the configuration dialog follows.",
    {{"-nogui", nullptr, "do the command line's work only, without the dialog"},
     {"-log", "FILE", "log the work into FILE"},
     {"-enableall", nullptr, "switch every feature on (-disableall: off)"},
     {"-enableFEATURE", nullptr, "switch one feature on (-disableFEATURE: off)"},
     {"-registerdll", "DLL", "register the extension's library (-unregisterdll: unregister it)"},
     {"-registerschema", nullptr, "register the property schema (-unregisterschema, -reregisterschema)"}},
    "KivraConfig -nogui -enableall -registerdll Kivra64.dll",
    0,
    toolcli::kAnyCount,
    "SWITCH",
    "FEATURE: tooltips, icons, thumbnails, preview, propsheets, columns, properties or updatecheck.\n"
    "Exit status: 0 done, 1 a failure of the work, 2 an unknown long option.",
    false,
    true};

// Turns each byte into the UTF-16 unit of the same number, without decoding. Going through
// unsigned char matters from 0x80 up: 0xE9 becomes U+00E9, where a signed char would give 0xFFE9.
std::u16string widen(const std::string& text)
{
  std::u16string out;
  for (unsigned char c : text)
    out.push_back(c);
  return out;
}

}  // namespace

CKivraConfigApp::CKivraConfigApp() { KivraConfig::classIdString(); }

BOOL CKivraConfigApp::InitInstance()
{
  // Help, the version and an unknown long option are answered before any window opens.
  toolcli::EndWhenAnswered(kTool, m_lpCmdLine);
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  CWinApp::InitInstance();
  const std::vector<std::u16string> arguments =
      win::SplitCommandLine(m_lpCmdLine ? std::u16string_view(m_lpCmdLine) : std::u16string_view(), false);
  // A failed action does not keep the dialog from opening, since RunCommandLine still returns
  // true; a failed parse does.
  if (RunCommandLine(arguments) && !m_CommandLine.nogui)
    RunDialog();
  // FALSE tells the framework to go to ExitInstance without a message loop; the modal dialog has
  // already run its own.
  return FALSE;
}

bool CKivraConfigApp::RunCommandLine(const std::vector<std::u16string>& arguments)
{
  try {
    m_CommandLine.parse(arguments);
  } catch (const std::runtime_error&) {
    m_ExitCode = 1;
    return false;
  }
  // The registrar must be initialised before RunActions, and the dialog later uses the same one.
  m_Registrar.initialize(this, u"Quendor");
  if (m_CommandLine.log) {
    m_Log.setPath(win::ToHostPath(win::FullWindowsPath(m_CommandLine.logPath)));
    m_Log.line("Started");
  }
  // The first exception ends RunActions, so the actions after it are not carried out. The two
  // specific types have handlers ahead of the general one; for a COM failure the code goes into
  // the text too.
  try {
    RunActions();
  } catch (const Quendor::Windows::RegistryException& e) {
    ReportError(e.what());
  } catch (const ComWrapperException& e) {
    ReportError(comErrorText(e.what(), e.Code()));
  } catch (const std::runtime_error& e) {
    ReportError(e.what());
  }
  return true;
}

void CKivraConfigApp::RunActions()
{
  TakeComInitialisation();
  // Set only once the initialisation has returned, so ExitInstance releases nothing that was never
  // taken.
  m_ComTaken = true;
  // Registration comes before the features are switched and unregistration after them. With
  // "-disableall -unregisterdll X.dll" the features are switched off first and the library is
  // unregistered last. Both directions share one Switch, so a run does at most one of them.
  if (m_CommandLine.registerdll.enable)
    m_Com.Register(m_CommandLine.dllPath);
  if (m_CommandLine.registerschema.enable)
    m_Registrar.registerSchema();
  if (m_CommandLine.reregisterschema)
    m_Registrar.reregisterSchema();
  SwitchFeatures();
  const auto& update = m_CommandLine.updatecheck;
  // Without either switch the stored setting stays as it is.
  if (update.enable || update.disable)
    WriteProfileInt(u"Settings", u"AutomaticNewVersionCheck", update.enable ? 1 : 0);
  if (m_CommandLine.registerschema.disable)
    m_Registrar.unregisterSchema();
  if (m_CommandLine.registerdll.disable)
    m_Com.Unregister(m_CommandLine.dllPath);
}

void CKivraConfigApp::SwitchFeatures()
{
  using Registrar = KivraConfig::ShellExtRegistrar;
  struct Step {
    const CKivraConfigCommandLineInfo::Switch& which;
    void (Registrar::*apply)(bool);
  };
  // Pairs each switch with the registrar method that applies it; the steps run in this order.
  // updatecheck is absent because RunActions writes it as a profile value.
  const Step steps[] = {
      {m_CommandLine.icons, &Registrar::switchIcons},
      {m_CommandLine.propsheets, &Registrar::switchPropertySheets},
      {m_CommandLine.thumbnails, &Registrar::switchThumbnails},
      {m_CommandLine.preview, &Registrar::switchPreview},
      {m_CommandLine.tooltips, &Registrar::switchInfotips},
      {m_CommandLine.columns, &Registrar::switchColumns},
      {m_CommandLine.properties, &Registrar::switchProperties},
  };
  // A feature not named on the command line has neither flag set and is left untouched. Otherwise
  // enable alone gives the direction, as set() keeps the two flags opposite.
  for (const Step& step : steps)
    if (step.which.enable || step.which.disable)
      (m_Registrar.*step.apply)(step.which.enable);
}

void CKivraConfigApp::RunDialog()
{
  if (!m_Com.Ensure()) {
    m_ExitCode = 1;
    return;
  }
  // Opens an existing key with the rights that changes need, but writes nothing. A refusal only
  // brings the warning; the dialog opens all the same.
  HKEY probe = nullptr;
  const LONG access =
      RegOpenKeyExW(HKEY_CLASSES_ROOT, u".txt", 0,
                    KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS, &probe);
  if (access == ERROR_SUCCESS) {
    RegCloseKey(probe);
  } else {
    m_Log.line("Trying to acess the registry returned " + std::to_string(access));
    MessageBoxW(nullptr,
                u"This application may need to modify registry. In case of error messages try to run it as "
                u"administrator.",
                u"Administrator access required", MB_OK | MB_ICONWARNING);
  }
  CKivraConfigDlg dialog(*this);
  m_pMainWnd = &dialog;
  dialog.DoModal();
  // The dialog is a local object, so the pointer must not outlive this function.
  m_pMainWnd = nullptr;
}

void CKivraConfigApp::StartVersionCheck(std::shared_ptr<KivraConfig::VersionCheckOwner> owner)
{
  auto context = std::make_unique<KivraConfig::VersionCheckContext>();
  context->app = this;
  // ServiceBase ends with a slash, so the path is appended directly.
  context->serviceAddress = win::Utf16ToUtf8(ServiceBase()) + "_service/get-last-product-version.php";
  context->ownVersion = win::Utf16ToUtf8(ProductVersion());
  context->owner = std::move(owner);
  // The context is given away here, and it holds a plain pointer to this object.
  KivraConfig::startVersionCheck(std::move(context), m_CheckThread);
}

void CKivraConfigApp::ReportError(const std::string& text)
{
  m_Log.line("Error: " + text);
  m_ExitCode = 1;
  // With nogui a message box would hold up an unattended run.
  if (!m_CommandLine.nogui)
    MessageBoxW(nullptr, widen(text).c_str(), u"Error", MB_OK | MB_ICONERROR);
}

int CKivraConfigApp::ExitInstance()
{
  m_Log.line("Exiting");
  if (m_CheckThread) {
    WaitForSingleObject(m_CheckThread->m_hThread, 30000);
    delete m_CheckThread;
    m_CheckThread = nullptr;
  }
  CWinApp::ExitInstance();
  // COM is released after the check thread and the base class are dealt with, and the flag keeps
  // it to one release for one initialisation.
  if (m_ComTaken) {
    ReleaseComInitialisation();
    m_ComTaken = false;
  }
  return m_ExitCode;
}
