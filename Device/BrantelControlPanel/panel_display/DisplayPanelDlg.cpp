/*
 * Shows the stored switch-off times and the back-light level. The times are written back only in
 * OnOK, while a level change goes to the driver at once. OnInitDialog fills the lists before it
 * selects in them and keeps what it read in read_, so that OnOK has a time to fall back on.
 * hasAtm_, found in the constructor, decides whether the level slider and the advanced page take
 * part at all. Keys are caught in PreTranslateMessage before the controls see them.
 */
#include "DisplayPanelDlg.h"

#include <afxcmn.h>

#include "BacklightLevel.h"
#include "ControlPanelResources.h"
#include "devui/StringUtils.h"
#include "panelframe/PanelDrivers.h"
#include "panelframe/PanelFrame.h"
#include "panelframe/ShellDialog.h"
#include "win/commctrl.h"
#include "win/module.h"

namespace {

struct TimeRow {
  UINT text;
  DWORD seconds;
};

// The battery list is the first five rows, the external-power list all.
constexpr TimeRow kTimes[] = {{IDS_TIME_15S, 15},    {IDS_TIME_30S, 30},    {IDS_TIME_1MIN, 60},
                              {IDS_TIME_2MIN, 120},  {IDS_TIME_5MIN, 300},  {IDS_TIME_10MIN, 600},
                              {IDS_TIME_15MIN, 900}, {IDS_TIME_30MIN, 1800}};
constexpr size_t kBatteryRows = 5;
constexpr size_t kAcRows = 8;
constexpr int kLevelMin = 0;
constexpr int kLevelMax = 3;

// Cleared by RaiseOkButton once OK has been moved, so that later size messages leave the button
// alone.
bool firstSize = true;

}  // namespace

BEGIN_MESSAGE_MAP(CDisplayPanelDlg, CDialog)
ON_BN_CLICKED(IDC_BATTERY_CHECK, &CDisplayPanelDlg::OnBatteryCheck)
ON_BN_CLICKED(IDC_AC_CHECK, &CDisplayPanelDlg::OnAcCheck)
ON_WM_SIZE()
END_MESSAGE_MAP()

CDisplayPanelDlg::CDisplayPanelDlg(CWnd* parent)
    : CDialog(IDD_DISPLAY_PANEL, parent), hasAtm_(PanelDriverPresent(kAuxControllerDriver))
{}

// The library stays loaded for as long as the dialog lives, because advancedEntry_ points into it.
CDisplayPanelDlg::~CDisplayPanelDlg()
{
  if (advanced_ != nullptr)
    FreeLibrary(advanced_);
}

BOOL CDisplayPanelDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // The check box objects must be attached to their controls before they are used below.
  batteryCheck_.SubclassDlgItem(IDC_BATTERY_CHECK, this);
  acCheck_.SubclassDlgItem(IDC_AC_CHECK, this);
  SendDlgItemMessage(IDC_LEVEL_SLIDER, TBM_SETRANGE, TRUE, MAKELPARAM(kLevelMin, kLevelMax));
  InitPanelDialog(*this, font_);
  // The lists need their rows before SelectTime can look for one.
  FillTimes(IDC_BATTERY_TIMES, kBatteryRows);
  FillTimes(IDC_AC_TIMES, kAcRows);

  CPanelRegKey key;
  key.Open(HKEY_CURRENT_USER, kBacklightKey);
  read_ = BacklightSettings::Read();
  SelectTime(IDC_BATTERY_TIMES, read_.batteryTimeout);
  SelectTime(IDC_AC_TIMES, read_.acTimeout);
  GetDlgItem(IDC_BATTERY_TIMES)->EnableWindow(read_.useBattery != 0);
  batteryCheck_.SetCheck(read_.useBattery != 0 ? BST_CHECKED : BST_UNCHECKED);
  GetDlgItem(IDC_AC_TIMES)->EnableWindow(read_.useExt != 0);
  acCheck_.SetCheck(read_.useExt != 0 ? BST_CHECKED : BST_UNCHECKED);
  InitShellDialog(*this, kShellDialogSipDown);
  batteryCheck_.SetFocus();
  UpdateHighlight({&batteryCheck_, &acCheck_});

  if (hasAtm_) {
    GetDlgItem(IDC_ADVANCED)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_LEVEL_SLIDER)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_LEVEL_LABEL)->ShowWindow(SW_HIDE);
    // The level's caption goes with the level control it names.
    GetDlgItem(IDC_DISPLAY_LABEL5)->ShowWindow(SW_HIDE);
  } else {
    // Reads from the key opened above, which is why the key is closed only further down.
    OfferAdvancedPage(key);
    SendDlgItemMessage(IDC_LEVEL_SLIDER, TBM_SETPOS, TRUE, static_cast<LPARAM>(ReadBacklightLevel()));
  }
  LoadPanelTexts(*this, IDS_DISPLAY_CAPTION,
                 {{IDC_DISPLAY_LABEL0, IDS_DISPLAY_630},
                  {IDC_DISPLAY_LABEL1, IDS_DISPLAY_631},
                  {IDC_DISPLAY_LABEL2, IDS_DISPLAY_632},
                  {IDC_BATTERY_CHECK, IDS_DISPLAY_BATTERY_CHECK},
                  {IDC_AC_CHECK, IDS_DISPLAY_AC_CHECK},
                  {IDC_DISPLAY_LABEL3, IDS_DISPLAY_AFTER},
                  {IDC_DISPLAY_LABEL4, IDS_DISPLAY_AFTER},
                  {IDC_ADVANCED, IDS_DISPLAY_ADVANCED},
                  {IDC_DISPLAY_LABEL5, IDS_DISPLAY_635},
                  {IDOK, IDS_OK}});
  key.Close();
  // The size notification that comes while the dialog is made finds no
  // controls yet: the first one that does is this.
  RaiseOkButton();
  // FALSE tells the dialog manager that the focus has been set here; TRUE would let it put the
  // focus on its own default control.
  return FALSE;
}

