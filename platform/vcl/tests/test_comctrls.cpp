// The common-control wrappers: image lists drawn on canvases, and the
// status bar, track bar, up-down, progress bar, page control and tree view
// over the window system's controls.
#include <gtest/gtest.h>

#include "vcl_print.h"

#include <vector>

#include "vcl/Graphics.h"
#include "vcl/ImgList.h"

using namespace vcl;

namespace {

// Checks the wrappers from outside: image list results are read back as pixels, and control state
// is compared with what the window itself answers to messages. Px masks off the top byte, so
// expected colours read 0xRRGGBB, the reverse of the byte order in TColor. The control tests build
// their controls under the fixture's form, set them up before ShowForm, then inject input and call
// Pump so that the handlers have run before anything is compared. The form, or a control on it,
// owns what is created with new, so a test deletes a control only when its freeing is what is
// being checked.
uint32_t Px(TBitmap& b, int x, int y) { return b.Bits()[static_cast<size_t>(y) * b.Width() + x] & 0xFFFFFF; }

// A strip of `count` square images of `size`: image i is filled with
// colours[i] and has a 2x2 block of the key colour in its top-left corner.
void Strip(TBitmap& b, int size, const std::vector<TColor>& colours, TColor key)
{
  // Three colours at size 8 give a bitmap of 24x8, which AddMasked can cut into whole images.
  b.SetSize(size * static_cast<int>(colours.size()), size);
  for (size_t i = 0; i < colours.size(); ++i) {
    b.Canvas()->Brush()->SetColor(colours[i]);
    b.Canvas()->FillRect(Rect(static_cast<int>(i) * size, 0, static_cast<int>(i + 1) * size, size));
    // The key block has to be painted after the fill, or the fill would cover it. AddMasked with
    // the same key turns these four pixels into the hole the tests look for.
    b.Canvas()->Brush()->SetColor(key);
    b.Canvas()->FillRect(Rect(static_cast<int>(i) * size, 0, static_cast<int>(i) * size + 2, 2));
  }
}

}  // namespace

TEST(TImageList, AddMaskedSplitsAStripAndDrawsWithHoles)
{
  TImageList list(nullptr, 8, 8);
  TBitmap strip;
  Strip(strip, 8, {clRed, clBlue, clLime}, clFuchsia);
  // AddMasked returns the index of the first image it added. The strip is 24 wide and an image 8,
  // so the first call adds images 0 to 2 and the second starts at 3.
  EXPECT_EQ(list.AddMasked(&strip, clFuchsia), 0);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.AddMasked(&strip, clFuchsia), 3);
  EXPECT_EQ(list.Count(), 6);

  TBitmap target;
  target.SetSize(20, 20);
  target.Canvas()->Brush()->SetColor(clYellow);
  target.Canvas()->FillRect(Rect(0, 0, 20, 20));
  list.Draw(target.Canvas(), 4, 5, 1);
  // Image 1 lies with its corner at (4, 5). The offset (5, 5) is clear of the 2x2 key block, so
  // this pixel shows the fill colour.
  EXPECT_EQ(Px(target, 4 + 5, 5 + 5), 0x0000FFu);  // blue (0xRRGGBB)
  EXPECT_EQ(Px(target, 4, 5), 0xFFFF00u);          // hole: the yellow stays
  EXPECT_EQ(Px(target, 3, 5), 0xFFFF00u);          // outside the image
  // The image covers x from 4 to 11, so 12 is the first column to its right.
  EXPECT_EQ(Px(target, 12, 5), 0xFFFF00u);

  // An index outside the list draws nothing.
  list.Draw(target.Canvas(), 0, 0, 6);
  list.Draw(target.Canvas(), 0, 0, -1);
  EXPECT_EQ(Px(target, 0, 0), 0xFFFF00u);
}

