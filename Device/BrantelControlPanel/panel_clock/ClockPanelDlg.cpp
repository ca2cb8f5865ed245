/*
 * Shows and sets the local date, time and zone. While the clock runs, a timer calls RefreshClock
 * each second, which applies a newly chosen zone and then copies the system time into the pickers.
 * Editing the time stops the timer, and editing the date keeps the clock from overwriting it. OnOK
 * writes the zone and then the time shown, so it works with the clock running or stopped.
 * chosenZone_, currentZone_ and zonePending carry a choice from the list to the system.
 */
#include "ClockPanelDlg.h"

#include "ControlPanelResources.h"
#include "TimeZones.h"
#include "panelframe/FontsUtils.h"
#include "panelframe/PanelFrame.h"
#include "win/CommCtrlDateTime.h"
#include "win/registry.h"
#include "win/timezoneapi.h"

namespace {

constexpr UINT_PTR kClockTimer = 304;
constexpr UINT kClockPeriodMs = 1000;

// A zone chosen in the list that the clock has not applied yet.
bool zonePending = false;

SYSTEMTIME PickerTime(const CWnd& dialog, int picker)
{
  SYSTEMTIME time{};
  dialog.SendDlgItemMessage(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
  return time;
}

void SetPickerTime(CWnd& dialog, int picker, const SYSTEMTIME& time)
{
  dialog.SendDlgItemMessage(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

}  // namespace

BEGIN_MESSAGE_MAP(CClockPanelDlg, CDialog)
ON_WM_TIMER()
ON_CBN_SELCHANGE(IDC_ZONE_LIST, &CClockPanelDlg::OnZoneChosen)
ON_NOTIFY(DTN_DATETIMECHANGE, IDC_TIME_PICKER, &CClockPanelDlg::OnTimeChanged)
ON_NOTIFY(DTN_DATETIMECHANGE, IDC_DATE_PICKER, &CClockPanelDlg::OnDateChanged)
END_MESSAGE_MAP()

CClockPanelDlg::CClockPanelDlg(CWnd* parent) : CDialog(IDD_CLOCK_PANEL, parent) {}

BOOL CClockPanelDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  InitPanelDialog(*this, font_, {false, true});
  pickerFont_.CreateFont(18, 0, 0, 0, 700, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, 0, u"Arial");
  listFont_.CreateFont(13, 0, 0, 0, 500, FALSE, FALSE, FALSE, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, 0, u"Tahoma");
  GetDlgItem(IDC_DATE_PICKER)->SetFont(&pickerFont_);
  GetDlgItem(IDC_TIME_PICKER)->SetFont(&pickerFont_);
  GetDlgItem(IDC_ZONE_LIST)->SetFont(&listFont_);
  SetTimer(kClockTimer, kClockPeriodMs);
  clockRunning_ = true;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  SetPickerTime(*this, IDC_DATE_PICKER, now);
  GetTimeZoneInformation(&currentZone_);
  FillZones();
  // Must precede RefreshClock, which hands chosenZone_ to the system even when no choice is
  // pending; an unset one would replace the system's zone.
  chosenZone_ = currentZone_;
  RefreshClock();
  LoadPanelTexts(*this, IDS_CLOCK_CAPTION, {{IDOK, IDS_OK}, {IDC_ZONE_LABEL, IDS_CLOCK_ZONE}});
  return TRUE;
}

void CClockPanelDlg::FillZones()
{
  CString current;
  for (const ZoneRow& row : ReadZoneRows()) {
    SendDlgItemMessage(IDC_ZONE_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.display.GetString()));
    // The zone in force is recognised by its standard name. When several rows share that name the
    // last one wins; when none does, nothing is selected.
    if (row.standard == CString(currentZone_.StandardName) && !row.display.IsEmpty())
      current = row.display;
  }
  if (!current.IsEmpty())
    SendDlgItemMessage(IDC_ZONE_LIST, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(current.GetString()));
}

// Joins the day from the date picker with the time of day from the time picker, as either
// control's other half may be out of date.
SYSTEMTIME CClockPanelDlg::Shown() const
{
  const SYSTEMTIME date = PickerTime(*this, IDC_DATE_PICKER);
  const SYSTEMTIME time = PickerTime(*this, IDC_TIME_PICKER);
  SYSTEMTIME shown = date;
  shown.wHour = time.wHour;
  shown.wMinute = time.wMinute;
  shown.wSecond = time.wSecond;
  shown.wMilliseconds = time.wMilliseconds;
  return shown;
}

void CClockPanelDlg::RefreshClock()
{
  // Comes before GetLocalTime, so that the pickers receive the time as it stands in the new zone.
  ApplyPendingZone(Shown());
  SYSTEMTIME now{};
  GetLocalTime(&now);
  SetPickerTime(*this, IDC_TIME_PICKER, now);
  // The running clock keeps the date too: past midnight, or after a zone
  // that moved the local time into another day, OK would otherwise set the
  // new time on the old day. A date the user chose stays.
  if (!dateEdited_)
    SetPickerTime(*this, IDC_DATE_PICKER, now);
  zonePending = false;
}

void CClockPanelDlg::ApplyPendingZone(const SYSTEMTIME& shown)
{
  if (zonePending) {
    // Reads the old zone back from the system. OnZoneChosen has already overwritten currentZone_
    // with the choice, and the shift between two equal zones would be zero.
    const DWORD state = GetTimeZoneInformation(&currentZone_);
    const SYSTEMTIME moved = ShiftForZoneChange(shown, state, currentZone_, chosenZone_);
    SetLocalTime(&moved);
    SetTimeZoneInformation(&chosenZone_);
    currentZone_ = chosenZone_;
    zonePending = false;
  }
  // The clock settings key is only written where the system has one.
  HKEY clock = nullptr;
  const bool open =
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Clock", 0, KEY_ALL_ACCESS, &clock) == ERROR_SUCCESS;
  if (open) {
    const DWORD autoDst = 1;
    RegSetValueExW(clock, u"AutoDST", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&autoDst), sizeof autoDst);
  }
  // Runs on every refresh, with or without a pending choice, so chosenZone_ must hold a valid zone
  // at all times.
  SetTimeZoneInformation(&chosenZone_);
  if (open)
    RegCloseKey(clock);
}