// The button starts hidden and appears only when "AdvancedCPL" names a library that loads and
// exports the entry point; a failure at any step leaves it hidden.
void CDisplayPanelDlg::OfferAdvancedPage(CPanelRegKey& key)
{
  GetDlgItem(IDC_ADVANCED)->ShowWindow(SW_HIDE);
  LPCTSTR library = key.ReadString(u"AdvancedCPL");
  if (library == nullptr)
    return;
  advanced_ = LoadLibraryW(library);
  if (advanced_ != nullptr)
    advancedEntry_ = GetProcAddress(advanced_, "BacklightAdvApplet");
  if (advancedEntry_ != nullptr)
    GetDlgItem(IDC_ADVANCED)->ShowWindow(SW_SHOW);
}

void CDisplayPanelDlg::FillTimes(int combo, size_t rows)
{
  for (size_t i = 0; i < rows; ++i) {
    // CB_ADDSTRING answers with the row the text landed in, which in a sorted list need not be i,
    // so the seconds are attached to that row.
    const int row = static_cast<int>(SendDlgItemMessage(
        combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResourceString(kTimes[i].text).GetString())));
    SendDlgItemMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(kTimes[i].seconds));
  }
}

// Looks for the seconds stored with a row, not for its text: 300 selects the five-minute row,
// while 45 matches none and -1 clears the selection. SelectedTime relies on that cleared state to
// keep the stored time.
void CDisplayPanelDlg::SelectTime(int combo, DWORD seconds)
{
  const int rows = static_cast<int>(SendDlgItemMessage(combo, CB_GETCOUNT));
  for (int row = 0; row < rows; ++row) {
    if (static_cast<DWORD>(SendDlgItemMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(row))) == seconds) {
      SendDlgItemMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(row));
      return;
    }
  }
  SendDlgItemMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1));
}

DWORD CDisplayPanelDlg::SelectedTime(int combo, DWORD fallback) const
{
  const LRESULT row = SendDlgItemMessage(combo, CB_GETCURSEL);
  // No row chosen (a stored time the list lacks): the stored time stays.
  if (row == CB_ERR)
    return fallback;
  return static_cast<DWORD>(SendDlgItemMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(row)));
}

// The list is only disabled and keeps its selection, so OnOK can still read a time for a kind that
// is switched off.
void CDisplayPanelDlg::OnBatteryCheck()
{
  GetDlgItem(IDC_BATTERY_TIMES)->EnableWindow(batteryCheck_.GetCheck() == BST_CHECKED);
}

void CDisplayPanelDlg::OnAcCheck() { GetDlgItem(IDC_AC_TIMES)->EnableWindow(acCheck_.GetCheck() == BST_CHECKED); }