TEST(TImageList, GetBitmapDeleteAndErrors)
{
  TImageList list(nullptr, 4, 4);
  TBitmap strip;
  Strip(strip, 4, {clRed, clBlue}, clFuchsia);
  list.AddMasked(&strip, clFuchsia);

  TBitmap out;
  ASSERT_TRUE(list.GetBitmap(1, &out));
  EXPECT_EQ(out.Width(), 4);
  EXPECT_EQ(out.Height(), 4);
  EXPECT_EQ(Px(out, 3, 3), 0x0000FFu);
  EXPECT_EQ(Px(out, 0, 0), 0xFFFFFFu);  // the hole in white (BkColor clNone)
  // The background colour is applied when an image is fetched, not when it is added: the same
  // image 1 now gives its hole in green.
  list.SetBkColor(clLime);
  ASSERT_TRUE(list.GetBitmap(1, &out));
  EXPECT_EQ(Px(out, 0, 0), 0x00FF00u);
  EXPECT_FALSE(list.GetBitmap(2, &out));

  // Deleting image 0 moves the blue one down from index 1 to 0, which the pixel read below
  // confirms.
  list.Delete(0);
  EXPECT_EQ(list.Count(), 1);
  ASSERT_TRUE(list.GetBitmap(0, &out));
  EXPECT_EQ(Px(out, 3, 3), 0x0000FFu);
  // One image is left, so 1 is the first index past the end. Delete throws here, where GetBitmap
  // returns false and Draw does nothing.
  EXPECT_THROW(list.Delete(1), EInvalidOperation);
  EXPECT_THROW(list.Delete(-1), EInvalidOperation);

  TBitmap narrow;
  // A bitmap 3 wide does not hold even one image of width 4. Add refuses it and leaves the count
  // as it was.
  narrow.SetSize(3, 4);
  EXPECT_THROW(list.Add(&narrow, nullptr), EInvalidOperation);
  EXPECT_EQ(list.Count(), 1);

  int changes = 0;
  // The handler is attached only now, so the earlier additions and the deletion are not counted.
  // Dropping the images and taking the new width together make one notification.
  list.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++changes;
  };
  list.SetWidth(6);  // a new size drops the images
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(list.Width(), 6);
}

TEST(TImageList, DisabledImagesAreGreyAndKeepTheirHoles)
{
  TImageList list(nullptr, 4, 4);
  TBitmap strip;
  Strip(strip, 4, {clRed}, clFuchsia);
  list.AddMasked(&strip, clFuchsia);
  TBitmap target;
  target.SetSize(4, 4);
  target.Canvas()->Brush()->SetColor(clBlue);
  target.Canvas()->FillRect(Rect(0, 0, 4, 4));
  list.Draw(target.Canvas(), 0, 0, 0, false);
  uint32_t p = Px(target, 3, 3);
  // Equal red, green and blue bytes mean grey. The exact shade is left open; it only must not be
  // 0xFF0000, the red the image has when drawn enabled.
  EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
  EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);
  EXPECT_NE(p, 0xFF0000u);
  // The target's blue shows through the hole, so the grey conversion has not filled the masked
  // pixels.
  EXPECT_EQ(Px(target, 0, 0), 0x0000FFu);
}

// ------------------------------------------------------------ controls

#include "vcl_control_fixture.h"

#include "vcl/ComCtrls.h"
#include "vcl/TImage.h"

using vcltest::FormTest;
using vcltest::Pump;

