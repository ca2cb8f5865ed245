// Dialogs from templates: creation in dialog units, modal loops and
// EndDialog, the dialog class's procedure DefDlgProc, and the base units.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/DialogInfo.h"
#include "dialogs/DialogTemplateReader.h"
#include "win/codepage.h"

namespace win::user::dialogs {
namespace {

// Builds dialog windows from parsed templates, runs them modally and answers the messages their
// dialog procedures leave alone. The exported create and box functions parse a template and hand
// it to CreateFromTemplate, which scales it by its font's base units, makes the controls and sends
// WM_INITDIALOG; RunModal adds a message loop around that. A DialogInfo hung on the window as a
// property ties the parts together: it holds font, units, default button and saved focus, and is
// freed at WM_NCDESTROY. EndDialog only marks the end there and in the loop's ModalState; the loop
// then destroys the window.
constexpr const char16_t* kInfoProp = u"win.user.Dialog";

HFONT SystemFont() { return static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

LRESULT DialogCode(HWND hwnd) { return SendMessageW(hwnd, WM_GETDLGCODE, 0, 0); }

// The push buttons of the dialog that look default except `keep`, back to
// plain push buttons.
void ClearDefaultLook(HWND dialog, HWND keep)
{
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child != keep && (DialogCode(child) & DLGC_DEFPUSHBUTTON))
      SendMessageW(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
}

// Moves the default look to match the control in `focus`, whose dialog code the caller passes in.
// It does not ask for the actual focus, so SetDialogFocus can call it before the focus has moved.
void UpdateDefaultLook(HWND dialog, HWND focus, LRESULT code)
{
  DialogInfo* info = InfoOf(dialog);
  if (code & (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON)) {
    // A focused push button is the one Enter presses, and looks so.
    ClearDefaultLook(dialog, focus);
    if (code & DLGC_UNDEFPUSHBUTTON)
      SendMessageW(focus, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    return;
  }
  // Away from push buttons the look returns to the button of defId. With defId 0 or no such item
  // `def` is null, and the next call then clears the look from every child that has it.
  HWND def = info && info->defId ? GetDlgItem(dialog, static_cast<int>(info->defId)) : nullptr;
  ClearDefaultLook(dialog, def);
  if (def && (DialogCode(def) & DLGC_UNDEFPUSHBUTTON))
    SendMessageW(def, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

HWND FindDefaultButton(HWND dialog)
{
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (DialogCode(child) & DLGC_DEFPUSHBUTTON)
      return child;
  return nullptr;
}

// A focus outside the dialog leaves the earlier savedFocus as it was, so a deactivation that comes
// after the focus has left loses nothing.
void SaveFocus(HWND dialog)
{
  DialogInfo* info = InfoOf(dialog);
  HWND focus = GetFocus();
  if (info && focus && IsChild(dialog, focus))
    info->savedFocus = focus;
}

void RestoreFocus(HWND dialog)
{
  DialogInfo* info = InfoOf(dialog);
  // A minimized dialog keeps savedFocus for the activation that follows its restoring.
  if (!info || IsIconic(dialog))
    return;
  // A control hidden or disabled since cannot take the keys back.
  HWND focus = info->savedFocus;
  if (!focus || !IsWindow(focus) || !IsChild(dialog, focus) || !IsWindowVisible(focus) || !IsWindowEnabled(focus)) {
    focus = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (!focus)
      focus = GetNextDlgGroupItem(dialog, nullptr, FALSE);
  }
  if (focus)
    SetDialogFocus(dialog, focus);
  // The saved control serves once; until SaveFocus runs again, a restore goes to the first tab
  // stop.
  info->savedFocus = nullptr;
}

// Whether DefDlgProc gives the dialog procedure's own answer for a
// message (the rest answer through DWLP_MSGRESULT).
bool AnswersDirectly(UINT msg)
{
  switch (msg) {
  case WM_COMPAREITEM:
  case WM_VKEYTOITEM:
  case WM_CHARTOITEM:
  case WM_QUERYDRAGICON:
  case WM_INITDIALOG:
  // The WM_CTLCOLOR messages answer with a brush handle, which the dialog procedure returns as its
  // own result.
  case WM_CTLCOLORMSGBOX:
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORLISTBOX:
  case WM_CTLCOLORBTN:
  case WM_CTLCOLORDLG:
  case WM_CTLCOLORSCROLLBAR:
  case WM_CTLCOLORSTATIC:
    return true;
  default:
    return false;
  }
}

// Runs after the dialog procedure has returned 0 for the message. The info can be null here, since
// DefDlgProcW also sends a few messages of windows without one this way.
LRESULT DefaultProcessing(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
  DialogInfo* info = InfoOf(hDlg);
  switch (msg) {
  case WM_ERASEBKGND: {
    HDC dc = reinterpret_cast<HDC>(wParam);
    // The dialog asks itself for the brush, so a dialog procedure that answers WM_CTLCOLORDLG also
    // colours the background; otherwise the case below supplies the button face.
    HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageW(hDlg, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hDlg)));
    if (!brush)
      brush = GetSysColorBrush(COLOR_BTNFACE);
    RECT rc;
    GetClientRect(hDlg, &rc);
    FillRect(dc, &rc, brush);
    return 1;
  }
  case WM_CTLCOLORDLG:
    SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
    SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  case WM_SHOWWINDOW:
    if (!wParam)
      SaveFocus(hDlg);
    return DefWindowProcW(hDlg, msg, wParam, lParam);
  case WM_ACTIVATE:
    if (LOWORD(wParam) != WA_INACTIVE)
      RestoreFocus(hDlg);
    else
      SaveFocus(hDlg);
    // DefWindowProc is left out because its handling of activation gives the focus to the dialog
    // window itself, undoing RestoreFocus.
    return 0;
  case WM_SETFOCUS:
    RestoreFocus(hDlg);
    return 0;
  case WM_CLOSE: {
    HWND cancel = GetDlgItem(hDlg, IDCANCEL);
    // Closing is only a request: it becomes a posted Cancel command that the dialog procedure
    // decides on. A disabled Cancel button blocks it, while a dialog without one still gets the
    // command, with a null control handle.
    if (!cancel || IsWindowEnabled(cancel))
      PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
    return 0;
  }
  case DM_GETDEFID: {
    if (!info || info->ended)
      return 0;
    // An id set by the template or DM_SETDEFID wins over the look, which may be on a focused
    // button for the moment. The id goes in the low word and DC_HASDEFID in the high word, as
    // PressEnter reads them.
    if (info->defId)
      return MAKELRESULT(info->defId, DC_HASDEFID);
    HWND def = FindDefaultButton(hDlg);
    if (def)
      return MAKELRESULT(GetDlgCtrlID(def), DC_HASDEFID);
    return 0;
  }
  case DM_SETDEFID:
    if (!info)
      return FALSE;
    info->defId = static_cast<UINT>(wParam);
    {
      HWND focus = GetFocus();
      // A focus outside the dialog counts as code 0, so the look goes to the new default button; a
      // focused push button inside keeps it.
      LRESULT code = focus && IsChild(hDlg, focus) ? DialogCode(focus) : 0;
      UpdateDefaultLook(hDlg, focus, code);
    }
    return TRUE;
  case DM_REPOSITION:
    return 0;
  case WM_NEXTDLGCTL: {
    HWND target;
    // A nonzero low word of lParam means wParam is the control's handle; with zero, wParam is the
    // direction, nonzero for the previous tab stop.
    if (LOWORD(lParam)) {
      target = reinterpret_cast<HWND>(wParam);
    } else {
      HWND focus = GetFocus();
      if (focus && !IsChild(hDlg, focus))
        focus = nullptr;
      target = GetNextDlgTabItem(hDlg, focus, wParam != 0);
    }
    if (target && IsWindow(target))
      SetDialogFocus(hDlg, target);
    return 0;
  }
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(info ? info->font : nullptr);
  case WM_NCDESTROY: {
    // The default processing runs while the info and its font still exist; ReleaseInfo comes after
    // it, at the window's last message.
    LRESULT r = DefWindowProcW(hDlg, msg, wParam, lParam);
    ReleaseInfo(hDlg);
    return r;
  }
  default:
    return DefWindowProcW(hDlg, msg, wParam, lParam);
  }
}

struct CreatedFont {
  HFONT font = nullptr;
  bool owned = false;
};

// Picks the dialog's font and says whether it must be deleted later. Stock fonts come back as not
// owned, and ReleaseInfo leaves them alone.
CreatedFont FontOf(const DialogTemplateData& t)
{
  if (!t.hasFont)
    return {SystemFont(), false};
  // 0x7FFF asks for the message box font.
  if (t.pointSize == 0x7FFF)
    return {static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), false};
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen)
    ReleaseDC(nullptr, screen);
  if (dpi <= 0)
    dpi = 96;
  // A negative height asks for the character height without internal leading, which is what a
  // point size measures. 8 points at 96 dpi give 8 * 96 / 72 = 10.67, rounded to 11, so -11.
  int height = -MulDiv(t.pointSize, dpi, 72);
  HFONT font = CreateFontW(height, 0, 0, 0, t.weight ? t.weight : FW_NORMAL, t.italic, FALSE, FALSE, t.charset,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           t.typeface.c_str());
  if (!font)
    return {SystemFont(), false};
  return {font, true};
}

// Dialog units are quarters of the base width and eighths of the base height. The size is scaled
// apart from the position, so equal controls stay equal wherever they stand: with base width 6, x
// 7 and cx 15 give left 11 and right 11 + 23 = 34, while scaling the sum 22 would give 33.
RECT ToPixels(int x, int y, int cx, int cy, SIZE base)
{
  RECT r;
  r.left = MulDiv(x, base.cx, 4);
  r.top = MulDiv(y, base.cy, 8);
  r.right = r.left + MulDiv(cx, base.cx, 4);
  r.bottom = r.top + MulDiv(cy, base.cy, 8);
  return r;
}

// Gives an empty string for an ordinal without a predefined class, and for an empty name; for the
// dialog itself the caller then takes the standard dialog class.
std::u16string ClassNameOf(const NameOrOrdinal& c)
{
  if (c.ordinal) {
    const char16_t* name = PredefinedClassName(c.ordinal);
    return name ? name : std::u16string();
  }
  return c.name;
}

std::u16string TitleOf(const NameOrOrdinal& t)
{
  // Ordinal titles name resources (icons and bitmaps of statics): "#n".
  if (t.ordinal)
    return u"#" + [&] {
      std::u16string digits;
      // Digits come lowest first and go in at the front: 105 grows as "5", "05", "105".
      for (WORD v = t.ordinal; v; v /= 10)
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
      return digits;
    }();
  return t.name;
}

// Tells only that the class is Button; the caller checks the group box style. A longer class name
// is cut to 15 characters and cannot match.
bool IsGroupBoxClass(HWND hwnd)
{
  char16_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  return win::EqualNoCase(name, u"Button");
}

}  // namespace

DialogInfo* InfoOf(HWND hwnd)
{
  if (!hwnd)
    return nullptr;
  return static_cast<DialogInfo*>(GetPropW(hwnd, kInfoProp));
}

// Gives back the info already there, so calling it twice does not replace it. The unique_ptr keeps
// the new one until the property holds it, so a failed SetPropW frees it.
DialogInfo* AttachInfo(HWND hwnd)
{
  DialogInfo* info = InfoOf(hwnd);
  if (info)
    return info;
  auto fresh = std::make_unique<DialogInfo>();
  if (!SetPropW(hwnd, kInfoProp, fresh.get()))
    return nullptr;
  return fresh.release();
}

// Takes the property off first, so InfoOf finds nothing from then on and a second call returns
// early.
void ReleaseInfo(HWND hwnd)
{
  auto* info = static_cast<DialogInfo*>(RemovePropW(hwnd, kInfoProp));
  if (!info)
    return;
  if (info->ownsFont && info->font)
    DeleteObject(info->font);
  delete info;
}

SIZE BaseUnitsOf(HFONT font)
{
  HDC dc = CreateCompatibleDC(nullptr);
  // A null font means the system font, which GetDialogBaseUnits relies on.
  HGDIOBJ old = SelectObject(dc, font ? font : SystemFont());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  static const char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, kAlphabet, 52, &size);
  // The font has to leave the device context before it goes, as the caller may delete the font
  // later and GDI needs it deselected for that.
  SelectObject(dc, old);
  DeleteDC(dc);
  // Average character width, rounded: (width / 26 + 1) / 2.
  SIZE base{(size.cx / 26 + 1) / 2, tm.tmHeight};
  // Failed measurements leave zeros; a unit of at least 1 keeps the dialog from shrinking to
  // nothing.
  if (base.cx <= 0)
    base.cx = 1;
  if (base.cy <= 0)
    base.cy = 1;
  return base;
}