void CClockPanelDlg::OnTimer(UINT_PTR nIDEvent)
{
  if (nIDEvent != kClockTimer) {
    CDialog::OnTimer(nIDEvent);
    return;
  }
  RefreshClock();
  // Restarting the timer counts the next period from the end of this refresh.
  KillTimer(kClockTimer);
  SetTimer(kClockTimer, kClockPeriodMs);
}

void CClockPanelDlg::OnTimeChanged(NMHDR*, LRESULT* result)
{
  // The edited time stays as entered: the clock no longer moves it.
  KillTimer(kClockTimer);
  // No refresh follows from here on, so a zone chosen later reaches the system only through OnOK.
  clockRunning_ = false;
  *result = 0;
}

void CClockPanelDlg::OnDateChanged(NMHDR*, LRESULT* result)
{
  // Stays set for the life of the dialog.
  dateEdited_ = true;
  *result = 0;
}

void CClockPanelDlg::OnZoneChosen()
{
  const LRESULT row = SendDlgItemMessage(IDC_ZONE_LIST, CB_GETCURSEL);
  if (row == CB_ERR)
    return;
  CString text;
  const LRESULT length = SendDlgItemMessage(IDC_ZONE_LIST, CB_GETLBTEXTLEN, static_cast<WPARAM>(row));
  // One more for the terminating zero; a failed length query (-1) counts as 0 and leaves a buffer
  // for the terminator alone.
  std::u16string buffer(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, u'\0');
  SendDlgItemMessage(IDC_ZONE_LIST, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buffer.data()));
  text = buffer.c_str();
  // When the zone cannot be read, the previous choice stays.
  if (const auto zone = FindZone(text))
    chosenZone_ = *zone;
  // OnOK writes currentZone_, so the choice takes effect even if no timer tick comes before it.
  currentZone_ = chosenZone_;
  zonePending = true;
}

void CClockPanelDlg::OnOK()
{
  // The zone goes first, because SetLocalTime reads the time given to it in the zone in force.
  SetTimeZoneInformation(&currentZone_);
  const SYSTEMTIME chosen = Shown();
  SetLocalTime(&chosen);
  FlushRegistryHives();
  CDialog::OnOK();
}

BOOL CClockPanelDlg::PreTranslateMessage(MSG* pMsg)
{
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
    // Escape applies the settings as OK does; it does not cancel.
    OnOK();
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}
