/*
 * Routes a dialog's key and stylus messages to handler methods before MFC's own dialog processing.
 * A handler that returns TRUE consumes the message, while FALSE passes it on to CDialog. Dialogs
 * join a shared list on construction and leave it on destruction or through StopKeyboardControl;
 * EscapeAllDialogs uses that list to send Escape to the dialogs still in it.
 */
#include "devui/KeyboardControlledDialog.h"

#include <algorithm>

namespace {

std::vector<CWnd*>& Dialogs()
{
  // Created on first use, so the list exists whenever the first dialog is constructed.
  static std::vector<CWnd*> keyboardControlledDialogs;
  return keyboardControlledDialogs;
}

}  // namespace

IMPLEMENT_DYNAMIC(CKeyboardControlledDialog, CDialog)

CKeyboardControlledDialog::CKeyboardControlledDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent)
{
  Dialogs().push_back(this);
  registered_ = true;
}

CKeyboardControlledDialog::~CKeyboardControlledDialog()
{
  if (registered_)
    RemoveFromList(this);
}

void CKeyboardControlledDialog::RemoveFromList(CWnd* dialog)
{
  auto& list = Dialogs();
  auto it = std::find(list.begin(), list.end(), dialog);
  if (it != list.end())
    list.erase(it);
}

void CKeyboardControlledDialog::StopKeyboardControl()
{
  // Cleared so that the destructor does not search the list again.
  registered_ = false;
  RemoveFromList(this);
}

const std::vector<CWnd*>& CKeyboardControlledDialog::KeyboardControlledDialogs() { return Dialogs(); }

void CKeyboardControlledDialog::EscapeAllDialogs()
{
  // An Escape handler may end and destroy dialogs of the list: walk a copy
  // and skip every entry that has left the list meanwhile.
  const std::vector<CWnd*> snapshot = Dialogs();
  for (CWnd* entry : snapshot) {
    const auto& live = Dialogs();
    // Compares pointers only, so an entry destroyed meanwhile is not dereferenced.
    if (std::find(live.begin(), live.end(), entry) == live.end())
      continue;
    // The list holds plain CWnd pointers, so the class is checked before the downcast.
    if (!entry->IsKindOf(RUNTIME_CLASS(CKeyboardControlledDialog)))
      continue;
    static_cast<CKeyboardControlledDialog*>(entry)->OnEscapeKey();
  }
}

BOOL CKeyboardControlledDialog::RouteKeyDown(UINT key)
{
  switch (key) {
  case VK_ESCAPE:
    return OnEscapeKey();
  case VK_RETURN:
    return OnEnterKey();
  case VK_TAB:
    return OnTabKey();
  case VK_SPACE:
    return OnSpaceKey();
  case VK_LEFT:
    return OnArrowKey(ArrowLeft);
  case VK_UP:
    return OnArrowKey(ArrowUp);
  case VK_RIGHT:
    return OnArrowKey(ArrowRight);
  case VK_DOWN:
    return OnArrowKey(ArrowDown);
  case VK_F1:
    return OnF1Key();
  case VK_F2:
    return OnF2Key();
  case VK_F3:
    return OnF3Key();
  case VK_F4:
    return OnF4Key();
  default:
    return FALSE;
  }
}

BOOL CKeyboardControlledDialog::PreTranslateMessage(MSG* pMsg)
{
  const UINT key = static_cast<UINT>(pMsg->wParam);
  switch (pMsg->message) {
  case WM_KEYDOWN: {
    // The preview comes first: when it returns TRUE, the key's own handler is not called.
    if (OnKeyDownPreview(key))
      return TRUE;
    if (RouteKeyDown(key))
      return TRUE;
    break;
  }
  case WM_KEYUP:
    if (OnKeyUp(key))
      return TRUE;
    break;
  case WM_LBUTTONUP:
    if (OnStylusUp(*pMsg))
      return TRUE;
    break;
  case WM_LBUTTONDOWN:
    if (OnStylusDown(*pMsg))
      return TRUE;
    break;
  default:
    break;
  }
  return CDialog::PreTranslateMessage(pMsg);
}
