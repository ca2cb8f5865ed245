// The base of the power meter's full screen: the main-menu strip docked at
// the bottom (shown on Tab) and a caption naming the results file.
#pragma once

#include <memory>

#include "devui/BaseDialog.h"

class COpmMainMenuDialog;
class COpticmeterContext;

class CPMDialog : public CBaseDialog {
public:
  // The context is the application's; it outlives the screen.
  CPMDialog(UINT templateId, CWnd* parent, COpticmeterContext& context);
  ~CPMDialog() override;

  void UpdateCaption() override;
  BOOL OnTabKey() override;
  void PlaceMainMenu();
  COpmMainMenuDialog* GetMainMenu() const { return mainMenuDialog.get(); }
  CString CaptionText() const;
  COpticmeterContext& Context() const { return context; }

protected:
  BOOL OnInitDialog() override;
  bool mainMenuKeyEnabled = true;

private:
  COpticmeterContext& context;
  std::unique_ptr<COpmMainMenuDialog> mainMenuDialog;
};
