// The autosave parameters: whether the F1 key of the main menu saves
// periodically, and the period.
#pragma once

#include "devui/BaseDialog.h"
#include "devui/CheckableFocusFrameButton.h"
#include "devui/ColorControls.h"

// A modal dialog with a check box and an interval list, working directly on the settings passed
// in, which must outlive it. RunOpticmeterParamDialog builds and runs it in one call. The static
// accessors need no window, so the stored values can also be read or changed without opening the
// dialog.
class CAppConfig;

class COpticmeterParamDialog : public CBaseDialog {
public:
  static constexpr UINT kApplyCommand = 598;
  static constexpr UINT kCancelCommand = 483;
  // Same order as COpmMainMenuDialog::kAutoSavePeriods: index 3 is "01:00" here and 60000 there.
  // Both lists have to change together.
  static constexpr const char16_t* kIntervalLabels[6] = {u"00:10", u"00:20", u"00:30", u"01:00", u"02:00", u"05:00"};

  COpticmeterParamDialog(CAppConfig& settings, CWnd* parent);

  MenuKeys CreateMenuKeys() override;
  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnSpaceKey() override;
  BOOL OnEscapeKey() override;
  void SetupControls() override;

  // 0 when absent or outside the list.
  static int GetAutoSaveIndex(CAppConfig& settings);
  static void SetAutoSave(CAppConfig& settings, bool on);
  static void SetAutoSaveIndex(CAppConfig& settings, int index);

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnApplyKey(NMHDR*, LRESULT* result);
  void OnCancelKey(NMHDR*, LRESULT* result);
  void OnAutoSaveClicked();
  DECLARE_MESSAGE_MAP()

private:
  CAppConfig& settings;
  CCheckableFocusFrameButton autoSaveCheck;
  CColorCombo intervalBox;
  // Both keys are null until CreateMenuKeys has run.
  CMenuKey* applyKey = nullptr;
  CMenuKey* cancelKey = nullptr;
};

void RunOpticmeterParamDialog(CAppConfig& settings, CWnd* parent);
