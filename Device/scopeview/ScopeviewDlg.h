// The inspection program's main dialog: the live view or the result table,
// the soft keys (start/stop, file manager, view, settings), and the
// scope-button watcher.
#pragma once

#include <atomic>
#include <thread>

#include "StaticBitmapCtrl.h"
#include "StaticResultCtrl.h"
#include "devui/BaseDialog.h"

class CAppConfig;
class CBitmapDocument;

// Posted by the watcher to the dialog for each press of the scope's button.
constexpr UINT WM_SCOPE_BUTTON_PRESSED = WM_APP + 62;

class CScopeviewDlg : public CBaseDialog {
public:
  static constexpr UINT_PTR kMenuTimerId = 4568;
  static constexpr UINT kMenuHideDelayMs = 5000;

  CScopeviewDlg(CBitmapDocument& document, CAppConfig& config);
  ~CScopeviewDlg() override;

  MenuKeys CreateMenuKeys() override;
  BOOL OnEscapeKey() override;
  BOOL OnStylusUp(const MSG&) override;
  BOOL OnKeyUp(UINT) override;

  void StartLiveView();
  void StopLiveView();
  void SwitchView();
  void ShowMenu();
  void OnScopeButtonPressed();
  bool IsLiveImageShown() const;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  LRESULT OnScopeButtonMessage(WPARAM, LPARAM);
  void OnStartKey(NMHDR*, LRESULT* result);
  void OnStopKey(NMHDR*, LRESULT* result);
  void OnFilesKey(NMHDR*, LRESULT* result);
  void OnViewKey(NMHDR*, LRESULT* result);
  void OnSettingsKey(NMHDR*, LRESULT* result);
  DECLARE_MESSAGE_MAP()

private:
  void StartWatcher();
  void StopWatcher();
  CString DataFolder() const;
  // Shows an analyser failure instead of ending the program.
  void ShowFailure(const std::exception& error);

  CMenuKey* startKey_ = nullptr;
  CMenuKey* stopKey_ = nullptr;
  CMenuKey* filesKey_ = nullptr;
  CMenuKey* viewKey_ = nullptr;
  CMenuKey* settingsKey_ = nullptr;
  // Tick counts of the last start and stop.
  uint64_t startTick_ = 0;
  uint64_t stopTick_ = 0;
  CStaticBitmapCtrl liveView_;
  CStaticResultCtrl resultTable_;
  UINT_PTR menuTimer_ = 0;
  int menuHideDelay_ = kMenuHideDelayMs;
  CBitmapDocument& document_;
  CAppConfig& config_;
  std::thread watcher_;
  HANDLE watcherStop_ = nullptr;
  HICON icon_ = nullptr;
};

// The named event of the scope's button (null until the dialog made it).
HANDLE ScopeButtonEvent();
