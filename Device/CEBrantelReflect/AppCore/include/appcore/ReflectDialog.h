// The base of the application's full-screen screens: a main-menu bar docked
// along the bottom edge (shown by Tab), the battery bar naming the active
// trace and marking light on the fibre, and the measure key (F9) ending the
// screen's modal loop so a measurement can start from any screen.
#pragma once

#include <memory>

#include "devui/BaseDialog.h"
#include "devui/MessageSource.h"

class CCEMorvikReflectDoc;
class CMainMenuDialog;

class CReflectDialog : public CBaseDialog {
  DECLARE_DYNAMIC(CReflectDialog)
public:
  static constexpr UINT kLiveFiberStartedMessage = WM_USER + 25;
  static constexpr UINT kLiveFiberStoppedMessage = WM_USER + 26;

  // The document is the screen's creator's; it outlives the screen.
  CReflectDialog(UINT templateId, CWnd* parent, CCEMorvikReflectDoc& document);
  ~CReflectDialog() override;

  void UpdateCaption() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnTabKey() override;

  CMainMenuDialog& GetMainMenuDialog() const;
  CCEMorvikReflectDoc& Document() const { return document; }
  // Menu commands end every screen's modal loop but the main trace view's,
  // which stays under the screens the commands open.
  virtual bool IsMainTraceView() const { return false; }
  // The options may have changed the background (the trace view redraws).
  virtual void ApplyBackgroundSetting() {}
  // The plot that takes the keys the menu hands back (the trace view's);
  // null on other screens. Not dispatched: the screen may be partly taken
  // down when the keys come back.
  CWnd* GetKeysPlot() const { return keysPlot; }

protected:
  void SetKeysPlot(CWnd* plot) { keysPlot = plot; }
  BOOL OnInitDialog() override;
  LRESULT OnLiveFiberStarted(WPARAM, LPARAM);
  LRESULT OnLiveFiberStopped(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

private:
  void CreateMainMenu();
  void SetLiveFiberMark(bool on);

  CCEMorvikReflectDoc& document;
  CWnd* keysPlot = nullptr;
  std::unique_ptr<CMainMenuDialog> mainMenuDialog;
  MessageSubscriptionList registrations;
};
