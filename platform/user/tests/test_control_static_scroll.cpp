// "Static" (text, notify, images, owner-draw) and "ScrollBar" (the SBM_*
// numbers, arrows, pages, thumb dragging and keys), and the scroll
// information of windows' own bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "standin/InputInjector.h"
#include "user_fixture.h"

namespace {

using usertest::UserTest;
using win::user::InputInjector;

class StaticScrollTest : public UserTest {
protected:
  void SetUp() override
  {
    UserTest::SetUp();
    parent = usertest::MakeTop(u"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 400, 300});
    usertest::Pump();
  }
  HWND Make(const char16_t* cls, DWORD style, RECT r, const char16_t* text = u"", int id = 3)
  {
    HWND h =
        CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    usertest::Pump();
    usertest::ClearLog();
    return h;
  }
  // (code, position) of the scroll messages the parent got.
  std::vector<std::pair<int, int>> Scrolls(UINT msg)
  {
    std::vector<std::pair<int, int>> out;
    for (const auto& e : usertest::Entries(msg))
      if (e.hwnd == parent)
        out.emplace_back(LOWORD(e.wParam), static_cast<int16_t>(HIWORD(e.wParam)));
    return out;
  }
  HWND parent = nullptr;
  InputInjector input;
};

TEST_F(StaticScrollTest, StaticTextNotifyAndHitTesting)
{
  HWND label = Make(u"Static", SS_LEFT, {10, 10, 110, 30}, u"Label");
  WCHAR text[16] = {};
  SetWindowTextW(label, u"Loss, dB");
  GetWindowTextW(label, text, 16);
  EXPECT_EQ(std::u16string(text), u"Loss, dB");
  // A plain static lets clicks through to its parent.
  POINT inside = InputInjector::ClientCenter(label);
  EXPECT_EQ(WindowFromPoint(inside), parent);
  input.Click(inside);
  usertest::Pump();
  EXPECT_FALSE(usertest::Entries(WM_LBUTTONDOWN).empty());

  HWND link = Make(u"Static", SS_LEFT | SS_NOTIFY, {10, 40, 110, 60}, u"Details", 4);
  EXPECT_EQ(WindowFromPoint(InputInjector::ClientCenter(link)), link);
  input.Click(InputInjector::ClientCenter(link));
  input.DoubleClick(InputInjector::ClientCenter(link));
  usertest::Pump();
  std::vector<int> codes;
  for (const auto& e : usertest::Entries(WM_COMMAND))
    if (LOWORD(e.wParam) == 4)
      codes.push_back(HIWORD(e.wParam));
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes.front(), STN_CLICKED);
  EXPECT_NE(std::find(codes.begin(), codes.end(), STN_DBLCLK), codes.end());
}

// The columns and rows of a window's picture where the text colour is.
RECT InkBox(HWND hwnd, COLORREF ink)
{
  HBITMAP b = win::user::ComposeWindow(hwnd);
  BITMAP bm{};
  GetObjectW(b, sizeof bm, &bm);
  std::vector<uint32_t> px(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
  GetBitmapBits(b, static_cast<LONG>(px.size() * 4), px.data());
  DeleteObject(b);
  RECT box{bm.bmWidth, bm.bmHeight, -1, -1};
  const uint32_t want = ((ink & 0xFF) << 16) | (ink & 0xFF00) | ((ink >> 16) & 0xFF);
  for (int y = 0; y < bm.bmHeight; ++y)
    for (int x = 0; x < bm.bmWidth; ++x)
      if ((px[static_cast<size_t>(y) * bm.bmWidth + x] & 0xFFFFFF) == want) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box;
}

TEST_F(StaticScrollTest, SunkenStaticWritesInsideItsEdge)
{
  const char16_t* text = u"WWWWWWWWWWWWWWWWWWWWWWWW";  // wider than the control
  HWND plain = Make(u"Static", SS_LEFT, {10, 10, 90, 30}, text);
  HWND sunken = Make(u"Static", SS_LEFT | SS_SUNKEN, {10, 40, 90, 60}, text, 4);
  usertest::Pump();
  const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  RECT a = InkBox(plain, ink), b = InkBox(sunken, ink);
  ASSERT_GE(a.right, 0);
  ASSERT_GE(b.right, 0);
  // The same text one pixel in, and never on the edge around it.
  EXPECT_EQ(b.left, a.left + 1);
  EXPECT_GE(b.left, 1);
  EXPECT_LE(b.right, 80 - 1);
  EXPECT_GE(b.top, 1);
  EXPECT_LE(b.bottom, 20 - 1);
}

// An ellipsis style keeps a static's text on one line, cut with "..."
// where it does not fit; without one a long name wraps onto the next lines.
TEST_F(StaticScrollTest, EllipsisStylesKeepTheTextOnOneLine)
{
  const char16_t* name = u"route7_north_section12_fibre07_splicebox03_1550";
  struct Case {
    const char* name;
    DWORD style;
    bool oneLine;
  };
  const Case cases[] = {
      {"left, end ellipsis", SS_LEFT | SS_ENDELLIPSIS, true},
      {"right, end ellipsis", SS_RIGHT | SS_ENDELLIPSIS, true},
      {"centred, path ellipsis", SS_CENTER | SS_PATHELLIPSIS, true},
      {"left, word ellipsis", SS_LEFT | SS_WORDELLIPSIS, true},
      {"left, wrapping", SS_LEFT, false},
      {"right, wrapping", SS_RIGHT, false},
  };
  HDC dc = GetDC(parent);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(parent, dc);
  const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  int id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND label = Make(u"Static", c.style, {10, 10, 130, 70}, name, id++);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    usertest::Pump();
    const RECT box = InkBox(label, ink);
    ASSERT_GE(box.right, 0);
    EXPECT_EQ(box.bottom - box.top <= metrics.tmHeight, c.oneLine);
    EXPECT_LE(box.right, 120);
    DestroyWindow(label);
  }
}

TEST_F(StaticScrollTest, StaticImagesAndOwnerDraw)
{
  HWND pic = Make(u"Static", SS_BITMAP, {10, 10, 200, 200});
  HDC screen = GetDC(nullptr);
  HBITMAP first = CreateCompatibleBitmap(screen, 24, 12);
  HBITMAP second = CreateCompatibleBitmap(screen, 8, 8);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(SendMessageW(pic, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(first)), 0);
  RECT rc;
  GetClientRect(pic, &rc);
  EXPECT_EQ(rc.right, 24);  // the control takes the bitmap's size
  EXPECT_EQ(rc.bottom, 12);
  EXPECT_EQ(SendMessageW(pic, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(second)),
            reinterpret_cast<LRESULT>(first));
  EXPECT_EQ(SendMessageW(pic, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(second));
  // An icon is not a bitmap static's image.
  EXPECT_EQ(SendMessageW(pic, STM_SETIMAGE, IMAGE_ICON, 0), 0);
  DestroyWindow(pic);
  // Right-justified, the image grows up and to the left of the lower right corner.
  HWND justified = Make(u"Static", SS_BITMAP | SS_RIGHTJUST, {100, 50, 130, 80});
  SendMessageW(justified, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(first));
  RECT placed{};
  GetWindowRect(justified, &placed);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, 130 - 24);
  EXPECT_EQ(placed.top, 80 - 12);
  EXPECT_EQ(placed.right, 130);
  EXPECT_EQ(placed.bottom, 80);
  DestroyWindow(justified);
  DeleteObject(first);
  DeleteObject(second);

  std::vector<DRAWITEMSTRUCT> draws;
  usertest::SetHandler(parent, [&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT& r) {
    if (msg != WM_DRAWITEM)
      return false;
    draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    r = TRUE;
    return true;
  });
  HWND drawn = Make(u"Static", SS_OWNERDRAW, {10, 10, 60, 40}, u"", 8);
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().CtlType, static_cast<UINT>(ODT_STATIC));
  EXPECT_EQ(draws.back().CtlID, 8u);
  EXPECT_EQ(draws.back().hwndItem, drawn);
  DestroyWindow(parent);
}

