// "msctls_statusbar32": a bar of text parts along the bottom of its parent
// (the top with CCS_TOP), or one text in simple mode. It places itself on
// creation and whenever it gets WM_SIZE (parents forward theirs).
#include <algorithm>
#include <string>
#include <vector>

#include "commctrl/CommCtrlRegistry.h"
#include "controls/ControlCommon.h"
#include "win/codepage.h"

namespace win::user::commctrl {
namespace {

using namespace win::user::controls;

// Draws a row of text parts, or one simple text, and keeps the bar attached to an edge of its
// parent. StatusBarProc creates a StatusState at WM_NCCREATE and works on it for each later
// message until WM_NCDESTROY. Text messages meet in SetText, which stores into the part PartFor
// finds and invalidates; Paint then asks PartRect for each place and DrawPart for the contents.
// Place and WM_SIZE handle the position, with the height from BarHeight.
constexpr int kMaxParts = 256;
constexpr int kBorderX = 0;  // left/right border of the bar
constexpr int kBorderY = 2;  // above and below the parts
constexpr int kGap = 2;      // between parts

struct Part {
  int right = -1;  // right edge in client pixels, -1 to the end
  std::u16string text;
  UINT type = 0;    // SBT_* drawing type
  LPARAM data = 0;  // SBT_OWNERDRAW: what WM_DRAWITEM carries
};

// Starts with one part that reaches to the end, and SB_SETPARTS refuses a count below one, so
// parts is not empty and part 0 can be used freely. The simple text is kept apart, so switching
// modes loses neither.
struct StatusState {
  std::vector<Part> parts = std::vector<Part>(1);
  Part simpleText;
  bool simple = false;
  int minHeight = 0;
  HFONT font = nullptr;
  COLORREF background = CLR_DEFAULT;
};

int BarHeight(const StatusState* s)
{
  // With a line height of 16 the bar is 16 + 4 + 4 = 24 high. A minimum of 30 raises that to 30 +
  // 4 = 34, while a minimum of 10 changes nothing.
  int h = LineHeight(s->font ? s->font : DefaultFont()) + 2 * kBorderY + 4;
  return std::max(h, s->minHeight + 2 * kBorderY);
}

// Sits along the bottom (or top) edge of the parent's client area, as wide
// as it; CCS_NORESIZE / CCS_NOPARENTALIGN keep the caller's place.
void Place(HWND hwnd, const StatusState* s)
{
  DWORD style = StyleOf(hwnd);
  HWND parent = GetParent(hwnd);
  if (!parent || (style & CCS_NORESIZE))
    return;
  RECT pc;
  GetClientRect(parent, &pc);
  int h = BarHeight(s);
  if (style & CCS_NOPARENTALIGN) {
    RECT mine;
    GetWindowRect(hwnd, &mine);
    // GetWindowRect gives screen coordinates, but SetWindowPos on a child expects the parent's.
    // Only the corner is kept; width and height still follow the parent and the font.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&mine), 2);
    SetWindowPos(hwnd, nullptr, mine.left, mine.top, pc.right - pc.left, h, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  // CCS_BOTTOM (3) includes the bit of CCS_TOP (1), so both bits are masked and compared. With
  // neither set the bar goes to the bottom: a parent 400 high and a bar of 24 give y = 376.
  int y = (style & CCS_BOTTOM) == CCS_TOP ? pc.top : pc.bottom - h;
  SetWindowPos(hwnd, nullptr, pc.left, y, pc.right - pc.left, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Walks the parts from the left, since a part begins where the previous one ends plus kGap. In a
// client 300 wide, edges 100, 200 and -1 give 0 to 100, 102 to 200 and 202 to 300. Simple mode
// ignores the index and takes the whole inner area; an index past the last part gives an empty
// rectangle.
RECT PartRect(HWND hwnd, const StatusState* s, int index)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  RECT r{rc.left + kBorderX, rc.top + kBorderY, rc.right - kBorderX, rc.bottom - kBorderY};
  if (s->simple)
    return r;
  int left = r.left;
  for (int i = 0; i <= index && i < static_cast<int>(s->parts.size()); ++i) {
    int right =
        s->parts[i].right < 0 ? r.right : std::min(static_cast<int>(s->parts[i].right), static_cast<int>(r.right));
    // An edge left of the previous part's end gives zero width instead of an inverted rectangle.
    if (i == index)
      return RECT{left, r.top, std::max(left, right), r.bottom};
    left = right + kGap;
  }
  return RECT{0, 0, 0, 0};
}

void DrawPart(HWND hwnd, HDC dc, const StatusState* s, const Part& part, RECT r, int index)
{
  if (!(part.type & SBT_NOBORDERS)) {
    RECT edge = r;
    DrawEdge(dc, &edge, (part.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
  }
  RECT inner = r;
  InflateRect(&inner, -2, -1);
  // The parent draws the contents inside the border already drawn. SendMessageW returns before the
  // device context is released, so the parent must not keep hDC.
  if (part.type & SBT_OWNERDRAW) {
    DRAWITEMSTRUCT dis{};
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemID = static_cast<UINT>(index);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = inner;
    dis.itemData = static_cast<ULONG_PTR>(part.data);
    if (HWND target = NotifyTarget(hwnd))
      SendMessageW(target, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  // Tabs split the text into left, centred and right-aligned pieces.
  std::u16string pieces[3];
  // At most two tabs split: "a\tb\tc\td" becomes "a", "b" and "c\td". Text without tabs stays in
  // the left piece, and a leading tab centres it. With SBT_NOTABPARSING the whole text is
  // left-aligned.
  int which = 0;
  for (char16_t c : part.text) {
    if (c == u'\t' && !(part.type & SBT_NOTABPARSING) && which < 2) {
      ++which;
      continue;
    }
    pieces[which] += c;
  }
  const UINT align[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  Selected font(dc, s->font ? s->font : DefaultFont());
  for (int i = 0; i < 3; ++i) {
    if (pieces[i].empty())
      continue;
    // Each piece gets a fresh copy of the full inner area, so the three may overlap in a narrow
    // part.
    RECT t = inner;
    DrawTextW(dc, pieces[i].c_str(), static_cast<int>(pieces[i].size()), &t,
              align[i] | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
}

void Paint(HWND hwnd, HDC dc, const StatusState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  FillSolid(dc, rc, s->background == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : s->background);
  if (s->simple) {
    DrawPart(hwnd, dc, s, s->simpleText, PartRect(hwnd, s, 0), SB_SIMPLEID);
  } else {
    for (int i = 0; i < static_cast<int>(s->parts.size()); ++i)
      DrawPart(hwnd, dc, s, s->parts[i], PartRect(hwnd, s, i), i);
  }
}

// Maps SB_SIMPLEID to the simple text and returns null for an index out of range. The pointer goes
// stale when SB_SETPARTS replaces the vector, so it must not be kept.
Part* PartFor(StatusState* s, int index)
{
  if (index == SB_SIMPLEID)
    return &s->simpleText;
  if (index < 0 || index >= static_cast<int>(s->parts.size()))
    return nullptr;
  return &s->parts[index];
}

LRESULT SetText(HWND hwnd, StatusState* s, WPARAM wParam, std::u16string text, LPARAM raw)
{
  // The low byte of wParam is the part and the next byte the drawing type: 0x0202 is part 2 with
  // SBT_POPOUT. The type is replaced on each call, so a type not repeated is lost.
  Part* part = PartFor(s, static_cast<int>(wParam & 0xFF));
  if (!part)
    return FALSE;
  part->type = static_cast<UINT>(wParam & 0xFF00);
  // A part holds either data or text; the other is cleared so that nothing old shows after a
  // change of type.
  if (part->type & SBT_OWNERDRAW) {
    part->data = raw;
    part->text.clear();
  } else {
    part->text = std::move(text);
    part->data = 0;
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// MAKELONG(length, type) of a part, as SB_GETTEXT and SB_GETTEXTLENGTH
// answer; an owner-drawn part answers its data.
LRESULT TextInfo(const Part& part)
{
  if (part.type & SBT_OWNERDRAW)
    return part.data;
  // The type is stored unshifted and fits the high word as it is: "Ready" with SBT_POPOUT answers
  // 0x02000005.
  return MAKELRESULT(static_cast<WORD>(part.text.size()), static_cast<WORD>(part.type));
}

}  // namespace

LRESULT CALLBACK StatusBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  StatusState* s = StateOf<StatusState>(hwnd);
  if (!s && msg != WM_NCCREATE)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_NCCREATE: {
    // s was read before the state existed and is null here, so the new pointer is used. The window
    // name becomes the text of part 0.
    StatusState* st = AttachState<StatusState>(hwnd);
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
      st->parts[0].text = ToString(cs->lpszName);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  case WM_CREATE:
    Place(hwnd, s);
    return 0;
  case WM_NCDESTROY:
    DetachState<StatusState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_SIZE:
    // A parent forwards its own WM_SIZE: follow the parent's client area.
    if (GetParent(hwnd)) {
      RECT pc, mine;
      GetClientRect(GetParent(hwnd), &pc);
      GetWindowRect(hwnd, &mine);
      MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&mine), 2);
      RECT want = mine;
      if (!(StyleOf(hwnd) & CCS_NORESIZE)) {
        int h = BarHeight(s);
        bool top = (StyleOf(hwnd) & CCS_BOTTOM) == CCS_TOP;
        want = RECT{pc.left, top ? pc.top : pc.bottom - h, pc.right, top ? pc.top + h : pc.bottom};
        // Place resizes the bar, which sends WM_SIZE here again. On that second pass the
        // rectangles match and the recursion ends.
        if (!EqualRect(&want, &mine))
          Place(hwnd, s);
      }
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case WM_ERASEBKGND:
    // Paint covers the whole client area, so no separate erase is needed.
    return 1;
  case WM_PAINT:
  case WM_PRINTCLIENT: {
    PaintScope paint(hwnd, wParam);
    Paint(hwnd, paint.dc(), s);
    return 0;
  }
  case WM_SETFONT:
    // The caller keeps ownership of the font. A taller one changes the bar's height only at the
    // next WM_SIZE.
    s->font = reinterpret_cast<HFONT>(wParam);
    if (LOWORD(lParam))
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(s->font);
  case WM_SETTEXT:
    // The window text is also the text of part 0, with type 0; DefWindowProcW then stores it as
    // the window's own text.
    SetText(hwnd, s, 0, ToString(reinterpret_cast<LPCWSTR>(lParam)), lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case SB_SETPARTS: {
    int count = static_cast<int>(wParam);
    auto* edges = reinterpret_cast<const int*>(lParam);
    if (count <= 0 || count > kMaxParts || !edges)
      return FALSE;
    // Parts that remain keep their text, type and data and get only a new edge. Going from two to
    // three leaves the third empty; going back to two drops it.
    std::vector<Part> parts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      if (i < static_cast<int>(s->parts.size()))
        parts[i] = s->parts[i];
      parts[i].right = edges[i];
    }
    s->parts = std::move(parts);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  }
  case SB_GETPARTS: {
    auto* edges = reinterpret_cast<int*>(lParam);
    int count = static_cast<int>(s->parts.size());
    // Writes at most wParam edges but returns the full count, so a caller can ask with a null
    // pointer first and size its array.
    if (edges)
      for (int i = 0; i < count && i < static_cast<int>(wParam); ++i)
        edges[i] = s->parts[i].right;
    return count;
  }
  case SB_SETTEXTW:
    return SetText(hwnd, s, wParam, ToString(reinterpret_cast<LPCWSTR>(lParam)), lParam);
  case SB_SETTEXTA: {
    std::u16string text;
    // With SBT_OWNERDRAW lParam is the item's data and not a string, so it is not converted.
    if (lParam && !(wParam & SBT_OWNERDRAW))
      text = win::MultiByteToWide(CP_ACP, reinterpret_cast<const char*>(lParam));
    return SetText(hwnd, s, wParam, std::move(text), lParam);
  }
  case SB_GETTEXTW:
  case SB_GETTEXTA:
  case SB_GETTEXTLENGTHW:
  case SB_GETTEXTLENGTHA: {
    const Part* part = PartFor(s, static_cast<int>(wParam & 0xFF));
    if (!part)
      return 0;
    // The message carries no buffer size: the caller must provide room for the text and its
    // terminator, which SB_GETTEXTLENGTH lets it find out beforehand.
    if (msg == SB_GETTEXTW && lParam && !(part->type & SBT_OWNERDRAW)) {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      std::copy(part->text.begin(), part->text.end(), out);
      out[part->text.size()] = 0;
    } else if (msg == SB_GETTEXTA && lParam && !(part->type & SBT_OWNERDRAW)) {
      int n = WideCharToMultiByte(CP_ACP, 0, part->text.c_str(), -1, reinterpret_cast<char*>(lParam),
                                  static_cast<int>(part->text.size() * 2 + 1), nullptr, nullptr);
      if (n <= 0)
        reinterpret_cast<char*>(lParam)[0] = 0;
    }
    return TextInfo(*part);
  }
  case SB_SIMPLE: {
    bool simple = wParam != 0;
    // The parent is told only about a real change, and after simple is set, so its handler already
    // sees the new mode through SB_ISSIMPLE.
    if (simple != s->simple) {
      s->simple = simple;
      NMHDR nm{};
      nm.code = SBN_SIMPLEMODECHANGE;
      SendNotifyToParent(hwnd, &nm);
      InvalidateRect(hwnd, nullptr, TRUE);
    }
    return 0;
  }
  case SB_ISSIMPLE:
    return s->simple ? TRUE : FALSE;
  case SB_GETRECT: {
    int index = static_cast<int>(wParam);
    // In simple mode any index is accepted, as there is just the one rectangle.
    if (!lParam || (!s->simple && (index < 0 || index >= static_cast<int>(s->parts.size()))))
      return FALSE;
    *reinterpret_cast<RECT*>(lParam) = PartRect(hwnd, s, s->simple ? 0 : index);
    return TRUE;
  }
  case SB_GETBORDERS: {
    if (!lParam)
      return FALSE;
    auto* b = reinterpret_cast<int*>(lParam);
    b[0] = kBorderX;
    b[1] = kBorderY;
    b[2] = kGap;
    return TRUE;
  }
  case SB_SETMINHEIGHT:
    // Only stored; BarHeight picks it up when the bar is next placed, normally at the following
    // WM_SIZE.
    s->minHeight = static_cast<int>(wParam);
    return 0;
  case SB_SETBKCOLOR: {
    // The previous colour is returned so the caller can restore it. CLR_DEFAULT brings back the
    // system's button face colour.
    COLORREF old = s->background;
    s->background = static_cast<COLORREF>(lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
  }
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::commctrl
