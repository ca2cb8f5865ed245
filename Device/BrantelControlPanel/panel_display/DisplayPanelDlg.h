// The dialog of panel_display (template 460): switch-off times on battery
// and on external power, and the back-light level.
#pragma once

#include <afxwin.h>

#include "BacklightSettings.h"
#include "panelframe/HighlightCheckBox.h"

class CDisplayPanelDlg : public CDialog {
public:
  explicit CDisplayPanelDlg(CWnd* parent = nullptr);
  ~CDisplayPanelDlg() override;

  bool HasAuxController() const { return hasAtm_; }

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnBatteryCheck();
  void OnAcCheck();
  void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

private:
  void FillTimes(int combo, size_t rows);
  void SelectTime(int combo, DWORD seconds);
  DWORD SelectedTime(int combo, DWORD fallback) const;
  void StepLevel(int step);
  void MoveFocus(bool back);
  void OfferAdvancedPage(CPanelRegKey& key);
  // Where the level slider is not offered, OK takes its place (once).
  void RaiseOkButton();

  CHighlightCheckBox batteryCheck_;
  CHighlightCheckBox acCheck_;
  CFont font_;
  bool hasAtm_;
  BacklightSettings read_;
  HMODULE advanced_ = nullptr;
  FARPROC advancedEntry_ = nullptr;
};
