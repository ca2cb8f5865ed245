// Picture controls: sizing and alignment of the resizeable picture, the
// missing-bitmap and bad-mode assertions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "devui/ResizeablePictureCtrl.h"
#include "devui/StaticPictureButton.h"
#include "devui/ToolkitResources.h"
#include "devui/TransparentBitmapButton.h"
#include "devui/VirtualKeyboardButton.h"
#include "standin/InputInjector.h"

namespace {

// Stands in as the parent of the controls and counts the clicks they report. A button sends
// WM_COMMAND to its parent with the notification code in the high word of wParam.
class CClickCounter : public CWnd {
public:
  int clicks = 0;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
      ++clicks;
    // The message is passed on after counting, so the default handling is unchanged.
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class PicturesTest : public ToolkitTest {
protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
    ASSERT_TRUE(
        parent_.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 200, 100), nullptr, 0));
  }
  void TearDown() override
  {
    parent_.DestroyWindow();
    ToolkitTest::TearDown();
  }
  // Belongs to the fixture, so each test starts with a count of zero and a new window.
  CClickCounter parent_;
};

// What a button's DrawItem leaves at a point, in a given state.
COLORREF DrawnPixel(CButton& button, UINT state, int x, int y, int w = 40, int h = 30)
{
  // Draws into an off-screen bitmap compatible with the screen, so the result does not depend on
  // whether the button is visible or covered. The state comes from the caller, not from the
  // window.
  CClientDC screen(nullptr);
  CDC dc;
  EXPECT_TRUE(dc.CreateCompatibleDC(&screen));
  CBitmap canvas;
  EXPECT_TRUE(canvas.CreateCompatibleBitmap(&screen, w, h));
  CBitmap* old = dc.SelectObject(&canvas);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.itemState = state;
  item.hwndItem = button.m_hWnd;
  item.hDC = dc.GetSafeHdc();
  item.rcItem = RECT{0, 0, w, h};
  button.DrawItem(&item);
  const COLORREF colour = dc.GetPixel(x, y);
  // Takes the canvas out of the context before both are destroyed.
  dc.SelectObject(old);
  return colour;
}

TEST_F(PicturesTest, KeyboardKeysShowFocusAndTheirOwnEnabledFlag)
{
  CVirtualKeyboardButton key;
  // The key is 40 by 30, the same as the default canvas size of DrawnPixel.
  ASSERT_TRUE(key.Create(u"W", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 50, 40), &parent_, 8));
  win::user::InputInjector input;
  input.Click(CentreOf(key.m_hWnd));
  // The click is handled as queued messages, so the count is valid after the queue has been
  // drained.
  PumpUntilIdle();
  EXPECT_EQ(parent_.clicks, 1);
  // Focused: filled blue.
  key.SetFocus();
  EXPECT_EQ(DrawnPixel(key, ODS_FOCUS, 4, 4), RGB(0, 0, 255));
  // Disabled by its own flag while the window stays enabled: no press by
  // stylus or key.
  key.SetKeyEnabled(FALSE);
  EXPECT_TRUE(key.IsWindowEnabled());
  // Moves the focus away from the key, which the earlier SetFocus had given it.
  parent_.SetFocus();
  input.Click(CentreOf(key.m_hWnd));
  PumpUntilIdle();
  // Sent straight to the key, because the focus is now on the parent and an injected key press
  // would go there.
  key.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
  key.SendMessage(WM_KEYUP, VK_SPACE, 0);
  PumpUntilIdle();
  // Still the one click from before the key was disabled.
  EXPECT_EQ(parent_.clicks, 1);
  key.DestroyWindow();
}

TEST_F(PicturesTest, ATransparentBitmapButtonWithoutDisabledPictureShowsItsNormalOne)
{
  CTransparentBitmapButton button;
  ASSERT_TRUE(button.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 78, 28), &parent_, 9));
  // No disabled picture is loaded, which is the case the comparison below is about.
  ASSERT_TRUE(button.LoadBitmaps(IDB_MENU_KEY, 0, IDB_MENU_KEY_FOCUSED));
  // The canvas has the picture's own size, 78 by 28, and the sampled point is near its middle,
  // away from the transparent corners.
  const COLORREF normal = DrawnPixel(button, 0, 40, 14, 78, 28);
  EXPECT_EQ(DrawnPixel(button, ODS_DISABLED, 40, 14, 78, 28), normal);
  EXPECT_NE(DrawnPixel(button, ODS_FOCUS, 40, 14, 78, 28), normal);
  // Magenta is transparent: the corner shows the face behind.
  EXPECT_EQ(DrawnPixel(button, 0, 0, 0, 78, 28), ::GetSysColor(COLOR_BTNFACE));
  button.DestroyWindow();
}

