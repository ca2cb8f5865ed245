// "ComboBox": a selection field over a list. Simple combo boxes show the
// list below an edit all the time; drop-down combo boxes (with an edit) and
// drop-down lists (without) show it as a pop-up while dropped.
#include <algorithm>

#include "controls/ControlClasses.h"
#include "controls/ControlCommon.h"

namespace win::user::controls {
namespace {

// The ids are given to the child windows at creation. FromChild tells senders apart by window
// handle, not by these ids, because the pop-up form of the list has no child id.
constexpr int kEditId = 1001;
constexpr int kListId = 1000;

// One of these belongs to each combo window. ComboBoxProc attaches it at WM_NCCREATE and detaches
// it at WM_NCDESTROY, so code that sends a notification must check that the window still exists
// before it touches the state again.
struct ComboState {
  HWND edit = nullptr;
  // A child window in the simple form, a separate pop-up in the other two. It holds the items and
  // the current selection; the combo keeps no copy of either.
  HWND list = nullptr;
  bool dropped = false;
  // The selection as it was when the list dropped, which CloseUp puts back on cancel. -1 means
  // nothing was selected.
  int selOnDrop = -1;
  HFONT font = nullptr;
  // Covers the combo and its edit as one unit, so that focus moving between them does not give a
  // second CBN_SETFOCUS.
  bool focused = false;
  bool extendedUI = false;
  // A lower limit, not an exact width: Drop takes the larger of this and the combo's own width, so
  // 0 means as wide as the combo.
  int droppedWidth = 0;
  // Height in pixels of the part that shows the selection. It is 0 until Create sets it, and
  // WM_WINDOWPOSCHANGING relies on that to leave earlier sizes alone.
  int fieldHeight = 0;
  // The most the dropped list may take up, borders not counted; Drop makes a short list smaller.
  int listHeight = 0;
  // The combo fills its own field: the field's changes are not the user's
  // edits and give no CBN_EDITCHANGE / CBN_EDITUPDATE.
  bool filling = false;
};

LRESULT FillField(ComboState* s, WPARAM wParam, LPARAM lParam)
{
  // The edit's notifications during WM_SETTEXT reach FromChild before SendMessageW returns, so the
  // flag has to be set around exactly this call.
  s->filling = true;
  LRESULT r = SendMessageW(s->edit, WM_SETTEXT, wParam, lParam);
  s->filling = false;
  return r;
}

// The form is a number in the low two bits, not a set of flags: CBS_SIMPLE is 1, CBS_DROPDOWN 2
// and CBS_DROPDOWNLIST 3. Compare the whole value; a plain bit test for CBS_SIMPLE would also
// match a drop-down list.
UINT Kind(HWND hwnd) { return StyleOf(hwnd) & 0x3; }
bool IsDropList(HWND hwnd) { return Kind(hwnd) == CBS_DROPDOWNLIST; }
bool IsSimple(HWND hwnd) { return Kind(hwnd) == CBS_SIMPLE; }

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL) > 0 ? GetSystemMetrics(SM_CXVSCROLL) : 16; }

void NotifyCombo(HWND hwnd, UINT code) { Notify(NotifyTarget(hwnd), hwnd, code); }

RECT ButtonRect(HWND hwnd)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  // The simple form has no button. The empty rectangle at the right edge contains no point.
  if (IsSimple(hwnd))
    return RECT{rc.right, rc.top, rc.right, rc.top};
  // With a client width of 100 and a 16 pixel button, left is 100 - 16 - 2 = 82 and right becomes
  // 98. The max keeps the button inside a combo narrower than that.
  rc.left = std::max(rc.left, rc.right - ButtonWidth() - 2);
  rc.top += 2;
  rc.right -= 2;
  rc.bottom -= 2;
  return rc;
}

