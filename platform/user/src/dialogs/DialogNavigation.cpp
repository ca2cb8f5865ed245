// The dialog manager's keyboard: tab order, groups, Enter and Escape,
// mnemonics, and IsDialogMessage that applies them.
#include <vector>

#include "dialogs/DialogInfo.h"
#include "win/codepage.h"

namespace win::user::dialogs {
namespace {

// Works out where the keyboard goes in a dialog and turns keys into focus moves and commands.
// IsDialogMessageW takes each message from a loop, asks the target control which keys it wants,
// and handles the rest: Tab and arrows through the two GetNextDlg functions, letters through
// HandleMnemonic, Enter through PressEnter. Focus moves are sent to the dialog as WM_NEXTDLGCTL,
// so its procedure can step in. Nothing is cached; each search walks the window tree anew and
// follows changes in visibility, state or order.
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)); }

bool Usable(HWND hwnd) { return IsWindowVisible(hwnd) && IsWindowEnabled(hwnd); }

// The controls of a dialog in tab order: its children in z-order, the
// children of WS_EX_CONTROLPARENT children in their place.
void CollectControls(HWND parent, std::vector<HWND>& out)
{
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // A hidden or disabled container is listed itself instead of being opened. It then fails the
    // usability tests, so its children are passed over with it.
    if ((ExStyleOf(child) & WS_EX_CONTROLPARENT) && Usable(child))
      CollectControls(child, out);
    else
      out.push_back(child);
  }
}

bool IsTabStop(HWND hwnd) { return (StyleOf(hwnd) & WS_TABSTOP) && Usable(hwnd); }

// The dialog a control belongs to for the group rules: its parent.
HWND GroupParent(HWND dialog, HWND control)
{
  if (!control)
    return dialog;
  HWND parent = GetParent(control);
  return parent ? parent : dialog;
}

// Finds the control whose text has `ch` after an '&'.
HWND FindMnemonic(HWND dialog, char16_t ch)
{
  std::vector<HWND> controls;
  CollectControls(dialog, controls);
  char16_t want = win::ToUpper(ch);
  for (HWND c : controls) {
    if (!Usable(c))
      continue;
    LRESULT code = SendMessageW(c, WM_GETDLGCODE, 0, 0);
    // Only labels and buttons have mnemonics; an '&' in the text of an edit means nothing.
    if (!(code & (DLGC_STATIC | DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_RADIOBUTTON)))
      continue;
    char16_t text[256] = {};
    InternalGetWindowText(c, text, 256);
    for (int i = 0; text[i] && text[i + 1]; ++i) {
      if (text[i] != u'&')
        continue;
      // A doubled '&' is a literal one, so both are skipped. "Save && E&xit" matches only X.
      if (text[i + 1] == u'&') {
        ++i;
        continue;
      }
      if (win::ToUpper(text[i + 1]) == want)
        return c;
      // The first single '&' decides; later ones in the same text are ignored.
      break;
    }
  }
  return nullptr;
}

// Returns true when some control has the mnemonic, even if no focus moves, and the caller then
// does not dispatch the character.
bool HandleMnemonic(HWND dialog, char16_t ch)
{
  HWND target = FindMnemonic(dialog, ch);
  if (!target)
    return false;
  LRESULT code = SendMessageW(target, WM_GETDLGCODE, 0, 0);
  if (code & DLGC_STATIC) {
    // A label moves on to the control that follows it.
    HWND next = GetNextDlgTabItem(dialog, target, FALSE);
    if (next)
      SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
    return true;
  }
  if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
    // A push button is pressed without taking the focus, by sending its command straight to the
    // dialog.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(target), BN_CLICKED), reinterpret_cast<LPARAM>(target));
    return true;
  }
  // Radio buttons and check boxes get the focus first, then the click.
  SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
  SendMessageW(target, BM_CLICK, 0, 0);
  return true;
}

// Tries the focused push button, then the default id, then IDOK.
void PressEnter(HWND dialog)
{
  HWND focus = GetFocus();
  if (focus && IsChild(dialog, focus) && IsWindowEnabled(focus) &&
      (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED), reinterpret_cast<LPARAM>(focus));
    return;
  }
  LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
  if (HIWORD(def) == DC_HASDEFID) {
    HWND button = GetDlgItem(dialog, LOWORD(def));
    // A disabled default button swallows Enter. An id without a control still sends its command,
    // with a null handle.
    if (!button || IsWindowEnabled(button))
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(LOWORD(def), BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return;
  }
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

}  // namespace

}  // namespace win::user::dialogs

namespace dlg = win::user::dialogs;

