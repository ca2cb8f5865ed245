// A command-enabling request: asks the handlers of one command id whether
// its menu item or control is enabled, checked or titled, and applies the
// answer to that item.
#pragma once

#include "win/user.h"

class CCmdTarget;
class CWnd;

class CCmdUI {
public:
  UINT m_nID = 0;
  UINT m_nIndex = 0;  // menu item position
  UINT m_nIndexMax = 0;
  HMENU m_hMenu = nullptr;   // the menu of the item, or null
  CWnd* m_pOther = nullptr;  // the control, or null
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;

  CCmdUI() = default;
  virtual ~CCmdUI() = default;

  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCTSTR lpszText);
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  // Asks pTarget; without an update handler the item is enabled when the
  // target handles the command, else disabled (when bDisableIfNoHndler).
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};