void SetDialogFocus(HWND dialog, HWND control)
{
  if (!control)
    return;
  LRESULT code = DialogCode(control);
  if (code & DLGC_HASSETSEL)
    SendMessageW(control, EM_SETSEL, 0, -1);
  UpdateDefaultLook(dialog, control, code);
  SetFocus(control);
}

// Makes the dialog window and its controls, sends WM_INITDIALOG and sets
// the first focus. Null (with the last error) when it fails.
HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplateData& t, HWND owner, DLGPROC proc, LPARAM param,
                        bool modal)
{
  // The font comes first because its base units scale every position and size below. This function
  // owns the font until the info takes it over.
  CreatedFont font = FontOf(t);
  SIZE base = BaseUnitsOf(font.font);
  DWORD style = t.style;
  // A modal dialog is a top-level window that must take input, whatever the template says.
  if (modal)
    style &= ~static_cast<DWORD>(WS_CHILD | WS_DISABLED);
  // A modal frame is the dialog's own frame, drawn also without a caption.
  DWORD exStyle = t.exStyle;
  if (style & DS_MODALFRAME)
    exStyle |= WS_EX_DLGMODALFRAME;
  RECT rc = ToPixels(0, 0, t.cx, t.cy, base);
  // The template gives the client size, so the frame is added around it. The left and top edges
  // can become negative, hence the differences for width and height.
  AdjustWindowRectEx(&rc, style & ~static_cast<DWORD>(WS_VISIBLE), FALSE, exStyle);
  int width = rc.right - rc.left;
  int height = rc.bottom - rc.top;
  POINT pos{MulDiv(t.x, base.cx, 4), MulDiv(t.y, base.cy, 8)};
  if (style & (DS_CENTER | DS_CENTERMOUSE)) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (!(style & WS_CHILD) && owner && IsWindowVisible(owner))
      GetWindowRect(owner, &area);
    if (style & WS_CHILD) {
      HWND parent = owner;
      if (parent)
        GetClientRect(parent, &area);
    }
    // An area from 0 to 1024 and a width of 300 put the dialog at (1024 - 300) / 2 = 362.
    pos.x = area.left + (area.right - area.left - width) / 2;
    pos.y = area.top + (area.bottom - area.top - height) / 2;
    if (!(style & WS_CHILD)) {
      // Keeps the upper left corner from falling above or left of the screen's origin when the
      // dialog is larger than its owner.
      pos.x = std::max(0, pos.x);
      pos.y = std::max(0, pos.y);
    }
  } else if (!(style & WS_CHILD) && !(style & DS_ABSALIGN) && owner) {
    // Template positions are relative to the owner's client area and become screen coordinates
    // here. A child dialog keeps them, as CreateWindowExW takes them relative to the parent.
    ClientToScreen(owner, &pos);
  }
  std::u16string className = ClassNameOf(t.windowClass);
  if (className.empty())
    className = WC_DIALOG;
  // WS_VISIBLE is held back so the dialog does not appear before its controls exist and
  // WM_INITDIALOG has run.
  HWND dlg = CreateWindowExW(exStyle, className.c_str(), t.caption.c_str(), style & ~static_cast<DWORD>(WS_VISIBLE),
                             pos.x, pos.y, width, height, owner, nullptr, instance, nullptr);
  if (!dlg) {
    if (font.owned)
      DeleteObject(font.font);
    return nullptr;
  }
  DialogInfo* info = AttachInfo(dlg);
  if (!info) {
    DestroyWindow(dlg);
    if (font.owned)
      DeleteObject(font.font);
    // Set last, since destroying the window may change the last error.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // From here ReleaseInfo deletes the font when the window goes, so the later failure paths only
  // destroy the window.
  info->font = font.font;
  info->ownsFont = font.owned;
  info->baseX = base.cx;
  info->baseY = base.cy;
  // Set only now, so the dialog procedure sees no messages from the window's own creation;
  // WM_SETFONT, when the template names a font, is the first sent to it here.
  SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (t.hasFont)
    SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font.font), 0);

  for (const DialogItem& item : t.items) {
    std::u16string itemClass = ClassNameOf(item.windowClass);
    std::u16string title = TitleOf(item.title);
    RECT r = ToPixels(item.x, item.y, item.cx, item.cy, base);
    HWND ctl = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, itemClass.c_str(), title.c_str(),
                               item.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top, dlg,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                               item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data()));
    // Messages sent while a control is made can destroy the dialog, and the info with it, so
    // `info` must not be touched after that.
    if (!IsWindow(dlg))
      return nullptr;
    if (!ctl) {
      // With DS_NOFAILCREATE a control that cannot be made is skipped; otherwise one failure
      // undoes the whole dialog.
      if (t.style & DS_NOFAILCREATE)
        continue;
      DWORD error = GetLastError();
      DestroyWindow(dlg);
      SetLastError(error ? error : ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // New windows go on top of their siblings; the tab order is the
    // template's order, so each control goes to the bottom.
    SetWindowPos(ctl, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    SendMessageW(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(font.font), FALSE);
    if (SendMessageW(ctl, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
      // The last default push button of the template is the default.
      if (info->defId) {
        HWND old = GetDlgItem(dlg, static_cast<int>(info->defId));
        if (old)
          SendMessageW(old, BM_SETSTYLE, BS_PUSHBUTTON, FALSE);
      }
      info->defId = item.id;
    }
  }

  // The screen is composed in z-order, so a group box above the controls it
  // frames would hide them; group boxes go under their siblings.
  std::vector<HWND> groupBoxes;
  // The handles are gathered first because SetWindowPos reorders the very chain being walked. The
  // class test is needed as a static with SS_BLACKFRAME has the same style value as BS_GROUPBOX.
  for (HWND child = GetWindow(dlg, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (SendMessageW(child, WM_GETDLGCODE, 0, 0) == DLGC_STATIC &&
        (static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)) & BS_TYPEMASK) == BS_GROUPBOX && IsGroupBoxClass(child))
      groupBoxes.push_back(child);
  for (HWND box : groupBoxes)
    SetWindowPos(box, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);

  HWND focus = GetNextDlgTabItem(dlg, nullptr, FALSE);
  // A nonzero answer asks for the default focus; zero means the dialog procedure has set its own.
  // A hidden DS_CONTROL page does not take the focus from the dialog around it.
  if (SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param) && IsWindow(dlg) &&
      (!(t.style & DS_CONTROL) || (t.style & WS_VISIBLE))) {
    // The tab order may have changed in WM_INITDIALOG.
    focus = GetNextDlgTabItem(dlg, nullptr, FALSE);
    if (!focus)
      focus = GetNextDlgGroupItem(dlg, nullptr, FALSE);
    if (focus)
      SetDialogFocus(dlg, focus);
  }
  if (!IsWindow(dlg))
    return nullptr;
  // Remembers the first focus, so the activation that comes with showing the dialog restores it.
  SaveFocus(dlg);
  // EndDialog may already have been called in WM_INITDIALOG; such a dialog is never shown.
  if ((t.style & WS_VISIBLE) && !(info->ended)) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    UpdateWindow(dlg);
  }
  return dlg;
}

