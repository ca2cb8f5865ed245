// The dialog of panel_clock (template 455): date and time pickers, the zone
// list and the running clock.
#pragma once

#include <afxwin.h>

#include "win/timezoneapi.h"

// Holds the zone twice so that a choice can wait for the next timer tick, and two flags that say
// which pickers the clock may still overwrite.
class CClockPanelDlg : public CDialog {
public:
  explicit CClockPanelDlg(CWnd* parent = nullptr);

  bool ClockRunning() const { return clockRunning_; }

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnTimer(UINT_PTR nIDEvent);
  void OnZoneChosen();
  void OnTimeChanged(NMHDR* header, LRESULT* result);
  void OnDateChanged(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

private:
  void FillZones();
  SYSTEMTIME Shown() const;
  void RefreshClock();
  void ApplyPendingZone(const SYSTEMTIME& shown);

  CFont font_;
  CFont pickerFont_;
  CFont listFont_;
  // The zone OnOK sets; after a choice it already equals chosenZone_.
  TIME_ZONE_INFORMATION currentZone_{};
  TIME_ZONE_INFORMATION chosenZone_{};
  bool clockRunning_ = false;
  // Once set, RefreshClock leaves the date picker alone.
  bool dateEdited_ = false;
};
