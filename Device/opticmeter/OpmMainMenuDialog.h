// The power meter's main menu: a strip of four soft keys across the bottom
// of the screen, shown on Tab and hidden as soon as a command is chosen. It
// stores readings (one on request, or periodically), and opens the result
// table, the result files and the autosave parameters.
#pragma once

#include "devui/BrantelLayouter.h"
#include "devui/MenuDialog.h"
#include "devui/TransparentBitmapButton.h"

class COpticmeterContext;
class CPMDialog;

class COpmMainMenuDialog : public CMenuDialog {
public:
  static constexpr UINT kTableCommand = 606;
  static constexpr UINT kSaveCommand = 611;
  static constexpr UINT kParametersCommand = 538;
  static constexpr UINT kFileCommand = 502;
  static constexpr int kAutoSavePeriodsNum = 6;
  static constexpr UINT kAutoSavePeriods[kAutoSavePeriodsNum] = {10000, 20000, 30000, 60000, 120000, 300000};

  // The context is the application's; it outlives the strip.
  COpmMainMenuDialog(CPMDialog* parent, COpticmeterContext& context);
  ~COpmMainMenuDialog() override;

  BOOL Create(UINT templateId, CWnd* parent);
  INT_PTR DoModal() override;
  void ShowMenu(bool show);

  MenuKeys CreateMenuKeys() override;
  BOOL OnTabKey() override;
  BOOL OnEscapeKey() override;

  // The commands, as the keys run them.
  void RunCommand(UINT command);

  bool GetAutoSave() const;
  // The period of "Opticmeter_AutoSaveIndex"; an index outside the list
  // counts as the first.
  UINT GetAutoSavePeriod() const;
  // The periodic saving started from this strip; each strip has its own.
  bool IsAutoSaveRunning() const { return autoSaveRunning; }
  void StopAutoSave();
  // The strip's timer: one reading stored per period.
  static void CALLBACK AutoSaveTimerProc(HWND window, UINT, UINT_PTR, DWORD);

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

  static constexpr UINT_PTR kAutoSaveTimerId = 611;

  void OnAutoSaveTimer();

  BrantelLayouter layouter;
  CPMDialog* parent;
  COpticmeterContext& context;
  UINT_PTR autoSaveTimer = 0;
  bool autoSaveRunning = false;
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
