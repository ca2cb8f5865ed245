// Colour controls: the washed-out disabled look, the set button's fills and
// frames, the framed button, the progress bar's split, the tab captions and
// the combo that never drops its list on a tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "devui/ColorControls.h"
#include "devui/FontCreator.h"
#include "devui/PopupMenu.h"
#include "standin/InputInjector.h"

namespace {

// The pixel checks ask for exact equality with these colours, so a blended pixel at the edge of a
// letter does not count.
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Gives each test a visible popup window as the parent of its controls. It is destroyed before the
// base class tears the toolkit down.
class ColorControlsTest : public ToolkitTest {
protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
    ASSERT_TRUE(
        parent_.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 240, 120), nullptr, 0));
    parent_.SetFont(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
  }
  void TearDown() override
  {
    parent_.DestroyWindow();
    ToolkitTest::TearDown();
  }
  CWnd parent_;
};

// An owner draw into a memory canvas of the background colour, read back.
class Canvas {
public:
  // A new memory context holds only a one-pixel monochrome bitmap, so a bitmap compatible with the
  // screen is selected to keep real colours. The background is painted first, so the tests can
  // tell which pixels the control left alone.
  Canvas(int w, int h, COLORREF background) : w_(w), h_(h)
  {
    CClientDC screen(nullptr);
    dc_.CreateCompatibleDC(&screen);
    bitmap_.CreateCompatibleBitmap(&screen, w, h);
    old_ = dc_.SelectObject(&bitmap_);
    dc_.FillSolidRect(0, 0, w, h, background);
    dc_.SetBkColor(background);
  }
  // A GDI object must not be deleted while it is selected. The bitmap member is destroyed before
  // the context, and a font from SelectFont belongs to the test, so both are taken out here first.
  ~Canvas()
  {
    dc_.SelectObject(old_);
    dc_.SelectStockObject(SYSTEM_FONT);
  }
  // Calls the drawing code directly, without a WM_DRAWITEM message, and hands it the whole canvas
  // as the item. The remaining fields are zero; a caller that needs them, such as the tab index or
  // the menu data, sets them inside draw.
  void Draw(CWnd& control, UINT type, UINT state, const std::function<void(DRAWITEMSTRUCT*)>& draw)
  {
    DRAWITEMSTRUCT item{};
    item.CtlType = type;
    item.hwndItem = control.m_hWnd;
    item.hDC = dc_.GetSafeHdc();
    item.itemState = state;
    item.rcItem = RECT{0, 0, w_, h_};
    draw(&item);
  }
  COLORREF At(int x, int y) { return dc_.GetPixel(x, y); }
  void SelectFont(CFont& font) { dc_.SelectObject(&font); }
  // The smallest rectangle that holds every pixel of the colour; empty when
  // there is none.
  CRect Bounds(COLORREF colour)
  {
    // Starts inside out, so the first match sets all four sides and no match leaves an empty
    // rectangle. Right and bottom are exclusive: a single pixel at (5, 3) gives (5, 3, 6, 4).
    CRect bounds(w_, h_, -1, -1);
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (dc_.GetPixel(x, y) == colour)
          bounds = CRect(std::min<int>(bounds.left, x), std::min<int>(bounds.top, y),
                         std::max<int>(bounds.right, x + 1), std::max<int>(bounds.bottom, y + 1));
    return bounds;
  }
  int Count(COLORREF colour)
  {
    int n = 0;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        n += dc_.GetPixel(x, y) == colour ? 1 : 0;
    return n;
  }

private:
  int w_;
  int h_;
  CDC dc_;
  CBitmap bitmap_;
  CBitmap* old_ = nullptr;
};

// The thickness of the system's 3D edge. The frames are drawn inside it, so the tests measure from
// here instead of using fixed positions.
int EdgeX() { return ::GetSystemMetrics(SM_CXEDGE); }
int EdgeY() { return ::GetSystemMetrics(SM_CYEDGE); }

