// The power meter's main menu: a strip of four soft keys across the bottom
// of the screen, shown on Tab and hidden as soon as a command is chosen. It
// stores readings (one on request, or periodically), and opens the result
// table, the result files and the autosave parameters.
#pragma once

#include "devui/BrantelLayouter.h"
#include "devui/MenuDialog.h"
#include "devui/TransparentBitmapButton.h"

class CPMDialog;

class COpmMainMenuDialog : public CMenuDialog {
public:
  static constexpr UINT kTableCommand = 606;
  static constexpr UINT kSaveCommand = 611;
  static constexpr UINT kParametersCommand = 538;
  static constexpr UINT kFileCommand = 502;
  static constexpr int kAutoSavePeriodsNum = 6;
  static constexpr UINT kAutoSavePeriods[kAutoSavePeriodsNum] = {10000, 20000, 30000, 60000, 120000, 300000};

  explicit COpmMainMenuDialog(CPMDialog* parent);
  ~COpmMainMenuDialog() override;

  BOOL Create(UINT templateId, CWnd* parent);
  INT_PTR DoModal() override;
  void ShowMenu(bool show);

  MenuKeys CreateMenuKeys() override;
  BOOL OnTabKey() override;
  BOOL OnEscapeKey() override;

  // The commands, as the keys run them.
  void RunCommand(UINT command);

  static bool GetAutoSave();
  // The period of "Opticmeter_AutoSaveIndex"; an index outside the list
  // counts as the first.
  static UINT GetAutoSavePeriod();
  static bool IsAutoSaveRunning();
  static void StopAutoSave();
  static void CALLBACK AutoSaveTimerProc(HWND, UINT, UINT_PTR, DWORD);

protected:
  BOOL OnInitDialog() override;
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnTableKey(NMHDR*, LRESULT* result);
  void OnSaveKey(NMHDR*, LRESULT* result);
  void OnParametersKey(NMHDR*, LRESULT* result);
  void OnFileKey(NMHDR*, LRESULT* result);
  DECLARE_MESSAGE_MAP()

private:
  CMenuKey* WantedF1Key() const;
  void HideAndFocusParent();

  BrantelLayouter layouter;
  CPMDialog* parent;
  CFont captionFont;
  CBrush backgroundBrush;
  CTransparentBitmapButton button1005;
  CTransparentBitmapButton button1006;
  CMenuKey* tableKey = nullptr;
  CMenuKey* saveValueKey = nullptr;
  CMenuKey* parametersKey = nullptr;
  CMenuKey* fileKey = nullptr;
  CMenuKey* startAutoSaveKey = nullptr;
  CMenuKey* stopAutoSaveKey = nullptr;
};
