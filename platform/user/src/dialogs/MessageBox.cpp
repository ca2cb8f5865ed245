// MessageBox: a modal dialog built in code from a template in memory, laid
// out in pixels from its font when it starts, answered by its buttons (or by
// standin/MessageBoxScript.h in tests).
#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/DialogInfo.h"
#include "dialogs/MessageBoxScriptState.h"
#include "dialogs/TemplateWriter.h"
#include "win/codepage.h"
#include "win/thread.h"

#ifndef ERROR_INVALID_MSGBOX_STYLE
#define ERROR_INVALID_MSGBOX_STYLE 1158L
#endif

namespace win::user::dialogs {
namespace {

constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 0x0014;
// Posted to a box to end it with 0 (a scripted answer it has no button for).
constexpr UINT kEndUnanswered = WM_USER + 0x100;

// Only the first `count` ids are used. Their order is the order on screen from left to right, and
// the default-button bits of the type index into it.
struct ButtonSet {
  UINT type;
  int ids[3];
  int count;
};

constexpr ButtonSet kButtonSets[] = {
    {MB_OK, {IDOK, 0, 0}, 1},
    {MB_OKCANCEL, {IDOK, IDCANCEL, 0}, 2},
    {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, 3},
    {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, 3},
    {MB_YESNO, {IDYES, IDNO, 0}, 2},
    {MB_RETRYCANCEL, {IDRETRY, IDCANCEL, 0}, 2},
    {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, 3},
};

struct ButtonText {
  int id;
  const char16_t* text;
};

constexpr ButtonText kButtonTexts[] = {
    {IDOK, u"OK"},        {IDCANCEL, u"Cancel"},       {IDABORT, u"&Abort"},
    {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"},      {IDYES, u"&Yes"},
    {IDNO, u"&No"},       {IDTRYAGAIN, u"&Try Again"}, {IDCONTINUE, u"&Continue"},
};

// The system icon of each MB_ICON* kind.
struct IconLook {
  UINT icon;
  LPCWSTR id;
};

const IconLook kIcons[] = {
    {MB_ICONHAND, IDI_HAND},
    {MB_ICONQUESTION, IDI_QUESTION},
    {MB_ICONEXCLAMATION, IDI_EXCLAMATION},
    {MB_ICONASTERISK, IDI_ASTERISK},
};

const char16_t* ButtonTextOf(int id)
{
  for (const ButtonText& b : kButtonTexts)
    if (b.id == id)
      return b.text;
  return u"";
}

// Null when the type asks for no icon or has an unlisted one; the box is then built and laid out
// without an icon, which is not an error.
const IconLook* IconOf(UINT type)
{
  for (const IconLook& i : kIcons)
    if (i.icon == (type & MB_ICONMASK))
      return &i;
  return nullptr;
}

// MB_OK is 0, so a type without button bits finds the first row. Null means an unknown button set,
// which ShowMessageBox rejects.
const ButtonSet* ButtonsOf(UINT type)
{
  for (const ButtonSet& b : kButtonSets)
    if (b.type == (type & MB_TYPEMASK))
      return &b;
  return nullptr;
}

// Lives on ShowMessageBox's stack while the dialog runs; the dialog procedure keeps a plain
// pointer to it in DWLP_USER. `buttons` and `icon` point into the constant tables above.
struct BoxData {
  std::u16string text;
  std::u16string caption;
  UINT type = 0;
  HWND owner = nullptr;
  const ButtonSet* buttons = nullptr;
  const IconLook* icon = nullptr;
  size_t record = 0;
};

// Items get no position or size here, because Layout places them once the dialog has its font.
std::vector<uint8_t> BuildTemplate(const BoxData& box)
{
  TemplateWriter w;
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_NOIDLEMSG;
  if (box.type & MB_SYSTEMMODAL)
    style |= DS_SYSMODAL;
  DWORD exStyle = WS_EX_DLGMODALFRAME | ((box.type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0);
  // Must equal the number of Item calls below, as the reader takes exactly this many: an icon with
  // MB_YESNO gives 1 + 1 + 2 = 4.
  WORD count = static_cast<WORD>(1 + (box.icon ? 1 : 0) + box.buttons->count);
  w.Header(style, exStyle, count, box.caption);
  if (box.icon)
    w.Item(WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, kIconId, kStaticClass, u"");
  // SS_NOPREFIX shows an ampersand in the message as it is, matching the DT_NOPREFIX that Layout
  // measures with.
  w.Item(WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | WS_GROUP, kTextId, kStaticClass, box.text);
  // The default-button bits become an index: MB_DEFBUTTON3 is 0x200 and gives 2. In a set of two
  // buttons that is out of range, so the first button is the default.
  int def = static_cast<int>((box.type & MB_DEFMASK) >> 8);
  if (def >= box.buttons->count)
    def = 0;
  for (int i = 0; i < box.buttons->count; ++i) {
    DWORD bs =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0);
    w.Item(bs, static_cast<DWORD>(box.buttons->ids[i]), kButtonClass, ButtonTextOf(box.buttons->ids[i]));
  }
  // bytes() returns a reference, so without the move the whole vector would be copied.
  return std::move(w.bytes());
}

bool HasButton(const BoxData* box, int id)
{
  for (int i = 0; i < box->buttons->count; ++i)
    if (box->buttons->ids[i] == id)
      return true;
  return false;
}

// Measures the message and the labels in the dialog's font, derives the client size from them,
// then moves the controls and finally the window itself.
void Layout(HWND hwnd, BoxData* box)
{
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, font);
  int screenW = GetSystemMetrics(SM_CXSCREEN);
  // The message wraps at three fifths of the screen width, but not below 160 pixels: a 1920 pixel
  // screen gives 1152.
  int maxText = std::max(160, screenW * 3 / 5);
  RECT text{0, 0, maxText, 0};
  // A space is measured in place of an empty message, so the text area still has the height of a
  // line.
  std::u16string shown = box->text.empty() ? u" " : box->text;
  DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &text,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  // The buttons share one width, that of the widest label plus 16 and at least 75: a label of 70
  // pixels makes them all 86 wide.
  int buttonW = 75, buttonH = 23;
  for (int i = 0; i < box->buttons->count; ++i) {
    std::u16string label = ButtonTextOf(box->buttons->ids[i]);
    SIZE size{};
    GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &size);
    buttonW = std::max(buttonW, static_cast<int>(size.cx) + 16);
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);

