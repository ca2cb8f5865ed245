// One row of the fast menu: an owner-drawn button with its text, command
// and sub-menu, telling its menu when it gains and loses the focus.
#pragma once

#include <afxwin.h>

class CFastMenuItem : public CButton {
  DECLARE_DYNAMIC(CFastMenuItem)
public:
  static constexpr UINT kFocusMessage = WM_USER + 1;
  // Room between the row's edge and its text.
  static constexpr int kTextMargin = 3;

  CFastMenuItem(const CString& text, int command, HMENU subMenu, CFont* font);

  BOOL Create(CWnd* menu, const CRect& rect, UINT id);
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  const CString& GetText() const { return text; }
  void SetText(const CString& newText);
  int GetCommand() const { return command; }
  HMENU GetSubMenu() const { return subMenu; }
  bool HasSubMenu() const { return hasSubMenu; }
  int GetWidth() const { return width; }

protected:
  void OnSetFocus(CWnd* pOldWnd);
  void OnKillFocus(CWnd* pNewWnd);
  void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

private:
  CString text;
  int command;
  HMENU subMenu;
  CFont* font;
  int width = 0;
  UINT textFormat = 0;
  bool hasSubMenu;
};