std::u16string ItemText(const ComboState* s, int index)
{
  // LB_ERR is negative, so an index that is out of range gives an empty string.
  LRESULT len = SendMessageW(s->list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (len < 0)
    return {};
  // The list writes a terminating null after the text, so the buffer must be longer than the
  // reported length. The resize below cuts it to the count actually copied.
  std::u16string text(static_cast<size_t>(len) + 8, u'\0');
  LRESULT got = SendMessageW(s->list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

int CurSel(const ComboState* s) { return static_cast<int>(SendMessageW(s->list, LB_GETCURSEL, 0, 0)); }

// Puts the selected item's text in the field.
void UpdateField(HWND hwnd, ComboState* s)
{
  int sel = CurSel(s);
  if (s->edit) {
    // With no selection the field is emptied rather than left with the old text.
    std::u16string text = sel >= 0 ? ItemText(s, sel) : std::u16string();
    FillField(s, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The new text is selected whole if the user is in the field, so that typing replaces it.
    if (GetFocus() == s->edit)
      SendMessageW(s->edit, EM_SETSEL, 0, -1);
  }
  // A drop-down list has no edit; its text changes on screen through this repaint.
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Layout(HWND hwnd, ComboState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  int width = rc.right - rc.left;
  if (s->edit) {
    // For a width of 100 and a button starting at 82, right is 81 and the edit gets 78 pixels,
    // from 3 to 81. In the simple form it runs to 98.
    int right = IsSimple(hwnd) ? width - 2 : ButtonRect(hwnd).left - 1;
    MoveWindow(s->edit, 3, 3, std::max(0, right - 3), std::max(0, s->fieldHeight - 6), TRUE);
  }
  // The pop-up list is left out here because Drop places it, in screen coordinates, each time it
  // opens.
  if (IsSimple(hwnd) && s->list)
    MoveWindow(s->list, 0, s->fieldHeight, width, std::max(0, static_cast<int>(rc.bottom) - s->fieldHeight), TRUE);
}

int ListItemHeight(const ComboState* s)
{
  // An error or a zero height is raised to 1, so the list height computed in Drop stays positive.
  return std::max(1, static_cast<int>(SendMessageW(s->list, LB_GETITEMHEIGHT, 0, 0)));
}

void Drop(HWND hwnd, ComboState* s)
{
  if (s->dropped || IsSimple(hwnd))
    return;
  // Sent before the items are counted, so an owner that fills the list in its handler gets a list
  // sized for the new items.
  NotifyCombo(hwnd, CBN_DROPDOWN);
  // The handler may have destroyed the combo, and the state with it.
  if (!IsWindow(hwnd))
    return;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  int count = static_cast<int>(SendMessageW(s->list, LB_GETCOUNT, 0, 0));
  int ih = ListItemHeight(s);
  int border = 2 * std::max(1, GetSystemMetrics(SM_CYBORDER));
  // With 16 pixel items, a listHeight of 100 and a border of 2, three items give 48 + 2 = 50 and
  // twenty give 100 + 2 = 102. An empty list still shows one row, 16 + 2 = 18.
  int height = std::max(ih, std::min(s->listHeight, std::max(1, count) * ih)) + border;
  int width = std::max(static_cast<int>(wr.right - wr.left), s->droppedWidth);
  // Must be read before the user can move in the list, since a cancel returns to this value.
  s->selOnDrop = CurSel(s);
  s->dropped = true;
  SendMessageW(s->list, LB_SETTOPINDEX, static_cast<WPARAM>(std::max(0, s->selOnDrop)), 0);
  // SWP_NOACTIVATE keeps the activation and focus where they are, so keys go on reaching the
  // combo. A focus change would run the kill-focus path and close the list again.
  SetWindowPos(s->list, HWND_TOPMOST, wr.left, wr.bottom, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void CloseUp(HWND hwnd, ComboState* s, bool accept)
{
  if (!s->dropped)
    return;
  // Cleared before anything is sent, so that a nested call, for instance from a focus change in a
  // handler, returns at once instead of notifying twice.
  s->dropped = false;
  SetWindowPos(s->list, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (accept) {
    NotifyCombo(hwnd, CBN_SELENDOK);
  } else {
    // On cancel the list and field go back to the state before the drop. A saved -1 clears the
    // selection. No CBN_SELCHANGE is sent for this.
    if (CurSel(s) != s->selOnDrop) {
      SendMessageW(s->list, LB_SETCURSEL, static_cast<WPARAM>(s->selOnDrop), 0);
      UpdateField(hwnd, s);
    }
    NotifyCombo(hwnd, CBN_SELENDCANCEL);
  }
  // CBN_SELENDOK or CBN_SELENDCANCEL may have led the owner to destroy the combo.
  if (!IsWindow(hwnd))
    return;
  NotifyCombo(hwnd, CBN_CLOSEUP);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// A closed combo box moves its selection by keys.
void StepSelection(HWND hwnd, ComboState* s, int target)
{
  int count = static_cast<int>(SendMessageW(s->list, LB_GETCOUNT, 0, 0));
  // std::clamp needs a lower bound no greater than the upper, which count - 1 would break for an
  // empty list.
  if (count == 0)
    return;
  // Callers may pass targets out of range: with 5 items, 2 + 8 = 10 becomes 4 and 2 - 8 = -6
  // becomes 0.
  target = std::clamp(target, 0, count - 1);
  // At either end of the list the key changes nothing, and the owner is not notified.
  if (target == CurSel(s))
    return;
  SendMessageW(s->list, LB_SETCURSEL, static_cast<WPARAM>(target), 0);
  UpdateField(hwnd, s);
  // LB_SETCURSEL sends no notification of its own, so the combo reports the change, after the
  // field already shows it.
  NotifyCombo(hwnd, CBN_SELCHANGE);
}

void KeyDown(HWND hwnd, ComboState* s, WPARAM vk)
{
  // GetKeyState sets the high bit while the key is down, which makes the value negative.
  bool alt = GetKeyState(VK_MENU) < 0;
  if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
    // The same keys open and close the list, and closing this way keeps the new selection.
    if (s->dropped)
      CloseUp(hwnd, s, true);
    else
      Drop(hwnd, s);
    return;
  }
  if (s->dropped) {
    switch (vk) {
    case VK_RETURN:
      CloseUp(hwnd, s, true);
      return;
    case VK_ESCAPE:
      CloseUp(hwnd, s, false);
      return;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
      // The list moves its own selection and reports LBN_SELCHANGE, by which FromChild updates the
      // field. The choice stays open to cancel until the list closes.
      SendMessageW(s->list, WM_KEYDOWN, vk, 0);
      return;
    default:
      return;
    }
  }
  // In the extended interface Down opens the list instead of stepping through it while closed.
  if (s->extendedUI && vk == VK_DOWN && !IsSimple(hwnd)) {
    Drop(hwnd, s);
    return;
  }
  int sel = CurSel(s);
  int count = static_cast<int>(SendMessageW(s->list, LB_GETCOUNT, 0, 0));
  switch (vk) {
  case VK_UP:
  case VK_LEFT:
    // With no selection Up picks the first item; from item 0 the target -1 is clamped back to 0
    // and nothing happens.
    StepSelection(hwnd, s, sel < 0 ? 0 : sel - 1);
    break;
  case VK_DOWN:
  case VK_RIGHT:
    // No selection is -1, so Down picks item 0 without a special case.
    StepSelection(hwnd, s, sel + 1);
    break;
  case VK_PRIOR:
    StepSelection(hwnd, s, sel - 8);
    break;
  case VK_NEXT:
    StepSelection(hwnd, s, sel + 8);
    break;
  case VK_HOME:
    // The forms with an edit leave Home and End alone, as these keys move the caret in text.
    if (IsDropList(hwnd))
      StepSelection(hwnd, s, 0);
    break;
  case VK_END:
    if (IsDropList(hwnd))
      StepSelection(hwnd, s, count - 1);
    break;
  default:
    break;
  }
}

void Paint(HWND hwnd, HDC dc, ComboState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  RECT field{rc.left, rc.top, rc.right, rc.top + s->fieldHeight};
  HBRUSH brush = win::user::SendCtlColor(hwnd, dc, IsDropList(hwnd) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  if (IsSimple(hwnd))
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  FillSolid(dc, field, GetSysColor(COLOR_WINDOW));
  RECT inner = field;
  DrawSunkenBorder(dc, inner);
  bool enabled = IsWindowEnabled(hwnd);
  if (!IsSimple(hwnd)) {
    RECT button = ButtonRect(hwnd);
    // The button is cut to the field, so it cannot reach below it when the window is taller than
    // fieldHeight.
    button.bottom = std::min(button.bottom, field.bottom - 2);
    FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = button;
    DrawEdge(dc, &edge, s->dropped ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    DrawArrow(dc, button, 1, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
    inner.right = button.left;
  }
  // In the other forms the edit child draws the text.
  if (!IsDropList(hwnd))
    return;
  int sel = CurSel(s);
  RECT text = inner;
  InflateRect(&text, -1, -1);
  DWORD style = StyleOf(hwnd);
  if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    // With no selection the id is -1 cast to unsigned and itemData is 0. Owners must expect this,
    // as the field is drawn even when empty.
    dis.itemID = static_cast<UINT>(sel);
    dis.itemAction = ODA_DRAWENTIRE;
    // ODS_COMBOBOXEDIT tells the owner that it draws the field and not a row of the list. The
    // field shows as selected while it has the focus and the list is closed.
    dis.itemState =
        ODS_COMBOBOXEDIT | (s->focused && !s->dropped ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = text;
    dis.itemData =
        sel >= 0 ? static_cast<ULONG_PTR>(SendMessageW(s->list, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0)) : 0;
    HWND target = NotifyTarget(hwnd);
    if (target)
      SendMessageW(target, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  Selected font(dc, s->font ? s->font : DefaultFont());
  // Takes over a text colour put into the DC during SendCtlColor. The highlight colour replaces
  // it, and the grey of a disabled combo, tested last, replaces both.
  COLORREF color = GetTextColor(dc);
  (void)brush;
  if (s->focused && !s->dropped) {
    FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
    color = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  if (!enabled)
    color = GetSysColor(COLOR_GRAYTEXT);
  SetTextColor(dc, color);
  SetBkMode(dc, TRANSPARENT);
  if (sel >= 0) {
    std::u16string label = ItemText(s, sel);
    RECT tr = text;
    tr.left += 2;
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if (s->focused && !s->dropped)
    DrawFocusRect(dc, &text);
}

LRESULT Create(HWND hwnd, ComboState* s, const CREATESTRUCTW* cs)
{
  DWORD style = static_cast<DWORD>(cs->style);
  s->fieldHeight = LineHeight(s->font) + 8;
  // The height asked for covers field and list: 120 with a 24 pixel field leaves 96 for the list.
  // A height too small for both, such as 20, falls back to one field height.
  s->listHeight = std::max(s->fieldHeight, cs->cy - s->fieldHeight);
  DWORD listStyle = LBS_COMBOBOX | LBS_NOTIFY | WS_BORDER | WS_VSCROLL;
  if (style & CBS_SORT)
    listStyle |= LBS_SORT;
  if (style & CBS_HASSTRINGS)
    listStyle |= LBS_HASSTRINGS;
  if (style & CBS_OWNERDRAWFIXED)
    listStyle |= LBS_OWNERDRAWFIXED;
  if (style & CBS_OWNERDRAWVARIABLE)
    listStyle |= LBS_OWNERDRAWVARIABLE;
  if (style & CBS_DISABLENOSCROLL)
    listStyle |= LBS_DISABLENOSCROLL;
  if (style & CBS_NOINTEGRALHEIGHT)
    listStyle |= LBS_NOINTEGRALHEIGHT;
  if ((style & 0x3) == CBS_SIMPLE) {
    s->list = CreateWindowExW(0, kComboListClass, u"", listStyle | WS_CHILD | WS_VISIBLE, 0, s->fieldHeight, cs->cx,
                              std::max(0, cs->cy - s->fieldHeight), hwnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), cs->hInstance, nullptr);
  } else {
    // As a pop-up the list can reach beyond the combo and its parent. The combo is its owner here,
    // not its parent, and the menu argument must be null because for a pop-up it would mean a real
    // menu.
    s->list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kComboListClass, u"", listStyle | WS_POPUP, 0, 0,
                              cs->cx, s->listHeight, hwnd, nullptr, cs->hInstance, nullptr);
  }
  // Returning -1 from WM_CREATE makes the creation of the combo itself fail.
  if (!s->list)
    return -1;
  SendMessageW(s->list, LBX_SETOWNER, reinterpret_cast<WPARAM>(hwnd), 0);
  if ((style & 0x3) != CBS_DROPDOWNLIST) {
    DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    if (style & CBS_UPPERCASE)
      editStyle |= ES_UPPERCASE;
    if (style & CBS_LOWERCASE)
      editStyle |= ES_LOWERCASE;
    // The size of 10 by 10 is a placeholder; Layout below sets the real one.
    s->edit = CreateWindowExW(0, u"Edit", u"", editStyle, 3, 3, 10, 10, hwnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), cs->hInstance, nullptr);
    if (!s->edit)
      return -1;
    SendMessageW(s->edit, EDX_SETCOMBO, reinterpret_cast<WPARAM>(hwnd), 0);
  }
  // Drop-down forms are as high as their field; the template's height is
  // the list's.
  if ((style & 0x3) != CBS_SIMPLE)
    SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, s->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Called directly because the simple form is not resized above and so gets no WM_SIZE from it.
  Layout(hwnd, s);
  return 0;
}

LRESULT FromChild(HWND hwnd, ComboState* s, WPARAM wParam, LPARAM lParam)
{
  HWND from = reinterpret_cast<HWND>(lParam);
  WORD code = HIWORD(wParam);
  if (from && from == s->edit) {
    switch (code) {
    case EN_CHANGE:
      if (!s->filling)
        NotifyCombo(hwnd, CBN_EDITCHANGE);
      break;
    case EN_UPDATE:
      if (!s->filling)
        NotifyCombo(hwnd, CBN_EDITUPDATE);
      break;
    case EN_SETFOCUS:
      if (!s->focused) {
        s->focused = true;
        NotifyCombo(hwnd, CBN_SETFOCUS);
      }
      break;
    case EN_KILLFOCUS: {
      // Focus that went to the combo or its list has not left the control. Anywhere else cancels
      // an open list before the loss is reported.
      HWND focus = GetFocus();
      if (focus != hwnd && focus != s->list) {
        CloseUp(hwnd, s, false);
        s->focused = false;
        NotifyCombo(hwnd, CBN_KILLFOCUS);
      }
      break;
    }
    default:
      break;
    }
    return 0;
  }
  if (from && from == s->list) {
    switch (code) {
    case LBN_SELCHANGE:
      // The field is filled first, so a handler of CBN_SELCHANGE that reads the text gets the new
      // item.
      UpdateField(hwnd, s);
      NotifyCombo(hwnd, CBN_SELCHANGE);
      break;
    case LBN_DBLCLK:
      NotifyCombo(hwnd, CBN_DBLCLK);
      break;
    default:
      break;
    }
  }
  return 0;
}

LRESULT ForwardToList(HWND hwnd, ComboState* s, UINT lbMessage, WPARAM wParam, LPARAM lParam, bool refresh)
{
  // The result goes back unchanged, which works because the LB_ and CB_ error codes have the same
  // values. A refresh repaints the combo but does not refill the edit.
  LRESULT r = SendMessageW(s->list, lbMessage, wParam, lParam);
  if (refresh)
    InvalidateRect(hwnd, nullptr, TRUE);
  return r;
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  // Messages that come before WM_NCCREATE find no state and go to the default procedure.
  if (msg == WM_NCCREATE)
    AttachState<ComboState>(hwnd);
  ComboState* s = StateOf<ComboState>(hwnd);
  if (!s)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_CREATE:
    return Create(hwnd, s, reinterpret_cast<const CREATESTRUCTW*>(lParam));
  case WM_DESTROY:
    // The system destroys the simple form's list as a child window. The pop-up is not a child, so
    // it is destroyed here.
    if (s->list && !IsSimple(hwnd))
      DestroyWindow(s->list);
    s->list = nullptr;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_NCDESTROY:
    DetachState<ComboState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_GETDLGCODE: {
    LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    const MSG* m = reinterpret_cast<const MSG*>(lParam);
    // While the list is open the combo claims Enter and Escape, which a dialog would otherwise use
    // for its default and cancel buttons. KeyDown then closes the list with them.
    if (m && m->message == WM_KEYDOWN && s->dropped && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
      code |= DLGC_WANTMESSAGE;
    return code;
  }
  case WM_WINDOWPOSCHANGING: {
    // A drop-down form stays as high as its field: a taller size is the
    // dropped list's height (the field plus the list), as callers and
    // templates give it.
    auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
    // Asking for 200 with a 24 pixel field stores a listHeight of 176 and leaves the window at 24.
    // A height below the field's is raised to it and does not change the list.
    if (wp && !IsSimple(hwnd) && !(wp->flags & SWP_NOSIZE) && s->fieldHeight > 0 && wp->cy != s->fieldHeight) {
      if (wp->cy > s->fieldHeight)
        s->listHeight = std::max(s->fieldHeight, wp->cy - s->fieldHeight);
      wp->cy = s->fieldHeight;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  case WM_SIZE:
    Layout(hwnd, s);
    return 0;
  case WM_ENABLE:
    if (s->edit)
      EnableWindow(s->edit, static_cast<BOOL>(wParam));
    if (s->list)
      EnableWindow(s->list, static_cast<BOOL>(wParam));
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case WM_ERASEBKGND:
    // Reports the background as erased, since Paint fills the field itself and a separate erase
    // would flicker.
    return 1;
  case WM_PAINT:
  case WM_PRINTCLIENT: {
    // WM_PRINTCLIENT brings its own device context in wParam; 0 marks an ordinary paint.
    PaintScope paint(hwnd, msg == WM_PRINTCLIENT ? wParam : 0);
    Paint(hwnd, paint.dc(), s);
    return 0;
  }
  case WM_SETFONT:
    s->font = reinterpret_cast<HFONT>(wParam);
    if (s->edit)
      SendMessageW(s->edit, WM_SETFONT, wParam, lParam);
    if (s->list)
      SendMessageW(s->list, WM_SETFONT, wParam, lParam);
    // Must be stored before SetWindowPos: WM_WINDOWPOSCHANGING forces the height to fieldHeight,
    // and with the old value it would undo the resize.
    s->fieldHeight = LineHeight(s->font) + 8;
    if (!IsSimple(hwnd)) {
      RECT wr;
      GetWindowRect(hwnd, &wr);
      SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, s->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Layout(hwnd, s);
    if (LOWORD(lParam))
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(s->font);
  case WM_SETTEXT:
    DefWindowProcW(hwnd, msg, wParam, lParam);
    if (s->edit)
      return FillField(s, wParam, lParam);
    {
      // A drop-down list can show nothing but its items, so the text has to match one exactly. The
      // start index -1 searches from the first item.
      LRESULT found = SendMessageW(s->list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
      if (found == LB_ERR)
        return CB_ERR;
      SendMessageW(s->list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
      UpdateField(hwnd, s);
      return TRUE;
    }
  case WM_GETTEXT:
    if (s->edit)
      return SendMessageW(s->edit, WM_GETTEXT, wParam, lParam);
    return CopyOut(CurSel(s) >= 0 ? ItemText(s, CurSel(s)) : std::u16string(), reinterpret_cast<LPWSTR>(lParam),
                   wParam);
  case WM_GETTEXTLENGTH:
    if (s->edit)
      return SendMessageW(s->edit, WM_GETTEXTLENGTH, 0, 0);
    return CurSel(s) >= 0 ? static_cast<LRESULT>(ItemText(s, CurSel(s)).size()) : 0;
  case WM_SETFOCUS:
    if (s->edit) {
      // The focus is passed on, and CBN_SETFOCUS follows when the edit's EN_SETFOCUS reaches
      // FromChild.
      SetFocus(s->edit);
      return 0;
    }
    if (!s->focused) {
      s->focused = true;
      NotifyCombo(hwnd, CBN_SETFOCUS);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case WM_KILLFOCUS: {
    // With an edit, EN_KILLFOCUS in FromChild decides whether the control has lost the focus.
    if (s->edit)
      return 0;
    HWND to = reinterpret_cast<HWND>(wParam);
    if (to == s->list)
      return 0;
    CloseUp(hwnd, s, false);
    if (!IsWindow(hwnd))
      return 0;
    s->focused = false;
    InvalidateRect(hwnd, nullptr, TRUE);
    NotifyCombo(hwnd, CBN_KILLFOCUS);
    return 0;
  }
  case WM_COMMAND:
    return FromChild(hwnd, s, wParam, lParam);
  case CBX_LISTCHOSEN:
    CloseUp(hwnd, s, true);
    // The notifications sent by CloseUp may have ended the window. If not, the focus returns to
    // the part that takes keys.
    if (IsWindow(hwnd))
      SetFocus(s->edit ? s->edit : hwnd);
    return 0;
  case WM_KEYDOWN:
    KeyDown(hwnd, s, wParam);
    return 0;
  case WM_SYSKEYDOWN:
    // Keys pressed with Alt arrive as WM_SYSKEYDOWN. Alt with an arrow is passed on as F4 to
    // toggle the list, while Alt+F4 itself still goes to the default procedure.
    if (wParam == VK_DOWN || wParam == VK_UP) {
      KeyDown(hwnd, s, VK_F4);
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_CHAR:
    if (IsDropList(hwnd))
      SendMessageW(s->list, WM_CHAR, wParam, lParam);
    return 0;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: {
    if (IsSimple(hwnd))
      return 0;
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT button = ButtonRect(hwnd);
    // With an edit the list opens from the button alone; in a drop-down list the whole field acts
    // as the button.
    if (!IsDropList(hwnd) && !PtInRect(&button, pt))
      return 0;
    HWND focusTarget = s->edit ? s->edit : hwnd;
    // The focus is taken before the list drops, and its notifications can destroy the window,
    // hence the check that follows.
    if (GetFocus() != focusTarget)
      SetFocus(focusTarget);
    if (!IsWindow(hwnd))
      return 0;
    if (s->dropped)
      CloseUp(hwnd, s, true);
    else
      Drop(hwnd, s);
    return 0;
  }
  case CB_ADDSTRING:
    return ForwardToList(hwnd, s, LB_ADDSTRING, wParam, lParam, false);
  case CB_INSERTSTRING:
    return ForwardToList(hwnd, s, LB_INSERTSTRING, wParam, lParam, false);
  case CB_DELETESTRING: {
    LRESULT r = ForwardToList(hwnd, s, LB_DELETESTRING, wParam, lParam, true);
    return r;
  }
  case CB_RESETCONTENT:
    SendMessageW(s->list, LB_RESETCONTENT, 0, 0);
    if (s->edit)
      FillField(s, 0, reinterpret_cast<LPARAM>(u""));
    InvalidateRect(hwnd, nullptr, TRUE);
    return CB_OKAY;
  case CB_GETCOUNT:
    return ForwardToList(hwnd, s, LB_GETCOUNT, 0, 0, false);
  case CB_GETLBTEXT:
    return ForwardToList(hwnd, s, LB_GETTEXT, wParam, lParam, false);
  case CB_GETLBTEXTLEN:
    return ForwardToList(hwnd, s, LB_GETTEXTLEN, wParam, lParam, false);
  case CB_FINDSTRING:
    return ForwardToList(hwnd, s, LB_FINDSTRING, wParam, lParam, false);
  case CB_FINDSTRINGEXACT:
    return ForwardToList(hwnd, s, LB_FINDSTRINGEXACT, wParam, lParam, false);
  case CB_GETITEMDATA:
    return ForwardToList(hwnd, s, LB_GETITEMDATA, wParam, lParam, false);
  case CB_SETITEMDATA:
    return ForwardToList(hwnd, s, LB_SETITEMDATA, wParam, lParam, true);
  case CB_GETTOPINDEX:
    return ForwardToList(hwnd, s, LB_GETTOPINDEX, wParam, lParam, false);
  case CB_SETTOPINDEX:
    return ForwardToList(hwnd, s, LB_SETTOPINDEX, wParam, lParam, false);
  case CB_INITSTORAGE:
    return ForwardToList(hwnd, s, LB_INITSTORAGE, wParam, lParam, false);
  case CB_SETHORIZONTALEXTENT:
    return ForwardToList(hwnd, s, LB_SETHORIZONTALEXTENT, wParam, lParam, false);
  case CB_GETHORIZONTALEXTENT:
    return ForwardToList(hwnd, s, LB_GETHORIZONTALEXTENT, wParam, lParam, false);
  case CB_GETCURSEL:
    return CurSel(s);
  case CB_SETCURSEL: {
    LRESULT r = SendMessageW(s->list, LB_SETCURSEL, wParam, 0);
    // Runs even when the list returns LB_ERR, which it also does for the valid index -1 that
    // clears the selection. A change made by the program sends no CBN_SELCHANGE.
    UpdateField(hwnd, s);
    return r;
  }
  case CB_SELECTSTRING: {
    LRESULT r = SendMessageW(s->list, LB_SELECTSTRING, wParam, lParam);
    // A search without a match leaves the field as it was.
    if (r != LB_ERR)
      UpdateField(hwnd, s);
    return r;
  }
  case CB_SHOWDROPDOWN:
    // Hiding the list by message counts as a cancel and restores the selection from before the
    // drop.
    if (wParam)
      Drop(hwnd, s);
    else
      CloseUp(hwnd, s, false);
    return TRUE;
  case CB_GETDROPPEDSTATE:
    return s->dropped ? TRUE : FALSE;
  case CB_GETDROPPEDCONTROLRECT: {
    auto* r = reinterpret_cast<RECT*>(lParam);
    if (!r)
      return CB_ERR;
    GetWindowRect(hwnd, r);
    // Uses the full listHeight whether or not the list is open: a field of 24 and a list of 96
    // give 120. The list on screen may be shorter when it has few items.
    if (!IsSimple(hwnd))
      r->bottom = r->top + s->fieldHeight + s->listHeight;
    return CB_OKAY;
  }
  case CB_SETDROPPEDWIDTH:
    // An open list keeps its width; the value is used at the next drop.
    s->droppedWidth = static_cast<int>(wParam);
    return s->droppedWidth;
  case CB_GETDROPPEDWIDTH: {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    return std::max(static_cast<int>(wr.right - wr.left), s->droppedWidth);
  }
  case CB_SETEXTENDEDUI:
    s->extendedUI = wParam != 0;
    return CB_OKAY;
  case CB_GETEXTENDEDUI:
    return s->extendedUI;
  case CB_SETITEMHEIGHT:
    // Item -1 stands for the field; other values are passed to the list as its items.
    if (static_cast<int>(wParam) == -1) {
      if (static_cast<int>(lParam) <= 0)
        return CB_ERR;
      // Stored before SetWindowPos for the same reason as in WM_SETFONT.
      s->fieldHeight = static_cast<int>(lParam);
      if (!IsSimple(hwnd)) {
        RECT wr;
        GetWindowRect(hwnd, &wr);
        SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, s->fieldHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      Layout(hwnd, s);
      return CB_OKAY;
    }
    return ForwardToList(hwnd, s, LB_SETITEMHEIGHT, wParam, lParam, true);
  case CB_GETITEMHEIGHT:
    if (static_cast<int>(wParam) == -1)
      return s->fieldHeight;
    return ForwardToList(hwnd, s, LB_GETITEMHEIGHT, wParam, 0, false);
  case CB_GETEDITSEL:
    if (!s->edit)
      return CB_ERR;
    return SendMessageW(s->edit, EM_GETSEL, wParam, lParam);
  case CB_SETEDITSEL:
    if (!s->edit)
      return CB_ERR;
    // Start and end are packed as two 16-bit halves. The signed cast keeps 0xFFFF as -1, so a
    // start of 0 with an end of -1 still selects all the text.
    SendMessageW(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<int16_t>(LOWORD(lParam))),
                 static_cast<LPARAM>(static_cast<int16_t>(HIWORD(lParam))));
    return TRUE;
  case CB_LIMITTEXT:
    if (!s->edit)
      return CB_ERR;
    // EM_LIMITTEXT gives no result of its own, so success is reported here.
    SendMessageW(s->edit, EM_LIMITTEXT, wParam, 0);
    return TRUE;
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::controls