namespace {

class ComCtrlsTest : public FormTest {};

std::u16string PartText(HWND bar, int index)
{
  // SB_GETTEXTW is given no buffer length and copies the whole text, so the buffer must be larger
  // than any text a test puts in a panel.
  char16_t buffer[256] = {};
  SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

}  // namespace

TEST_F(ComCtrlsTest, StatusBarPanelsGiveTheWindowItsPartsAndTexts)
{
  auto* bar = new TStatusBar(form.get());
  bar->SetParent(form.get());
  const int widths[] = {55, 60, 90};
  for (int w : widths)
    bar->Panels()->Add()->SetWidth(w);
  bar->Panels()->Items(0)->SetText(u"left");
  bar->Panels()->Items(1)->SetText(u"mid");
  bar->Panels()->Items(1)->SetAlignment(taCenter);
  bar->Panels()->Items(2)->SetText(u"right");
  bar->Panels()->Items(2)->SetAlignment(taRightJustify);
  ShowForm();
  // Aligned to the bottom of the form.
  EXPECT_EQ(bar->Top() + bar->Height(), form->ClientHeight());
  EXPECT_EQ(bar->Width(), form->ClientWidth());
  HWND h = bar->Handle();
  INT edges[4] = {};
  // The 4 is the room in the array; the return value is the number of parts the bar really has.
  ASSERT_EQ(SendMessageW(h, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 3);
  EXPECT_EQ(edges[0], 55);
  // The window holds right edges, not widths, so the widths add up: 55, then 55 + 60 = 115. The
  // third would be 205, but the last part is stretched to the end instead.
  EXPECT_EQ(edges[1], 115);
  EXPECT_EQ(edges[2], -1);  // the last panel to the end
  EXPECT_EQ(PartText(h, 0), u"left");
  // The status bar control takes alignment from leading tabs: one centres the text, two push it to
  // the right. The wrapper's Alignment therefore shows up as a prefix in the window's text.
  EXPECT_EQ(PartText(h, 1), u"\tmid");
  EXPECT_EQ(PartText(h, 2), u"\t\tright");

  // A change of width or text reaches the window.
  bar->Panels()->Items(0)->SetWidth(300);
  bar->Panels()->Items(0)->SetText(u"connected");
  SendMessageW(h, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges));
  EXPECT_EQ(edges[0], 300);
  // Widening the first panel shifts the edges after it: 300 + 60 = 360.
  EXPECT_EQ(edges[1], 360);
  EXPECT_EQ(PartText(h, 0), u"connected");
  bar->Panels()->Delete(1);
  EXPECT_EQ(SendMessageW(h, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 2);
  // The third panel has moved into slot 1 and brought its text and alignment along.
  EXPECT_EQ(PartText(h, 1), u"\t\tright");
  EXPECT_THROW(bar->Panels()->Items(2), EListError);
}

// A picture laid on the status bar (a control of no window) is painted over
// the bar's own panels, as on any windowed control.
TEST_F(ComCtrlsTest, APictureOnTheStatusBarIsPaintedOverItsPanel)
{
  auto* bar = new TStatusBar(form.get());
  bar->SetParent(form.get());
  bar->Panels()->Add()->SetWidth(80);
  bar->Panels()->Add()->SetWidth(30);
  auto* picture = new TImage(bar);
  picture->SetParent(bar);
  // The first panel ends at 80, so the picture lies inside the second. It covers x 82 to 97 and y
  // 2 to 17, which puts the tested pixel (90, 10) near its middle.
  picture->SetBounds(82, 2, 16, 16);
  TBitmap* glyph = picture->Picture()->Bitmap();
  glyph->SetSize(16, 16);
  glyph->Canvas()->Brush()->SetColor(clRed);
  glyph->Canvas()->FillRect(Rect(0, 0, 16, 16));
  ShowForm();
  EXPECT_EQ(vcltest::PixelAt(bar->Handle(), 90, 10), static_cast<COLORREF>(clRed));
  picture->SetVisible(false);
  // UpdateWindow paints only what has been invalidated, so this also depends on SetVisible having
  // marked the picture's area on the bar for repainting.
  UpdateWindow(bar->Handle());
  EXPECT_NE(vcltest::PixelAt(bar->Handle(), 90, 10), static_cast<COLORREF>(clRed));
}

TEST_F(ComCtrlsTest, StatusBarSimpleTextAndOwnerDrawnPanels)
{
  auto* bar = new TStatusBar(form.get());
  bar->SetParent(form.get());
  bar->Panels()->Add()->SetWidth(80);
  TStatusPanel* drawn = bar->Panels()->Add();
  drawn->SetWidth(100);
  drawn->SetStyle(psOwnerDraw);
  // A third panel keeps the owner-drawn one from being the last, which would stretch to the end of
  // the bar. Its span thus stays 80 to 180.
  bar->Panels()->Add();
  std::vector<std::pair<TStatusPanel*, TRect>> calls;
  bar->OnDrawPanel = [&](TStatusBar* sender, TStatusPanel* panel, const TRect& rect) {
    EXPECT_EQ(sender, bar);
    calls.emplace_back(panel, rect);
    sender->Canvas()->Brush()->SetColor(clRed);
    sender->Canvas()->FillRect(rect);
  };
  ShowForm();
  ASSERT_FALSE(calls.empty());
  // The bar may be painted more than once while the form is shown, so the latest call is examined
  // and not the number of calls.
  EXPECT_EQ(calls.back().first, drawn);
  const TRect r = calls.back().second;
  // The rectangle may be smaller than the panel because of borders, hence bounds rather than exact
  // edges.
  EXPECT_GE(r.Left, 80);
  EXPECT_LE(r.Right, 180);
  EXPECT_EQ(vcltest::PixelAt(bar->Handle(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2),
            static_cast<COLORREF>(clRed));

  // Simple mode: one text instead of the panels, set before or after.
  bar->SetSimpleText(u"No selected files");
  bar->SetSimplePanel(true);
  HWND h = bar->Handle();
  EXPECT_TRUE(SendMessageW(h, SB_ISSIMPLE, 0, 0));
  EXPECT_EQ(PartText(h, SB_SIMPLEID), u"No selected files");
  bar->SetSimpleText(u"...");
  EXPECT_EQ(PartText(h, SB_SIMPLEID), u"...");
  EXPECT_EQ(bar->SimpleText(), u"...");
}

TEST_F(ComCtrlsTest, ProgressBarKeepsItsValuesBeforeAndAfterTheWindow)
{
  auto* bar = new TProgressBar(form.get());
  bar->SetParent(form.get());
  bar->SetMax(10);
  bar->SetPosition(4);
  bar->SetPosition(25);  // kept within the range
  EXPECT_EQ(bar->Position(), 10);
  bar->SetPosition(4);
  ShowForm();
  HWND h = bar->Handle();
  EXPECT_EQ(SendMessageW(h, PBM_GETPOS, 0, 0), 4);
  EXPECT_EQ(SendMessageW(h, PBM_GETRANGE, TRUE, 0), 0);  // TRUE: the low end
  EXPECT_EQ(SendMessageW(h, PBM_GETRANGE, FALSE, 0), 10);
  bar->SetStep(4);
  bar->StepIt();
  EXPECT_EQ(bar->Position(), 8);
  bar->StepIt();  // past the end: from the bottom again
  // 8 + 4 = 12 is 2 beyond the maximum of 10, and the bar carries that remainder on from 0.
  EXPECT_EQ(bar->Position(), 2);
  EXPECT_EQ(SendMessageW(h, PBM_GETPOS, 0, 0), 2);
  // Unlike StepIt, StepBy does not wrap: 2 + 100 is held at 10.
  bar->StepBy(100);
  EXPECT_EQ(bar->Position(), 10);
  // A minimum above the maximum pulls the maximum up with it, and the position of 10 is then
  // lifted into the range, which is only 12.
  bar->SetMin(12);
  EXPECT_EQ(bar->Max(), 12);
  EXPECT_EQ(bar->Position(), 12);
}

TEST_F(ComCtrlsTest, TrackBarReportsChangesByKeysAndByTheProgram)
{
  auto* track = new TTrackBar(form.get());
  track->SetParent(form.get());
  track->SetBounds(10, 10, 200, 40);
  track->SetMax(20);
  std::vector<int> changes;
  track->OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, track);
    changes.push_back(track->Position());
  };
  track->SetPosition(5);
  // The event fires for a position set by the program, even before the form is shown.
  EXPECT_EQ(changes, (std::vector<int>{5}));
  ShowForm();
  HWND h = track->Handle();
  EXPECT_EQ(SendMessageW(h, TBM_GETPOS, 0, 0), 5);
  EXPECT_EQ(SendMessageW(h, TBM_GETRANGEMAX, 0, 0), 20);
  // Injected keys go to the focused window, so the focus must be here before they are sent, and
  // Pump must deliver them before the position is read.
  track->SetFocus();
  Pump();
  input.Key(VK_RIGHT);
  Pump();
  input.Key(VK_NEXT);  // a page (2)
  Pump();
  // From 5 the arrow key gives 6 and the page of 2 gives 8.
  EXPECT_EQ(track->Position(), 8);
  EXPECT_EQ(changes, (std::vector<int>{5, 6, 8}));
  track->SetPosition(99);
  EXPECT_EQ(track->Position(), 20);
  EXPECT_EQ(SendMessageW(h, TBM_GETPOS, 0, 0), 20);
}

TEST_F(ComCtrlsTest, UpDownArrowsStepAskAndReportTheArrow)
{
  auto* ud = new TUpDown(form.get());
  ud->SetParent(form.get());
  ud->SetBounds(150, 27, 32, 48);
  ud->SetMin(0);
  ud->SetMax(3);
  ud->SetPosition(2);
  ud->SetWrap(true);
  std::vector<TUDBtnType> clicks;
  std::vector<int> positions;
  ud->OnClick = [&](TObject* sender, TUDBtnType button) {
    EXPECT_EQ(sender, ud);
    clicks.push_back(button);
    positions.push_back(ud->Position());
  };
  int mouseUps = 0;
  ud->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++mouseUps; };
  ShowForm();
  auto clickArrow = [&](bool up) {
    // The control is 48 high and split into two buttons: y = 10 falls in the upper one, y = 38 in
    // the lower.
    input.Click(At(ud, 16, up ? 10 : 38));
    Pump();
  };
  clickArrow(true);
  clickArrow(true);  // past Max with Wrap: to Min, still the up arrow
  clickArrow(false);
  EXPECT_EQ(clicks, (std::vector<TUDBtnType>{btNext, btNext, btPrev}));
  // From 2 the steps are 3, then over the top to 0, then under the bottom back to 3. The clicks
  // name the button pressed, so the second is btNext although the value fell.
  EXPECT_EQ(positions, (std::vector<int>{3, 0, 3}));
  EXPECT_EQ(mouseUps, 3);

