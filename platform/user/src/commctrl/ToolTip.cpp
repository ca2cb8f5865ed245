// "tooltips_class32": a pop-up that shows a tool's text once the mouse has
// rested on the tool for the initial delay, and hides after the auto-pop
// delay, when the mouse leaves the tool or a button is pressed. The tool
// windows pass their mouse messages in with TTM_RELAYEVENT; the delays run
// on window timers, so on the process clock. A tool added with TTF_SUBCLASS
// needs no relaying: the tip takes over the tool window's procedure and
// relays its mouse messages itself, and notices the mouse leaving it.
#include "commctrl/ToolTip.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "controls/ControlCommon.h"

namespace win::user::commctrl {
namespace {

using namespace win::user::controls;

// Keeps a list of tools and shows the text of the one under the mouse in a small window. Mouse
// messages arrive through TTM_RELAYEVENT, sent by the owner or by RelayProc for subclassed
// windows; Relay finds the tool, makes it current and starts the show timer. Show then fetches the
// text, tells the tool and places the window, and Hide undoes this. The current tool is an index
// into the list, so a deletion has to adjust it. Subclassed windows are kept in one map shared by
// all tips, under a lock.
struct Tool {
  UINT flags = 0;
  // Receives the tool's notifications; without TTF_IDISHWND it is also the window whose client
  // area holds rect.
  HWND hwnd = nullptr;
  // With TTF_IDISHWND this is the tool window's handle. Together with hwnd it identifies the tool.
  UINT_PTR id = 0;
  RECT rect{};
  std::u16string text;
  // The text is not stored but asked for with TTN_GETDISPINFOW each time it is needed.
  bool callback = false;
  LPARAM param = 0;
};

struct TipState {
  std::vector<Tool> tools;
  bool active = true;
  // Stays set after the tip hides by timeout or button press, which keeps it from coming back
  // while the mouse remains on the same tool.
  int current = -1;  // the tool under the mouse
  bool shown = false;
  bool suppressed = false;  // a button went down on the current tool
  UINT initial = 500;
  UINT autoPop = 5000;
  UINT reshow = 100;
  HFONT font = nullptr;
  // The text fetched by Show, kept so that painting need not ask the tool again.
  std::u16string showing;
};

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT_PTR kLeaveTimer = 3;  // watches the mouse over a subclassed tool
constexpr UINT kLeaveCheck = 100;

// ------------------------------------------------------------ subclassing

// A tool window whose procedure a tip took over, and the tips relaying
// its mouse messages.
struct Subclassed {
  WNDPROC original = nullptr;
  std::vector<HWND> tips;
};

// Guards the map below. It must not be held while a message is sent: a handler may add or delete a
// tool, which takes this lock again, and std::mutex is not recursive.
std::mutex& SubclassLock()
{
  static std::mutex m;
  return m;
}

std::map<HWND, Subclassed>& SubclassedWindows()
{
  // Never freed: globals freed at exit still use it.
  static auto* windows = new std::map<HWND, Subclassed>;
  return *windows;
}

// The same messages that Relay acts on; a message added there must be added here too for
// subclassed tools to deliver it.
bool IsRelayed(UINT msg)
{
  switch (msg) {
  case WM_MOUSEMOVE:
  case WM_LBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case WM_MBUTTONDOWN:
  case WM_MBUTTONUP:
    return true;
  default:
    return false;
  }
}

// Stands in for the tool window's own procedure: passes mouse messages to the tips first, then
// lets the original procedure handle every message.
LRESULT CALLBACK RelayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  WNDPROC original = nullptr;
  std::vector<HWND> tips;
  {
    std::lock_guard g(SubclassLock());
    auto it = SubclassedWindows().find(hwnd);
    if (it == SubclassedWindows().end())
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    // Copied out under the lock, so that the sends and the final call below run without it and
    // still work once the entry is erased.
    original = it->second.original;
    tips = it->second.tips;
    // This is the last message a window gets. Dropping the entry here keeps a later window with
    // the same handle value from finding it.
    if (msg == WM_NCDESTROY)
      SubclassedWindows().erase(it);
  }
  if (IsRelayed(msg)) {
    MSG m{hwnd, msg, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
    GetCursorPos(&m.pt);
    for (HWND tip : tips)
      if (IsWindow(tip))
        SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  return CallWindowProcW(original, hwnd, msg, wParam, lParam);
}

// Adds the tip to the window's list and replaces the procedure only for the first tip. A second
// replacement would record RelayProc as its own original and recurse without end.
void Subclass(HWND window, HWND tip)
{
  if (!IsWindow(window))
    return;
  std::lock_guard g(SubclassLock());
  auto it = SubclassedWindows().find(window);
  if (it == SubclassedWindows().end()) {
    Subclassed entry;
    entry.original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    entry.tips.push_back(tip);
    // The entry goes in before the procedure is switched, since RelayProc without an entry falls
    // back to DefWindowProcW and bypasses the original.
    SubclassedWindows()[window] = entry;
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RelayProc));
    return;
  }
  auto& tips = it->second.tips;
  if (std::find(tips.begin(), tips.end(), tip) == tips.end())
    tips.push_back(tip);
}

void Unsubclass(HWND window, HWND tip)
{
  std::lock_guard g(SubclassLock());
  auto it = SubclassedWindows().find(window);
  if (it == SubclassedWindows().end())
    return;
  auto& tips = it->second.tips;
  // Other tips may still rely on this window, so the procedure is given back only when the list is
  // empty.
  tips.erase(std::remove(tips.begin(), tips.end(), tip), tips.end());
  if (!tips.empty())
    return;
  // The procedure goes back only while it is still ours: a later subclass
  // calls RelayProc as its original, which then passes everything on.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) == RelayProc) {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.original));
    SubclassedWindows().erase(it);
  }
}
// The fields a TOOLINFO must carry to be read.
constexpr UINT kMinInfoSize = static_cast<UINT>(offsetof(TOOLINFOW, lParam));

