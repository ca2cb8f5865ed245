// The presenter on Qt's offscreen platform (no display is needed): it
// starts only before anything was drawn, and pumping messages runs it.
#include <cstdlib>

#include "user_fixture.h"
#include "win/user/Screen.h"

using namespace usertest;

namespace {

TEST(PresenterTest, StartsBeforeDrawingAndRunsWhileMessagesArePumped)
{
  // A display is claimed, but Qt draws offscreen.
  setenv("DISPLAY", ":presenter-test", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ASSERT_FALSE(win::user::PresenterRunning());
  ASSERT_TRUE(win::user::StartPresenter());
  EXPECT_TRUE(win::user::PresenterRunning());
  EXPECT_TRUE(win::user::StartPresenter());  // once is enough
  RegisterTestClass();
  HWND top = MakeTop(u"shown", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {10, 10, 200, 150});
  ASSERT_TRUE(top);
  // Pumping serves the presenter as well as the windows.
  for (int i = 0; i < 5; ++i) {
    Pump();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 40, QS_ALLINPUT);
  }
  PostMessageW(top, WM_USER, 0, 0);
  MSG m;
  ASSERT_EQ(GetMessageW(&m, nullptr, WM_USER, WM_USER), 1);
  DestroyWindow(top);
}

}  // namespace
