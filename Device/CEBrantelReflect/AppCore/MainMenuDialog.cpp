#include "appcore/MainMenuDialog.h"

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/FastMenu.h"
#include "appcore/MeasParamDialog.h"
#include "appcore/OptionsDialog.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/ReflectDialog.h"
#include "appcore/TMeasure.h"
#include "appcore/TraceViewResources.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/MenuKeyFactory.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {
constexpr const char* kAssertSource = "MainMenuDialog";
constexpr COLORREF kBackground = RGB(50, 138, 127);
constexpr COLORREF kStatusColour = RGB(0, 0, 128);
}  // namespace

CString WavelengthSummary(bool instrumentInitialised, const std::vector<CString>& wavelengths,
                          const CString& singleSuffix)
{
  if (!instrumentInitialised || wavelengths.empty())
    return CString();
  CString summary = wavelengths.front();
  summary += wavelengths.size() > 1 ? CString(u"/...") : singleSuffix;
  return summary;
}

bool GetMeasuringWavelengths(std::vector<CString>& wavelengths)
{
  wavelengths.clear();
  return false;
}

IMPLEMENT_DYNAMIC(CMainMenuDialog, CMenuDialog)

BEGIN_MESSAGE_MAP(CMainMenuDialog, CMenuDialog)
ON_NOTIFY_REFLECT(ID_MM_START, &CMainMenuDialog::OnStartKey)
ON_NOTIFY_REFLECT(ID_MM_STOP, &CMainMenuDialog::OnStartKey)
ON_NOTIFY_REFLECT(ID_MM_MEAS_PARAMS, &CMainMenuDialog::OnMeasParamsKey)
ON_NOTIFY_REFLECT(ID_MM_FILE, &CMainMenuDialog::OnFileKey)
ON_NOTIFY_REFLECT(ID_MM_DEVICE, &CMainMenuDialog::OnDeviceKey)
ON_BN_CLICKED(IDC_MAIN_MENU_VFL, &CMainMenuDialog::OnVflButton)
ON_WM_WINDOWPOSCHANGED()
ON_WM_CTLCOLOR()
ON_MESSAGE(CMainMenuDialog::kStatusTextMessage, &CMainMenuDialog::OnStatusText)
END_MESSAGE_MAP()

CMainMenuDialog::CMainMenuDialog(CReflectDialog* screen, CCEMorvikReflectDoc& document)
    : CMenuDialog(IDD_MAIN_MENU, screen), screen(screen), document(document)
{
  // Long-lived: its Escape hands the keys to its screen, so the Escape sent
  // to every transient dialog when a run starts would move the keys to a
  // hidden screen.
  StopKeyboardControl();
  backgroundBrush.CreateSolidBrush(kBackground);
  GetAppConfiguration().AddObserver(this);
}

CMainMenuDialog::~CMainMenuDialog()
{
  if (fastMenu) {
    if (fastMenu->m_hWnd != nullptr)
      fastMenu->DestroyWindow();
    fastMenu.reset();
  }
  GetAppConfiguration().RemoveObserver(this);
}

INT_PTR CMainMenuDialog::DoModal()
{
  FATAL_ASSERT_TEXT(false, "false && \"This dialog shouldn't be used in modal state\"");
  return IDCANCEL;
}

void CMainMenuDialog::DoDataExchange(CDataExchange* pDX)
{
  CMenuDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_MAIN_MENU_RETURN, returnButton);
  DDX_Control(pDX, IDC_MAIN_MENU_VFL, vflButton);
}

BOOL CMainMenuDialog::OnInitDialog()
{
  CMenuDialog::OnInitDialog();
  screenIsTraceView = screen != nullptr && screen->IsMainTraceView();
  FATAL_ASSERT(returnButton.LoadBitmaps(IDB_RETURN_ARROW));
  FATAL_ASSERT(vflButton.LoadBitmaps(IDB_VFL_SIGN));
  UpdateVflButton();
  FATAL_ASSERT(CreateCommonFont(statusFont, 14, 700));
  CWnd* status = GetDlgItem(IDC_MAIN_MENU_STATUS);
  FATAL_ASSERT_TEXT(status, "autoTestStatic");
  status->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(statusFont.GetSafeHandle()), TRUE);
  ShowAutoMeasurementText();
  CRect client;
  GetClientRect(&client);
  layouter.Init(this, CSize(client.Width(), client.Height()));
  CRect window;
  GetWindowRect(&window);
  layouter.SetRect(CRect(window.left, window.top, window.left + ::GetSystemMetrics(SM_CXSCREEN), window.bottom));
  return FALSE;
}

MenuKeys CMainMenuDialog::CreateMenuKeys()
{
  CMenuCtrl& bar = GetMenuCtrl();
  startKey = bar.AddKey(CreateMainMenuKey(ID_MM_START, ID_MM_START));
  stopKey = bar.AddKey(CreateMainMenuKey(ID_MM_STOP, ID_MM_STOP));
  measParamsKey = bar.AddKey(CreateMainMenuKey(ID_MM_MEAS_PARAMS, ID_MM_MEAS_PARAMS));
  fileKey = bar.AddKey(CreateMainMenuKey(ID_MM_FILE, ID_MM_FILE));
  deviceKey = bar.AddKey(CreateMainMenuKey(ID_MM_DEVICE, ID_MM_DEVICE));
  return {startKey, measParamsKey, fileKey, deviceKey};
}