// One enumeration serves both axes, so AlignLeftTop means left when given as horizontal and top
// when given as vertical.
struct SizingCase {
  PictureSizing sizing;
  PictureAlignment horizontal;
  PictureAlignment vertical;
  CRect control;
  CRect expected;  // in the control's client area; the picture is 78 × 28
};

TEST_F(PicturesTest, SizingAndAlignmentPlaceThePicture)
{
  // Centring halves the spare room: (100 - 78) / 2 = 11 and (50 - 28) / 2 = 11. In a smaller
  // control the room is negative, giving (40 - 78) / 2 = -19 and (20 - 28) / 2 = -4. Fitting a
  // width of 39 halves the picture to 39 by 14, which is then centred at (40 - 14) / 2 = 13.
  const SizingCase cases[] = {
      {SizingNatural, AlignLeftTop, AlignLeftTop, {0, 0, 100, 50}, {0, 0, 78, 28}},
      {SizingNatural, AlignCenter, AlignCenter, {0, 0, 100, 50}, {11, 11, 89, 39}},
      {SizingNatural, AlignRightBottom, AlignRightBottom, {0, 0, 100, 50}, {22, 22, 100, 50}},
      // Larger than the control: drawn from the aligned place and clipped.
      {SizingNatural, AlignCenter, AlignCenter, {0, 0, 40, 20}, {-19, -4, 59, 24}},
      {SizingFitWidth, AlignCenter, AlignCenter, {0, 0, 39, 40}, {0, 13, 39, 27}},
      {SizingStretch, AlignCenter, AlignCenter, {0, 0, 120, 30}, {0, 0, 120, 30}},
  };
  for (const SizingCase& c : cases) {
    CResizeablePictureCtrl picture;
    ASSERT_TRUE(picture.Create(u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, c.control, &parent_, 5));
    picture.sizingMode = c.sizing;
    picture.horizontalAlignment = c.horizontal;
    picture.verticalAlignment = c.vertical;
    picture.SetBitmapId(IDB_MENU_KEY);
    EXPECT_EQ(picture.TargetRect(), c.expected) << c.sizing << " " << c.horizontal;
    picture.DestroyWindow();
  }
  // A new control without a picture, as the ones in the loop have already been given theirs.
  CResizeablePictureCtrl picture;
  ASSERT_TRUE(picture.Create(u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 40), &parent_, 5));
  EXPECT_EQ(ExpectFatal([&] { picture.TargetRect(); }).expression,
            "bitmap.GetSafeHandle() && \"No bitmap associated with CResizeablePictureCtrl\"");
  picture.SetBitmapId(IDB_MENU_KEY);
  // The picture is loaded first, since without one TargetRect would stop at the check above before
  // it looked at the mode. The value 3 matches none of the handled modes.
  picture.sizingMode = static_cast<PictureSizing>(3);
  const FatalAssertionFailure failure = ExpectFatal([&] { picture.TargetRect(); });
  EXPECT_EQ(failure.expression, "false");
  EXPECT_EQ(failure.file, "ResizeablePictureCtrl");
  EXPECT_EQ(ExpectFatal([&] { picture.SetBitmapId(4242); }).expression, "bitmap.LoadBitmap( bitmapId )");
  picture.DestroyWindow();
}

TEST_F(PicturesTest, PaintingAPictureButtonWithoutBitmapIsFatal)
{
  // In this style the child process starts the test program anew and runs this test from the
  // beginning, so SetUp creates parent_ there as well.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The handler is installed inside the statement, so it changes the child process alone. The
  // child must end with code 3 and print the assertion; the pattern escapes brackets, which are
  // special in a regular expression.
  EXPECT_EXIT(
      {
        SetFatalAssertionHandler(&PrintFatalAndExit);
        CStaticPictureButton button;
        button.Create(u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &parent_, 6);
        button.UpdateWindow();
        button.SendMessage(WM_PAINT);
      },
      ::testing::ExitedWithCode(3),
      "fatal\\[bitmap.GetSafeHandle\\(\\) && \"No bitmap associated with CStaticPictureButton\"\\]");
}

}  // namespace