  constexpr int kMargin = 12, kIconSize = 32, kGap = 6;
  // With an icon the text starts at 12 + 32 + 12 = 56, otherwise at 12.
  int textX = kMargin + (box->icon ? kIconSize + kMargin : 0);
  int textH = text.bottom - text.top;
  int textW = text.right - text.left;
  int top = kMargin;
  int textY = top;
  // Centres a text shorter than the icon beside it: a height of 16 puts it at 12 + (32 - 16) / 2 =
  // 20.
  if (box->icon && textH < kIconSize)
    textY = top + (kIconSize - textH) / 2;
  int contentBottom = std::max(textY + textH, box->icon ? top + kIconSize : 0);
  int buttonsW = box->buttons->count * buttonW + (box->buttons->count - 1) * kGap;
  // The wider of the text row and the button row decides: three buttons of 75 need 3 * 75 + 2 * 6
  // + 24 = 261.
  int clientW = std::max(textX + textW + kMargin, buttonsW + 2 * kMargin);
  int rowY = contentBottom + kMargin;
  int clientH = rowY + buttonH + kMargin;

  if (box->icon)
    MoveWindow(GetDlgItem(hwnd, kIconId), kMargin, top, kIconSize, kIconSize, FALSE);
  MoveWindow(GetDlgItem(hwnd, kTextId), textX, textY, textW, textH, FALSE);
  int x = (clientW - buttonsW) / 2;
  for (int i = 0; i < box->buttons->count; ++i) {
    MoveWindow(GetDlgItem(hwnd, box->buttons->ids[i]), x, rowY, buttonW, buttonH, FALSE);
    x += buttonW + kGap;
  }
  // The sizes so far are for the client area; this adds the caption and frame that the window's
  // styles call for.
  RECT frame{0, 0, clientW, clientH};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
  int w = frame.right - frame.left, h = frame.bottom - frame.top;
  RECT area{0, 0, screenW, GetSystemMetrics(SM_CYSCREEN)};
  // A visible owner replaces the screen as the area to centre in. A box 400 wide over an owner 200
  // wide at x 50 would start at -50, which is raised to 0.
  if (box->owner && IsWindowVisible(box->owner))
    GetWindowRect(box->owner, &area);
  int px = std::max(0, static_cast<int>(area.left + (area.right - area.left - w) / 2));
  int py = std::max(0, static_cast<int>(area.top + (area.bottom - area.top - h) / 2));
  SetWindowPos(hwnd, nullptr, px, py, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void DrawIconItem(const DRAWITEMSTRUCT* dis, const BoxData* box)
{
  if (!box->icon)
    return;
  RECT rc = dis->rcItem;
  FillRect(dis->hDC, &rc, GetSysColorBrush(COLOR_BTNFACE));
  DrawIconEx(dis->hDC, rc.left, rc.top, LoadIconW(nullptr, box->icon->id), rc.right - rc.left, rc.bottom - rc.top, 0,
             nullptr, DI_NORMAL);
}

INT_PTR CALLBACK MessageBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  // Null until WM_INITDIALOG stores the pointer, so the handlers for messages that may come
  // earlier check it first.
  auto* box = reinterpret_cast<BoxData*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  switch (msg) {
  case WM_INITDIALOG: {
    box = reinterpret_cast<BoxData*>(lParam);
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    Layout(hwnd, box);
    // The record shows the box as open only after Layout has placed it.
    UpdateMessageBox(box->record, hwnd, true, 0, false);
    int def = static_cast<int>((box->type & MB_DEFMASK) >> 8);
    // Same fallback as in BuildTemplate, so the focus lands on the button that was given the
    // default style.
    if (def >= box->buttons->count)
      def = 0;
    HWND focus = GetDlgItem(hwnd, box->buttons->ids[def]);
    if (focus)
      SetDialogFocus(hwnd, focus);
    int answer = 0;
    // The answer is posted, not sent, so the box finishes its initialisation before the click or
    // the end message is handled.
    if (TakeScriptedAnswer(answer)) {
      HWND button = HasButton(box, answer) ? GetDlgItem(hwnd, answer) : nullptr;
      if (button)
        PostMessageW(button, BM_CLICK, 0, 0);
      else
        PostMessageW(hwnd, kEndUnanswered, 0, 0);
    }
    // FALSE keeps the dialog manager from replacing the focus set above.
    return FALSE;
  }
  case kEndUnanswered:
    // The missing-answer mark survives the closing update in ShowMessageBox, since
    // UpdateMessageBox only ever adds it.
    if (box)
      UpdateMessageBox(box->record, hwnd, true, 0, true);
    EndDialog(hwnd, 0);
    return TRUE;
  case WM_DRAWITEM: {
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (box && dis && dis->CtlID == kIconId) {
      DrawIconItem(dis, box);
      return TRUE;
    }
    return FALSE;
  }
  case WM_COMMAND: {
    if (!box)
      return FALSE;
    int id = LOWORD(wParam);
    if (HasButton(box, id)) {
      EndDialog(hwnd, id);
      return TRUE;
    }
    // Escape and the close box: Cancel where there is one, OK for a lone OK.
    if (id == IDCANCEL && (box->type & MB_TYPEMASK) == MB_OK) {
      EndDialog(hwnd, IDOK);
      return TRUE;
    }
    // In a set without Cancel, such as MB_YESNO, Escape ends up here and the box stays open.
    return FALSE;
  }
  default:
    return FALSE;
  }
}

struct DisabledWindows {
  std::vector<HWND> windows;
};

// Lists only the windows it disables itself, so one that was already disabled stays so after the
// box closes. TRUE continues the enumeration.
BOOL CALLBACK DisableTopLevel(HWND hwnd, LPARAM lParam)
{
  auto* list = reinterpret_cast<DisabledWindows*>(lParam);
  if (!(GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) && IsWindowEnabled(hwnd)) {
    EnableWindow(hwnd, FALSE);
    list->windows.push_back(hwnd);
  }
  return TRUE;
}

}  // namespace

// Checks the type and owner before anything is recorded or disabled; a rejected call returns 0
// with the last error set.
int ShowMessageBox(HWND owner, std::u16string text, std::u16string caption, UINT type)
{
  const ButtonSet* buttons = ButtonsOf(type);
  if (!buttons) {
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  BoxData box;
  box.text = std::move(text);
  box.caption = std::move(caption);
  box.type = type;
  // An owner that is a child window is replaced by its top-level window, which is the one a modal
  // dialog has to disable.
  box.owner = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  box.buttons = buttons;
  box.icon = IconOf(type);
  MessageBoxRequest request;
  request.owner = box.owner;
  request.caption = box.caption;
  request.text = box.text;
  request.type = type;
  // Must come before the dialog starts, as WM_INITDIALOG already updates the record by this index.
  box.record = RecordMessageBox(request);

  DisabledWindows disabled;
  HWND parent = box.owner;
  // With no owner to disable, a task-modal box disables the thread's enabled top-level windows
  // itself.
  if ((type & MB_MODEMASK) == MB_TASKMODAL && !owner) {
    EnumThreadWindows(GetCurrentThreadId(), DisableTopLevel, reinterpret_cast<LPARAM>(&disabled));
    parent = nullptr;
  }
  std::vector<uint8_t> bytes = BuildTemplate(box);
  // Blocks until EndDialog, which keeps `box` and `bytes` alive for as long as the dialog uses
  // them.
  INT_PTR result = DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), parent,
                                           MessageBoxProc, reinterpret_cast<LPARAM>(&box));
  // A window may have been destroyed while the box was open, hence the check.
  for (HWND w : disabled.windows)
    if (IsWindow(w))
      EnableWindow(w, TRUE);
  // DialogBoxIndirectParamW reports failure as -1, which callers see as 0.
  int answer = result < 0 ? 0 : static_cast<int>(result);
  UpdateMessageBox(box.record, nullptr, false, answer, false);
  return answer;
}

}  // namespace win::user::dialogs

extern "C" int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType)
{
  // Only a null caption becomes "Error"; an empty one stays empty.
  return win::user::dialogs::ShowMessageBox(hWnd, lpText ? std::u16string(lpText) : std::u16string(),
                                            lpCaption ? std::u16string(lpCaption) : std::u16string(u"Error"), uType);
}

extern "C" int WINAPI MessageBoxExW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType, WORD)
{
  return MessageBoxW(hWnd, lpText, lpCaption, uType);
}

extern "C" int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
  std::u16string text = lpText ? win::MultiByteToWide(CP_ACP, lpText) : std::u16string();
  std::u16string caption = lpCaption ? win::MultiByteToWide(CP_ACP, lpCaption) : std::u16string(u"Error");
  return win::user::dialogs::ShowMessageBox(hWnd, std::move(text), std::move(caption), uType);
}
