/*
 * Shows the options screen, whose four menu keys open the device settings, the OTDR settings, the
 * about box and a tools submenu. Key notifications are reflected to the handlers, which run their
 * dialogs modally. Both settings handlers close this screen afterwards, while the about box and
 * the tools return to it. The program folders, read once in the constructor, decide which tools
 * are offered and are passed on to those that run.
 */
#include "appcore/OptionsDialog.h"

#include <memory>

#include "appcore/AboutDialog.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/DeviceOptionsDialog.h"
#include "appcore/FastMenu.h"
#include "appcore/MainMenuDialog.h"
#include "appcore/OtherParametersDialog.h"
#include "devui/BrantelLayouter.h"
#include "devui/FatalAssertion.h"
#include "devui/MenuKeyFactory.h"
#include "devui/QuestionDialog.h"
#include "devui/SubmenuDialog.h"
#include "win/user.h"

namespace {
[[maybe_unused]] constexpr const char* kAssertSource = "OptionsDialog";
}  // namespace

IMPLEMENT_DYNAMIC(COptionsDialog, CReflectDialog)

BEGIN_MESSAGE_MAP(COptionsDialog, CReflectDialog)
ON_NOTIFY_REFLECT(ID_FM_DEVICE_SETTINGS, &COptionsDialog::OnDeviceSettingsKey)
ON_NOTIFY_REFLECT(ID_OPT_OTDR_SETTINGS, &COptionsDialog::OnOtdrSettingsKey)
ON_NOTIFY_REFLECT(ID_FM_ABOUT, &COptionsDialog::OnAboutKey)
ON_NOTIFY_REFLECT(ID_OPT_TOOLS, &COptionsDialog::OnToolsKey)
END_MESSAGE_MAP()

COptionsDialog::COptionsDialog(CCEMorvikReflectDoc& document, CWnd* parent)
    : CReflectDialog(IDD, parent, document), folders(GetStartedProgramFolders())
{}

COptionsDialog::~COptionsDialog() = default;

// The key pointers are kept as members because later code needs them: OnInitDialog enables or
// disables toolsKey, and RunToolsMenu opens its submenu from it.
MenuKeys COptionsDialog::CreateMenuKeys()
{
  deviceSettingsKey = AddStandardMenuKey(ID_FM_DEVICE_SETTINGS, ID_FM_DEVICE_SETTINGS);
  otdrSettingsKey = AddStandardMenuKey(ID_OPT_OTDR_SETTINGS, ID_OPT_OTDR_SETTINGS);
  aboutKey = AddStandardMenuKey(ID_FM_ABOUT, ID_FM_ABOUT);
  toolsKey = AddStandardMenuKey(ID_OPT_TOOLS, ID_OPT_TOOLS);
  return {deviceSettingsKey, otdrSettingsKey, aboutKey, toolsKey};
}

BOOL COptionsDialog::OnInitDialog()
{
  CReflectDialog::OnInitDialog();
  // Not drawn (the screen has no caption bar); it names the window.
  SetWindowText(u"Options");
  picture.SubclassDlgItem(IDC_OPTIONS_PICTURE, this);
  picture.SetBitmapId(IDB_INIT_LOGO);
  logo.SubclassDlgItem(IDC_OPTIONS_LOGO, this);
  logo.sizingMode = SizingNatural;
  logo.SetBitmapId(IDB_OPTIONS_LOGO);
  // The tools key is enabled when at least one of the scope and meter programs is present.
  toolsKey->EnableWindow(IsScopeProgramPresent(folders) || IsMeterProgramPresent(folders));
  BrantelLayouter& layouter = GetLayouter();
  layouter.FitToScreen();
  LayoutOptions logoOptions;
  // The logo's size is taken from its window, so its bitmap and sizing mode are set before this.
  FixLayoutSizeToWindow(logo, logoOptions);
  layouter.AddControl(logo, logoOptions);
  layouter.FitToScreen();
  CMainMenuDialog& menu = GetMainMenuDialog();
  // The fast menu belongs to the main menu dialog and is attached only once; opening this screen
  // again keeps the existing one.
  if (menu.GetFastMenu() == nullptr)
    menu.AttachFastMenu(std::make_unique<CFastMenu>(this, &menu, IDR_FAST_MENU));
  return TRUE;
}

// Every key is fed to the shortcut tracker, but only the one that completes the combination
// returns TRUE and starts the quit path.
BOOL COptionsDialog::OnKeyDownPreview(UINT key)
{
  serviceShortcut.OnKeyDown(key);
  if (!serviceShortcut.IsCombinationPressed())
    return FALSE;
  // Reset before the question appears, so that declining it leaves no completed combination behind
  // for the next key.
  serviceShortcut.Reset();
  RunQuitPath();
  return TRUE;
}

void COptionsDialog::OnDeviceSettingsKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  CDeviceOptionsDialog settings(this);
  settings.folders = folders;
  settings.DoModal();
  // The screen closes whatever the settings dialog returned.
  OnCancel();
}

void COptionsDialog::OnOtdrSettingsKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  // The tabbed OTDR settings (other parameters) open here on the tab used
  // last; the screen closes after them.
  COtherParametersDialog settings(this, Document(), GetAppConfiguration(), false, 0);
  settings.DoModal();
  OnCancel();
}

void COptionsDialog::OnAboutKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  CAboutDialog about(this);
  about.DoModal();
  SetFocus();
}

void COptionsDialog::OnToolsKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  RunToolsMenu();
}

void COptionsDialog::RunToolsMenu()
{
  CSubmenuDialog tools(toolsKey, VK_F4);
  tools.AddMenuKey(CreateStandardMenuKey(ID_FM_SCOPE, ID_FM_SCOPE), IsScopeProgramPresent(folders));
  tools.AddMenuKey(CreateStandardMenuKey(ID_FM_REMOTE, ID_FM_REMOTE), true);
  tools.AddMenuKey(CreateStandardMenuKey(ID_FM_POWER_METER, ID_FM_POWER_METER), IsMeterProgramPresent(folders));
  // Both conditions must hold: the dialog ended with IDOK and a choice was accepted. Otherwise no
  // command is run.
  if (tools.DoModal() != IDOK || !tools.IsAccepted())
    return;
  RunTool(tools.GetChosenCommandId());
}

void COptionsDialog::RunTool(UINT command)
{
  switch (command) {
  case ID_FM_SCOPE:
    RunScopeProgram(this, folders);
    break;
  case ID_FM_POWER_METER:
    RunPowerMeterProgram(this, folders);
    break;
  case ID_FM_REMOTE:
    RunBluetoothBridge(this, folders, GetAppConfiguration());
    break;
  case ID_FM_QUIT:
    RunQuitPath();
    // Quitting returns directly and skips the focus step below, as the screen may already be
    // closing.
    return;
  default:
    return;
  }
  // The keys come back to the screen after the program and its notice.
  if (m_hWnd != nullptr && IsWindowVisible())
    SetFocus();
}

void COptionsDialog::RunQuitPath()
{
  // A declined question leaves the screen and the program running.
  if (!AskQuestionById(IDS_QUIT_QUESTION, 0, 0, 0))
    return;
  // This dialog ends first, then the main window gets its close message by post, so it is handled
  // only after this call has unwound to a message loop.
  OnCancel();
  if (CWnd* mainWindow = AfxGetMainWnd())
    mainWindow->PostMessage(WM_CLOSE, 0, 0);
  ::PostQuitMessage(0);
}
