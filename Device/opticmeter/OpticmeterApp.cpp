// opticmeter: the instrument's power meter and light source program. The
// main application starts it without arguments and reads its exit code:
// 1 the power meter cannot be initialised, 2 neither a power meter nor a
// light source was found, 0 after a normal close.
#include "OpticmeterApp.h"

#include <afxwin.h>

#include <memory>

#include "OPMDialog.h"
#include "OpticmeterContext.h"
#include "OpticmeterDeviceManager.h"
#include "PMDocument.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/OpmIniFile.h"
#include "devui/AppConfig.h"
#include "devui/FatalAssertion.h"
#include "devui/Logging.h"
#include "sor/TLenUnit.h"
#include "toolcli/WindowedCommandLine.h"
#include "utility/TLogFile.h"

namespace {
constexpr const char* kAssertSource = "opticmeter.cpp";
}

namespace {

const toolcli::ToolInfo kTool{
    "opticmeter", "", "The instrument's power meter and light source program.", {}, "opticmeter", 0, 0, "no operand"};

}  // namespace

class COpticmeterApp : public CWinApp {
public:
  COpticmeterApp();
  ~COpticmeterApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  void LoadResourceLibrary();

private:
  CAppConfig settings;
  CAppConfig& settingsForDialogs;
  CAppConfig& settingsForDocument;
  // The toolkit's keyboards keep their layout in the application settings.
  CCEMorvikReflectConfig keyboardSettings;
  std::unique_ptr<OpticmeterDeviceManager> opticmeterDeviceManager;
  CPMDocument document;
  std::unique_ptr<TLenUnit> lenUnit;
  std::unique_ptr<TLogFile> logFile;
  HMODULE resourceLibrary = nullptr;
  int exitCode = 0;
};

COpticmeterApp::COpticmeterApp()
    : CWinApp(u"opticmeter"),
      settings(u"Software\\ZRV", 1),
      settingsForDialogs(settings),
      settingsForDocument(settings),
      keyboardSettings(settings),
      lenUnit(std::make_unique<TLenUnit>())
{
  SetOpticmeterSettings(&settings);
  SetOpticmeterDocument(&document);
  SetApplicationMembers(&keyboardSettings, nullptr);
  lenUnit->SetType(TLenUnit::Kilometre);
  SetLenUnit(lenUnit.get());
  const CString appPath = GetAppPath();
  FATAL_ASSERT(appPath.GetLength() > 0);
  logFile = std::make_unique<TLogFile>((NarrowText(appPath) + "opticmeter.log").c_str(), true, 0);
  logFile->SetLevelMask(7);
  LogFile = logFile.get();
}

COpticmeterApp::~COpticmeterApp()
{
  LogFile = nullptr;
  logFile.reset();
  SetLenUnit(nullptr);
  lenUnit.reset();
  SetOpticmeterDeviceManager(nullptr);
  opticmeterDeviceManager.reset();
  SetApplicationMembers(nullptr, nullptr);
  SetOpticmeterDocument(nullptr);
  SetOpticmeterSettings(nullptr);
}

void COpticmeterApp::LoadResourceLibrary()
{
  const CString name = GetDefaultLanguageDll();
  const std::string narrow = NarrowText(name);
  LogMessage("Loading main resource dll...", narrow.c_str());
  HMODULE dllHandle = name.IsEmpty() ? nullptr : LoadLibraryW(name);
  LogMessage(dllHandle != nullptr ? "Loading main resource dll sucessfull" : "Loading main resource dll failure", "");
  FATAL_ASSERT_TEXT(dllHandle, "Resource library not found");
  resourceLibrary = dllHandle;
  AfxSetResourceHandle(dllHandle);
}

BOOL COpticmeterApp::InitInstance()
{
  // Help, the version and a wrong command line are answered before any window opens.
  toolcli::EndWhenAnswered(kTool, m_lpCmdLine);
  SetRegistryKey(u"Local AppWizard-Generated Applications");
  LoadResourceLibrary();
  GetLenUnit().SetType(GetUIDistanceUnit());
  opticmeterDeviceManager = std::make_unique<OpticmeterDeviceManager>();
  SetOpticmeterDeviceManager(opticmeterDeviceManager.get());
  if (!opticmeterDeviceManager->Initialize()) {
    exitCode = 1;
    return FALSE;
  }
  QdOPMMeter* meter = opticmeterDeviceManager->GetOpmMeter();
  LightSource* lightSource = opticmeterDeviceManager->GetLightSource();
  if (meter == nullptr && (lightSource == nullptr || lightSource->GetLasersNum() == 0)) {
    exitCode = 2;
    return FALSE;
  }
  {
    COPMDialog screen(meter, lightSource, nullptr);
    m_pMainWnd = &screen;
    screen.DoModal();
    m_pMainWnd = nullptr;
  }
  exitCode = 0;
  return FALSE;
}

int COpticmeterApp::ExitInstance()
{
  CWinApp::ExitInstance();
  // The lasers are off on every way out, also when the screen never ran.
  if (opticmeterDeviceManager && opticmeterDeviceManager->GetLightSource() != nullptr)
    opticmeterDeviceManager->GetLightSource()->SwitchOff();
  // The engine goes while the process still runs: its modules cannot be
  // unloaded once the exit has destroyed their static objects.
  SetOpticmeterDeviceManager(nullptr);
  opticmeterDeviceManager.reset();
  return exitCode;
}

COpticmeterApp theApp;
