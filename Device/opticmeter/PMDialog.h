// The base of the power meter's full screen: the main-menu strip docked at
// the bottom (shown on Tab) and a caption naming the results file.
#pragma once

#include <memory>

#include "devui/BaseDialog.h"

class COpmMainMenuDialog;

class CPMDialog : public CBaseDialog {
public:
  CPMDialog(UINT templateId, CWnd* parent);
  ~CPMDialog() override;

  void UpdateCaption() override;
  BOOL OnTabKey() override;
  void PlaceMainMenu();
  COpmMainMenuDialog* GetMainMenu() const { return mainMenuDialog.get(); }
  static CString CaptionText();

protected:
  BOOL OnInitDialog() override;
  bool mainMenuKeyEnabled = true;

private:
  std::unique_ptr<COpmMainMenuDialog> mainMenuDialog;
};
