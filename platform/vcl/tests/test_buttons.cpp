// The glyph buttons: the stock kinds of TBitBtn (caption, modal result,
// default and cancel, glyph), its owner-drawn face, and TSpeedButton
// clicks and groups through injected mouse input.
#include <gtest/gtest.h>

#include "vcl_print.h"
#include "vclstd_fixture.h"

#include <vector>

#include "vcl/Buttons.h"
#include "vcl/TForm.h"
#include "vcl/TImageList.h"

using namespace vcl;
using vclstdtest::HasInk;
using vclstdtest::PixelAt;
using vclstdtest::Pump;

namespace {

class ButtonsTest : public vclstdtest::FormFixture {};

// A glyph strip of n square images of size s, image i filled with colours[i],
// the transparent olive in its bottom-left corner.
std::unique_ptr<TBitmap> Strip(int n, int s, const std::vector<TColor>& colours)
{
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetSize(n * s, s);
  for (int i = 0; i < n; ++i) {
    bmp->Canvas()->Brush()->SetColor(colours[static_cast<size_t>(i)]);
    bmp->Canvas()->FillRect(TRect(i * s, 0, (i + 1) * s, s));
  }
  bmp->Canvas()->SetPixels(0, s - 1, clOlive);
  return bmp;
}

// Whether a window shows a colour anywhere in a rectangle.
bool Shows(HWND hwnd, const TRect& r, COLORREF colour)
{
  HDC dc = GetDC(hwnd);
  bool found = false;
  for (int y = r.Top; y < r.Bottom && !found; ++y)
    for (int x = r.Left; x < r.Right && !found; ++x)
      found = (GetPixel(dc, x, y) & 0xFFFFFF) == colour;
  ReleaseDC(hwnd, dc);
  return found;
}

}  // namespace

TEST_F(ButtonsTest, EveryStockKindBringsItsCaptionResultAndDefaultOrCancel)
{
  struct Row {
    TBitBtnKind kind;
    const char16_t* caption;
    TModalResult result;
    bool isDefault;
    bool isCancel;
  };
  const Row rows[] = {
      {bkOK, u"OK", mrOk, true, false},
      {bkCancel, u"Cancel", mrCancel, false, true},
      {bkHelp, u"&Help", mrNone, false, false},
      {bkYes, u"&Yes", mrYes, true, false},
      {bkNo, u"&No", mrNo, false, true},
      {bkClose, u"&Close", mrNone, false, false},
      {bkAbort, u"Abort", mrAbort, false, false},
      {bkRetry, u"&Retry", mrRetry, false, false},
      {bkIgnore, u"&Ignore", mrIgnore, false, false},
      {bkAll, u"&All", mrAll, false, false},
  };
  for (const Row& row : rows) {
    auto* b = Make<TBitBtn>(10, 10, 90, 27);
    b->SetKind(row.kind);
    SCOPED_TRACE(UnicodeString(row.caption).ToUtf8());
    EXPECT_EQ(b->Kind(), row.kind);
    EXPECT_EQ(b->Caption(), row.caption);
    EXPECT_EQ(b->ModalResult(), row.result);
    EXPECT_EQ(b->Default(), row.isDefault);
    EXPECT_EQ(b->Cancel(), row.isCancel);
    EXPECT_FALSE(b->Glyph()->Empty());
    delete b;
  }
}

