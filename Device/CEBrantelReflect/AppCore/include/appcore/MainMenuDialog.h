// The reflectometer's main-menu bar: a thin pop-up docked along the bottom
// of its screen with four soft keys (Start or Stop, Measurement parameters,
// File, Device), a status line, a return button and a VFL button, paired
// with the fast menu on the screens that attach one.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "appcore/CEMorvikReflectConfig.h"
#include "devui/MenuDialog.h"
#include "devui/TransparentBitmapButton.h"

class CCEMorvikReflectDoc;
class CFastMenu;
class CReflectDialog;

class CMainMenuDialog : public CMenuDialog, public CConfigObserver {
  DECLARE_DYNAMIC(CMainMenuDialog)
public:
  static constexpr UINT kStatusTextMessage = WM_USER + 2;

  CMainMenuDialog(CReflectDialog* screen, CCEMorvikReflectDoc& document);
  ~CMainMenuDialog() override;

  CCEMorvikReflectDoc& Document() const { return document; }

  INT_PTR DoModal() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void ShowMenu(bool show);
  void ShowFastMenu(bool show);
  // Hides the bar and ends the screen's modal loop unless it is the main
  // trace view, so that every command runs over the main trace view.
  void CloseParentScreen();

  // The screen's set-up (after its own initialisation).
  void AttachFastMenu(std::unique_ptr<CFastMenu> menu);
  CFastMenu* GetFastMenu() const { return fastMenu.get(); }
  bool closeAfterCommand = true;
  bool fastMenuEnabled = false;
  bool fastMenuOnSpace = false;

  // The light-source control switches the VFL through this; none until it
  // is set up.
  void SetVflSwitch(std::function<void()> toggle) { vflSwitch = std::move(toggle); }
  void ToggleVfl();
  // The application's file manager, run over the screen by the File key;
  // none until it is set up.
  void SetFileManager(std::function<void(CWnd* parent)> run) { fileManager = std::move(run); }

  CMenuKey* GetStartKey() const { return startKey; }
  CMenuKey* GetStopKey() const { return stopKey; }
  CString GetStatusText() const;
  CWnd& GetReturnButton() { return returnButton; }
  CWnd& GetVflButton() { return vflButton; }

  void OnConfigChanged(CCEMorvikReflectConfig& config) override;

  BOOL OnSpaceKey() override;
  BOOL OnEscapeKey() override;
  BOOL OnTabKey() override;
  BOOL OnKeyDownPreview(UINT) override { return FALSE; }

  // The keys back to the screen the bar serves (on the trace view, to its
  // plot), as after a command that opened another window.
  void GiveKeysToScreen();

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  MenuKeys CreateMenuKeys() override;

  void OnStartKey(NMHDR*, LRESULT* result);
  void OnMeasParamsKey(NMHDR*, LRESULT* result);
  void OnFileKey(NMHDR*, LRESULT* result);
  void OnDeviceKey(NMHDR*, LRESULT* result);
  void OnVflButton();
  void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  LRESULT OnStatusText(WPARAM wParam, LPARAM);
  DECLARE_MESSAGE_MAP()

private:
  void SwapStartStop();
  void ShowAutoMeasurementText();
  void UpdateVflButton();
  bool IsFastMenuShown() const;
  bool HasKeys() const;

  CReflectDialog* screen;
  CCEMorvikReflectDoc& document;
  // Read once while the screen is whole: the keys may be handed back while
  // it is being taken down.
  bool screenIsTraceView = false;
  CTransparentBitmapButton returnButton;
  CTransparentBitmapButton vflButton;
  CBrush backgroundBrush;
  CFont statusFont;
  CMenuKey* startKey = nullptr;
  CMenuKey* stopKey = nullptr;
  CMenuKey* measParamsKey = nullptr;
  CMenuKey* fileKey = nullptr;
  CMenuKey* deviceKey = nullptr;
  std::unique_ptr<CFastMenu> fastMenu;
  std::function<void()> vflSwitch;
  std::function<void(CWnd* parent)> fileManager;
};

// The wavelengths part of the status texts: the first measuring wavelength,
// then "/..." when there are more, or singleSuffix when it is the only one;
// nothing while the instrument is not initialised.
CString WavelengthSummary(bool instrumentInitialised, const std::vector<CString>& wavelengths,
                          const CString& singleSuffix);
// Whether the instrument is initialised and its measuring wavelengths; the
// device manager answers once it exists, until then: not initialised.
bool GetMeasuringWavelengths(std::vector<CString>& wavelengths);