// Each channel becomes (colour + 2 * background) / 3. For red on white, green and blue give (0 +
// 510) / 3 = 170, while red stays at 255.
TEST(WashOut, MovesTwoThirdsTowardsTheBackground)
{
  struct Case {
    COLORREF colour;
    COLORREF background;
    COLORREF expected;
  };
  const Case cases[] = {
      {kRed, kWhite, RGB(255, 170, 170)},
      {RGB(0, 0, 0), kWhite, RGB(170, 170, 170)},
      {kBlue, RGB(0, 0, 0), RGB(0, 0, 85)},
      // Integer division: (10 + 2 * 200) / 3 = 136.
      {RGB(10, 20, 30), RGB(200, 100, 50), RGB(136, 73, 43)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WashOutColor(c.colour, c.background), c.expected);
}

// Checks that disabling reaches every part: the red frame turns to (255, 170, 170), the black text
// to (170, 170, 170), and no pure red is left.
TEST_F(ColorControlsTest, DisabledFramedSetButtonIsWashedOutTowardsWhite)
{
  CColorSetButton button;
  ASSERT_TRUE(button.Create(u"Off", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 110, 40), &parent_, 7));
  button.framed = true;
  button.buttonColor = kRed;
  Canvas canvas(100, 30, kWhite);
  // The samples are taken along the top side, 10 pixels in from the corner. Rows 0 and 1 inside
  // the edge are frame, and row 2 is already the button face.
  canvas.Draw(button, ODT_BUTTON, ODS_DISABLED, [&](DRAWITEMSTRUCT* item) { button.DrawItem(item); });
  // The two one-pixel frames just inside the 3D edge.
  EXPECT_EQ(canvas.At(EdgeX() + 10, EdgeY()), RGB(255, 170, 170));
  EXPECT_EQ(canvas.At(EdgeX() + 10, EdgeY() + 1), RGB(255, 170, 170));
  EXPECT_EQ(canvas.At(EdgeX() + 10, EdgeY() + 2), ::GetSysColor(COLOR_BTNFACE));
  EXPECT_GT(canvas.Count(RGB(170, 170, 170)), 0) << "grey text";
  EXPECT_EQ(canvas.Count(kRed), 0);
  EXPECT_EQ(canvas.Count(kBlue), 0);
  button.DestroyWindow();
}

TEST_F(ColorControlsTest, SetButtonFillFollowsFocusHighlightAndTheNoFocusFlag)
{
  // The focus fills the button unless noFocusHighlight is set, and highlighted fills it in either
  // case. So focus with the flag set gives no fill, until highlighted is added.
  struct Case {
    UINT state;
    bool noFocusHighlight;
    bool highlighted;
    bool filled;
  };
  const Case cases[] = {
      {0, false, false, false},      {ODS_FOCUS, false, false, true}, {ODS_FOCUS, true, false, false},
      {ODS_FOCUS, true, true, true}, {0, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " noFocus " << c.noFocusHighlight << " lit "
                                    << c.highlighted);
    CColorSetButton button;
    ASSERT_TRUE(button.Create(u"7", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 70, 40), &parent_, 7));
    button.noFocusHighlight = c.noFocusHighlight;
    button.highlighted = c.highlighted;
    Canvas canvas(60, 30, kWhite);
    canvas.Draw(button, ODT_BUTTON, c.state, [&](DRAWITEMSTRUCT* item) { button.DrawItem(item); });
    // A corner of the inner rectangle (2 pixels in) is blue only when filled;
    // the text there is white.
    EXPECT_EQ(canvas.At(4, 4) == kBlue, c.filled);
    EXPECT_EQ(canvas.Count(kWhite) > 0 && canvas.At(4, 4) == kBlue, c.filled);
    button.DestroyWindow();
  }
}

