// "SysLink": a static text with one link in it (see win/commctrl.h).
#include <algorithm>
#include <string>

#include "commctrl/CommCtrlRegistry.h"
#include "controls/ControlCommon.h"

namespace win::user::commctrl {
namespace {

using namespace win::user::controls;

// Splits the window text into plain text, one link and more plain text, draws the three side by
// side, and tells the parent when the link is clicked or Enter is pressed. Parse runs at creation
// and on WM_SETTEXT and fills the strings that Paint draws. Paint also records where the link
// landed in linkRect, and the mouse-up case tests clicks against that, so a link can be hit only
// after it has been painted. Both ways of using the link end in NotifyLink.
struct LinkState {
  std::u16string before, link, after, url;
  HFONT font = nullptr;
  RECT linkRect{};  // where the link was drawn
  bool focused = false;
};

// The window text split at its first <a ...>...</a>.
void Parse(LinkState* s, const std::u16string& text)
{
  // This result stands when no complete link is found: the whole text, markup included, is then
  // drawn as plain text.
  s->before = text;
  s->link.clear();
  s->after.clear();
  s->url.clear();
  // Each search starts from the previous hit and passes npos on, so one test of close covers a
  // missing part. In "See <a href="x">go</a>." open is 4, openEnd 15 and close 18, which gives
  // link "go" and after ".".
  const size_t open = text.find(u"<a");
  const size_t openEnd = open == std::u16string::npos ? open : text.find(u'>', open);
  const size_t close = openEnd == std::u16string::npos ? openEnd : text.find(u"</a>", openEnd);
  if (close == std::u16string::npos)
    return;
  const std::u16string tag = text.substr(open, openEnd - open);
  const size_t href = tag.find(u"href=\"");
  if (href != std::u16string::npos) {
    // The 6 skips href=" itself. Without a closing quote the url runs to the end of the tag.
    const size_t end = tag.find(u'"', href + 6);
    s->url = tag.substr(href + 6, end == std::u16string::npos ? std::u16string::npos : end - href - 6);
  }
  s->before = text.substr(0, open);
  s->link = text.substr(openEnd + 1, close - openEnd - 1);
  s->after = text.substr(close + 4);
}

void Paint(HWND hwnd, HDC dc, LinkState* s)
{
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH brush = SendCtlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &rc, brush);
  HFONT font = s->font ? s->font : DefaultFont();
  LOGFONTW lf{};
  GetObjectW(font, sizeof lf, &lf);
  lf.lfUnderline = TRUE;
  HFONT underlined = CreateFontIndirectW(&lf);
  SetBkMode(dc, TRANSPARENT);
  int x = rc.left;
  // Draws one piece at x and moves x past it, so the calls must come in reading order. The
  // rectangle stops at the client area's right edge, which also limits linkRect.
  auto part = [&](const std::u16string& text, HFONT f, COLORREF colour, RECT* where) {
    if (text.empty())
      return;
    Selected sel(dc, f);
    SetTextColor(dc, colour);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    RECT r{x, rc.top, std::min(static_cast<int>(rc.right), x + static_cast<int>(size.cx)), rc.bottom};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_NOPREFIX | DT_TOP);
    if (where)
      *where = {r.left, r.top, r.right, r.top + size.cy};
    x += size.cx;
  };
  part(s->before, font, GetSysColor(COLOR_WINDOWTEXT), nullptr);
  part(s->link, underlined, GetSysColor(COLOR_HOTLIGHT), &s->linkRect);
  part(s->after, font, GetSysColor(COLOR_WINDOWTEXT), nullptr);
  if (s->focused && !s->link.empty())
    DrawFocusRect(dc, &s->linkRect);
  DeleteObject(underlined);
}

void NotifyLink(HWND hwnd, LinkState* s, UINT code)
{
  // Paint skips an empty link and leaves linkRect as it was, so after a text change a click may
  // still fall inside the old rectangle. This test drops it.
  if (s->link.empty())
    return;
  NMLINK nm{};
  nm.hdr.code = code;
  nm.item.mask = LIF_ITEMINDEX | LIF_URL;
  nm.item.iLink = 0;
  // A longer url is cut to leave one unit free; nm starts zeroed, so that unit ends the string.
  const size_t n = std::min(s->url.size(), static_cast<size_t>(L_MAX_URL_LENGTH - 1));
  std::copy_n(s->url.begin(), n, nm.item.szUrl);
  SendNotifyToParent(hwnd, &nm.hdr);
}

}  // namespace

LRESULT CALLBACK SysLinkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  LinkState* s = StateOf<LinkState>(hwnd);
  if (!s && msg != WM_NCCREATE)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_NCCREATE: {
    s = AttachState<LinkState>(hwnd);
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    Parse(s, ToString(cs ? cs->lpszName : nullptr));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  case WM_NCDESTROY:
    DetachState<LinkState>(hwnd);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  case WM_SETTEXT: {
    const LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
    Parse(s, ToString(reinterpret_cast<LPCWSTR>(lParam)));
    InvalidateRect(hwnd, nullptr, TRUE);
    return r;
  }
  case WM_SETFONT:
    s->font = reinterpret_cast<HFONT>(wParam);
    if (lParam)
      InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case WM_GETFONT:
    return reinterpret_cast<LRESULT>(s->font);
  // Paint fills the whole client area itself, so erasing first would only add flicker.
  case WM_ERASEBKGND:
    return 1;
  case WM_PAINT:
  case WM_PRINTCLIENT: {
    PaintScope paint(hwnd, wParam);
    Paint(hwnd, paint.dc(), s);
    return 0;
  }
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    s->focused = msg == WM_SETFOCUS;
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  case WM_LBUTTONDOWN:
    SetFocus(hwnd);
    return 0;
  case WM_LBUTTONUP: {
    // The casts to short keep the sign: a low word of 0xFFFF is -1, not 65535.
    const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (PtInRect(&s->linkRect, pt))
      NotifyLink(hwnd, s, NM_CLICK);
    return 0;
  }
  case WM_GETDLGCODE: {
    const MSG* m = reinterpret_cast<const MSG*>(lParam);
    LRESULT code = 0;
    // Claims Enter alone, so that a dialog passes it on to WM_KEYDOWN below instead of pressing
    // its default button. Other keys stay with the dialog.
    if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN)
      code |= DLGC_WANTMESSAGE;
    return code;
  }
  case WM_KEYDOWN:
    if (wParam == VK_RETURN) {
      NotifyLink(hwnd, s, NM_RETURN);
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  default:
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace win::user::commctrl