void CMainMenuDialog::AttachFastMenu(std::unique_ptr<CFastMenu> menu)
{
  fastMenu = std::move(menu);
  fastMenuEnabled = fastMenu != nullptr;
}

bool CMainMenuDialog::IsFastMenuShown() const
{
  return fastMenu && fastMenu->m_hWnd != nullptr && fastMenu->IsWindowVisible();
}

void CMainMenuDialog::ShowMenu(bool show)
{
  if (show) {
    ShowWindow(SW_SHOW);
    BringWindowToTop();
  } else {
    ShowWindow(SW_HIDE);
  }
  if (fastMenuEnabled) {
    if (fastMenuOnSpace && show) {
      if (IsFastMenuShown())
        ShowFastMenu(true);
    } else {
      ShowFastMenu(show);
    }
  } else {
    ShowAutoMeasurementText();
  }
}

void CMainMenuDialog::ShowFastMenu(bool show)
{
  if (!fastMenu)
    return;
  fastMenu->Show(show, true);
  if (!show && fastMenuOnSpace)
    SetDlgItemText(IDC_MAIN_MENU_STATUS, LoadResourceString(IDS_SHOW_MENU));
}

void CMainMenuDialog::CloseParentScreen()
{
  ShowMenu(false);
  CReflectDialog* parent = screen;
  FATAL_ASSERT(parent);
  if (!parent->IsMainTraceView())
    parent->EndModalLoop(IDCANCEL);
}

void CMainMenuDialog::ShowAutoMeasurementText()
{
  CString autoTestString;
  FATAL_ASSERT(autoTestString.LoadString(IDS_STRING_AUTOTEST));
  std::vector<CString> wavelengths;
  const bool initialised = GetMeasuringWavelengths(wavelengths);
  CString text = autoTestString + u"  " + WavelengthSummary(initialised, wavelengths, CString());
  CWnd* status = GetDlgItem(IDC_MAIN_MENU_STATUS);
  if (status == nullptr)
    return;
  status->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(statusFont.GetSafeHandle()), TRUE);
  status->SetWindowText(text);
}

CString CMainMenuDialog::GetStatusText() const
{
  CString text;
  if (CWnd* status = GetDlgItem(IDC_MAIN_MENU_STATUS))
    status->GetWindowText(text);
  return text;
}

void CMainMenuDialog::SwapStartStop()
{
  const bool measuring = document.measuring;
  if (measuring && IsCurrentMenuKey(startKey))
    ReplaceMenuKey(startKey, stopKey);
  else if (!measuring && IsCurrentMenuKey(stopKey))
    ReplaceMenuKey(stopKey, startKey);
}

void CMainMenuDialog::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
  CMenuDialog::OnWindowPosChanged(lpwndpos);
  if (startKey != nullptr)
    SwapStartStop();
}

void CMainMenuDialog::OnStartKey(NMHDR*, LRESULT* result)
{
  if (closeAfterCommand)
    CloseParentScreen();
  // The document's measure-key action starts or stops the measurement (as
  // the measure key, not before the start-up has made the device manager);
  // the key follows its flag.
  if (FindAppDeviceManager() != nullptr)
    document.OnMeasureKey();
  if (document.measuring && IsCurrentMenuKey(startKey))
    ReplaceMenuKey(startKey, stopKey);
  *result = 0;
}

// The measurement parameters dialog and the file manager open over the
// main trace view once they exist; the bar already leaves the current
// screen for them.
void CMainMenuDialog::OnMeasParamsKey(NMHDR*, LRESULT* result)
{
  CloseParentScreen();
  RunMeasParamDialog(document, screen);
  // The keys back to the screen beneath, as after every command here.
  GiveKeysToScreen();
  *result = 0;
}

void CMainMenuDialog::OnFileKey(NMHDR*, LRESULT* result)
{
  CloseParentScreen();
  if (!fileManager) {
    *result = 0;
    return;
  }
  fileManager(screen);
  document.NotifyObservers(DocChangeContents);
  // The keys go back to the screen the manager was opened over, when it is
  // still shown: on the trace view to its plot, as after a measurement.
  GiveKeysToScreen();
  *result = 0;
}

void CMainMenuDialog::OnDeviceKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  // The device's settings (language, units, clock) stay as they are while a
  // run uses them.
  if (document.measuring)
    return;
  CloseParentScreen();
  {
    COptionsDialog options(document);
    options.DoModal();
  }
  document.NotifyObservers(DocChangeContents);
  // The options may have changed the trace view's background.
  if (auto* mainScreen = dynamic_cast<CReflectDialog*>(AfxGetMainWnd()))
    mainScreen->ApplyBackgroundSetting();
  // The keys go back to the screen the options were opened over (the start
  // screen shows its menus again when it gets them).
  GiveKeysToScreen();
}