  // A refusal keeps the position and reports no arrow.
  ud->OnChanging = [](TObject*, bool& AllowChange) { AllowChange = false; };
  clickArrow(false);
  EXPECT_EQ(ud->Position(), 3);
  EXPECT_EQ(clicks.size(), 3u);

  // Increment steps that far; without Wrap the ends hold.
  ud->OnChanging = nullptr;
  ud->SetWrap(false);
  ud->SetMax(10);
  ud->SetIncrement(4);
  Pump();
  clickArrow(true);
  clickArrow(true);
  // From 3 with an increment of 4 the first click gives 7; the second would give 11 and is held at
  // 10.
  EXPECT_EQ(ud->Position(), 10);
  EXPECT_EQ(positions.back(), 10);
}

namespace {

struct Pages {
  explicit Pages(TPanel* form)
  {
    control = new TPageControl(form);
    control->SetParent(form);
    control->SetBounds(10, 10, 300, 200);
    const char16_t* captions[] = {u"First", u"Second", u"Third"};
    for (const char16_t* caption : captions) {
      auto* sheet = new TTabSheet(form);
      // Joining the control appends the page, so the loop order fixes the page indexes 0 to 2. The
      // caption comes afterwards and has to reach a tab that already exists.
      sheet->SetPageControl(control);
      sheet->SetCaption(caption);
      sheets.push_back(sheet);
    }
  }
  // The screen point of the middle of a tab.
  POINT Tab(int index)
  {
    RECT r{};
    // The index counts tabs, not pages, so it differs from the page index once a tab is hidden.
    // The rectangle comes back in client coordinates and is converted for the injector.
    SendMessageW(control->Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return win::user::InputInjector::ClientPoint(control->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Neither pointer owns anything; the form does. After a test deletes a sheet its entry in the
  // list must not be used again.
  TPageControl* control;
  std::vector<TTabSheet*> sheets;
};

}  // namespace

TEST_F(ComCtrlsTest, PageControlSwitchesPagesByClickedTabs)
{
  Pages p(form.get());
  std::vector<std::string> log;
  p.control->OnChanging = [&](TObject* sender, bool&) {
    EXPECT_EQ(sender, p.control);
    log.push_back("changing " + std::to_string(p.control->ActivePageIndex()));
  };
  p.control->OnChange = [&](TObject*) { log.push_back("change " + std::to_string(p.control->ActivePageIndex())); };
  ShowForm();
  // The first page is the active one and lies on the display area.
  EXPECT_EQ(p.control->ActivePage(), p.sheets[0]);
  EXPECT_TRUE(p.sheets[0]->Visible());
  EXPECT_FALSE(p.sheets[1]->Visible());
  // This is the control's own size. TCM_ADJUSTRECT with FALSE shrinks it to the area left for
  // pages, and even a hidden page is laid out there.
  RECT display{0, 0, 300, 200};
  SendMessageW(p.control->Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  EXPECT_EQ(p.sheets[1]->BoundsRect(), TRect(display));
  EXPECT_EQ(SendMessageW(p.control->Handle(), TCM_GETITEMCOUNT, 0, 0), 3);

  input.Click(p.Tab(2));
  Pump();
  // OnChanging runs while the old page is still active and OnChange once the new one is, hence 0
  // and then 2.
  EXPECT_EQ(log, (std::vector<std::string>{"changing 0", "change 2"}));
  EXPECT_EQ(p.control->ActivePage(), p.sheets[2]);
  EXPECT_TRUE(p.sheets[2]->Visible());
  EXPECT_FALSE(p.sheets[0]->Visible());

  // Refused: the page stays.
  p.control->OnChanging = [&](TObject*, bool& AllowChange) { AllowChange = false; };
  input.Click(p.Tab(1));
  Pump();
  EXPECT_EQ(p.control->ActivePage(), p.sheets[2]);
  EXPECT_EQ(SendMessageW(p.control->Handle(), TCM_GETCURSEL, 0, 0), 2);

  // The program's change tells nobody.
  log.clear();
  // The refusing OnChanging is still attached, so the switch succeeding shows that it is not
  // consulted here. OnChange is the handler that would still write to the log.
  p.control->SetActivePageIndex(1);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(p.sheets[1]->Visible());
  EXPECT_EQ(SendMessageW(p.control->Handle(), TCM_GETCURSEL, 0, 0), 1);
}

TEST_F(ComCtrlsTest, PageControlHiddenTabsAndRemovedPages)
{
  Pages p(form.get());
  ShowForm();
  p.sheets[1]->SetTabVisible(false);
  HWND h = p.control->Handle();
  EXPECT_EQ(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0), 2);
  // Hiding a tab takes it out of the window but leaves the page in the list. The third page thus
  // has tab index 1 and keeps page index 2.
  EXPECT_EQ(p.sheets[2]->TabIndex(), 1);
  EXPECT_EQ(p.sheets[1]->TabIndex(), -1);
  EXPECT_EQ(p.sheets[2]->PageIndex(), 2);
  // The second tab now is the third page.
  input.Click(p.Tab(1));
  Pump();
  EXPECT_EQ(p.control->ActivePage(), p.sheets[2]);
  // The last argument asks for visible tabs only. From the third page the search wraps to the
  // first; without the restriction, going on from the first finds the hidden second.
  EXPECT_EQ(p.control->FindNextPage(p.sheets[2], true, true), p.sheets[0]);
  EXPECT_EQ(p.control->FindNextPage(p.sheets[0], true, false), p.sheets[1]);

  // A caption change renames its tab.
  p.sheets[2]->SetCaption(u"Renamed");
  char16_t text[32] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 32;
  SendMessageW(h, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(std::u16string(text), u"Renamed");

  // Freeing the active page activates the next one with a tab.
  delete p.sheets[2];
  EXPECT_EQ(p.control->PageCount(), 2);
  // The page that remains besides this one has a hidden tab, so it is passed over.
  EXPECT_EQ(p.control->ActivePage(), p.sheets[0]);
  EXPECT_TRUE(p.sheets[0]->Visible());
  EXPECT_EQ(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0), 1);
  // A page moved to no control leaves the list.
  p.sheets[0]->SetPageControl(nullptr);
  EXPECT_EQ(p.control->PageCount(), 1);
  // The one page left has no visible tab, so nothing can become active.
  EXPECT_EQ(p.control->ActivePage(), nullptr);
  EXPECT_THROW(p.control->Pages(1), EListError);
}

namespace {

// Plain data hung on tree nodes. A node keeps only the address, so an entry belongs to the test
// and must live as long as the node may be asked for it.
struct Entry {
  int kind;
};

}  // namespace

TEST_F(ComCtrlsTest, TreeViewNodesKeepTextDataImagesAndOrder)
{
  auto* tree = new TTreeView(form.get());
  tree->SetParent(form.get());
  tree->SetBounds(8, 23, 300, 172);
  TImageList images(nullptr, 16, 16);
  TBitmap strip;
  Strip(strip, 16, {clRed, clLime, clBlue}, clFuchsia);
  images.AddMasked(&strip, clFuchsia);
  tree->SetImages(&images);
  tree->SetIndent(19);
  Entry up{2}, folder{1}, file{0};
  TTreeNodes* items = tree->Items();
  TTreeNode* a = items->AddObject(nullptr, u"..", &up);
  TTreeNode* b = items->AddObject(nullptr, u"Traces", &folder);
  TTreeNode* c = items->AddObject(nullptr, u"x.sor", &file);
  TTreeNode* child = items->AddChild(b, u"inner");
  // Insert places the node before the given one. Items then run depth first: top, "..", Traces,
  // inner, x.sor.
  TTreeNode* first = items->Insert(a, u"top");
  a->SetImageIndex(0);
  c->SetImageIndex(2);
  c->SetSelectedIndex(2);
  ShowForm();
  EXPECT_EQ(items->Count(), 5);
  EXPECT_EQ(items->Item(0), first);
  EXPECT_EQ(items->Item(1), a);
  EXPECT_EQ(items->Item(3), child);
  EXPECT_EQ(items->Item(4), c);
  EXPECT_EQ(child->Parent(), b);
  EXPECT_EQ(child->Level(), 1);
  // Index counts siblings only, so the child under Traces is skipped: x.sor is 3 here but Item(4)
  // in the whole list.
  EXPECT_EQ(c->Index(), 3);
  EXPECT_EQ(b->Count(), 1);
  EXPECT_EQ(static_cast<Entry*>(c->Data())->kind, 0);
  EXPECT_EQ(c->Text(), u"x.sor");
  TVITEMW item{};
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  item.hItem = c->ItemId();
  SendMessageW(tree->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.iImage, 2);
  EXPECT_EQ(item.iSelectedImage, 2);
  EXPECT_EQ(SendMessageW(tree->Handle(), TVM_GETINDENT, 0, 0), 19);
  EXPECT_EQ(SendMessageW(tree->Handle(), TVM_GETCOUNT, 0, 0), 5);
  EXPECT_THROW(items->Item(5), EListError);

  // Deleting a node takes its branch, each one told first.
  std::vector<UnicodeString> gone;
  tree->OnDeletion = [&](TObject*, TTreeNode* node) { gone.push_back(node->Text()); };
  b->Delete();
  // The child is reported before its parent, and the node's text can still be read inside the
  // handler.
  EXPECT_EQ(gone, (std::vector<UnicodeString>{u"inner", u"Traces"}));
  EXPECT_EQ(items->Count(), 3);
  EXPECT_EQ(SendMessageW(tree->Handle(), TVM_GETCOUNT, 0, 0), 3);
  gone.clear();
  items->Clear();
  EXPECT_EQ(gone.size(), 3u);
  EXPECT_EQ(items->Count(), 0);
  EXPECT_EQ(items->GetFirstNode(), nullptr);
  // The image list is a local that ends with the test, while the form still owns the tree, so the
  // tree has to let go of it first.
  tree->SetImages(nullptr);
}

TEST_F(ComCtrlsTest, TreeViewClickSelectsAndReportsTheNode)
{
  auto* tree = new TTreeView(form.get());
  tree->SetParent(form.get());
  tree->SetBounds(8, 23, 300, 172);
  TTreeNode* n0 = tree->Items()->Add(nullptr, u"zero");
  TTreeNode* n1 = tree->Items()->Add(nullptr, u"one");
  std::vector<TTreeNode*> changed;
  tree->OnChange = [&](TObject*, TTreeNode* node) { changed.push_back(node); };
  int x = 0, y = 0, clicks = 0;
  tree->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
    x = X;
    y = Y;
  };
  tree->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  TRect r1 = n1->DisplayRect(true);
  // The click point is computed from this rectangle, so an empty one would make the rest
  // meaningless.
  ASSERT_FALSE(r1.IsEmpty());
  input.Click(At(tree, r1.Left + 4, (r1.Top + r1.Bottom) / 2));
  Pump();
  EXPECT_EQ(tree->Selected(), n1);
  EXPECT_TRUE(n1->Selected());
  EXPECT_FALSE(n0->Selected());
  EXPECT_EQ(changed, (std::vector<TTreeNode*>{n1}));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(tree->GetNodeAt(x, y), n1);
  // 160 is still inside the tree's height of 172 but below the two rows, so no node is there.
  EXPECT_EQ(tree->GetNodeAt(x, 160), nullptr);
  EXPECT_EQ(tree->SelectionCount(), 1);
  EXPECT_EQ(tree->Selections(0), n1);

  // A refused change keeps the selection.
  tree->OnChanging = [&](TObject*, TTreeNode* node, bool& AllowChange) { AllowChange = node != n0; };
  // Selecting by program does ask OnChanging, unlike a page change made by program in the page
  // control.
  tree->SetSelected(n0);
  EXPECT_EQ(tree->Selected(), n1);
}

TEST_F(ComCtrlsTest, TreeViewMultiSelectKeepsTheOrderOfSelection)
{
  auto* tree = new TTreeView(form.get());
  tree->SetParent(form.get());
  tree->SetBounds(8, 23, 300, 172);
  tree->SetMultiSelect(true);
  tree->MultiSelectStyle = TMultiSelectStyle{msControlSelect, msShiftSelect};
  std::vector<TTreeNode*> n;
  for (const char16_t* text : {u"a", u"b", u"c", u"d", u"e"})
    n.push_back(tree->Items()->Add(nullptr, text));
  ShowForm();
  auto clickOn = [&](TTreeNode* node, std::initializer_list<BYTE> keys) {
    TRect r = node->DisplayRect(true);
    POINT p = At(tree, r.Left + 3, (r.Top + r.Bottom) / 2);
    // The keys go down before the click and come up after it, so the click carries the modifier
    // and the next one does not.
    for (BYTE k : keys)
      input.KeyDown(k);
    input.Click(p);
    for (BYTE k : keys)
      input.KeyUp(k);
    Pump();
  };
  auto selection = [&] {
    std::vector<TTreeNode*> s;
    for (int i = 0; i < tree->SelectionCount(); ++i)
      s.push_back(tree->Selections(i));
    return s;
  };
  clickOn(n[3], {});
  clickOn(n[0], {VK_CONTROL});
  clickOn(n[2], {VK_CONTROL});
  // The list follows the order of the clicks, not the order in the tree.
  EXPECT_EQ(selection(), (std::vector<TTreeNode*>{n[3], n[0], n[2]}));
  EXPECT_TRUE(n[0]->Selected());
  EXPECT_FALSE(n[1]->Selected());
  EXPECT_EQ(tree->Selected(), n[2]);
  // Shift: the range from the last clicked node.
  clickOn(n[4], {VK_SHIFT});
  // The range replaces the earlier selection and runs from n[2], the anchor left by the last
  // click, to n[4].
  EXPECT_EQ(selection(), (std::vector<TTreeNode*>{n[2], n[3], n[4]}));
  clickOn(n[0], {VK_CONTROL});
  clickOn(n[3], {VK_CONTROL});  // off again
  // n[0] was appended to the range and n[3] then taken out, leaving the others in their order.
  EXPECT_EQ(selection(), (std::vector<TTreeNode*>{n[2], n[4], n[0]}));
  // Setting a selected node as Selected keeps the others.
  tree->SetSelected(n[4]);
  EXPECT_EQ(tree->SelectionCount(), 3);
  EXPECT_EQ(tree->Selected(), n[4]);
  // A plain click selects one node.
  clickOn(n[1], {});
  EXPECT_EQ(selection(), (std::vector<TTreeNode*>{n[1]}));
  // The other selected nodes are painted highlighted too.
  clickOn(n[3], {VK_CONTROL});
  UpdateWindow(tree->Handle());
  TRect r = n[1]->DisplayRect(true);
  // The last clicked node is n[3], so this checks the highlight of a node that is selected without
  // being the latest. The point near the right top corner is chosen to miss the letters.
  EXPECT_EQ(vcltest::PixelAt(tree->Handle(), r.Right - 2, r.Top + 1), GetSysColor(COLOR_HIGHLIGHT));
  tree->Items()->Delete(n[1]);
  // Deleting a node also removes it from the selection, so the list keeps no pointer to it.
  EXPECT_EQ(selection(), (std::vector<TTreeNode*>{n[3]}));
}

TEST_F(ComCtrlsTest, TreeViewKeepsItsNodesWhenTheWindowIsMadeAgain)
{
  auto* tree = new TTreeView(form.get());
  tree->SetParent(form.get());
  tree->SetBounds(8, 23, 300, 172);
  Entry folder{1};
  TTreeNode* top = tree->Items()->AddObject(nullptr, u"Data", &folder);
  TTreeNode* inner = tree->Items()->AddChild(top, u"x.sor");
  inner->SetImageIndex(2);
  TTreeNode* other = tree->Items()->Add(nullptr, u"Other");
  top->Expand(false);
  tree->SetSelected(inner);
  ShowForm();
  // The node objects must survive while the window's items are built anew. The checks below
  // compare the same pointers, and the handle is fetched again because the old window is gone.
  tree->RecreateWnd();
  Pump();
  HWND after = tree->Handle();
  EXPECT_EQ(SendMessageW(after, TVM_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(tree->Items()->Count(), 3);
  EXPECT_EQ(tree->Items()->Item(0), top);
  EXPECT_EQ(tree->Items()->Item(1), inner);
  EXPECT_EQ(tree->Items()->Item(2), other);
  EXPECT_EQ(inner->Parent(), top);
  EXPECT_EQ(top->Data(), &folder);
  EXPECT_EQ(inner->ImageIndex(), 2);
  EXPECT_TRUE(top->Expanded());
  EXPECT_EQ(tree->Selected(), inner);

  // Also when the parent's window goes and comes again.
  form->RecreateWnd();
  Pump();
  EXPECT_EQ(SendMessageW(tree->Handle(), TVM_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(tree->Items()->Item(1), inner);
  EXPECT_EQ(inner->Text(), u"x.sor");
}

#include "vcl/TEdit.h"

TEST_F(ComCtrlsTest, UpDownShowsItsPositionInTheAssociateAndReadsItBack)
{
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(10, 10, 80, 21);
  auto* ud = new TUpDown(form.get());
  ud->SetParent(form.get());
  ud->SetMax(50);
  ud->SetPosition(7);
  // The position is already 7 at this point, so the associate has to take over the existing value,
  // not just later changes.
  ud->SetAssociate(edit);
  ShowForm();
  EXPECT_EQ(edit->Text(), u"7");
  // The buttons sit at the right of the edit.
  EXPECT_EQ(ud->Left(), edit->Left() + edit->Width());
  input.Click(At(ud, ud->Width() / 2, 3));
  Pump();
  EXPECT_EQ(ud->Position(), 8);
  EXPECT_EQ(edit->Text(), u"8");
  // A typed number becomes the position.
  edit->SetText(u"31");
  // The text is read back into the position, so the next step counts from 31.
  EXPECT_EQ(ud->Position(), 31);
  // A freed associate leaves the buttons alone.
  delete edit;
  // The associate is dropped when the edit is freed. The click below then steps from the control's
  // own 31 to 32, with no text to read.
  EXPECT_EQ(ud->Associate(), nullptr);
  input.Click(At(ud, ud->Width() / 2, 3));
  Pump();
  EXPECT_EQ(ud->Position(), 32);
}
