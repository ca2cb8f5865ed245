// Picture controls: sizing and alignment of the resizeable picture, the
// missing-bitmap and bad-mode assertions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ResizeablePictureCtrl.h"
#include "StaticPictureButton.h"
#include "ToolkitResources.h"
#include "ToolkitTestSupport.h"

namespace {

class PicturesTest : public ToolkitTest {
 protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
    ASSERT_TRUE(parent_.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  }
  void TearDown() override
  {
    parent_.DestroyWindow();
    ToolkitTest::TearDown();
  }
  CWnd parent_;
};

struct SizingCase {
  PictureSizing sizing;
  PictureAlignment horizontal;
  PictureAlignment vertical;
  CRect control;
  CRect expected;  // in the control's client area; the picture is 78 × 28
};

TEST_F(PicturesTest, SizingAndAlignmentPlaceThePicture)
{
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
  CResizeablePictureCtrl picture;
  ASSERT_TRUE(picture.Create(u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 40), &parent_, 5));
  EXPECT_EQ(ExpectFatal([&] { picture.TargetRect(); }).expression,
            "bitmap.GetSafeHandle() && \"No bitmap associated with CResizeablePictureCtrl\"");
  picture.SetBitmapId(IDB_MENU_KEY);
  picture.sizingMode = static_cast<PictureSizing>(3);
  const FatalAssertionFailure failure = ExpectFatal([&] { picture.TargetRect(); });
  EXPECT_EQ(failure.expression, "false");
  EXPECT_EQ(failure.file, "ResizeablePictureCtrl");
  EXPECT_EQ(ExpectFatal([&] { picture.SetBitmapId(4242); }).expression, "bitmap.LoadBitmap( bitmapId )");
  picture.DestroyWindow();
}

TEST_F(PicturesTest, PaintingAPictureButtonWithoutBitmapIsFatal)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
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