extern "C" HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
  if (!IsWindow(hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::vector<HWND> controls;
  dlg::CollectControls(hDlg, controls);
  if (controls.empty())
    return nullptr;
  size_t n = controls.size();
  // n stands for not found, which covers both a null hCtl and one that is not in the list.
  size_t start = n;
  for (size_t i = 0; i < n; ++i)
    if (controls[i] == hCtl)
      start = i;
  if (start == n) {
    // No current control: the first (or last) tab stop.
    for (size_t k = 0; k < n; ++k) {
      HWND c = controls[bPrevious ? n - 1 - k : k];
      if (dlg::IsTabStop(c))
        return c;
    }
    return nullptr;
  }
  // Steps around the ring once and reaches the starting control last. With 4 controls and start 1,
  // going back visits 0, 3, 2, then 1; adding n keeps the unsigned index from going below zero.
  for (size_t k = 1; k <= n; ++k) {
    size_t i = bPrevious ? (start + n - k) % n : (start + k) % n;
    if (dlg::IsTabStop(controls[i]))
      return controls[i];
  }
  return hCtl;
}

extern "C" HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
  if (!IsWindow(hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Groups stay among the control's own siblings; unlike the tab order, nested containers are not
  // opened.
  HWND parent = dlg::GroupParent(hDlg, hCtl);
  std::vector<HWND> siblings;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    siblings.push_back(c);
  if (siblings.empty())
    return nullptr;
  size_t n = siblings.size();
  size_t at = 0;
  bool found = false;
  for (size_t i = 0; i < n; ++i)
    if (siblings[i] == hCtl) {
      at = i;
      found = true;
    }
  // Without a current control the first usable child is taken, in either direction.
  if (!found) {
    for (HWND c : siblings)
      if (dlg::Usable(c))
        return c;
    return nullptr;
  }
  // The group: from the last WS_GROUP control at or before this one up to
  // the next WS_GROUP control.
  size_t first = at;
  while (first > 0 && !(dlg::StyleOf(siblings[first]) & WS_GROUP))
    --first;
  size_t end = first + 1;
  while (end < n && !(dlg::StyleOf(siblings[end]) & WS_GROUP))
    ++end;
  size_t size = end - first;
  // With WS_GROUP on siblings 2 and 5 and the control at 3, first is 2, end 5 and size 3: forward
  // visits 4 then 2, back visits 2 then 4. The control itself is left out and returned only when
  // no other is usable.
  for (size_t k = 1; k < size; ++k) {
    size_t offset = at - first;
    size_t i = first + (bPrevious ? (offset + size - k) % size : (offset + k) % size);
    if (dlg::Usable(siblings[i]))
      return siblings[i];
  }
  return hCtl;
}

// TRUE means the message is used up, dispatched here if need be, so the caller must not dispatch
// it again. FALSE leaves it to the caller, as for windows outside the dialog.
extern "C" BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg)
{
  if (!lpMsg || !IsWindow(hDlg))
    return FALSE;
  if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd))
    return FALSE;
  if (CallMsgFilterW(lpMsg, MSGF_DIALOGBOX))
    return TRUE;
  HWND target = lpMsg->hwnd;
  // The control sees the message itself, so it can claim this one with DLGC_WANTMESSAGE; a claimed
  // message skips all dialog keys and is dispatched.
  LRESULT code = SendMessageW(target, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(lpMsg));
  // Asking the control runs its code, which may have destroyed the dialog.
  if (!IsWindow(hDlg))
    return TRUE;
  if (!(code & DLGC_WANTMESSAGE)) {
    switch (lpMsg->message) {
    case WM_KEYDOWN:
      switch (lpMsg->wParam) {
      case VK_TAB:
        if (!(code & DLGC_WANTTAB)) {
          // A zero lParam makes wParam the direction: 1 goes back when Shift is down.
          SendMessageW(hDlg, WM_NEXTDLGCTL, (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0, 0);
          return TRUE;
        }
        break;
      case VK_RIGHT:
      case VK_DOWN:
      case VK_LEFT:
      case VK_UP:
        if (!(code & DLGC_WANTARROWS)) {
          BOOL previous = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
          // With the dialog itself as target there is no current control, so the search starts
          // from the first child.
          HWND next = GetNextDlgGroupItem(hDlg, target == hDlg ? nullptr : target, previous);
          if (next)
            SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
          return TRUE;
        }
        break;
      case VK_ESCAPE:
      case VK_CANCEL:
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDCANCEL)));
        return TRUE;
      case VK_RETURN:
      case VK_EXECUTE:
        dlg::PressEnter(hDlg);
        return TRUE;
      default:
        break;
      }
      break;
    case WM_CHAR:
      // A control that wants characters gets plain letters as input, not as mnemonics.
      if (code & DLGC_WANTCHARS)
        break;
      if (lpMsg->wParam == u'\t' && (code & DLGC_WANTTAB))
        break;
      if (dlg::HandleMnemonic(hDlg, static_cast<char16_t>(lpMsg->wParam)))
        return TRUE;
      break;
    // Letters typed with Alt are tried without asking for DLGC_WANTCHARS, so mnemonics work while
    // an edit has the focus.
    case WM_SYSCHAR:
      if (dlg::HandleMnemonic(hDlg, static_cast<char16_t>(lpMsg->wParam)))
        return TRUE;
      break;
    default:
      break;
    }
  }
  // A key not used above is translated, and the WM_CHAR this posts comes back through here for the
  // mnemonic test.
  TranslateMessage(lpMsg);
  DispatchMessageW(lpMsg);
  return TRUE;
}