// The result stays -1 unless EndDialog sets it, so a failed creation, WM_QUIT and a dialog
// destroyed directly all return -1.
INT_PTR RunModal(HINSTANCE instance, const DialogTemplateData& t, HWND parent, DLGPROC proc, LPARAM param)
{
  // Disabling must hit the whole top-level window, even when the caller passes a control or child;
  // the desktop is never taken as owner.
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  if (owner == GetDesktopWindow())
    owner = nullptr;
  ModalState state;
  state.owner = owner;
  HWND dlg = CreateFromTemplate(instance, t, owner, proc, param, true);
  if (!dlg)
    return -1;
  DialogInfo* info = InfoOf(dlg);
  if (info) {
    info->modal = &state;
    // An EndDialog during WM_INITDIALOG came before the info knew this loop's state, so its result
    // is copied over here.
    if (info->ended) {
      state.ended = true;
      state.result = info->result;
    }
  }
  if (!state.ended) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    UpdateWindow(dlg);
  }
  // The owner is disabled once the dialog has taken the activation from it,
  // so that it has kept the control that had its focus for when it comes
  // back (disabling takes the focus from a window).
  if (!state.ended && IsWindow(dlg) && owner && IsWindowEnabled(owner)) {
    // The flag is for leaving the loop without EndDialog, which enables the owner itself and
    // clears it. An owner that was already disabled is not noted.
    EnableWindow(owner, FALSE);
    state.reenableOwner = true;
  }
  MSG msg;
  while (!state.ended && IsWindow(dlg)) {
    // The owner hears of idling when the queue is empty, just before GetMessageW blocks.
    if (!(t.style & DS_NOIDLEMSG) && owner && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
      SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dlg));
    // The idle handler may have ended the dialog, and GetMessageW could then wait for a message
    // that does not come.
    if (state.ended || !IsWindow(dlg))
      break;
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // WM_QUIT ends the dialog and goes on to the outer loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got == -1)
      break;
    // Messages for windows outside the dialog come back unhandled and are dispatched here, so the
    // thread's other windows keep working.
    if (!IsDialogMessageW(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Comes before the dialog is destroyed, so the owner can take the activation.
  if (state.reenableOwner && IsWindow(owner))
    EnableWindow(owner, TRUE);
  info = IsWindow(dlg) ? InfoOf(dlg) : nullptr;
  // Detaches the state on this stack frame, so an EndDialog called while the window is being
  // destroyed no longer changes the result.
  if (info)
    info->modal = nullptr;
  if (IsWindow(dlg))
    DestroyWindow(dlg);
  if (owner && IsWindow(owner) && IsWindowVisible(owner) && !GetActiveWindow())
    SetActiveWindow(owner);
  return state.ended ? state.result : -1;
}

// A missing resource keeps the error of FindResourceW, while one that cannot be parsed sets
// ERROR_INVALID_DATA. The resource's size bounds the reading.
bool LoadTemplate(HINSTANCE instance, LPCWSTR name, DialogTemplateData& t)
{
  HRSRC found = FindResourceW(instance, name, RT_DIALOG);
  if (!found)
    return false;
  HGLOBAL data = LoadResource(instance, found);
  const void* bytes = LockResource(data);
  DWORD size = SizeofResource(instance, found);
  if (!bytes || !ReadDialogTemplate(bytes, size, t)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}

}  // namespace win::user::dialogs

namespace dlg = win::user::dialogs;

extern "C" LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam)
{
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hDlg, DWLP_DLGPROC));
  // Cleared before each call, so a handled message that sets no result answers 0 instead of one
  // left from an earlier message.
  SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
  INT_PTR handled = proc ? proc(hDlg, Msg, wParam, lParam) : 0;
  if (handled) {
    if (dlg::AnswersDirectly(Msg))
      return handled;
    // The dialog procedure may have destroyed the window, whose result can then no longer be read.
    return IsWindow(hDlg) ? GetWindowLongPtrW(hDlg, DWLP_MSGRESULT) : 0;
  }
  if (!IsWindow(hDlg))
    return 0;
  // Before the info is attached, only these messages get dialog handling; the others go to
  // DefWindowProcW.
  if (Msg == WM_NCDESTROY || dlg::InfoOf(hDlg) || Msg == WM_ERASEBKGND || Msg == WM_CLOSE)
    return dlg::DefaultProcessing(hDlg, Msg, wParam, lParam);
  return DefWindowProcW(hDlg, Msg, wParam, lParam);
}

