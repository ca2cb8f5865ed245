/*
 * The pages run as children of the panel dialog, which sends them IDOK when the user confirms.
 * Presses on the double-tap page's controls are caught in PreTranslateMessage, before the clicked
 * control gets them, and go to a DoubleTapState; Show then brings the pictures and the timer in
 * line with that state. The state exists from OnInitDialog to OnDestroy, so the message handlers
 * test it for null before use. Taught values stay in memory until OnOK writes them to the
 * registry.
 */
#include "StylusPages.h"

#include "ControlPanelResources.h"
#include "devui/StringUtils.h"
#include "panelframe/PanelFrame.h"
#include "panelframe/PanelRegKey.h"
#include "win/keybd.h"

namespace {

constexpr UINT_PTR kTapTimer = 1;
constexpr LPCTSTR kPenKey = u"ControlPanel\\Pen";

// GetWindowRect answers in screen coordinates; only the width and height are used, so no
// conversion to the page is needed.
CSize SizeOf(CWnd* control)
{
  CRect rect;
  control->GetWindowRect(&rect);
  return CSize(rect.Width(), rect.Height());
}

}  // namespace

bool ForwardEscapeAsConfirm(CWnd& page, const MSG* message)
{
  if (message->message != WM_KEYDOWN || message->wParam != VK_ESCAPE)
    return false;
  // A posted Enter would press whichever button holds the focus (the
  // calibrate button calibrated again); the dialog's OK is what Enter means.
  page.GetParent()->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return true;
}

BEGIN_MESSAGE_MAP(CDoubleTapPage, CDialog)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDoubleTapPage::CDoubleTapPage(CWnd* parent) : CDialog(IDD_DOUBLE_TAP_PAGE, parent) {}

BOOL CDoubleTapPage::OnInitDialog()
{
  CDialog::OnInitDialog();
  state_ = std::make_unique<DoubleTapState>(static_cast<int32_t>(GetDoubleClickTime()),
                                            GetSystemMetrics(SM_CXDOUBLECLK), GetSystemMetrics(SM_CYDOUBLECLK));
  SetDlgItemText(IDC_TEACH_TEXT, LoadResourceString(IDS_PEN_TEACH));
  SetDlgItemText(IDC_TEST_TEXT, LoadResourceString(IDS_PEN_TEST));
  return TRUE;
}

void CDoubleTapPage::OnDestroy()
{
  // The timer stops before the state goes; a WM_TIMER that still arrives finds state_ null and
  // falls through to the base class.
  KillTimer(kTapTimer);
  state_.reset();
  CDialog::OnDestroy();
}

void CDoubleTapPage::Show()
{
  // SetTimer with an id already in use replaces that timer, so calling Show again while a first
  // tap waits restarts the whole timeout.
  if (state_->TimerRunning())
    SetTimer(kTapTimer, DoubleTapState::kTapTimeoutMs);
  else
    KillTimer(kTapTimer);
  GetDlgItem(IDC_TEACH_A)->ShowWindow(state_->TeachToggled() ? SW_HIDE : SW_SHOW);
  GetDlgItem(IDC_TEACH_B)->ShowWindow(state_->TeachToggled() ? SW_SHOW : SW_HIDE);
  GetDlgItem(IDC_TEST_A)->ShowWindow(state_->TestToggled() ? SW_HIDE : SW_SHOW);
  GetDlgItem(IDC_TEST_B)->ShowWindow(state_->TestToggled() ? SW_SHOW : SW_HIDE);
}

