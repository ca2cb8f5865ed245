// Cursors and icons: the system's own, those of a module's resources, and
// the class cursor that WM_SETCURSOR sets as the mouse moves.
#include "standin/InputInjector.h"
#include "user_fixture.h"

using namespace usertest;

namespace {

// Checks icons and cursors by what can be read back after a call: handles, ICONINFO fields, pixels
// and the current cursor. The drawing tests first fill a memory bitmap with a known colour, so
// pixels the icon leaves alone can be told from those it paints. The last test goes through
// injected mouse input and a message pump instead.
class CursorTest : public UserTest {};

TEST_F(CursorTest, SystemCursorsAndIconsAreDistinctAndShared)
{
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  ASSERT_TRUE(arrow && wait);
  EXPECT_NE(arrow, wait);
  // A shared system cursor gives the same handle on every load, which is why the test destroys
  // none of them.
  EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
  HICON warning = LoadIconW(nullptr, IDI_WARNING);
  ASSERT_TRUE(warning);
  // IDI_EXCLAMATION and IDI_WARNING are two names for one id.
  EXPECT_EQ(LoadIconW(nullptr, IDI_EXCLAMATION), warning);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(warning, &info));
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXICON));
  // GetIconInfo creates both bitmaps for the caller, who must delete them; the shared icon is
  // unaffected.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
}

// The warning is a yellow triangle with a black sign, the others discs with
// a white one; outside the shape the background shows.
TEST_F(CursorTest, TheMessageIconsAreTheirShapesWithTheirSign)
{
  struct Case {
    LPCWSTR id;
    COLORREF fill;
    COLORREF ink;
    bool triangle;
  };
  const Case cases[] = {
      {IDI_WARNING, RGB(0xF8, 0xD0, 0x20), RGB(0, 0, 0), true},
      {IDI_INFORMATION, RGB(0x1F, 0x5F, 0xBF), RGB(255, 255, 255), false},
      {IDI_ERROR, RGB(0xC4, 0x2B, 0x1C), RGB(255, 255, 255), false},
      {IDI_QUESTION, RGB(0x1F, 0x5F, 0xBF), RGB(255, 255, 255), false},
  };
  const int size = GetSystemMetrics(SM_CXICON);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(dc, size, size);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, size, size};
  const COLORREF background = RGB(0, 255, 0);
  HBRUSH green = CreateSolidBrush(background);
  for (const Case& c : cases) {
    SCOPED_TRACE(LOWORD(reinterpret_cast<ULONG_PTR>(c.id)));
    FillRect(dc, &all, green);
    // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size.
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, LoadIconW(nullptr, c.id), 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(dc, 0, 0), background) << "outside the shape the background stays";
    EXPECT_EQ(GetPixel(dc, size / 2, size - 4), c.fill) << "the shape";
    // A triangle fills its lower corners, a disc leaves them.
    EXPECT_EQ(GetPixel(dc, 4, size - 4), c.triangle ? c.fill : background);
    // For a size of 32 this is (3, 10): high on the left, where a triangle has already narrowed
    // but a disc is near its widest.
    EXPECT_EQ(GetPixel(dc, 3, size / 3), c.triangle ? background : c.fill);
    int ink = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        ink += GetPixel(dc, x, y) == c.ink ? 1 : 0;
    // Only exact matches of the ink colour count, and there must be more than one row's worth:
    // over 32 for a size of 32.
    EXPECT_GT(ink, size) << "the sign";
  }
  // The canvas has to leave the DC first, since a bitmap that is still selected cannot be deleted.
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteObject(green);
  DeleteDC(dc);
}

TEST_F(CursorTest, IconsAndCursorsComeFromTheModulesResources)
{
  HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(101));
  ASSERT_TRUE(icon) << GetLastError();
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(dc, 16, 16);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, 16, 16};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(dc, &all, blue);
  DeleteObject(blue);
  ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(dc, 2, 8), RGB(255, 0, 0));   // opaque half
  EXPECT_EQ(GetPixel(dc, 12, 8), RGB(0, 0, 255));  // transparent half
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  HCURSOR cursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(102));
  ASSERT_TRUE(cursor);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(cursor, &info));
  // fIcon is false for a cursor; the unequal hotspot values below would also reveal swapped axes.
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 3u);
  EXPECT_EQ(info.yHotspot, 5u);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(999)), nullptr);
  DestroyIcon(icon);
  DestroyCursor(cursor);
}

TEST_F(CursorTest, MovingOverAWindowSetsItsClassCursor)
{
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  ASSERT_TRUE(wait);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = RecordingProc;
  wc.hCursor = wait;
  wc.lpszClassName = u"WaitCursorClass";
  RegisterClassExW(&wc);
  HWND top = MakeTop(u"t", WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  HWND busy = CreateWindowExW(0, u"WaitCursorClass", u"", WS_CHILD | WS_VISIBLE, 50, 50, 40, 40, top, nullptr, nullptr,
                              nullptr);
  Pump();
  // Starting from no cursor means the wait cursor found later must come from the mouse move.
  SetCursor(nullptr);
  win::user::InputInjector in;
  in.MouseMove(win::user::InputInjector::ClientCenter(busy));
  Pump();
  EXPECT_EQ(GetCursor(), wait);
  POINT p;
  GetCursorPos(&p);
  // The child starts at 50 and is 40 wide, so its centre is 50 + 20 = 70; the frameless popup at
  // the origin adds no offset.
  EXPECT_EQ(p.x, 70);
  auto set = Entries(WM_SETCURSOR);
  ASSERT_FALSE(set.empty());
  // WM_SETCURSOR carries the hit-test code in the low word and the mouse message that caused it in
  // the high word.
  EXPECT_EQ(LOWORD(set[0].lParam), HTCLIENT);
  EXPECT_EQ(HIWORD(set[0].lParam), WM_MOUSEMOVE);
}

}  // namespace