TEST_F(ButtonsTest, BitBtnDrawsItsGlyphAndACustomGlyphMakesItCustom)
{
  auto* ok = Make<TBitBtn>(10, 10, 90, 27);
  ok->SetKind(bkOK);
  ok->SetCaption(u"Apply");  // the caption may change; the kind stays
  auto* own = Make<TBitBtn>(110, 10, 90, 27);
  auto strip = Strip(2, 12, {clRed, clBlue});
  own->SetKind(bkCancel);
  own->SetGlyph(strip.get());
  own->SetLayout(blGlyphRight);
  own->SetCaption(u"Go");
  ShowForm();
  EXPECT_EQ(ok->Kind(), bkOK);
  EXPECT_EQ(own->Kind(), bkCustom);
  EXPECT_EQ(own->NumGlyphs(), 2);  // a strip twice as wide as high
  // The owner-drawn window shows the stock tick's green and the strip's
  // first image, at the right side for blGlyphRight.
  EXPECT_EQ(GetWindowLongW(ok->Handle(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_TRUE(Shows(ok->Handle(), TRect(0, 0, 90, 27), RGB(0, 128, 0)));
  EXPECT_TRUE(Shows(own->Handle(), TRect(45, 0, 90, 27), RGB(255, 0, 0)));
  EXPECT_FALSE(Shows(own->Handle(), TRect(0, 0, 45, 27), RGB(255, 0, 0)));
  EXPECT_FALSE(Shows(own->Handle(), TRect(0, 0, 90, 27), RGB(0, 0, 255)));  // the disabled image
  // Disabled: the second image of the strip.
  own->SetEnabled(false);
  Pump();
  UpdateWindow(own->Handle());
  EXPECT_TRUE(Shows(own->Handle(), TRect(45, 0, 90, 27), RGB(0, 0, 255)));
}

TEST_F(ButtonsTest, AButtonShowsItsImageLeftOfTheCaption)
{
  TImageList images(form.get(), 12, 12);
  auto strip = Strip(2, 12, {clRed, clBlue});
  images.AddMasked(strip.get(), clFuchsia);
  auto* button = Make<TButton>(10, 10, 90, 27);
  button->SetCaption(u"Upload");
  button->SetImages(&images);
  button->SetImageIndex(1);
  ShowForm();
  EXPECT_TRUE(Shows(button->Handle(), TRect(0, 0, 30, 27), RGB(0, 0, 255)));
  EXPECT_FALSE(Shows(button->Handle(), TRect(30, 0, 90, 27), RGB(0, 0, 255)));
  EXPECT_FALSE(Shows(button->Handle(), TRect(0, 0, 90, 27), RGB(255, 0, 0)));
  button->SetImageIndex(0);
  Pump();
  UpdateWindow(button->Handle());
  EXPECT_TRUE(Shows(button->Handle(), TRect(0, 0, 30, 27), RGB(255, 0, 0)));
  // No list (or an index outside it): the caption alone.
  button->SetImageIndex(5);
  Pump();
  UpdateWindow(button->Handle());
  EXPECT_FALSE(Shows(button->Handle(), TRect(0, 0, 90, 27), RGB(255, 0, 0)));
  button->SetImageIndex(0);
  button->SetImages(nullptr);
  Pump();
  UpdateWindow(button->Handle());
  EXPECT_FALSE(Shows(button->Handle(), TRect(0, 0, 90, 27), RGB(255, 0, 0)));
}

TEST_F(ButtonsTest, BitBtnModalResultEndsTheModalFormAndCloseKindClosesIt)
{
  auto* yes = Make<TBitBtn>(10, 10, 90, 27);
  yes->SetKind(bkYes);
  int clicks = 0;
  yes->OnClick = [&](TObject*) { ++clicks; };
  form->HandleNeeded();
  PostMessageW(yes->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form->ShowModal(), mrYes);
  EXPECT_EQ(clicks, 1);

  auto* close = Make<TBitBtn>(110, 10, 90, 27);
  close->SetKind(bkClose);
  bool closed = false;
  form->OnClose = [&](TObject*, TCloseAction& action) {
    closed = true;
    action = caHide;
  };
  ShowForm();
  input.Click(At(close, 40, 12));
  Pump();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(form->Visible());
}

TEST_F(ButtonsTest, SpeedButtonClicksOnReleaseInsideOnly)
{
  auto* b = Make<TSpeedButton>(10, 10, 40, 30);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  input.Click(At(form.get(), 20, 20));
  Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->State(), bsUp);
  // Pressed, then released outside: no click, up again.
  input.MouseMove(At(form.get(), 20, 20));
  input.MouseDown();
  Pump();
  EXPECT_EQ(b->State(), bsDown);
  input.MouseMove(At(form.get(), 200, 200));
  input.MouseUp();
  Pump();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->State(), bsUp);
  // Without a group it never stays down; disabled it takes no clicks.
  b->SetDown(true);
  EXPECT_FALSE(b->Down());
  b->SetEnabled(false);
  input.Click(At(form.get(), 20, 20));
  Pump();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonsTest, SpeedButtonsOfAGroupStayDownOneAtATime)
{
  auto* a = Make<TSpeedButton>(10, 10, 40, 30);
  auto* b = Make<TSpeedButton>(60, 10, 40, 30);
  auto* other = Make<TSpeedButton>(110, 10, 40, 30);
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  other->SetGroupIndex(2);
  other->SetDown(true);
  std::vector<TObject*> clicked;
  for (TSpeedButton* s : {a, b, other})
    s->OnClick = [&](TObject* x) { clicked.push_back(x); };
  ShowForm();
  input.Click(At(form.get(), 20, 20));
  Pump();
  EXPECT_TRUE(a->Down());
  input.Click(At(form.get(), 70, 20));
  Pump();
  EXPECT_FALSE(a->Down());
  EXPECT_TRUE(b->Down());
  EXPECT_TRUE(other->Down());  // another group
  // Pressing the down one again keeps it down (no AllowAllUp) but clicks.
  input.Click(At(form.get(), 70, 20));
  Pump();
  EXPECT_TRUE(b->Down());
  EXPECT_EQ(clicked, (std::vector<TObject*>{a, b, b}));
  // AllowAllUp is the group's: now it comes up.
  a->SetAllowAllUp(true);
  EXPECT_TRUE(b->AllowAllUp());
  input.Click(At(form.get(), 70, 20));
  Pump();
  EXPECT_FALSE(b->Down());
  EXPECT_FALSE(a->Down());
}

TEST_F(ButtonsTest, SpeedButtonPaintsItsGlyphAndAFlatOneHasNoFrameUntilHovered)
{
  form->SetColor(clBtnFace);
  auto* b = Make<TSpeedButton>(10, 10, 40, 30);
  auto strip = Strip(1, 12, {clRed});
  b->SetGlyph(strip.get());
  auto* flat = Make<TSpeedButton>(60, 10, 40, 30);
  flat->SetFlat(true);
  ShowForm();
  HWND h = form->Handle();
  EXPECT_TRUE(Shows(h, TRect(10, 10, 50, 40), RGB(255, 0, 0)));
  // The flat button's face is plain button face all over, frame included.
  COLORREF face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
  EXPECT_FALSE(HasInk(h, TRect(60, 10, 100, 40), face));
  input.MouseMove(At(form.get(), 80, 25));
  Pump();
  UpdateWindow(h);
  EXPECT_TRUE(flat->MouseInControl());
  EXPECT_TRUE(HasInk(h, TRect(60, 10, 100, 40), face));
}
