// The presenter on a real display (an X server: ctest runs this program
// under xvfb-run as platform_user_presenter_display_tests_xvfb): its window
// is mapped on the display, the instrument's small screen twice its size,
// and a key typed into it through the X server reaches the focused window of
// the program. xdotool plays the person.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "user_fixture.h"
#include "win/user/Screen.h"

using namespace usertest;

namespace {

bool HaveXdotool() { return std::system("command -v xdotool > /dev/null 2>&1") == 0; }

// What a shell command printed.
std::string Output(const char* command)
{
  std::string out;
  if (FILE* p = popen(command, "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p))
      out += buffer;
    pclose(p);
  }
  return out;
}

TEST(PresenterOnDisplay, ShowsTheScreenAndPassesAKey)
{
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X display (the _xvfb run has one)";
  ASSERT_TRUE(HaveXdotool());
  unsetenv("QT_QPA_PLATFORM");
  setenv("PROJECT_PRESENTER", "1", 1);
  ASSERT_TRUE(win::user::StartPresenter());
  RegisterTestClass();
  HWND top = MakeTop(u"typed into", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {20, 20, 300, 200});
  // ctest gives it the instrument's screen (WIN_SCREEN, test_presenter_display.cmake).
  EXPECT_EQ(win::user::GetScreenSize().cx, 320);
  ASSERT_TRUE(top);
  SetActiveWindow(top);
  SetFocus(top);
  ClearLog();

  // The presenter's window is found mapped on the display, focused, and
  // gets a key press from the X server.
  int status = -1;
  std::thread person([&status] {
    status = std::system(
        "xdotool search --sync --onlyvisible --name '^Screen$' windowfocus --sync key x "
        "> /dev/null 2>&1");
  });
  DWORD start = GetTickCount();
  bool typed = false;
  while (!typed && GetTickCount() - start < 20000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    for (const auto& e : Entries(WM_CHAR))
      if (e.hwnd == top && e.wParam == u'x')
        typed = true;
  }
  person.join();
  EXPECT_EQ(status, 0) << "xdotool did not find the presenter's window";
  std::string geometry = Output("xdotool search --onlyvisible --name '^Screen$' getwindowgeometry 2>&1");
  EXPECT_NE(geometry.find("Geometry: 640x480"), std::string::npos) << geometry;
  EXPECT_TRUE(typed) << "no WM_CHAR 'x' reached the window";
  bool down = false;
  for (const auto& e : Entries(WM_KEYDOWN))
    down |= e.hwnd == top && e.wParam == 'X';
  EXPECT_TRUE(down);
  DestroyWindow(top);
}

}  // namespace
