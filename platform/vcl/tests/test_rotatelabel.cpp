// The turned label: bounds that fit the turned text, and the text drawn
// along the turn (on its own canvas and onto another one).
#include <gtest/gtest.h>

#include "vcl/TBitmap.h"
#include "vcl/TRotateLabel.h"
#include "vclstd_fixture.h"

using namespace vcl;

namespace {

using RotateLabelTest = vclstdtest::FormFixture;

// Rows and columns of the bitmap that hold any pixel other than white.
TRect InkBounds(TBitmap& b)
{
  TRect r(b.Width(), b.Height(), -1, -1);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if ((b.Canvas()->Pixels(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        r.Left = std::min<int>(r.Left, x);
        r.Top = std::min<int>(r.Top, y);
        r.Right = std::max<int>(r.Right, x + 1);
        r.Bottom = std::max<int>(r.Bottom, y + 1);
      }
  return r;
}

TEST_F(RotateLabelTest, BoundsFitTheTurnedText)
{
  auto* l = Make<TRotateLabel>(10, 10, 10, 10);
  l->SetCaption(u"41.1 °C; 4.0065 км");
  const TSize s = l->TextSize();
  EXPECT_EQ(l->Width(), s.cx);
  EXPECT_EQ(l->Height(), s.cy);
  l->SetEscapement(90);
  EXPECT_EQ(l->Width(), s.cy);
  EXPECT_EQ(l->Height(), s.cx);
  l->SetEscapement(-90);
  EXPECT_EQ(l->Escapement(), 270);
  EXPECT_EQ(l->Height(), s.cx);
  l->SetAutoSize(false);
  l->SetCaption(u"x");
  EXPECT_EQ(l->Height(), s.cx);
}

TEST_F(RotateLabelTest, TextRunsAlongTheTurn)
{
  auto* l = Make<TRotateLabel>(10, 10, 10, 10);
  l->SetCaption(u"10:41:00 and more");
  l->SetEscapement(90);
  TBitmap b;
  b.SetSize(200, 200);
  b.Canvas()->Brush()->SetColor(clWhite);
  b.Canvas()->FillRect(TRect(0, 0, 200, 200));
  l->SetTransparent(true);
  l->DrawTo(b.Canvas(), 50, 20);
  const TRect ink = InkBounds(b);
  // Inside the label's box at 50, 20, and much higher than wide.
  EXPECT_GE(ink.Left, 50);
  EXPECT_GE(ink.Top, 20);
  EXPECT_LE(ink.Right, 50 + l->Width());
  EXPECT_LE(ink.Bottom, 20 + l->Height());
  EXPECT_GT(ink.Height(), 3 * ink.Width());
  EXPECT_GT(ink.Height(), l->Height() / 2);
}

TEST_F(RotateLabelTest, PaintsOnItsParent)
{
  auto* l = Make<TRotateLabel>(30, 20, 10, 10);
  l->SetColor(clYellow);
  l->SetCaption(u"Температура");
  l->SetEscapement(90);
  ShowForm();
  const TRect r = l->BoundsRect();
  EXPECT_TRUE(vclstdtest::HasInk(form->Handle(), r, 0x00FFFF));  // text over the yellow
  EXPECT_EQ(vclstdtest::PixelAt(form->Handle(), r.Left, r.Top) & 0xFFFFFF, 0x00FFFFu);
}

}  // namespace
