// The pop-up command menu of the reflectometer screens: one column of
// owner-drawn rows per level, built from a menu resource, with cascading
// sub-menus driven by the arrows, Space and the stylus. Keys and commands
// that belong to the main-menu bar are handed to it.
#pragma once

#include <memory>
#include <vector>

#include "appcore/FastMenuItem.h"
#include "devui/KeyboardControlledDialog.h"

class CMainMenuDialog;

class CFastMenu : public CKeyboardControlledDialog {
  DECLARE_DYNAMIC(CFastMenu)
public:
  static constexpr int kRowHeight = 20;
  static constexpr int kMinWidth = 100;
  static constexpr UINT kCheckFocusMessage = WM_USER + 3;

  // Top level: the menu resource is loaded and owned.
  CFastMenu(CWnd* screen, CMainMenuDialog* commandTarget, UINT menuId);
  // A sub-menu level over a sub-menu handle of the parent's menu.
  CFastMenu(CWnd* screen, CMainMenuDialog* commandTarget, CFastMenu* parentMenu, HMENU subMenu, int x, int y);
  ~CFastMenu() override;

  void Show(bool show, bool focus);
  void HideAllLevels();

  size_t GetRowCount() const { return rows.size(); }
  CFastMenuItem& GetRow(size_t index) const { return *rows.at(index); }
  int GetWidth() const { return width; }
  CFastMenu* GetOpenSubMenu() const { return openSubMenu.get(); }
  CFastMenu* GetParentMenu() const { return parentMenu; }
  CFastMenuItem* GetFocusedRow() const { return focusedRow; }

  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnSpaceKey() override;
  BOOL OnEscapeKey() override { return HandOverKey(VK_ESCAPE); }
  BOOL OnTabKey() override { return HandOverKey(VK_TAB); }
  BOOL OnF1Key() override { return HandOverKey(VK_F1); }
  BOOL OnF2Key() override { return HandOverKey(VK_F2); }
  BOOL OnF3Key() override { return HandOverKey(VK_F3); }
  BOOL OnF4Key() override { return HandOverKey(VK_F4); }

protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnSetFocus(CWnd* pOldWnd);
  LRESULT OnRowFocus(WPARAM wParam, LPARAM lParam);
  LRESULT OnRowKillFocus(WPARAM wParam, LPARAM lParam);
  LRESULT OnCheckFocus(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

private:
  void BuildRows();
  void RefreshTopRowTexts();
  void CloseSubMenu();
  void KeepFocus(HWND next);
  int RowIndexOf(HWND window) const;
  CFastMenuItem* RowWithFocus() const;
  BOOL HandOverKey(UINT key);
  void RunCommand(int command);
  void PostToTarget(UINT key);
  void RunOtherParameters(size_t page);
  static void PostKeyTo(CMainMenuDialog* target, UINT key);

  CWnd* screen;
  CMainMenuDialog* commandTarget;
  std::unique_ptr<CMenu> ownedMenu;
  CMenu* menu = nullptr;
  CMenu subMenuWrapper;
  int x;
  int y;
  CFastMenu* parentMenu = nullptr;
  std::vector<std::unique_ptr<CFastMenuItem>> rows;
  CFastMenuItem* focusedRow = nullptr;
  CFont font;
  std::unique_ptr<CFastMenu> openSubMenu;
  int width = kMinWidth;
};

// The top rows' texts: the auto-measurement row with the wavelengths and
// the F1 row naming the measurement mode of the settings.
CString FastMenuMeasurementModeText(bool autoMode, bool liveMode);