// An empty caption must not leave text pixels behind. The framed button is checked for its three
// frames as well, the set button only for its inside.
TEST_F(ColorControlsTest, ButtonsWithoutTextDrawFramesOnly)
{
  CColorButton framedButton;
  ASSERT_TRUE(framedButton.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 70, 40), &parent_, 8));
  framedButton.frameColor = RGB(0, 128, 0);
  Canvas canvas(60, 30, kWhite);
  canvas.Draw(framedButton, ODT_BUTTON, 0, [&](DRAWITEMSTRUCT* item) { framedButton.DrawItem(item); });
  // Three one-pixel frames with one-pixel gaps inside the edge.
  const int x = 30;
  // The frames lie at offsets 0, 2 and 4 from the edge and the gaps at 1, 3 and 5. The sample
  // column x = 30 is the middle of the 60 pixel button, clear of the vertical sides.
  const int y0 = EdgeY();
  EXPECT_EQ(canvas.At(x, y0), RGB(0, 128, 0));
  EXPECT_NE(canvas.At(x, y0 + 1), RGB(0, 128, 0));
  EXPECT_EQ(canvas.At(x, y0 + 2), RGB(0, 128, 0));
  EXPECT_NE(canvas.At(x, y0 + 3), RGB(0, 128, 0));
  EXPECT_EQ(canvas.At(x, y0 + 4), RGB(0, 128, 0));
  EXPECT_NE(canvas.At(x, y0 + 5), RGB(0, 128, 0));
  // Nothing inside the innermost frame: no text colour anywhere there.
  for (int y = y0 + 5; y < 30 - y0 - 5; ++y)
    for (int xi = EdgeX() + 5; xi < 60 - EdgeX() - 5; ++xi)
      ASSERT_NE(canvas.At(xi, y), RGB(0, 0, 0)) << xi << "," << y;
  framedButton.DestroyWindow();

  CColorSetButton setButton;
  ASSERT_TRUE(setButton.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 70, 40), &parent_, 9));
  Canvas plain(60, 30, kWhite);
  plain.Draw(setButton, ODT_BUTTON, 0, [&](DRAWITEMSTRUCT* item) { setButton.DrawItem(item); });
  for (int y = 6; y < 24; ++y)
    for (int xi = 6; xi < 54; ++xi)
      ASSERT_NE(plain.At(xi, y), RGB(0, 0, 0)) << xi << "," << y;
  setButton.DestroyWindow();
}

TEST_F(ColorControlsTest, FramedButtonDrawsEachLineOfItsCaptionWhole)
{
  // The move-event window's caption: two lines on a button of 81 x 34
  // pixels with the bold common font.
  CColorButton button;
  ASSERT_TRUE(button.Create(u"Активный\nмаркер - c", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | BS_MULTILINE,
                            CRect(0, 0, 81, 34), &parent_, 10));
  button.frameColor = RGB(0, 128, 0);
  button.textColor = kBlue;
  CFont font;
  CreateCommonFont(font, 14, 700);
  Canvas canvas(81, 34, kWhite);
  // The drawing gets nothing but the context, so the font has to be selected into the canvas
  // beforehand. The font is declared before the canvas and therefore outlives it.
  canvas.SelectFont(font);
  canvas.Draw(button, ODT_BUTTON, 0, [&](DRAWITEMSTRUCT* item) { button.DrawItem(item); });
  // Blue is used for the caption alone, so the bounds of that colour are the bounds of the text.
  const CRect text = canvas.Bounds(kBlue);
  ASSERT_FALSE(text.IsRectEmpty());
  TEXTMETRIC metrics{};
  {
    CClientDC screen(nullptr);
    CFont* old = screen.SelectObject(&font);
    screen.GetTextMetrics(&metrics);
    screen.SelectObject(old);
  }
  // The height of one line comes from the same font, so a caption squeezed onto a single line
  // could not pass.
  EXPECT_GT(text.Height(), metrics.tmHeight) << "two lines, not one";
  // Drawn as one line the caption ran out at both sides of the button.
  EXPECT_GT(text.left, EdgeX()) << text.left;
  EXPECT_LT(text.right, 81 - EdgeX()) << text.right;
  // The frames give way behind the lines.
  for (int y = text.top; y < text.bottom; ++y)
    for (int x = text.left; x < text.right; ++x)
      ASSERT_NE(canvas.At(x, y), RGB(0, 128, 0)) << x << "," << y;
  button.DestroyWindow();
}