TEST_F(StaticScrollTest, ScrollBarNumbersClampAsWin32Does)
{
  HWND bar = Make(u"ScrollBar", SBS_HORZ, {10, 10, 210, 27});
  int lo = -1, hi = -1;
  SendMessageW(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, 0);  // a control starts with an empty range
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(SendMessageW(bar, SBM_SETRANGE, 0, 100), 0);
  EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, 150, FALSE), 0);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 100);

  struct Case {
    SCROLLINFO set;
    int pos;
    UINT page;
  };
  const Case cases[] = {
      {{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 10, 95, 0}, 90, 10},  // the last page ends at the maximum
      {{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 500, 0, 0}, 0, 100},  // the page is at most the range
      {{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, -5, 0}, 0, 100},
      {{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 10, 20, 0, 15, 0}, 10, 11},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &c.set, TRUE), c.pos);
    SCROLLINFO got{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got));
    EXPECT_EQ(got.nPos, c.pos);
    EXPECT_EQ(got.nPage, c.page);
  }
  // The page now fills the range: 10 is the only position left.
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 12, TRUE), 10);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
}

TEST_F(StaticScrollTest, ABarWithNothingToScrollIsDisabledWhenAskedTo)
{
  HWND bar = Make(u"ScrollBar", SBS_HORZ, {10, 10, 210, 27});
  auto clickArrows = [&] {
    usertest::ClearLog();
    input.Click(InputInjector::ClientPoint(bar, 200 - 5, 8));
    input.Click(InputInjector::ClientPoint(bar, 5, 8));
    usertest::Pump();
    return Scrolls(WM_HSCROLL).size();
  };
  // The page covers the whole range: with SIF_DISABLENOSCROLL the arrows
  // do nothing until there is something to scroll again.
  SCROLLINFO none{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, 5000, 5001, 0, 0};
  SetScrollInfo(bar, SB_CTL, &none, TRUE);
  EXPECT_EQ(clickArrows(), 0u);
  SCROLLINFO some{sizeof(SCROLLINFO), SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, 100, 0, 0};
  SetScrollInfo(bar, SB_CTL, &some, TRUE);
  EXPECT_EQ(clickArrows(), 4u);  // line right, end, line left, end
  // Without the flag the state stays as it was.
  SCROLLINFO plain{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 5001, 0, 0};
  SetScrollInfo(bar, SB_CTL, &plain, TRUE);
  EXPECT_EQ(clickArrows(), 4u);
}

