/*
 * Runs the screen that stands in for the trace view while the document holds no traces, and shows
 * the device identity with the main menu. The trace count in the document decides which of the two
 * windows is visible; it is checked both on document changes and when this screen gets the focus.
 * The identity text comes from the measurement module, which must exist before ShowDeviceInfo is
 * called, and is kept in a member so it can be set before the window exists.
 */
#include "appcore/InitScreenDialog.h"

#include <vector>

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CoreResources.h"
#include "appcore/FastMenu.h"
#include "appcore/MainMenuDialog.h"
#include "appcore/MeasurementModuleBinding.h"
#include "appcore/TMeasure.h"
#include "appcore/TraceViewResources.h"
#include "devui/BrantelLayouter.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/Message.h"
#include "devui/ToolkitResources.h"
#include "devui/UnicodeUtils.h"

namespace {
constexpr const char* kAssertSource = "InitScreenDialog";
constexpr int32_t kIdentityService = 715;

// Keeps empty parts, so the result always has one part more than there are separators: a++b split
// at + gives a, an empty part and b.
std::vector<std::string> Split(const std::string& text, char separator)
{
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    // Without a further separator the count is huge, and substr cuts it to the rest of the text.
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos)
      return parts;
    start = at + 1;
  }
}

CString Wide(const std::string& text) { return CString(Utf8ToWideString(text).c_str()); }
}  // namespace

// Only a text of exactly four fields counts as device info; otherwise deviceName stays empty,
// which callers can test. Type "OTDR X1" with "a+b+c+123" gives the identity text "OTDR X1 # 123
// (c)" and the device name "X1 # 123", the word OTDR being dropped from the name.
DeviceIdentity MakeDeviceIdentity(const CString& deviceType, const std::string& engineText)
{
  DeviceIdentity identity;
  const std::vector<std::string> fields = Split(engineText, '+');
  if (fields.size() != 4) {
    identity.identityText = deviceType + u"(no device info)";
    return identity;
  }
  identity.identityText = deviceType + u" # " + Wide(fields[3]) + u" (" + Wide(fields[2]) + u")";
  for (const std::string& word : Split(WideToUtf8String(std::u16string(deviceType.GetString())), ' '))
    if (word != "OTDR")
      identity.deviceName += Wide(word) + u" ";
  identity.deviceName += CString(u"# ") + Wide(fields[3]);
  return identity;
}

IMPLEMENT_DYNAMIC(CInitScreenDialog, CReflectDialog)

BEGIN_MESSAGE_MAP(CInitScreenDialog, CReflectDialog)
ON_WM_CTLCOLOR()
ON_WM_SETFOCUS()
ON_MESSAGE(WM_MEAS_ERROR, &CInitScreenDialog::OnMeasurementError)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CInitScreenDialog::CInitScreenDialog(CCEMorvikReflectDoc& document, CWnd* traceViewDialog)
    : CReflectDialog(IDD, nullptr, document), traceViewDialog(traceViewDialog)
{
  FATAL_ASSERT(this->traceViewDialog);
  // Long-lived: the Escape sent to every transient dialog when a run starts
  // is not for this screen.
  StopKeyboardControl();
  whiteBrush.CreateSolidBrush(RGB(255, 255, 255));
}

CInitScreenDialog::~CInitScreenDialog() = default;

void CInitScreenDialog::DoDataExchange(CDataExchange* pDX)
{
  CReflectDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_INIT_IDENTITY, identityText);
}

void CInitScreenDialog::ShowDeviceInfo()
{
  FATAL_ASSERT_TEXT(ModuleDll != nullptr, "ModuleDll && \"Module should be created before this moment ?\"");
  const CString deviceType = GetAppConfiguration().GetDeviceType();
  std::string engineText;
  if (ModuleDll->ServiceFunction != nullptr) {
    // Starts as null so that a service that sets nothing leaves engineText empty, which ends in
    // the "no device info" text.
    const char* text = nullptr;
    ModuleDll->ServiceFunction(kIdentityService, nullptr, &text);
    if (text != nullptr)
      engineText = text;
  }
  const DeviceIdentity identity = MakeDeviceIdentity(deviceType, engineText);
  identityText = identity.identityText;
  // An empty name means the device info could not be split, and the name already in the store is
  // then kept.
  if (!identity.deviceName.IsEmpty())
    GetAppConfiguration().GetStore().SetIdentName(identity.deviceName);
  // Without a window only the member is set; DoDataExchange carries it to the control later.
  if (m_hWnd != nullptr)
    SetDlgItemText(IDC_INIT_IDENTITY, identityText);
}

