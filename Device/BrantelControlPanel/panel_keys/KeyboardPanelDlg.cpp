/*
 * Turns the driver's repeat values and the user's registry into slider positions and writes them
 * back as they change. A click on the repeat box or a move by arrow key is saved at once, so
 * OnCancel has to put back the delay and rate found at the start, while OnOK saves once more and
 * then switches the click in the driver. On opening, the order is fixed: read the settings, set
 * the controls from them, and only then save, because saving reads the controls.
 */
#include "KeyboardPanelDlg.h"

#include <vector>

#include "ControlPanelResources.h"
#include "KeyClick.h"
#include "panelframe/PanelDrivers.h"
#include "panelframe/PanelFrame.h"
#include "panelframe/PanelRegKey.h"
#include "panelframe/ShellDialog.h"
#include "win/commctrl.h"
#include "win/keybd.h"

namespace {

constexpr LPCTSTR kKeyboardKey = u"ControlPanel\\Keybd";
// The controls that are enabled, disabled or hidden together with auto-repeat; an id the dialog
// lacks is skipped.
constexpr int kRepeatGroup[] = {IDC_REPEAT_GROUP, IDC_DELAY_LONG, IDC_DELAY_SHORT, IDC_RATE_SLOW, IDC_RATE_SLIDER,
                                IDC_DELAY_SLIDER, IDC_KEYS_428,   IDC_KEYS_451,    IDC_KEYS_441,  IDC_KEYS_448,
                                IDC_KEYS_442,     IDC_KEYS_449,   IDC_KEYS_446,    IDC_KEYS_453};
constexpr int kSliderPage = 3;

}  // namespace

BEGIN_MESSAGE_MAP(CKeyboardPanelDlg, CDialog)
ON_BN_CLICKED(IDC_REPEAT_CHECK, &CKeyboardPanelDlg::OnRepeatClicked)
END_MESSAGE_MAP()

CKeyboardPanelDlg::CKeyboardPanelDlg(CWnd* parent) : CDialog(IDD_KEYBOARD_PANEL, parent) {}

// Asks the driver twice, because the counts from the first answer give the size of the buffer for
// the second. Four delays and a range of rates need 4 + 2 = 6 entries.
void CKeyboardPanelDlg::ReadSettings()
{
  KBDI_AUTOREPEAT_INFO info{};
  KeybdGetDeviceInfo(KBDI_AUTOREPEAT_INFO_ID, &info);
  const int32_t delays =
      info.cInitialDelaysSelectable == KBDI_AUTOREPEAT_SELECTIONS_RANGE ? 2 : info.cInitialDelaysSelectable;
  const int32_t rates =
      info.cRepeatRatesSelectable == KBDI_AUTOREPEAT_SELECTIONS_RANGE ? 2 : info.cRepeatRatesSelectable;
  std::vector<int32_t> selectable(static_cast<size_t>(std::max(0, delays) + std::max(0, rates)));
  // With both counts 0 the list stays empty, FromDriver sets every limit to 0, and OnInitDialog
  // then takes auto-repeat as unsupported.
  if (!selectable.empty())
    KeybdGetDeviceInfo(KBDI_AUTOREPEAT_SELECTIONS_INFO_ID, selectable.data());
  settings_ = KeyRepeatSettings::FromDriver(info.CurrentInitialDelay, info.CurrentRepeatRate,
                                            info.cInitialDelaysSelectable, info.cRepeatRatesSelectable, selectable);
  CPanelRegKey key;
  key.Open(HKEY_CURRENT_USER, kKeyboardKey);
  // A current rate of 0 means auto-repeat is off and says nothing about the slider.
  // SaveRepeatSettings keeps the slider's rate in "DispDly" for this case, so it is shown again
  // here.
  if (settings_.rate0 == 0)
    settings_.shownRate = static_cast<int32_t>(key.ReadDword(u"DispDly", 0));
  settings_.keyClick = static_cast<int32_t>(key.ReadDword(u"BipEnable", 0));
}