extern "C" HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent,
                                                  DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
  dlg::DialogTemplateData t;
  // The caller passes a bare pointer without a length, so the reader gets no real bound.
  if (!dlg::ReadDialogTemplate(lpTemplate, SIZE_MAX, t)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return dlg::CreateFromTemplate(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, false);
}

extern "C" HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
  dlg::DialogTemplateData t;
  if (!dlg::LoadTemplate(hInstance, lpTemplateName, t))
    return nullptr;
  return dlg::CreateFromTemplate(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, false);
}

extern "C" INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                                  DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
  dlg::DialogTemplateData t;
  if (!dlg::ReadDialogTemplate(hDialogTemplate, SIZE_MAX, t)) {
    SetLastError(ERROR_INVALID_DATA);
    // Zero is a result EndDialog can give, so failure is -1.
    return -1;
  }
  return dlg::RunModal(hInstance, t, hWndParent, lpDialogFunc, dwInitParam);
}

extern "C" INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                          DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
  dlg::DialogTemplateData t;
  if (!dlg::LoadTemplate(hInstance, lpTemplateName, t))
    return -1;
  return dlg::RunModal(hInstance, t, hWndParent, lpDialogFunc, dwInitParam);
}

// Marks the dialog as ended and hides it without destroying it. A modal loop does that once it
// sees the mark; a modeless dialog stays as a hidden window.
extern "C" BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult)
{
  dlg::DialogInfo* info = dlg::InfoOf(hDlg);
  if (!info) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  info->ended = true;
  info->result = nResult;
  HWND owner = GetWindow(hDlg, GW_OWNER);
  if (info->modal) {
    info->modal->ended = true;
    info->modal->result = nResult;
    // The owner is enabled just below, so the loop need not do it again.
    info->modal->reenableOwner = false;
  }
  // The owner comes back before the dialog hides, so it can be activated;
  // the system enables it whoever disabled it (a class library's modal
  // loop disables it itself).
  if (owner)
    EnableWindow(owner, TRUE);
  // Asked before hiding, which can move the activation elsewhere.
  bool wasActive = GetActiveWindow() == hDlg;
  SetWindowPos(hDlg, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (wasActive && owner && IsWindowVisible(owner) && IsWindowEnabled(owner))
    SetActiveWindow(owner);
  // Wakes the modal loop.
  PostMessageW(hDlg, WM_NULL, 0, 0);
  return TRUE;
}

// Scales each edge by itself, unlike ToPixels: base width 6 turns a right edge of 22 into 33. With
// the default base of 8 by 16, left 4 and top 8 become 8 and 16.
extern "C" BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect)
{
  dlg::DialogInfo* info = dlg::InfoOf(hDlg);
  if (!info || !lpRect) {
    SetLastError(info ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  lpRect->left = MulDiv(lpRect->left, info->baseX, 4);
  lpRect->right = MulDiv(lpRect->right, info->baseX, 4);
  lpRect->top = MulDiv(lpRect->top, info->baseY, 8);
  lpRect->bottom = MulDiv(lpRect->bottom, info->baseY, 8);
  return TRUE;
}

// Uses the system font, not that of a dialog; the width is in the low word and the height in the
// high word.
extern "C" LONG WINAPI GetDialogBaseUnits(void)
{
  SIZE base = dlg::BaseUnitsOf(nullptr);
  return MAKELONG(base.cx, base.cy);
}