TEST_F(ColorControlsTest, ProgressBarSplitsAtThePercentage)
{
  struct Case {
    int percent;
    int redColumns;
  };
  // Width 50: 50 x percent / 100, integer division.
  const Case cases[] = {{0, 0}, {50, 25}, {33, 16}, {100, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    CColorProgressBar bar;
    ASSERT_TRUE(bar.Create(u"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, CRect(0, 0, 50, 6), &parent_, 10));
    bar.barColor = kRed;
    bar.backgroundColor = kWhite;
    bar.percent = c.percent;
    // The canvas is blue, a colour the bar does not use. The red and white counts add up to all
    // 300 pixels only if the bar paints its whole area.
    Canvas canvas(50, 6, kBlue);
    canvas.Draw(bar, ODT_STATIC, 0, [&](DRAWITEMSTRUCT* item) { bar.DrawItem(item); });
    EXPECT_EQ(canvas.Count(kRed), c.redColumns * 6);
    EXPECT_EQ(canvas.Count(kWhite), (50 - c.redColumns) * 6);
    bar.DestroyWindow();
  }
}

// The items carry no text of their own, only a pointer to a CString in lParam. The strings must
// stay alive as long as the tabs may be drawn.
TEST_F(ColorControlsTest, TabCaptionsComeFromTheItemParameterTheSelectedOneOnBlue)
{
  CColorTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | TCS_OWNERDRAWFIXED, CRect(0, 0, 200, 30), &parent_, 11));
  CString first(u"Trace");
  CString second(u"Events");
  TCITEM item{};
  item.mask = TCIF_PARAM;
  item.lParam = reinterpret_cast<LPARAM>(&first);
  tabs.InsertItem(0, &item);
  item.lParam = reinterpret_cast<LPARAM>(&second);
  tabs.InsertItem(1, &item);
  tabs.SetCurSel(1);
  for (int tab = 0; tab < 2; ++tab) {
    Canvas canvas(60, 20, kWhite);
    // Both tabs are drawn with state 0, so the blue fill cannot come from a selected flag in the
    // draw structure; it has to follow the current selection set above.
    canvas.Draw(tabs, ODT_TAB, 0, [&](DRAWITEMSTRUCT* drawn) {
      drawn->itemID = static_cast<UINT>(tab);
      tabs.DrawItem(drawn);
    });
    // Only the selected tab is filled, its caption white on the blue.
    EXPECT_EQ(canvas.At(4, 4) == kBlue, tab == 1);
    EXPECT_EQ(canvas.Count(kBlue) > 0, tab == 1);
    // The canvas starts white, so finding no white inside the unselected tab means that its whole
    // inner area was painted over. On the selected tab, white can only be the caption.
    int whiteInside = 0;
    for (int y = 3; y < 17; ++y)
      for (int x = 3; x < 57; ++x)
        whiteInside += canvas.At(x, y) == kWhite;
    EXPECT_EQ(whiteInside > 0, tab == 1);
  }
  tabs.DestroyWindow();
}

// The combo's parent, recording the key-downs posted to it.
class CKeyRecorder : public CWnd {
public:
  std::vector<WPARAM> keys;

protected:
  // Notes the key before passing the message on, so the usual handling is unchanged.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_KEYDOWN)
      keys.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(ColorControlsTest, ATapOnTheComboFocusesItAndHandsTheParentSpace)
{
  // The fixture's window covers the same corner of the screen, so it is hidden to leave the
  // recorder's combo under the tap.
  parent_.ShowWindow(SW_HIDE);
  CKeyRecorder owner;
  ASSERT_TRUE(owner.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 200, 120), nullptr, 0));
  CColorCombo combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_TABSTOP, CRect(10, 10, 150, 100), &owner, 12));
  combo.AddString(u"1310 nm");
  combo.AddString(u"1550 nm");
  combo.SetCurSel(0);
  win::user::InputInjector input;
  CRect field;
  combo.GetWindowRect(&field);
  input.Click(POINT{field.left + 20, field.top + 6});
  // Works off the queue, so that the key for the parent has arrived before it is checked.
  PumpUntilIdle();
  EXPECT_FALSE(combo.GetDroppedState());
  EXPECT_EQ(::GetFocus(), combo.m_hWnd);
  // Exactly one key is expected, and the test stops here otherwise, because the next line reads
  // the first element.
  ASSERT_EQ(owner.keys.size(), 1u);
  EXPECT_EQ(owner.keys[0], static_cast<WPARAM>(VK_SPACE));
  EXPECT_EQ(combo.GetCurSel(), 0);
  // Messages outside the mouse range go on as usual.
  MSG key{combo.m_hWnd, WM_KEYDOWN, VK_DOWN, 0, 0, {}};
  // FALSE means that the message was not consumed, so the arrow keys still reach the combo.
  EXPECT_FALSE(combo.PreTranslateMessage(&key));
  combo.DestroyWindow();
  owner.DestroyWindow();
}