BOOL CDoubleTapPage::PreTranslateMessage(MSG* pMsg)
{
  if (ForwardEscapeAsConfirm(*this, pMsg))
    return TRUE;
  // A quick second press can arrive as WM_LBUTTONDBLCLK instead of WM_LBUTTONDOWN; without it the
  // second tap would be lost. The parent test limits this to direct children of the page.
  if ((pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONDBLCLK) && state_ != nullptr &&
      ::GetParent(pMsg->hwnd) == m_hWnd) {
    const int control = ::GetDlgCtrlID(pMsg->hwnd);
    // These coordinates are relative to the clicked control, not to the page.
    const int32_t x = GET_X_LPARAM(pMsg->lParam), y = GET_Y_LPARAM(pMsg->lParam);
    const uint32_t tick = GetTickCount();
    if (control == IDC_TEACH_A || control == IDC_TEACH_B)
      state_->TeachTap(x, y, tick);
    else if (control == IDC_TEST_FRAME || control == IDC_TEST_A || control == IDC_TEST_B)
      state_->TestTap(x, y, tick);
    else
      state_->Reset();
    Show();
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CDoubleTapPage::OnTimer(UINT_PTR nIDEvent)
{
  if (nIDEvent == kTapTimer && state_ != nullptr) {
    // No second tap came in time: the waiting first tap is dropped, and Show then stops the timer.
    state_->Reset();
    Show();
    return;
  }
  CDialog::OnTimer(nIDEvent);
}

void CDoubleTapPage::OnOK()
{
  if (state_ == nullptr)
    return;
  // An empty result means nothing was changed, so neither the registry nor the listeners are
  // touched.
  const std::optional<DoubleTapValues> values = state_->ToSave();
  if (!values)
    return;
  CPanelRegKey key;
  key.Create(HKEY_CURRENT_USER, kPenKey);
  key.WriteDword(u"DblTapTime", static_cast<DWORD>(values->time));
  key.WriteDword(u"DblTapDist", static_cast<DWORD>(values->distance));
  // Sent after both values are written, so that whoever reads them on this notice finds the new
  // pair.
  NotifyInputSettingsChanged(INPUT_SETTINGS_PEN);
  key.Close();
}

void CDoubleTapPage::OnSize(UINT nType, int cx, int cy)
{
  CDialog::OnSize(nType, cx, cy);
  // WM_SIZE can arrive while the window is being created, before its controls exist.
  if (GetDlgItem(IDC_TEACH_A) == nullptr)
    return;
  const int w = cx, h = cy;
  // The division comes first and rounds down: a width of 235 gives 3 * 58 = 174.
  const int column = 3 * (w / 4);
  GetDlgItem(IDC_TEACH_TEXT)->MoveWindow(0, 0, column, h / 2);
  for (int picture : {IDC_TEACH_A, IDC_TEACH_B}) {
    const CSize size = SizeOf(GetDlgItem(picture));
    GetDlgItem(picture)->MoveWindow(w - 10 - size.cx, 5, size.cx, size.cy);
  }
  GetDlgItem(IDC_PEN_SEPARATOR)->MoveWindow(13, h / 2, column, 1);
  GetDlgItem(IDC_TEST_TEXT)->MoveWindow(0, h / 2, column, h / 2);
  CSize picture(0, 0);
  for (int test : {IDC_TEST_A, IDC_TEST_B}) {
    picture = SizeOf(GetDlgItem(test));
    GetDlgItem(test)->MoveWindow(w - 10 - picture.cx, h / 2 + 5, picture.cx, picture.cy);
  }
  // The frame leaves 4 pixels around the picture. With w = 240 and a picture 32 wide, the picture
  // spans 198 to 230 and the frame 194 to 234. The size is that of IDC_TEST_B, the last one placed
  // by the loop.
  GetDlgItem(IDC_TEST_FRAME)->MoveWindow(w - picture.cx - 14, h / 2 + 1, picture.cx + 8, picture.cy + 8);
}

BEGIN_MESSAGE_MAP(CCalibrationPage, CDialog)
ON_BN_CLICKED(IDC_CALIBRATE, &CCalibrationPage::OnCalibrate)
ON_WM_SIZE()
END_MESSAGE_MAP()

CCalibrationPage::CCalibrationPage(CWnd* parent) : CDialog(IDD_CALIBRATION_PAGE, parent) {}

BOOL CCalibrationPage::OnInitDialog()
{
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_CALIBRATION_TEXT, LoadResourceString(IDS_PEN_CALIBRATION_TEXT));
  SetDlgItemText(IDC_CALIBRATE, LoadResourceString(IDS_PEN_CALIBRATE));
  GetDlgItem(IDC_CALIBRATION_HIDDEN)->ShowWindow(SW_HIDE);
  return TRUE;
}

BOOL CCalibrationPage::PreTranslateMessage(MSG* pMsg)
{
  if (ForwardEscapeAsConfirm(*this, pMsg))
    return TRUE;
  return CDialog::PreTranslateMessage(pMsg);
}

void CCalibrationPage::OnCalibrate()
{
  TouchCalibrate();
  GetDlgItem(IDC_CALIBRATE)->SetFocus();
}

void CCalibrationPage::OnSize(UINT nType, int cx, int cy)
{
  CDialog::OnSize(nType, cx, cy);
  CWnd* button = GetDlgItem(IDC_CALIBRATE);
  if (button == nullptr)
    return;
  const CSize size = SizeOf(button);
  // The button sits 10 pixels above the bottom edge and the text gets the height over it: for cy =
  // 200 and a button 24 high, top is 166.
  const int top = cy - 10 - size.cy;
  button->MoveWindow((cx - size.cx) / 2, top, size.cx, size.cy);
  GetDlgItem(IDC_CALIBRATION_TEXT)->MoveWindow(50, 0, cx - 50, top);
}