BOOL CKeyboardPanelDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  repeatCheck_.SubclassDlgItem(IDC_REPEAT_CHECK, this);
  clickCheck_.SubclassDlgItem(IDC_CLICK_CHECK, this);
  InitPanelDialog(*this, font_);
  hasAtm_ = PanelDriverPresent(kAuxControllerDriver);
  repeatSupported_ = true;
  ReadSettings();
  // A highest rate below 1 leaves nothing to repeat with: the sliders are not set up and
  // UpdateRepeatGroup hides them.
  repeatSupported_ = settings_.maxRate >= 1;
  if (repeatSupported_)
    SetUpSliders();
  repeatCheck_.SetCheck(settings_.rate0 > 0 ? BST_CHECKED : BST_UNCHECKED);
  clickCheck_.SetCheck(settings_.keyClick != 0 ? BST_CHECKED : BST_UNCHECKED);
  repeatCheck_.SetFocus();
  // Depends on the repeat box and on repeatSupported_, so both must be settled before this call.
  UpdateRepeatGroup();
  // Saving goes through the slider positions and can round a value to a whole step; delay0 and
  // rate0 keep the unrounded ones for OnCancel.
  SaveRepeatSettings();
  InitShellDialog(*this, kShellDialogSipDown);
  UpdateHighlight({&repeatCheck_, &clickCheck_});
  LoadPanelTexts(*this, IDS_KEYS_CAPTION,
                 {{IDC_REPEAT_CHECK, IDS_KEYS_REPEAT},
                  {IDC_KEYS_442, IDS_KEYS_442},
                  {IDC_KEYS_428, IDS_KEYS_428},
                  {IDC_KEYS_446, IDS_KEYS_446},
                  {IDC_KEYS_449, IDS_KEYS_449},
                  {IDC_KEYS_453, IDS_KEYS_453},
                  {IDC_KEYS_451, IDS_KEYS_451},
                  {IDOK, IDS_OK},
                  {IDC_CLICK_CHECK, IDS_KEYS_CLICK}});
  return FALSE;
}

// The delay position is mirrored. With limits 250 and 1000 and a step of 50 the range is 5 to 20;
// a delay of 250 stands at (1000 + 250 - 250) / 50 = 20, the right end.
void CKeyboardPanelDlg::SetUpSliders()
{
  const KeyRepeatSettings::Range delay = settings_.DelayRange();
  const KeyRepeatSettings::Range rate = settings_.RateRange();
  struct Slider {
    int id;
    KeyRepeatSettings::Range range;
    int32_t position;
  };
  for (const Slider& slider : {Slider{IDC_DELAY_SLIDER, delay, settings_.DelayPosition()},
                               Slider{IDC_RATE_SLIDER, rate, settings_.RatePosition()}}) {
    // The range comes before the position, because the control limits a position to its current
    // range. Both ends are packed into 16 bits each.
    SendDlgItemMessage(slider.id, TBM_SETRANGE, TRUE, MAKELPARAM(slider.range.low, slider.range.high));
    SendDlgItemMessage(slider.id, TBM_SETTICFREQ, 1);
    SendDlgItemMessage(slider.id, TBM_SETPAGESIZE, 0, kSliderPage);
    SendDlgItemMessage(slider.id, TBM_SETPOS, TRUE, slider.position);
  }
}

// Without driver support the controls vanish whatever the box says; with it they follow the box.
void CKeyboardPanelDlg::UpdateRepeatGroup()
{
  const bool on = repeatCheck_.GetCheck() == BST_CHECKED;
  for (int id : kRepeatGroup) {
    CWnd* control = GetDlgItem(id);
    if (control == nullptr)
      continue;
    if (repeatSupported_)
      control->EnableWindow(on);
    else
      control->ShowWindow(SW_HIDE);
  }
}

int CKeyboardPanelDlg::SliderPosition(int slider) const
{
  return static_cast<int>(SendDlgItemMessage(slider, TBM_GETPOS));
}