BOOL CInitScreenDialog::OnInitDialog()
{
  CReflectDialog::OnInitDialog();
  // Not drawn (the screen has no caption bar); it names the window.
  SetWindowText(u"Start screen");
  // The font is a member because the control only borrows it and it must live as long as the
  // control uses it.
  CreateCommonFont(identityFont, 14, 700);
  GetDlgItem(IDC_INIT_IDENTITY)->SetFont(&identityFont);
  CMainMenuDialog& menu = GetMainMenuDialog();
  // Attached only when the menu has none yet, so an existing fast menu is not replaced.
  if (menu.GetFastMenu() == nullptr)
    menu.AttachFastMenu(std::make_unique<CFastMenu>(this, &menu, IDR_FAST_MENU));
  CString status;
  status.LoadString(IDS_SHOW_MENU);
  menu.SetDlgItemText(IDC_MAIN_MENU_STATUS, status);
  CString hint;
  hint.LoadString(IDS_INIT_HINT);
  SetDlgItemText(IDC_INIT_HINT, hint);
  ShowMainMenu(true);
  picture.SubclassDlgItem(IDC_INIT_LOGO, this);
  picture.SetBitmapId(IDB_INIT_LOGO);
  GetLayouter().FitToScreen();
  // FALSE tells the dialog manager not to set the focus to its default control.
  return FALSE;
}

HBRUSH CInitScreenDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
  if (pWnd != nullptr && pWnd->GetDlgCtrlID() == IDC_INIT_IDENTITY) {
    pDC->SetTextColor(kIdentityColour);
    // Transparent text lets the white brush returned below show behind the letters. The brush
    // stays owned by the dialog, as Windows does not delete it.
    pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(whiteBrush.GetSafeHandle());
  }
  return CReflectDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CInitScreenDialog::ShowMainMenu(bool show)
{
  CMainMenuDialog& menu = GetMainMenuDialog();
  if (menu.m_hWnd != nullptr)
    menu.ShowMenu(show);
}

// Deleting the last trace brings this screen back; any other change without traces does nothing.
// As soon as there are traces, the screen and its menu give way to the trace view.
void CInitScreenDialog::OnDocumentChanged(CCEMorvikReflectDoc& changed, int32_t change)
{
  const bool hasTraces = changed.refsList.GetRefCount() > 0;
  if (change == DocChangeTraceDeleted && !hasTraces) {
    ShowWindow(SW_SHOW);
    ShowMainMenu(true);
    traceViewDialog->ShowWindow(SW_HIDE);
    SetFocus();
    return;
  }
  if (!hasTraces)
    return;
  ShowMainMenu(false);
  // Must be read before the window is hidden, since IsWindowVisible would be false afterwards and
  // the keys would not be handed over.
  const bool hadKeys = IsWindowVisible() && GetForegroundWindow() == this;
  ShowWindow(SW_HIDE);
  traceViewDialog->ShowWindow(SW_SHOWNOACTIVATE);
  // The keys went to this screen; hidden, it hands them to the trace view.
  if (hadKeys)
    traceViewDialog->SetForegroundWindow();
  // The flag lets the two key presses go out once only, however many traces follow. They are
  // posted, so they are handled after this call has returned to the message loop.
  if (GetAppConfiguration().IsTouchPresent() && !enterPosted) {
    enterPosted = true;
    traceViewDialog->PostMessage(WM_KEYDOWN, VK_RETURN, 0);
    traceViewDialog->PostMessage(WM_KEYDOWN, VK_RETURN, 0);
  }
}

void CInitScreenDialog::OnSetFocus(CWnd* pOldWnd)
{
  CReflectDialog::OnSetFocus(pOldWnd);
  // Focus can come back to this screen while traces are loaded; it then hides itself again instead
  // of covering the trace view.
  if (Document().refsList.GetRefCount() > 0) {
    ShowMainMenu(false);
    ShowWindow(SW_HIDE);
  } else {
    ShowMainMenu(true);
  }
}

LRESULT CInitScreenDialog::OnMeasurementError(WPARAM, LPARAM code)
{
  CMainMenuDialog& menu = GetMainMenuDialog();
  // With the screen hidden the error is passed over here. Otherwise the menu is closed and
  // reopened for every code, though only one code has a message.
  if (IsWindowVisible() && menu.m_hWnd != nullptr) {
    menu.ShowMenu(false);
    // Told with the menu closed: open, it would keep the keys from the box.
    if (code == TMeasure::kNoUnitChosen)
      ShowMessageById(IDS_NO_LASER_CHOSEN, this);
    menu.ShowMenu(true);
  }
  return 0;
}

void CInitScreenDialog::OnClose()
{
  // Closing the screen in front closes the program's main window.
  if (CWnd* main = AfxGetMainWnd(); main != nullptr && main != this)
    main->PostMessage(WM_CLOSE, 0, 0);
}