TEST_F(StaticScrollTest, ScrollBarMouseAndKeysTellTheParent)
{
  HWND bar = Make(u"ScrollBar", SBS_HORZ | WS_TABSTOP, {10, 10, 210, 27});
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 20, 0, 0};
  SetScrollInfo(bar, SB_CTL, &si, TRUE);
  // Arrow, page area, arrow: the parent is told; the bar does not move by itself.
  input.Click(InputInjector::ClientPoint(bar, 200 - 5, 8));
  input.Click(InputInjector::ClientPoint(bar, 150, 8));
  input.Click(InputInjector::ClientPoint(bar, 5, 8));
  usertest::Pump();
  auto s = Scrolls(WM_HSCROLL);
  std::vector<int> codes;
  for (auto& p : s)
    codes.push_back(p.first);
  EXPECT_EQ(codes,
            (std::vector<int>{SB_LINERIGHT, SB_ENDSCROLL, SB_PAGERIGHT, SB_ENDSCROLL, SB_LINELEFT, SB_ENDSCROLL}));
  for (const auto& e : usertest::Entries(WM_HSCROLL))
    EXPECT_EQ(e.lParam, reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);

  // Dragging the thumb to the far end tracks to the last position.
  usertest::ClearLog();
  SCROLLINFO track{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
  input.MouseMove(InputInjector::ClientPoint(bar, 20, 8));  // on the thumb at position 0
  input.MouseDown();
  input.MouseMove(InputInjector::ClientPoint(bar, 120, 8));
  input.MouseMove(InputInjector::ClientPoint(bar, 180, 8));  // past the track's end
  usertest::Pump();
  GetScrollInfo(bar, SB_CTL, &track);
  EXPECT_EQ(track.nTrackPos, 81);
  input.MouseUp();
  usertest::Pump();
  s = Scrolls(WM_HSCROLL);
  ASSERT_GE(s.size(), 3u);
  EXPECT_EQ(s[s.size() - 3], std::make_pair(static_cast<int>(SB_THUMBTRACK), 81));
  EXPECT_EQ(s[s.size() - 2], std::make_pair(static_cast<int>(SB_THUMBPOSITION), 81));
  EXPECT_EQ(s.back().first, SB_ENDSCROLL);

  // Keys, with the focus on the bar.
  usertest::ClearLog();
  SetFocus(bar);
  input.Key(VK_RIGHT);
  input.Key(VK_NEXT);
  input.Key(VK_HOME);
  usertest::Pump();
  codes.clear();
  for (auto& p : Scrolls(WM_HSCROLL))
    codes.push_back(p.first);
  EXPECT_EQ(codes, (std::vector<int>{SB_LINERIGHT, SB_ENDSCROLL, SB_PAGERIGHT, SB_ENDSCROLL, SB_LEFT, SB_ENDSCROLL}));
  // A vertical bar sends WM_VSCROLL.
  HWND vbar = Make(u"ScrollBar", SBS_VERT, {250, 10, 267, 150});
  SetScrollRange(vbar, SB_CTL, 0, 10, TRUE);
  input.Click(InputInjector::ClientPoint(vbar, 8, 135));
  usertest::Pump();
  ASSERT_FALSE(Scrolls(WM_VSCROLL).empty());
  EXPECT_EQ(Scrolls(WM_VSCROLL).front().first, SB_LINEDOWN);
}

TEST_F(StaticScrollTest, WindowScrollBarsKeepTheirNumbers)
{
  HWND plain = usertest::MakeChild(parent, 5, {10, 10, 110, 110});
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  SetLastError(0);
  EXPECT_FALSE(GetScrollInfo(plain, SB_VERT, &si));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SCROLLBARS));

  HWND view = usertest::MakeChild(parent, 6, {150, 10, 300, 110}, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL);
  SCROLLINFO fresh{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(view, SB_VERT, &fresh));
  EXPECT_EQ(fresh.nMax, 100);  // a window's bar starts at 0..100
  SCROLLINFO set{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 499, 50, 480, 0};
  EXPECT_EQ(SetScrollInfo(view, SB_VERT, &set, TRUE), 450);
  EXPECT_EQ(GetScrollPos(view, SB_VERT), 450);
  EXPECT_EQ(GetScrollPos(view, SB_HORZ), 0);  // the bars are apart
  EXPECT_EQ(SetScrollPos(view, SB_VERT, 10, TRUE), 450);
  int lo = 0, hi = 0;
  GetScrollRange(view, SB_VERT, &lo, &hi);
  EXPECT_EQ(hi, 499);
  ShowScrollBar(view, SB_HORZ, FALSE);
  EXPECT_FALSE(GetWindowLongW(view, GWL_STYLE) & WS_HSCROLL);
  EXPECT_TRUE(GetWindowLongW(view, GWL_STYLE) & WS_VSCROLL);
}

}  // namespace
