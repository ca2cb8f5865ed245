// Files dropped onto windows: DragAcceptFiles, WM_DROPFILES to the window
// that accepts them (or its nearest accepting parent), DragQueryFileW,
// DragQueryPoint and DragFinish as the shell gives them.
#include <string>

#include "standin/InputInjector.h"
#include "user_fixture.h"
#include "win/shellapi.h"
#include "win/user/FileDrop.h"

using namespace usertest;

namespace {

class ShellTest : public UserTest {};

TEST_F(ShellTest, DropsGoToTheWindowThatAcceptsFilesWithNamesAndPoint)
{
  HWND top = MakeTop(u"drop here", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 400, 300});
  HWND child = MakeChild(top, 5, {10, 10, 110, 60});
  std::vector<std::u16string> files{u"C:\\Data\\first.sor", u"C:\\Data\\second trace.sor"};
  POINT onChild = win::user::InputInjector::ClientPoint(child, 20, 15);

  // Nobody accepts files yet.
  EXPECT_FALSE(win::user::DropFiles(onChild, files));
  DragAcceptFiles(top, TRUE);
  EXPECT_TRUE(GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_FALSE(win::user::DropFiles(onChild, {}));

  std::vector<std::u16string> got;
  UINT count = 0;
  UINT cut = 0;
  std::u16string cutName;
  POINT pt{};
  BOOL inClient = FALSE;
  SetHandler(top, [&](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT& r) {
    if (msg != WM_DROPFILES)
      return false;
    auto drop = reinterpret_cast<HDROP>(wParam);
    count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      WCHAR name[513] = {};
      UINT n = DragQueryFileW(drop, i, name, 513);
      EXPECT_EQ(n, DragQueryFileW(drop, i, nullptr, 0));
      got.emplace_back(name, n);
    }
    WCHAR small[8] = {};
    cut = DragQueryFileW(drop, 1, small, 8);  // longer names are cut
    cutName = small;
    EXPECT_EQ(DragQueryFileW(drop, 2, small, 8), 0u);
    inClient = DragQueryPoint(drop, &pt);
    DragFinish(drop);
    r = 0;
    return true;
  });
  // The child does not accept files: its parent gets them.
  ASSERT_TRUE(win::user::DropFiles(onChild, files));
  Pump();
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(got, files);
  EXPECT_EQ(cut, 7u);
  EXPECT_EQ(cutName, u"C:\\Data");
  POINT expected = onChild;
  ScreenToClient(top, &expected);
  EXPECT_EQ(pt.x, expected.x);
  EXPECT_EQ(pt.y, expected.y);
  EXPECT_TRUE(inClient);

  // Turned off again: nothing is posted.
  DragAcceptFiles(top, FALSE);
  count = 0;
  EXPECT_FALSE(win::user::DropFiles(onChild, files));
  Pump();
  EXPECT_EQ(count, 0u);
}

}  // namespace
