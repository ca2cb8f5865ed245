// The dialog of panel_keys (template 102): auto-repeat on or off, its delay
// and rate, and the key click.
#pragma once

#include <afxwin.h>

#include "KeyRepeatSettings.h"
#include "panelframe/HighlightCheckBox.h"

// settings_ is filled once when the dialog opens and then serves as the state to go back to; only
// its keyClick follows the check box with each save.
class CKeyboardPanelDlg : public CDialog {
public:
  explicit CKeyboardPanelDlg(CWnd* parent = nullptr);

  const KeyRepeatSettings& Settings() const { return settings_; }

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnRepeatClicked();
  DECLARE_MESSAGE_MAP()

private:
  void ReadSettings();
  void SetUpSliders();
  void UpdateRepeatGroup();
  void SaveRepeatSettings();
  void RestoreRepeatSettings();
  void MoveFocus(bool back);
  int SliderPosition(int slider) const;

  CHighlightCheckBox repeatCheck_;
  CHighlightCheckBox clickCheck_;
  CFont font_;
  // Found once in OnInitDialog; it picks the driver that OnOK switches the click in.
  bool hasAtm_ = false;
  // False when the driver's highest rate is below 1.
  bool repeatSupported_ = true;
  KeyRepeatSettings settings_;
};