// A step past either end is dropped: from 3 a step of 1 would give 4, so neither the slider nor
// the driver changes. The slider has to be moved by message because the key that asked for the
// step is not passed on to it.
void CDisplayPanelDlg::StepLevel(int step)
{
  const int position = static_cast<int>(SendDlgItemMessage(IDC_LEVEL_SLIDER, TBM_GETPOS));
  const int next = position + step;
  if (next < kLevelMin || next > kLevelMax)
    return;
  SendDlgItemMessage(IDC_LEVEL_SLIDER, TBM_SETPOS, TRUE, next);
  WriteBacklightLevel(static_cast<DWORD>(next));
}

// Follows the tab order of the template. When there is no focused control to start from, the
// battery check box or the external-power list is used, depending on the direction.
void CDisplayPanelDlg::MoveFocus(bool back)
{
  CWnd* focus = GetFocus();
  CWnd* next = focus != nullptr ? GetNextDlgTabItem(focus, back) : nullptr;
  if (next == nullptr)
    next = GetDlgItem(back ? IDC_BATTERY_CHECK : IDC_AC_TIMES);
  next->SetFocus();
  UpdateHighlight({&batteryCheck_, &acCheck_});
}

void CDisplayPanelDlg::OnOK()
{
  BacklightSettings settings;
  settings.useBattery = batteryCheck_.GetCheck() == BST_CHECKED ? 1 : 0;
  settings.useExt = acCheck_.GetCheck() == BST_CHECKED ? 1 : 0;
  // With a stored 45 seconds and no row chosen, 45 is written back unchanged.
  settings.batteryTimeout = SelectedTime(IDC_BATTERY_TIMES, read_.batteryTimeout);
  settings.acTimeout = SelectedTime(IDC_AC_TIMES, read_.acTimeout);
  settings.Save();
  CDialog::OnOK();
}

// TRUE ends the handling of a message, so neither the focused control nor the dialog's own
// keyboard handling gets it. Tab is swallowed this way, and Up and Down walk through the controls
// instead.
BOOL CDisplayPanelDlg::PreTranslateMessage(MSG* pMsg)
{
  CWnd* focus = GetFocus();
  const bool sliderFocused = focus != nullptr && focus->GetDlgCtrlID() == IDC_LEVEL_SLIDER && !hasAtm_;
  if (pMsg->message == WM_KEYDOWN) {
    switch (pMsg->wParam) {
    // Escape saves and closes just as OK does, so it is no way to discard changes.
    case VK_ESCAPE:
      OnOK();
      return TRUE;
    case VK_TAB:
      return TRUE;
    case VK_LEFT:
    case VK_RIGHT:
      // Away from the slider, Left and Right go on to the normal handling.
      if (!sliderFocused)
        break;
      StepLevel(pMsg->wParam == VK_LEFT ? -1 : 1);
      return TRUE;
    case VK_UP:
    case VK_DOWN:
      MoveFocus(pMsg->wParam == VK_UP);
      return TRUE;
    default:
      break;
    }
  } else if (pMsg->message == WM_LBUTTONUP && sliderFocused) {
    // The release is seen here before the slider handles it, so the position is the one the drag
    // has reached so far. The message is still passed on below, because the slider needs it to end
    // its tracking.
    WriteBacklightLevel(static_cast<DWORD>(SendDlgItemMessage(IDC_LEVEL_SLIDER, TBM_GETPOS)));
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CDisplayPanelDlg::OnSize(UINT nType, int cx, int cy)
{
  CDialog::OnSize(nType, cx, cy);
  RaiseOkButton();
}

// OK keeps its left edge and size and takes only the slider's top. GetWindowRect gives screen
// coordinates while MoveWindow places a child in client coordinates, hence the two conversions.
// The flag is cleared only after OK has been found, so a call that comes too early does not use up
// the single move.
void CDisplayPanelDlg::RaiseOkButton()
{
  if (!hasAtm_ || !firstSize || GetDlgItem(IDOK) == nullptr)
    return;
  firstSize = false;
  CRect ok, slider;
  GetDlgItem(IDOK)->GetWindowRect(&ok);
  GetDlgItem(IDC_LEVEL_SLIDER)->GetWindowRect(&slider);
  ScreenToClient(&ok);
  ScreenToClient(&slider);
  GetDlgItem(IDOK)->MoveWindow(ok.left, slider.top, ok.Width(), ok.Height());
}