BOOL CMainMenuDialog::OnSpaceKey()
{
  if (fastMenuEnabled && fastMenuOnSpace && !IsFastMenuShown()) {
    ShowFastMenu(true);
    return TRUE;
  }
  if (closeAfterCommand)
    CloseParentScreen();
  // Before the start-up has made the device manager there is nothing to
  // measure with; after it, its measurer is always there.
  OtdrDeviceManager* manager = FindAppDeviceManager();
  if (manager == nullptr)
    return TRUE;
  TMeasure* measure = manager->GetMeasurer();
  FATAL_ASSERT_TEXT(measure, "measure");
  if (!measure->IsRunning())
    document.StartMeasurementAfterCheck();
  return TRUE;
}

BOOL CMainMenuDialog::OnEscapeKey()
{
  const bool hadKeys = HasKeys();
  if (fastMenuEnabled && fastMenuOnSpace && IsFastMenuShown())
    ShowFastMenu(false);
  ShowMenu(false);
  if (hadKeys)
    GiveKeysToScreen();
  return TRUE;
}

BOOL CMainMenuDialog::OnTabKey()
{
  const bool hadKeys = HasKeys();
  ShowMenu(false);
  if (hadKeys)
    GiveKeysToScreen();
  return TRUE;
}

bool CMainMenuDialog::HasKeys() const
{
  // The Escape sent to every dialog when a run starts also reaches a hidden
  // bar (through its fast menu); only a shown bar had the keys to give back.
  return (m_hWnd != nullptr && IsWindowVisible()) || IsFastMenuShown();
}

void CMainMenuDialog::GiveKeysToScreen()
{
  if (screen == nullptr || screen->m_hWnd == nullptr || !screen->IsWindowVisible()) {
    // The command put the trace view in the screen's place (a trace opened
    // from the start screen's file manager): the keys go to its plot, or
    // they would reach no window at all.
    CReflectDialog* view = FindAppTraceViewScreen();
    CWnd* plot = view != nullptr ? view->GetKeysPlot() : nullptr;
    if (plot != nullptr && plot->m_hWnd != nullptr && plot->IsWindowVisible())
      plot->SetFocus();
    return;
  }
  // Named, not dispatched: the screen may be partly taken down; and only a
  // screen that is a trace view has its plot (another may still say it is).
  if (screenIsTraceView) {
    CWnd* plot = screen->GetKeysPlot();
    if (plot != nullptr && plot->m_hWnd != nullptr) {
      plot->SetFocus();
      return;
    }
  }
  screen->SetFocus();
}

BOOL CMainMenuDialog::PreTranslateMessage(MSG* pMsg)
{
  if (pMsg->message == WM_LBUTTONDOWN && pMsg->hwnd == vflButton.m_hWnd && IsFastMenuShown()) {
    ToggleVfl();
    // Taken before the button sees it: its own command cannot toggle back.
    return TRUE;
  }
  const BOOL result = CMenuDialog::PreTranslateMessage(pMsg);
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F9) {
    if (closeAfterCommand)
      CloseParentScreen();
  } else if (pMsg->message == WM_LBUTTONDOWN && pMsg->hwnd == returnButton.m_hWnd) {
    if (IsFastMenuShown())
      fastMenu->PostMessage(WM_KEYDOWN, VK_SPACE, 0);
    else
      OnSpaceKey();
  }
  return result;
}

void CMainMenuDialog::OnVflButton() { ToggleVfl(); }

void CMainMenuDialog::ToggleVfl()
{
  if (!vflSwitch)
    return;
  // During a measurement the button does nothing.
  if (document.measuring)
    return;
  vflSwitch();
}

void CMainMenuDialog::UpdateVflButton()
{
  if (vflButton.m_hWnd == nullptr)
    return;
  const CCEMorvikReflectConfig& config = GetAppConfiguration();
  vflButton.ShowWindow(config.IsTouchPresent() && config.IsVflPresent() ? SW_SHOW : SW_HIDE);
}

void CMainMenuDialog::OnConfigChanged(CCEMorvikReflectConfig&) { UpdateVflButton(); }

HBRUSH CMainMenuDialog::OnCtlColor(CDC* pDC, CWnd*, UINT nCtlColor)
{
  if (nCtlColor == CTLCOLOR_EDIT || nCtlColor == CTLCOLOR_STATIC) {
    pDC->SetTextColor(kStatusColour);
    pDC->SetBkMode(TRANSPARENT);
  }
  return static_cast<HBRUSH>(backgroundBrush.GetSafeHandle());
}

LRESULT CMainMenuDialog::OnStatusText(WPARAM wParam, LPARAM)
{
  const auto* text = reinterpret_cast<const CString*>(wParam);
  if (text != nullptr)
    SetDlgItemText(IDC_MAIN_MENU_STATUS, *text);
  return 0;
}