// The delay is mirrored back before it is stored: with limits 250 and 1000, a slider value of 1000
// is written as 250. A cleared repeat box stores a rate of 0, while "DispDly" still gets the
// slider's rate. The notice goes out after the writes, so whoever acts on it finds the new values.
void CKeyboardPanelDlg::SaveRepeatSettings()
{
  const int32_t delay = settings_.DelayValue(SliderPosition(IDC_DELAY_SLIDER));
  const int32_t rate = settings_.RateValue(SliderPosition(IDC_RATE_SLIDER));
  settings_.keyClick = clickCheck_.GetCheck() == BST_CHECKED ? 1 : 0;
  CPanelRegKey key;
  if (key.Create(HKEY_CURRENT_USER, kKeyboardKey)) {
    key.WriteDword(u"InitialDelay", static_cast<DWORD>(settings_.minDelay + settings_.maxDelay - delay));
    key.WriteDword(u"RepeatRate", static_cast<DWORD>(repeatCheck_.GetCheck() == BST_CHECKED ? rate : 0));
    key.WriteDword(u"DispDly", static_cast<DWORD>(rate));
    key.WriteDword(u"BipEnable", static_cast<DWORD>(settings_.keyClick));
  }
  NotifyInputSettingsChanged(INPUT_SETTINGS_KEYBOARD);
}

// Saving does not touch delay0, rate0 or shownRate, so they still hold what ReadSettings found,
// however often the registry was rewritten since.
void CKeyboardPanelDlg::RestoreRepeatSettings()
{
  CPanelRegKey key;
  if (key.Create(HKEY_CURRENT_USER, kKeyboardKey)) {
    key.WriteDword(u"InitialDelay", static_cast<DWORD>(settings_.delay0));
    key.WriteDword(u"RepeatRate", static_cast<DWORD>(settings_.rate0));
    key.WriteDword(u"DispDly", static_cast<DWORD>(settings_.shownRate));
    key.WriteDword(u"BipEnable", static_cast<DWORD>(settings_.keyClick));
  }
  NotifyInputSettingsChanged(INPUT_SETTINGS_KEYBOARD);
}

void CKeyboardPanelDlg::OnRepeatClicked()
{
  UpdateRepeatGroup();
  SaveRepeatSettings();
}

// The save has to come first: it takes the click box into settings_.keyClick, which SetKeyClick
// then uses.
void CKeyboardPanelDlg::OnOK()
{
  SaveRepeatSettings();
  SetKeyClick(settings_.keyClick != 0, hasAtm_);
  CDialog::OnOK();
}

// The Escape key does not lead here, since PreTranslateMessage turns it into OnOK.
void CKeyboardPanelDlg::OnCancel()
{
  RestoreRepeatSettings();
  CDialog::OnCancel();
}

// With no focused control to start from, going back begins at the rate slider and going forward at
// the repeat box.
void CKeyboardPanelDlg::MoveFocus(bool back)
{
  CWnd* focus = GetFocus();
  CWnd* next = focus != nullptr ? GetNextDlgTabItem(focus, back) : nullptr;
  if (next == nullptr)
    next = GetDlgItem(back ? IDC_RATE_SLIDER : IDC_REPEAT_CHECK);
  next->SetFocus();
  UpdateHighlight({&repeatCheck_, &clickCheck_});
}

// TRUE marks a key as used up. That matters for Left and Right, which are dispatched inside this
// method and would otherwise reach the control twice.
BOOL CKeyboardPanelDlg::PreTranslateMessage(MSG* pMsg)
{
  if (pMsg->message != WM_KEYDOWN)
    return CDialog::PreTranslateMessage(pMsg);
  CWnd* focus = GetFocus();
  const int focused = focus != nullptr ? focus->GetDlgCtrlID() : 0;
  switch (pMsg->wParam) {
  case VK_ESCAPE:
    OnOK();
    return TRUE;
  // Tab is swallowed; Up and Down move the focus in its place.
  case VK_TAB:
    return TRUE;
  case VK_LEFT:
  case VK_RIGHT:
    if (focused == IDC_REPEAT_CHECK || (pMsg->wParam == VK_LEFT && focused == IDC_CLICK_CHECK))
      return TRUE;
    // The focused slider moves first, then the new value is saved.
    ::TranslateMessage(pMsg);
    ::DispatchMessageW(pMsg);
    SaveRepeatSettings();
    return TRUE;
  case VK_UP:
  case VK_DOWN:
    MoveFocus(pMsg->wParam == VK_UP);
    return TRUE;
  default:
    return CDialog::PreTranslateMessage(pMsg);
  }
}
