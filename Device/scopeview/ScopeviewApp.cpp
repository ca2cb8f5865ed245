// The inspection program: its settings store, the inspection document and
// the log, the language library, then the main dialog until it closes.
#include <afxwin.h>

#include <memory>

#include "BitmapDocument.h"
#include "ScopeviewDlg.h"
#include "devui/AppConfig.h"
#include "devui/FatalAssertion.h"
#include "devui/KeyboardSettings.h"
#include "devui/Logging.h"
#include "devui/StringUtils.h"
#include "toolcli/WindowedCommandLine.h"
#include "utility/TLogFile.h"
#include "win/module.h"

namespace {

constexpr const char* kAssertSource = "scopeview";

// The program's folder up to and including its last separator.
CString ProgramFolder()
{
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const CString full(path);
  int at = full.ReverseFind(u'/');
  if (at < 0)
    at = full.ReverseFind(u'\\');
  return at < 0 ? full : full.Left(at + 1);
}

}  // namespace

namespace {

const toolcli::ToolInfo kTool{"scopeview", "", "The instrument's end-face inspection program.", {}, "scopeview", 0, 0,
                              "no operand"};

}  // namespace

class CScopeviewApp : public CWinApp {
public:
  CScopeviewApp() : CWinApp(u"scopeview"), config_(u"Software\\ZRV")
  {
    const CString folder = ProgramFolder();
    FATAL_ASSERT_TEXT(folder.GetLength() > 0, "appPath.GetLength() > 0");
    const auto path = CStringToStdString(folder + u"Scope.log");
    log_ = std::make_unique<TLogFile>(path.value_or("Scope.log").c_str(), true, 0);
    log_->SetLevelMask(static_cast<uint32_t>(-1));
    LogFile = log_.get();
    document_ = std::make_unique<CBitmapDocument>();
  }

  ~CScopeviewApp() override
  {
    document_.reset();
    LogFile = nullptr;
  }

  BOOL InitInstance() override
  {
    // Help, the version and a wrong command line are answered before any window opens.
    toolcli::EndWhenAnswered(kTool, m_lpCmdLine);
    SetRegistryKey(u"Local AppWizard-Generated Applications");
    LoadResourceLibrary();
    // The on-screen file-name keyboard keeps its layout in the settings.
    CKeyboardSettings keyboardSettings(config_);
    SetKeyboardSettings(&keyboardSettings);
    {
      CScopeviewDlg dialog(*document_, config_);
      m_pMainWnd = &dialog;
      dialog.DoModal();
      m_pMainWnd = nullptr;
    }
    SetKeyboardSettings(nullptr);
    return FALSE;
  }

private:
  void LoadResourceLibrary()
  {
    const CString name = config_.GetString(u"DefaultLanguageDLL", u"");
    const auto narrow = CStringToStdString(name);
    LogMessage("Loading main resource dll...", narrow.value_or("").c_str());
    HMODULE library = name.IsEmpty() ? nullptr : LoadLibraryW(name);
    LogMessage(library ? "Loading main resource dll sucessfull" : "Loading main resource dll failure", "");
    FATAL_ASSERT_TEXT(library, "Resource library not found");
    AfxSetResourceHandle(library);
  }

  CAppConfig config_;
  std::unique_ptr<TLogFile> log_;
  std::unique_ptr<CBitmapDocument> document_;
};

CScopeviewApp theApp;
