// The menu dialog with the battery bar along its top edge: the base of the
// instrument's full-screen dialogs.
#pragma once

#include <memory>

#include "devui/BattaryBar.h"
#include "devui/MenuDialog.h"

class CBaseDialog : public CMenuDialog {
  DECLARE_DYNAMIC(CBaseDialog)
public:
  CBaseDialog(UINT templateId, CWnd* parent);
  ~CBaseDialog() override;

  virtual void SetupControls() {}

  void SetBatteryBarFileName(const CString& text);
  void GetBatteryBarRect(CRect& rect) const;
  bool IsBatteryBarVisible() const;
  void SetBatteryBarSeparator(bool separator);
  void MoveToOrigin();
  CBattaryBar& GetBatteryBar() { return *batteryBar_; }

protected:
  BOOL OnInitDialog() override;

private:
  void PlaceBatteryBar();

  std::unique_ptr<CBattaryBar> batteryBar_;
};
