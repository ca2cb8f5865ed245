// Painting: update regions, WM_PAINT and WM_ERASEBKGND, redraw switched
// off, window DCs, and the screen composed from the windows (with a PNG a
// person can look at under build/artifacts/).
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "standin/InputInjector.h"
#include "user_fixture.h"
#include "win/user/Screen.h"

using namespace usertest;

namespace {

COLORREF ScreenPixel(HBITMAP screen, int x, int y)
{
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, screen);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

COLORREF OnScreen(POINT p)
{
  HBITMAP s = win::user::ComposeScreen();
  COLORREF c = ScreenPixel(s, p.x, p.y);
  DeleteObject(s);
  return c;
}

POINT ClientAt(HWND h, int x, int y)
{
  POINT p{x, y};
  ClientToScreen(h, &p);
  return p;
}

// Paints its client area in one colour and records what WM_PAINT got.
struct Painter {
  COLORREF colour;
  std::vector<RECT> painted;
  std::vector<BOOL> erase;
};

void Paint(HWND hwnd, Painter* p)
{
  SetHandler(hwnd, [p](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg != WM_PAINT)
      return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    p->painted.push_back(ps.rcPaint);
    p->erase.push_back(ps.fErase);
    RECT client;
    GetClientRect(h, &client);
    HBRUSH b = CreateSolidBrush(p->colour);
    FillRect(dc, &client, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    r = 0;
    return true;
  });
}

class PaintTest : public UserTest {};

TEST_F(PaintTest, InvalidationGivesOnePaintOfTheUnion)
{
  HWND top = MakeTop(u"t", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  Painter p{RGB(255, 0, 0), {}, {}};
  Paint(top, &p);
  InvalidateRect(top, nullptr, TRUE);
  ClearLog();
  Pump();
  // Erasing happens inside BeginPaint, before the painting.
  EXPECT_EQ(Messages(top, {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  ASSERT_EQ(p.painted.size(), 1u);
  EXPECT_FALSE(p.erase[0]);  // DefWindowProc erased
  Pump();
  EXPECT_EQ(p.painted.size(), 1u);  // validated: no second WM_PAINT
  RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
  InvalidateRect(top, &a, FALSE);
  InvalidateRect(top, &b, FALSE);
  RECT u;
  EXPECT_TRUE(GetUpdateRect(top, &u, FALSE));
  ClearLog();
  Pump();
  ASSERT_EQ(p.painted.size(), 2u);
  RECT expect{10, 5, 40, 20};
  EXPECT_TRUE(EqualRect(&p.painted[1], &expect));
  EXPECT_TRUE(Messages(top, {WM_ERASEBKGND}).empty());
  // Validated parts are not painted; UpdateWindow paints at once.
  InvalidateRect(top, &a, FALSE);
  ValidateRect(top, nullptr);
  EXPECT_FALSE(GetUpdateRect(top, nullptr, FALSE));
  InvalidateRect(top, &b, FALSE);
  UpdateWindow(top);
  EXPECT_EQ(p.painted.size(), 3u);
  EXPECT_EQ(OnScreen(ClientAt(top, 50, 50)), RGB(255, 0, 0));
}

TEST_F(PaintTest, RedrawOffHoldsPaintingBack)
{
  HWND top = MakeTop(u"t", WS_POPUP | WS_VISIBLE, {0, 0, 60, 60});
  Painter p{RGB(0, 0, 255), {}, {}};
  Paint(top, &p);
  Pump();
  size_t before = p.painted.size();
  SendMessageW(top, WM_SETREDRAW, FALSE, 0);
  InvalidateRect(top, nullptr, TRUE);
  Pump();
  EXPECT_EQ(p.painted.size(), before);
  SendMessageW(top, WM_SETREDRAW, TRUE, 0);
  Pump();
  EXPECT_EQ(p.painted.size(), before + 1);
}

TEST_F(PaintTest, TheScreenShowsChildrenOverParentsAndFollowsMoves)
{
  HWND top = MakeTop(u"t", WS_POPUP | WS_VISIBLE, {20, 20, 220, 220});
  HWND child = MakeChild(top, 1, {10, 10, 60, 60});
  HWND hidden = MakeChild(top, 2, {100, 100, 150, 150}, WS_CHILD);
  Painter pt{RGB(0, 200, 0), {}, {}}, pc{RGB(200, 0, 200), {}, {}}, ph{RGB(1, 2, 3), {}, {}};
  Paint(top, &pt);
  Paint(child, &pc);
  Paint(hidden, &ph);
  InvalidateRect(top, nullptr, TRUE);
  InvalidateRect(child, nullptr, TRUE);
  Pump();
  EXPECT_TRUE(ph.painted.empty());  // hidden windows get no WM_PAINT
  EXPECT_EQ(OnScreen(ClientAt(top, 5, 5)), RGB(0, 200, 0));
  EXPECT_EQ(OnScreen(ClientAt(child, 5, 5)), RGB(200, 0, 200));
  EXPECT_EQ(OnScreen(ClientAt(top, 120, 120)), RGB(0, 200, 0));
  // Moving needs no repainting: the window's pixels go with it.
  size_t painted = pc.painted.size();
  SetWindowPos(child, nullptr, 80, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Pump();
  EXPECT_EQ(pc.painted.size(), painted);
  EXPECT_EQ(OnScreen(ClientAt(top, 85, 15)), RGB(200, 0, 200));
  EXPECT_EQ(OnScreen(ClientAt(top, 15, 15)), RGB(0, 200, 0));
  // A child is cut at its parent's edge.
  SetWindowPos(child, nullptr, 180, 180, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(OnScreen(ClientAt(top, 190, 190)), RGB(200, 0, 200));
  EXPECT_NE(OnScreen(ClientAt(top, 205, 205)), RGB(200, 0, 200));
}

TEST_F(PaintTest, DefaultErasingUsesTheClassBrushAndGetDCDrawsIntoTheWindow)
{
  HWND top = MakeTop(u"t", WS_POPUP | WS_VISIBLE, {0, 0, 80, 80});
  Pump();
  EXPECT_EQ(OnScreen(ClientAt(top, 40, 40)), GetSysColor(COLOR_WINDOW));
  HDC dc = GetDC(top);
  EXPECT_EQ(WindowFromDC(dc), top);
  SetPixel(dc, 3, 4, RGB(9, 8, 7));
  // Drawing stays inside the client area.
  RECT outside{-10, -10, 200, 200};
  HBRUSH b = CreateSolidBrush(RGB(1, 1, 1));
  FillRect(dc, &outside, b);
  DeleteObject(b);
  SetPixel(dc, 3, 4, RGB(9, 8, 7));
  EXPECT_EQ(ReleaseDC(top, dc), 1);
  EXPECT_EQ(OnScreen(ClientAt(top, 3, 4)), RGB(9, 8, 7));
  EXPECT_EQ(OnScreen(ClientAt(top, 79, 79)), RGB(1, 1, 1));
  EXPECT_NE(OnScreen(ClientAt(top, 85, 85)), RGB(1, 1, 1));
  // The screen DC reads the composed screen.
  HDC screen = GetDC(nullptr);
  POINT p = ClientAt(top, 3, 4);
  EXPECT_EQ(GetPixel(screen, p.x, p.y), RGB(9, 8, 7));
  ReleaseDC(nullptr, screen);
}

// A dialog frame is three pixels of face colour with a raised edge, and the
// caption lies inside it, right above the client area: also for a captioned
// window without WS_EX_DLGMODALFRAME, whose frame comes from WS_CAPTION's own
// frame bit (its caption once covered the frame and left black rows under it).
TEST_F(PaintTest, ACaptionedFrameIsFilledAndItsCaptionLiesInsideIt)
{
  struct Case {
    const char* name;
    DWORD exStyle;
  };
  for (const Case c : {Case{"caption alone", 0u}, Case{"modal frame", static_cast<DWORD>(WS_EX_DLGMODALFRAME)}}) {
    SCOPED_TRACE(c.name);
    HWND top = CreateWindowExW(c.exStyle, u"Static", u"", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 100, 80, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    Pump();
    const int frame = GetSystemMetrics(SM_CXDLGFRAME);
    const POINT client = ClientAt(top, 0, 0);
    EXPECT_EQ(client.x, 10 + frame);
    HBITMAP screen = win::user::ComposeScreen();
    // The row just above the client area is caption, the frame's inner
    // column beside it face colour.
    EXPECT_EQ(ScreenPixel(screen, client.x + 20, client.y - 1), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(ScreenPixel(screen, client.x - 1, client.y + 20), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(ScreenPixel(screen, client.x - 1, client.y - 1), GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(ScreenPixel(screen, 10 + 1, client.y + 20), GetSysColor(COLOR_3DHILIGHT));
    DeleteObject(screen);
    DestroyWindow(top);
    Pump();
  }
}

// Programs measure text on the screen DC (GetDC(NULL)) all the time: that
// composes no windows; the first read or drawing of its pixels does, once.
TEST_F(PaintTest, AScreenDCComposesTheWindowsOnlyWhenItsPixelsAreUsed)
{
  HWND top = MakeTop(u"t", WS_POPUP | WS_VISIBLE, {0, 0, 80, 80});
  Painter green{RGB(0, 160, 0), {}, {}};
  Paint(top, &green);
  InvalidateRect(top, nullptr, TRUE);
  Pump();
  const unsigned long long before = win::user::ScreenCompositions();
  for (int i = 0; i < 3; ++i) {
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(screen, u"Длина волны", 11, &size));
    EXPECT_GT(size.cx, 0);
    RECT r{0, 0, 60, 0};
    EXPECT_GT(DrawTextW(screen, u"Режим измерения", -1, &r, DT_CALCRECT | DT_WORDBREAK), 0);
    TEXTMETRICW tm{};
    EXPECT_TRUE(GetTextMetricsW(screen, &tm));
    EXPECT_GT(GetDeviceCaps(screen, HORZRES), 0);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
  }
  EXPECT_EQ(win::user::ScreenCompositions(), before);

  // Read: the windows as shown, composed once for the DC.
  HDC screen = GetDC(nullptr);
  POINT p = ClientAt(top, 40, 40);
  EXPECT_EQ(GetPixel(screen, p.x, p.y), RGB(0, 160, 0));
  EXPECT_EQ(win::user::ScreenCompositions(), before + 1);
  // What is drawn on it stays until it is released.
  SetPixel(screen, p.x, p.y, RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(screen, p.x, p.y), RGB(1, 2, 3));
  EXPECT_EQ(win::user::ScreenCompositions(), before + 1);
  ReleaseDC(nullptr, screen);
  // Drawing first (an XOR rubber band over the screen) also sees the windows.
  screen = GetDC(nullptr);
  SetROP2(screen, R2_NOT);
  MoveToEx(screen, p.x, p.y, nullptr);
  LineTo(screen, p.x + 2, p.y);
  EXPECT_EQ(GetPixel(screen, p.x, p.y), RGB(255, 95, 255));
  EXPECT_EQ(win::user::ScreenCompositions(), before + 2);
  ReleaseDC(nullptr, screen);
}

TEST_F(PaintTest, ScrollingMovesThePixelsAndInvalidatesWhatItUncovers)
{
  HWND top = MakeTop(u"t", WS_POPUP | WS_VISIBLE, {0, 0, 40, 40});
  Pump();
  HDC dc = GetDC(top);
  // Rows in distinct colours.
  for (int y = 0; y < 40; ++y) {
    RECT row{0, y, 40, y + 1};
    HBRUSH b = CreateSolidBrush(RGB(y * 6, 255 - y * 6, 7));
    FillRect(dc, &row, b);
    DeleteObject(b);
  }
  ReleaseDC(top, dc);
  ValidateRect(top, nullptr);
  RECT uncovered;
  EXPECT_EQ(ScrollWindowEx(top, 0, -10, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE), SIMPLEREGION);
  RECT expect{0, 30, 40, 40};
  EXPECT_TRUE(EqualRect(&uncovered, &expect));
  RECT update;
  ASSERT_TRUE(GetUpdateRect(top, &update, FALSE));
  EXPECT_TRUE(EqualRect(&update, &expect));
  for (int y : {0, 5, 29})
    EXPECT_EQ(OnScreen(ClientAt(top, 20, y)), RGB((y + 10) * 6, 255 - (y + 10) * 6, 7)) << y;
  // And the other way, over the same pixels.
  ScrollWindowEx(top, 0, 10, nullptr, nullptr, nullptr, nullptr, 0);
  for (int y : {10, 39})
    EXPECT_EQ(OnScreen(ClientAt(top, 20, y)), RGB(y * 6, 255 - y * 6, 7)) << y;
}

TEST_F(PaintTest, AWindowsOwnScrollBarShowsItsThumbAndTakesClicks)
{
  HWND top = MakeTop(u"t", WS_POPUP | WS_VISIBLE | WS_VSCROLL, {0, 0, 100, 200});
  SCROLLINFO si{sizeof(si), SIF_ALL, 0, 99, 10, 0, 0};
  SetScrollInfo(top, SB_VERT, &si, TRUE);
  Pump();
  RECT client;
  GetClientRect(top, &client);
  int cx = GetSystemMetrics(SM_CXVSCROLL);
  POINT barTop = ClientAt(top, client.right + cx / 2, cx + 5);
  POINT barLow = ClientAt(top, client.right + cx / 2, client.bottom - cx - 5);
  EXPECT_EQ(OnScreen(barTop), GetSysColor(COLOR_3DFACE));  // the thumb, at the top
  EXPECT_EQ(OnScreen(barLow), GetSysColor(COLOR_SCROLLBAR));
  SetScrollPos(top, SB_VERT, 90, TRUE);
  Pump();
  EXPECT_EQ(OnScreen(barTop), GetSysColor(COLOR_SCROLLBAR));
  EXPECT_EQ(OnScreen(barLow), GetSysColor(COLOR_3DFACE));  // and at the bottom
  // Clicks on the track and on the arrows scroll by pages and lines.
  SetScrollPos(top, SB_VERT, 0, TRUE);
  Pump();
  ClearLog();
  win::user::InputInjector in;
  in.Click(barLow);
  in.Click(ClientAt(top, client.right + cx / 2, client.bottom - 2));
  in.Click(ClientAt(top, client.right + cx / 2, 2));
  Pump();
  std::vector<WORD> codes;
  for (auto& e : Entries(WM_VSCROLL))
    codes.push_back(LOWORD(e.wParam));
  EXPECT_EQ(codes, (std::vector<WORD>{SB_PAGEDOWN, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL, SB_LINEUP, SB_ENDSCROLL}));
  EXPECT_TRUE(Entries(WM_LBUTTONDOWN).empty());  // not the client's
}

TEST_F(PaintTest, CaretsAreShownInverted)
{
  HWND top = MakeTop(u"t", WS_POPUP | WS_VISIBLE, {0, 0, 80, 80});
  Pump();
  CreateCaret(top, nullptr, 2, 10);
  SetCaretPos(5, 5);
  POINT p = ClientAt(top, 6, 6);
  COLORREF plain = OnScreen(p);
  ShowCaret(top);
  EXPECT_EQ(OnScreen(p), plain ^ 0x00FFFFFFu);
  HideCaret(top);
  EXPECT_EQ(OnScreen(p), plain);
  DestroyCaret();
}

TEST_F(PaintTest, AWindowThatAppearsPaintsChildrenLaidOutWithoutRedrawing)
{
  // As a dialog lays out its controls before it is shown (a message box).
  HWND hidden = MakeTop(u"laid out", WS_POPUP, {50, 50, 250, 150});
  HWND child = MakeChild(hidden, 1, {0, 0, 10, 10});
  Painter pc{RGB(0, 120, 0), {}, {}};
  Paint(child, &pc);
  Pump();
  MoveWindow(child, 10, 10, 120, 60, FALSE);
  ShowWindow(hidden, SW_SHOWNA);
  Pump();
  ASSERT_FALSE(pc.painted.empty());
  EXPECT_EQ(pc.painted.back().right, 120);
  EXPECT_EQ(pc.painted.back().bottom, 60);
  EXPECT_EQ(OnScreen({60 + 119, 60 + 59}), RGB(0, 120, 0));
}

TEST_F(PaintTest, AShapedWindowIsShownAndHitOnlyInsideItsRegion)
{
  HWND shaped = MakeTop(u"round", WS_POPUP | WS_VISIBLE, {40, 40, 140, 120});
  HWND child = MakeChild(shaped, 1, {0, 0, 100, 80});
  Painter pw{RGB(200, 0, 0), {}, {}}, pc{RGB(0, 0, 200), {}, {}};
  Paint(shaped, &pw);
  Paint(child, &pc);
  EXPECT_EQ(GetWindowRgn(shaped, CreateRectRgn(0, 0, 0, 0)), ERROR);
  ASSERT_NE(SetWindowRgn(shaped, CreateRoundRectRgn(0, 0, 100, 80, 40, 40), TRUE), 0);
  Pump();
  COLORREF desktop = GetSysColor(COLOR_DESKTOP);
  // Corners show the desktop, the middle the child, also through its parent's shape.
  EXPECT_EQ(OnScreen({40, 40}), desktop);
  EXPECT_EQ(OnScreen({139, 119}), desktop);
  EXPECT_EQ(OnScreen({90, 80}), RGB(0, 0, 200));
  EXPECT_EQ(OnScreen({90, 40}), RGB(0, 0, 200));  // the top edge's middle is inside
  // The mouse finds the window only inside the shape.
  EXPECT_NE(WindowFromPoint({41, 41}), child);
  EXPECT_NE(WindowFromPoint({41, 41}), shaped);
  EXPECT_EQ(WindowFromPoint({90, 80}), child);
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(shaped, copy), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(copy, 0, 0));
  EXPECT_TRUE(PtInRegion(copy, 50, 40));
  DeleteObject(copy);
  // Without a shape the whole rectangle is back.
  SetWindowRgn(shaped, nullptr, TRUE);
  Pump();
  EXPECT_EQ(OnScreen({40, 40}), RGB(0, 0, 200));
}

TEST_F(PaintTest, ASampleScreenIsSavedAsPng)
{
  win::user::SetScreenSize(480, 320);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
  HWND main = MakeTop(u"Sample window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {20, 20, 300, 220});
  HWND framed = MakeChild(main, 1, {10, 10, 130, 60}, WS_CHILD | WS_VISIBLE | WS_BORDER);
  HWND sunk = MakeChild(main, 2, {140, 10, 260, 60}, WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE);
  HWND dialog = MakeTop(u"Second", WS_POPUP | WS_CAPTION | WS_VISIBLE, {200, 150, 460, 300}, main);
  Painter pf{RGB(255, 255, 0), {}, {}};
  Paint(framed, &pf);
  (void)sunk;
  (void)dialog;
  Pump();
  const char* binary = std::getenv("PROJECT_BINARY_DIR");
  std::filesystem::path dir =
      binary ? std::filesystem::path(binary) / "artifacts" : std::filesystem::temp_directory_path() / "user_artifacts";
  std::filesystem::create_directories(dir);
  auto file = dir / "user_screen.png";
  std::filesystem::remove(file);
  ASSERT_TRUE(win::user::SaveScreenToPng(file.string().c_str()));
  HBITMAP back = win::gdi::LoadImageFromHost(file.string().c_str());
  ASSERT_TRUE(back);
  BITMAP bm{};
  GetObjectW(back, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmWidth, 480);
  EXPECT_EQ(bm.bmHeight, 320);
  DeleteObject(back);
  auto one = dir / "user_window.png";
  ASSERT_TRUE(win::user::SaveWindowToPng(main, one.string().c_str()));
  EXPECT_GT(std::filesystem::file_size(one), 100u);
  win::user::SetScreenSize(800, 600);
}

}  // namespace

namespace {

TEST(PresenterTest, HeadlessWithoutADisplay)
{
  // Nothing here asked for it, and without a display it cannot start.
  EXPECT_FALSE(win::user::PresenterRunning());
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string d = display ? display : "", w = wayland ? wayland : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_FALSE(win::user::StartPresenter());
  if (display)
    setenv("DISPLAY", d.c_str(), 1);
  if (wayland)
    setenv("WAYLAND_DISPLAY", w.c_str(), 1);
}

}  // namespace

// The picture a runner takes once the program looked idle: a paint that
// began after that look (a timer's, another thread's invalidation) is not
// caught halfway, background filled and the drawing not yet done.
TEST_F(PaintTest, ASettledPictureWaitsForAPaintUnderWay)
{
  constexpr COLORREF kBackground = RGB(255, 0, 0);
  constexpr COLORREF kDrawing = RGB(0, 0, 255);
  std::atomic<HWND> window{nullptr};
  std::atomic<int> paints{0};
  std::atomic<bool> halfway{false};
  std::atomic<DWORD> guiThread{0};
  std::thread gui([&] {
    HWND w = MakeTop(u"slow", WS_POPUP | WS_VISIBLE, {0, 0, 40, 40});
    SetHandler(w, [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
      if (msg != WM_PAINT)
        return false;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT all{0, 0, 40, 40};
      HBRUSH back = CreateSolidBrush(kBackground);
      FillRect(dc, &all, back);
      DeleteObject(back);
      // Every paint but the first is slow, as under a loaded machine.
      if (paints++ > 0) {
        halfway = true;
        Sleep(1000);
      }
      HBRUSH front = CreateSolidBrush(kDrawing);
      FillRect(dc, &all, front);
      DeleteObject(front);
      EndPaint(h, &ps);
      r = 0;
      return true;
    });
    guiThread = GetCurrentThreadId();
    window = w;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
      DispatchMessageW(&m);
    DestroyWindow(w);
  });
  while (!window)
    Sleep(1);
  HBITMAP first = win::user::ComposeSettled(nullptr, 10000);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ScreenPixel(first, 5, 5), kDrawing);
  DeleteObject(first);

  InvalidateRect(window, nullptr, FALSE);
  while (!halfway)
    Sleep(1);
  // The screen as it is now shows the paint under way ...
  EXPECT_EQ(OnScreen({5, 5}), kBackground);
  // ... a settled picture waits for its end, or is not taken at all.
  EXPECT_EQ(win::user::ComposeSettled(nullptr, 50), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  HBITMAP settled = win::user::ComposeSettled(nullptr, 10000);
  ASSERT_NE(settled, nullptr);
  EXPECT_EQ(ScreenPixel(settled, 5, 5), kDrawing);
  EXPECT_EQ(paints, 2);
  DeleteObject(settled);
  HBITMAP one = win::user::ComposeSettled(window, 10000);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(ScreenPixel(one, 5, 5), kDrawing);
  DeleteObject(one);

  PostThreadMessageW(guiThread, WM_QUIT, 0, 0);
  gui.join();
}

// A program that never stops for long (another thread feeds its window a
// message every few milliseconds) on a screen that takes longer to compose
// than the gaps between them: the picture is still taken, with the program
// held while it is composed, and the program goes on afterwards.
TEST_F(PaintTest, ASettledPictureOfABusyProgramHoldsItWhileComposing)
{
  constexpr UINT kFeed = WM_APP + 7;
  win::user::SetScreenSize(4000, 3000);
  std::atomic<HWND> window{nullptr};
  std::atomic<int> served{0};
  std::atomic<DWORD> guiThread{0};
  std::thread gui([&] {
    HWND w = MakeTop(u"busy", WS_POPUP | WS_VISIBLE, {0, 0, 40, 40});
    SetHandler(w, [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT& r) {
      if (msg != kFeed)
        return false;
      ++served;
      r = 0;
      return true;
    });
    guiThread = GetCurrentThreadId();
    window = w;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
      DispatchMessageW(&m);
    DestroyWindow(w);
  });
  while (!window)
    Sleep(1);
  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    while (feeding) {
      PostMessageW(window, kFeed, 0, 0);
      Sleep(2);
    }
  });
  while (served < 3)
    Sleep(1);

  HBITMAP picture = win::user::ComposeSettled(nullptr, 20000);
  EXPECT_NE(picture, nullptr);
  if (picture)
    DeleteObject(picture);
  int before = served;
  while (served < before + 3)
    Sleep(1);

  feeding = false;
  feeder.join();
  PostThreadMessageW(guiThread, WM_QUIT, 0, 0);
  gui.join();
  win::user::SetScreenSize(800, 600);
}