TEST_F(ColorControlsTest, ReflectedColoursAnswerWithTheOwnBrush)
{
  CColorEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 110, 30), &parent_, 13));
  edit.SetWindowText(u"88888");
  // The colours are set on the edit itself, not on its parent. The pixels read back below show
  // that they are used when the control paints.
  edit.SetBackgroundColor(kBlue);
  edit.SetTextColor(kWhite);
  SaveWindowPicture(parent_.m_hWnd, "colour-edit.png");
  ::RedrawWindow(edit.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  PumpUntilIdle();
  HDC dc = ::GetDC(edit.m_hWnd);
  CRect client;
  edit.GetClientRect(&client);
  int blue = 0;
  int white = 0;
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x) {
      const COLORREF c = ::GetPixel(dc, x, y);
      blue += c == kBlue;
      white += c == kWhite;
    }
  ::ReleaseDC(edit.m_hWnd, dc);
  // Most of the area must be background: blue has to take more than half of the client pixels,
  // which leaves room for the digits and their blended edges.
  EXPECT_GT(blue, client.Width() * client.Height() / 2);
  EXPECT_GT(white, 0) << "white text";
  edit.DestroyWindow();
}

// --- the popup menu ---

TEST_F(ColorControlsTest, PopupItemsAreMeasuredByTheirCaption)
{
  CPopupMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  CPopupMenuData save(u"Save as file");
  // With MF_OWNERDRAW the last argument is not a string but the item's data, which comes back as
  // itemData when the item is measured or drawn.
  menu.AppendMenu(MF_OWNERDRAW, 1, reinterpret_cast<LPCTSTR>(&save));
  menu.AppendMenu(MF_SEPARATOR | MF_OWNERDRAW, 0, reinterpret_cast<LPCTSTR>(&save));
  MEASUREITEMSTRUCT item{};
  item.CtlType = ODT_MENU;
  item.itemID = 1;
  item.itemData = reinterpret_cast<ULONG_PTR>(&save);
  menu.MeasureItem(&item);
  EXPECT_EQ(item.itemWidth, 120u);
  EXPECT_EQ(item.itemHeight, 35u);
  // The item data stays the same, and only the id changes to that of the separator. The height
  // must then drop from 35 to 2.
  item.itemID = 0;
  menu.MeasureItem(&item);
  EXPECT_EQ(item.itemHeight, 2u) << "the separator";
}

TEST_F(ColorControlsTest, PopupItemsGrayedAndTheFirstHighlighted)
{
  CPopupMenu menu;
  CPopupMenuData data(u"Delete");
  // Sets the item data inside the callback, because Draw clears the structure each time. The
  // window passed in only fills the handle field.
  const auto draw = [&](Canvas& canvas, UINT state) {
    canvas.Draw(parent_, ODT_MENU, state, [&](DRAWITEMSTRUCT* drawn) {
      drawn->itemData = reinterpret_cast<ULONG_PTR>(&data);
      menu.DrawItem(drawn);
    });
  };
  Canvas grayed(80, 30, kWhite);
  draw(grayed, ODS_GRAYED);
  EXPECT_GT(grayed.Count(RGB(170, 170, 170)), 0) << "grey text";
  EXPECT_EQ(grayed.Count(kBlue), 0);
  // The flag works once: the next item drawn is filled blue and the flag is cleared by that
  // drawing, so the second item with the same state stays plain.
  menu.highlightFirst = true;
  Canvas first(80, 30, kWhite);
  draw(first, 0);
  EXPECT_EQ(first.At(4, 4), kBlue);
  EXPECT_GT(first.Count(kWhite), 0) << "white text";
  EXPECT_FALSE(menu.highlightFirst);
  Canvas second(80, 30, kWhite);
  draw(second, 0);
  EXPECT_EQ(second.Count(kBlue), 0);
  Canvas selected(80, 30, kWhite);
  // The selected state fills the item on its own, with highlightFirst already cleared.
  draw(selected, ODS_SELECTED);
  EXPECT_EQ(selected.At(4, 4), kBlue);
}

}  // namespace
