/*
 * Lets an update handler change a menu item or a control without knowing which of them it has.
 * DoUpdate passes this object to the target with an update request, and the handler calls back
 * into Enable, SetCheck or SetText. With m_hMenu set, they change the menu item at position
 * m_nIndex, otherwise the window m_pOther.
 */
#include "mfc/CCmdUI.h"

#include "mfc/CCmdTarget.h"
#include "mfc/CWnd.h"

void CCmdUI::Enable(BOOL bOn)
{
  if (m_hMenu != nullptr) {
    EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_pOther != nullptr && m_pOther->m_hWnd != nullptr) {
    // A control losing the enabled state while focused hands the focus on.
    if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
      HWND parent = ::GetParent(m_pOther->m_hWnd);
      if (parent)
        ::SendMessageW(parent, WM_NEXTDLGCTL, 0, FALSE);
    }
    m_pOther->EnableWindow(bOn);
  }
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
  if (m_hMenu != nullptr) {
    CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther != nullptr && m_pOther->m_hWnd != nullptr) {
    // Only a window that reports itself as a button gets BM_SETCHECK, since other classes may give
    // that message number another meaning.
    if (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON)
      m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
  }
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCTSTR lpszText)
{
  if (m_hMenu != nullptr) {
    // ModifyMenuW replaces the flags too, so the greyed, disabled and checked bits are read first
    // and passed back.
    UINT state = GetMenuState(m_hMenu, m_nIndex, MF_BYPOSITION);
    UINT id = GetMenuItemID(m_hMenu, static_cast<int>(m_nIndex));
    ModifyMenuW(m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), id,
                lpszText);
  } else if (m_pOther != nullptr && m_pOther->m_hWnd != nullptr) {
    m_pOther->SetWindowText(lpszText);
  }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
  if (m_nID == 0 || pTarget == nullptr)
    return TRUE;
  m_bEnableChanged = FALSE;
  BOOL handled = pTarget->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    // No handler called Enable, so the item follows whether a command handler exists. The non-null
    // marker makes CCmdTarget::OnCmdMsg look the handler up without running it.
    int marker = 0;
    BOOL hasHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &marker);
    Enable(hasHandler);
  }
  return handled;
}
