// The screen is the machine's: the instrument's 320x240 at 16 bits (its
// pictures keep 5-6-5 bits of each colour), unless the environment or the
// program sets another; the display depth shows in GetDeviceCaps.
#include "standin/path.h"
#include "user_fixture.h"

using namespace usertest;

namespace {

TEST(ScreenTest, TheInstrumentHasItsOwnScreenAndDepth)
{
  // The screen is decided when the window system starts: ctest starts this
  // program as the instrument (WIN_MACHINE=instrument, test_screen.cmake).
  ASSERT_EQ(win::CurrentMachineKind(), win::MachineKind::Instrument);
  SIZE s = win::user::GetScreenSize();
  EXPECT_EQ(s.cx, 320);
  EXPECT_EQ(s.cy, 240);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 240);
  EXPECT_EQ(win::user::GetScreenDepth(), 16);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 320);
  ReleaseDC(nullptr, screen);

  // A colour the 16-bit display cannot show comes out as it would show it.
  RegisterTestClass();
  HWND w = MakeTop(u"colour", WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
  SetHandler(w, [](HWND h, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg != WM_PAINT)
      return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    HBRUSH b = CreateSolidBrush(RGB(0x13, 0x57, 0x9B));
    RECT all{0, 0, 50, 50};
    FillRect(dc, &all, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    r = 0;
    return true;
  });
  InvalidateRect(w, nullptr, TRUE);
  Pump();
  HBITMAP shot = win::user::ComposeScreen();
  uint32_t pixel = 0;
  ASSERT_GT(GetBitmapBits(shot, 4, &pixel), 0);
  DeleteObject(shot);
  // 5 bits of red, 6 of green, 5 of blue, widened by repeating their top bits.
  EXPECT_EQ(pixel & 0xFFFFFFu, 0x1055 << 8 | 0x9C) << std::hex << pixel;

  win::user::SetScreenDepth(32);
  EXPECT_EQ(win::user::GetScreenDepth(), 32);
  screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  ReleaseDC(nullptr, screen);
  win::user::SetScreenDepth(12);  // no such display
  EXPECT_EQ(win::user::GetScreenDepth(), 32);
  DestroyWindow(w);
}

}  // namespace