// Guarantees the fields before lParam only; reading lParam needs a size test of its own, as in
// TTM_ADDTOOLW.
bool ValidInfo(const TOOLINFOW* info) { return info && info->cbSize >= kMinInfoSize; }

int FindTool(const TipState* s, HWND hwnd, UINT_PTR id)
{
  for (size_t i = 0; i < s->tools.size(); ++i)
    if (s->tools[i].hwnd == hwnd && s->tools[i].id == id)
      return static_cast<int>(i);
  return -1;
}

// The tool under a mouse message of `window` at client point `pt`.
int ToolAt(const TipState* s, HWND window, POINT pt)
{
  // The first match in order of adding wins where tools overlap. A TTF_IDISHWND tool covers its
  // whole window and its rect is ignored. For the others PtInRect leaves out the right and bottom
  // edges: with right at 10, x = 9 hits and x = 10 does not.
  for (size_t i = 0; i < s->tools.size(); ++i) {
    const Tool& t = s->tools[i];
    if (t.flags & TTF_IDISHWND) {
      if (reinterpret_cast<HWND>(t.id) == window)
        return static_cast<int>(i);
    } else if (t.hwnd == window && PtInRect(&t.rect, pt)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The window whose mouse messages belong to the tool.
HWND ToolWindow(const Tool& t) { return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd; }

// Tells whether another subclassing tool still needs the window. The tool at index except is
// passed over, so this can be asked before that tool is erased.
bool UsesWindow(const TipState* s, HWND window, int except)
{
  for (size_t i = 0; i < s->tools.size(); ++i)
    if (static_cast<int>(i) != except && (s->tools[i].flags & TTF_SUBCLASS) && ToolWindow(s->tools[i]) == window)
      return true;
  return false;
}

// Whether the mouse is still over the current tool.
bool MouseOverCurrent(const TipState* s)
{
  if (s->current < 0 || s->current >= static_cast<int>(s->tools.size()))
    return false;
  const Tool& t = s->tools[static_cast<size_t>(s->current)];
  POINT pt;
  GetCursorPos(&pt);
  HWND window = ToolWindow(t);
  // A child window or another window on top counts as having left the tool.
  if (WindowFromPoint(pt) != window)
    return false;
  if (t.flags & TTF_IDISHWND)
    return true;
  ScreenToClient(window, &pt);
  return PtInRect(&t.rect, pt) != FALSE;
}

void SetText(Tool& t, LPCWSTR text)
{
  // LPSTR_TEXTCALLBACKW is a marker value, so it is compared as a pointer and never read.
  t.callback = text == LPSTR_TEXTCALLBACKW;
  // Resource-id texts (MAKEINTRESOURCE) are not kept: they come as small
  // integers, never as readable pointers.
  bool resourceId = !t.callback && reinterpret_cast<ULONG_PTR>(text) < 0x10000;
  // An empty text is a valid state: Show then displays nothing.
  t.text = (t.callback || resourceId) ? std::u16string() : ToString(text);
}

// Sends to the tool's hwnd, not to the tip's parent. A tool without one answers 0, which Show
// takes as "not placed".
LRESULT NotifyTool(HWND hwnd, const Tool& t, NMHDR* hdr, UINT code)
{
  hdr->hwndFrom = hwnd;
  hdr->idFrom = t.id;
  hdr->code = code;
  return t.hwnd ? SendMessageW(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(hdr)) : 0;
}

std::u16string TextOf(HWND hwnd, TipState* s, int i)
{
  // A copy, because the handler of the notification below may change the tool list and leave a
  // reference dangling.
  Tool t = s->tools[static_cast<size_t>(i)];
  if (!t.callback)
    return t.text;
  NMTTDISPINFOW info{};
  info.lParam = t.param;
  info.uFlags = t.flags;
  // A handler may fill szText or point lpszText at a string of its own; starting here makes both
  // work.
  info.lpszText = info.szText;
  NotifyTool(hwnd, t, &info.hdr, TTN_GETDISPINFOW);
  if (!info.lpszText || reinterpret_cast<ULONG_PTR>(info.lpszText) < 0x10000)
    return {};
  if (info.lpszText == info.szText) {
    // The parent's own buffer may be full to its last unit.
    size_t n = 0;
    while (n < std::size(info.szText) && info.szText[n])
      ++n;
    return std::u16string(info.szText, n);
  }
  return ToString(info.lpszText);
}

void Hide(HWND hwnd, TipState* s)
{
  // The timers stop even if nothing is shown, which cancels a tip still waiting out its delay.
  KillTimer(hwnd, kShowTimer);
  KillTimer(hwnd, kPopTimer);
  if (!s->shown)
    return;
  // Cleared before the calls below, so a TTN_POP handler that sends TTM_POP returns at the test
  // above instead of causing a second notification.
  s->shown = false;
  ShowWindow(hwnd, SW_HIDE);
  if (s->current >= 0 && s->current < static_cast<int>(s->tools.size())) {
    NMHDR hdr{};
    NotifyTool(hwnd, s->tools[static_cast<size_t>(s->current)], &hdr, TTN_POP);
  }
}

void Show(HWND hwnd, TipState* s)
{
  // Window timers repeat until killed, and this one should fire once for each tool entered.
  KillTimer(hwnd, kShowTimer);
  if (!s->active || s->current < 0)
    return;
  std::u16string text = TextOf(hwnd, s, s->current);
  // Fetching the text may have run the tool's handler, which can destroy this window and with it
  // the state. The window is therefore tested before s is used again.
  if (!IsWindow(hwnd) || text.empty() || s->current >= static_cast<int>(s->tools.size()))
    return;
  s->showing = text;
  SIZE ext = TextExtent(s->font, text);
  POINT at;
  GetCursorPos(&at);
  NMHDR hdr{};
  // A non-zero answer to TTN_SHOW means the tool placed the tip itself.
  bool placed = NotifyTool(hwnd, s->tools[static_cast<size_t>(s->current)], &hdr, TTN_SHOW) != 0;
  UINT flags = SWP_NOACTIVATE | SWP_SHOWWINDOW;
  if (placed)
    flags |= SWP_NOMOVE;
  // Below the cursor by 20 pixels and without taking the activation. The extra 8 and 4 match the
  // insets in Paint: a text of 100 by 16 gets a window of 108 by 20, and the insets of 4 and 2 a
  // side leave 100 by 16. The size is set even if the tool chose the place.
  SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y + 20, ext.cx + 8, ext.cy + 4, flags);
  s->shown = true;
  InvalidateRect(hwnd, nullptr, TRUE);
  SetTimer(hwnd, kPopTimer, s->autoPop, nullptr);
}

void Relay(HWND hwnd, TipState* s, const MSG* m)
{
  if (!m)
    return;
  switch (m->message) {
  case WM_MOUSEMOVE: {
    POINT pt{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
    int tool = ToolAt(s, m->hwnd, pt);
    // Moves within one tool, or outside all of them, change nothing, so they do not restart the
    // delay.
    if (tool == s->current)
      return;
    // Read before Hide clears it. Going straight from a visible tip to another tool uses the
    // shorter reshow delay, 100 ms by default instead of 500.
    bool wasShown = s->shown;
    // Must come before current changes, so that TTN_POP goes to the tool being left.
    Hide(hwnd, s);
    s->current = tool;
    s->suppressed = false;
    KillTimer(hwnd, kLeaveTimer);
    if (tool >= 0 && s->active)
      SetTimer(hwnd, kShowTimer, wasShown ? s->reshow : s->initial, nullptr);
    // A subclassed tool sends nothing once the mouse has left it.
    if (tool >= 0 && (s->tools[static_cast<size_t>(tool)].flags & TTF_SUBCLASS))
      SetTimer(hwnd, kLeaveTimer, kLeaveCheck, nullptr);
    return;
  }
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_MBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_RBUTTONUP:
  case WM_MBUTTONUP:
    Hide(hwnd, s);
    s->suppressed = true;
    return;
  default:
    return;
  }
}

void Paint(HWND hwnd, HDC dc, TipState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillSolid(dc, rc, GetSysColor(COLOR_INFOBK));
  FrameSolid(dc, rc, GetSysColor(COLOR_INFOTEXT));
  Selected font(dc, s->font ? s->font : DefaultFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  RECT tr{rc.left + 4, rc.top + 2, rc.right - 4, rc.bottom - 2};
  UINT format = DT_SINGLELINE | DT_VCENTER | ((StyleOf(hwnd) & TTS_NOPREFIX) ? DT_NOPREFIX : 0);
  DrawTextW(dc, s->showing.c_str(), static_cast<int>(s->showing.size()), &tr, format);
}

}  // namespace

LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_NCCREATE)
    AttachState<TipState>(hwnd);
  TipState* s = StateOf<TipState>(hwnd);
  if (!s)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_NCDESTROY:
    // Done while the tool list still exists. Two tools may name the same window; the second call
    // then finds nothing of this tip left to remove.
    for (const Tool& t : s->tools)
      if (t.flags & TTF_SUBCLASS)
        Unsubclass(ToolWindow(t), hwnd);
    DetachState<TipState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_MOUSEACTIVATE:
    return MA_NOACTIVATE;
  case WM_NCHITTEST:
    // Lets hit testing pass through to the windows of the same thread beneath, so the tip does not
    // take the mouse away from its own tool.
    return HTTRANSPARENT;
  case WM_ERASEBKGND:
    return 1;
  case WM_PAINT:
  case WM_PRINTCLIENT: {
    PaintScope paint(hwnd, msg == WM_PRINTCLIENT ? wParam : 0);
    Paint(hwnd, paint.dc(), s);
    return 0;
  }
  case WM_SETFONT:
    s->font = reinterpret_cast<HFONT>(wParam);
    return 0;
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(s->font);
  case WM_TIMER:
    if (wParam == kShowTimer)
      Show(hwnd, s);
    else if (wParam == kPopTimer)
      Hide(hwnd, s);
    else if (wParam == kLeaveTimer && !MouseOverCurrent(s)) {
      // Hide needs current to address TTN_POP, so it is reset last. With -1 the next move over the
      // same tool counts as entering it and starts the delay again.
      KillTimer(hwnd, kLeaveTimer);
      Hide(hwnd, s);
      s->current = -1;
    }
    return 0;

  case TTM_ADDTOOLW: {
    auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
    if (!ValidInfo(info))
      return FALSE;
    // A second tool with the same hwnd and id is refused, since the later messages could reach
    // only the first.
    if (FindTool(s, info->hwnd, info->uId) >= 0)
      return FALSE;
    Tool t;
    t.flags = info->uFlags;
    t.hwnd = info->hwnd;
    t.id = info->uId;
    t.rect = info->rect;
    // Callers may pass the structure without its last pointer, or a shorter one that ends before
    // lParam; the latter gets 0.
    t.param = info->cbSize >= sizeof(TOOLINFOW) - sizeof(void*) ? info->lParam : 0;
    SetText(t, info->lpszText);
    s->tools.push_back(t);
    if (t.flags & TTF_SUBCLASS)
      Subclass(ToolWindow(t), hwnd);
    return TRUE;
  }
  case TTM_DELTOOLW: {
    auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
    if (!ValidInfo(info))
      return 0;
    int i = FindTool(s, info->hwnd, info->uId);
    if (i < 0)
      return 0;
    // Hidden while the tool is still in the list, because TTN_POP is sent through its entry.
    if (i == s->current) {
      Hide(hwnd, s);
      KillTimer(hwnd, kLeaveTimer);
    }
    const Tool gone = s->tools[static_cast<size_t>(i)];
    if ((gone.flags & TTF_SUBCLASS) && !UsesWindow(s, ToolWindow(gone), i))
      Unsubclass(ToolWindow(gone), hwnd);
    s->tools.erase(s->tools.begin() + i);
    // Keeps the index on the same tool after the erase: with current 3, deleting tool 1 makes it
    // 2.
    if (s->current == i)
      s->current = -1;
    else if (s->current > i)
      --s->current;
    return 0;
  }
  case TTM_NEWTOOLRECTW: {
    auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
    if (!ValidInfo(info))
      return 0;
    int i = FindTool(s, info->hwnd, info->uId);
    if (i >= 0)
      s->tools[static_cast<size_t>(i)].rect = info->rect;
    return 0;
  }
  case TTM_UPDATETIPTEXTW: {
    auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
    if (!ValidInfo(info))
      return 0;
    int i = FindTool(s, info->hwnd, info->uId);
    if (i < 0)
      return 0;
    SetText(s->tools[static_cast<size_t>(i)], info->lpszText);
    if (s->shown && i == s->current) {
      // For a callback tool this asks for the new text at once.
      s->showing = TextOf(hwnd, s, i);
      InvalidateRect(hwnd, nullptr, TRUE);
    }
    return 0;
  }
  case TTM_GETTOOLINFOW: {
    auto* info = reinterpret_cast<TOOLINFOW*>(lParam);
    if (!ValidInfo(info))
      return FALSE;
    int i = FindTool(s, info->hwnd, info->uId);
    if (i < 0)
      return FALSE;
    const Tool& t = s->tools[static_cast<size_t>(i)];
    info->uFlags = t.flags;
    info->rect = t.rect;
    if (info->lpszText && !t.callback && reinterpret_cast<ULONG_PTR>(info->lpszText) >= 0x10000)
      CopyOut(t.text, info->lpszText, 80);  // the size callers give it
    return TRUE;
  }
  case TTM_GETTEXTW: {
    auto* info = reinterpret_cast<TOOLINFOW*>(lParam);
    if (!ValidInfo(info) || !info->lpszText)
      return 0;
    int i = FindTool(s, info->hwnd, info->uId);
    // An unknown tool gives an empty string, so the caller's buffer is still written.
    std::u16string text = i >= 0 ? TextOf(hwnd, s, i) : std::u16string();
    // wParam is the buffer size in characters (0: the classic 80).
    CopyOut(text, info->lpszText, wParam ? static_cast<size_t>(wParam) : 80);
    return 0;
  }
  case TTM_GETTOOLCOUNT:
    return static_cast<LRESULT>(s->tools.size());
  case TTM_ACTIVATE:
    // Relay goes on tracking the current tool while the tip is inactive and only leaves the show
    // timer off.
    s->active = wParam != 0;
    if (!s->active)
      Hide(hwnd, s);
    return 0;
  case TTM_POP:
    Hide(hwnd, s);
    return 0;
  case TTM_RELAYEVENT:
    Relay(hwnd, s, reinterpret_cast<const MSG*>(lParam));
    return 0;
  case TTM_SETDELAYTIME: {
    // The low word is read as signed, so 0xFFFF is -1 and selects the default. The longest delay
    // that can be set is 32767 ms.
    int ms = static_cast<int16_t>(LOWORD(lParam));
    switch (wParam) {
    case TTDT_AUTOMATIC:
      // Derives the other two from one value: 500 gives 5000 and 100, the same as the defaults,
      // and 200 gives 2000 and 40.
      s->initial = ms < 0 ? 500 : static_cast<UINT>(ms);
      s->autoPop = s->initial * 10;
      s->reshow = s->initial / 5;
      break;
    case TTDT_INITIAL:
      s->initial = ms < 0 ? 500 : static_cast<UINT>(ms);
      break;
    case TTDT_AUTOPOP:
      s->autoPop = ms < 0 ? 5000 : static_cast<UINT>(ms);
      break;
    case TTDT_RESHOW:
      s->reshow = ms < 0 ? 100 : static_cast<UINT>(ms);
      break;
    default:
      break;
    }
    return 0;
  }
  case TTM_GETDELAYTIME:
    if (wParam == TTDT_INITIAL)
      return s->initial;
    if (wParam == TTDT_AUTOPOP)
      return s->autoPop;
    if (wParam == TTDT_RESHOW)
      return s->reshow;
    // TTDT_AUTOMATIC and unknown codes answer with the initial delay.
    return s->initial;
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::commctrl
