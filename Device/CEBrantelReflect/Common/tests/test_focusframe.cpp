// Focus-frame controls: the check box, the checkable button, the spin
// button and the fixed-caret edit, by stylus and keys and by their pixels.
#include <gtest/gtest.h>

#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "devui/CheckableFocusFrameButton.h"
#include "devui/FixedCaretEdit.h"
#include "devui/FocusFrameCheckbox.h"
#include "devui/FocusFrameSpinBtn.h"
#include "standin/InputInjector.h"

namespace {

// The frame colour the controls use when frameColor is left alone. Pixels are compared for exact
// equality, so a blended edge would not match.
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Supplies a visible parent window at the screen's origin. Being a popup without a border, its
// client coordinates equal screen coordinates, so a child's rectangle can be used directly for
// injected clicks.
class FocusFrameTest : public ToolkitTest {
protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
    ASSERT_TRUE(
        parent_.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 240, 120), nullptr, 0));
    // The parent also carries the font that tests hand to their controls through
    // parent_.GetFont().
    parent_.SetFont(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
  }
  void TearDown() override
  {
    parent_.DestroyWindow();
    ToolkitTest::TearDown();
  }
  CWnd parent_;
};

// What DrawItem leaves on a white canvas, read back at the given points.
class DrawnItem {
public:
  DrawnItem(CButton& button, int w, int h) : w_(w), h_(h)
  {
    CClientDC screen(nullptr);
    dc_.CreateCompatibleDC(&screen);
    // The bitmap is made to match the screen DC. A new memory DC holds a monochrome bitmap, and
    // one made to match that would lose the colours being tested.
    canvas_.CreateCompatibleBitmap(&screen, w, h);
    old_ = dc_.SelectObject(&canvas_);
    dc_.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
    // itemState stays zero, so no focus flag is passed. A frame that appears must come from the
    // control's own look at the focus or from its settings.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.hwndItem = button.m_hWnd;
    item.hDC = dc_.GetSafeHdc();
    item.rcItem = RECT{0, 0, w, h};
    button.DrawItem(&item);
  }
  // The bitmap must be selected out before it is deleted. Members are destroyed in reverse order,
  // canvas_ before dc_, and this body runs before either.
  ~DrawnItem() { dc_.SelectObject(old_); }
  COLORREF At(int x, int y) { return dc_.GetPixel(x, y); }
  // Whether any pixel of the row in [x0, x1) has the colour.
  bool RowHas(int y, int x0, int x1, COLORREF colour)
  {
    for (int x = x0; x < x1 && x < w_; ++x)
      if (dc_.GetPixel(x, y) == colour)
        return true;
    return false;
  }
  int Height() const { return h_; }

private:
  int w_;
  int h_;
  CDC dc_;
  CBitmap canvas_;
  CBitmap* old_ = nullptr;
};

// The control's own pixels after it has painted itself now.
COLORREF ScreenPixel(HWND window, int x, int y)
{
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // Handles whatever is still queued, so that painting caused by posted messages is also on the
  // screen before the pixel is read.
  PumpUntilIdle();
  HDC dc = ::GetDC(window);
  // Read from the client area on the screen, so the window has to be visible at that point;
  // elsewhere GetPixel returns CLR_INVALID and not a colour.
  const COLORREF colour = ::GetPixel(dc, x, y);
  ::ReleaseDC(window, dc);
  return colour;
}

TEST_F(FocusFrameTest, CheckBoxTogglesByStylusAndSpaceUnlessReadOnly)
{
  struct Case {
    bool readOnly;
    int initial;
    int afterTap;
    int afterSpace;
  };
  // Each row is followed through one tap and one press of space. From 0 the tap gives 1 and space
  // gives 0 again; a read-only box keeps its initial state through both.
  const Case cases[] = {
      {false, 0, 1, 0},
      {false, 1, 0, 1},
      // Any state other than 1 counts as unchecked.
      {false, 2, 1, 0},
      {true, 0, 0, 0},
      {true, 1, 1, 1},
  };
  win::user::InputInjector input;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "readOnly " << c.readOnly << " initial " << c.initial);
    CFocusFrameCheckbox box;
    ASSERT_TRUE(box.Create(u"Auto", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 150, 40), &parent_, 5));
    box.readOnly = c.readOnly;
    // Set after readOnly on purpose: the flag blocks the user's input, not SetCheck, or the last
    // row could never start at 1.
    box.SetCheck(c.initial);
    input.Click(CentreOf(box.m_hWnd));
    PumpUntilIdle();
    EXPECT_EQ(box.GetCheck(), c.afterTap);
    // Sent straight to the control, so the key reaches it whatever window has the focus.
    box.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    box.SendMessage(WM_KEYUP, VK_SPACE, 0);
    PumpUntilIdle();
    EXPECT_EQ(box.GetCheck(), c.afterSpace);
    // Other keys leave it alone.
    box.SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(box.GetCheck(), c.afterSpace);
    box.DestroyWindow();
  }
}

TEST_F(FocusFrameTest, CheckBoxFrameSquareOnlyWithFocusOrAlwaysFramed)
{
  CFocusFrameCheckbox box;
  ASSERT_TRUE(box.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 150, 40), &parent_, 5));
  // Moves the focus away from the box for certain, so the first drawing shows the unfocused look.
  parent_.SetFocus();
  {
    DrawnItem plain(box, 140, 30);
    EXPECT_NE(plain.At(1, 1), kBlue);
    // The square's right edge at 2 × 3 + 13 = 19 is not drawn either.
    EXPECT_FALSE(plain.RowHas(10, 17, 21, kBlue));
  }
  // The focus is still on the parent, so the frame and the square below come from this flag alone.
  box.alwaysFramed = true;
  {
    DrawnItem framed(box, 140, 30);
    EXPECT_EQ(framed.At(1, 1), kBlue);
    EXPECT_TRUE(framed.RowHas(10, 16, 20, kBlue));
    // Nothing blue beyond the square.
    EXPECT_FALSE(framed.RowHas(10, 22, 140, kBlue));
  }
  box.alwaysFramed = false;
  box.SetFocus();
  // With alwaysFramed off again, the red pixel proves two things at once: the focus brings the
  // frame back, and its colour is taken from frameColor.
  box.frameColor = RGB(255, 0, 0);
  DrawnItem focused(box, 140, 30);
  EXPECT_EQ(focused.At(1, 1), RGB(255, 0, 0));
  box.DestroyWindow();
}

TEST_F(FocusFrameTest, ReadOnlyCheckBoxIsDrawnInactive)
{
  CFocusFrameCheckbox box;
  ASSERT_TRUE(box.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 150, 40), &parent_, 5));
  box.SetCheck(1);
  // The check mark sits at (3, 3)..(16, 16); compare its face in both looks.
  std::vector<COLORREF> active;
  // Row 9 runs through the middle of the mark, which spans 3 to 16. Whole rows are compared
  // instead of fixed colours, so the test does not depend on the system's palette.
  std::vector<COLORREF> inactive;
  {
    DrawnItem drawn(box, 140, 30);
    for (int x = 3; x < 16; ++x)
      active.push_back(drawn.At(x, 9));
  }
  box.readOnly = true;
  {
    DrawnItem drawn(box, 140, 30);
    for (int x = 3; x < 16; ++x)
      inactive.push_back(drawn.At(x, 9));
  }
  EXPECT_NE(active, inactive);
  // Cleared before disabling, so that the disabled state alone has to produce the inactive look.
  box.readOnly = false;
  box.EnableWindow(FALSE);
  std::vector<COLORREF> disabled;
  {
    DrawnItem drawn(box, 140, 30);
    for (int x = 3; x < 16; ++x)
      disabled.push_back(drawn.At(x, 9));
  }
  // Disabled and read-only must match pixel for pixel along the row.
  EXPECT_EQ(disabled, inactive);
  box.DestroyWindow();
}

TEST_F(FocusFrameTest, CheckableButtonSwitchesOnlyWhenCheckable)
{
  win::user::InputInjector input;
  for (const bool checkable : {false, true}) {
    SCOPED_TRACE(checkable);
    CCheckableFocusFrameButton button;
    ASSERT_TRUE(button.Create(u"On", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 90, 40), &parent_, 6));
    button.SetFont(parent_.GetFont());
    button.checkable = checkable;
    input.Click(CentreOf(button.m_hWnd));
    PumpUntilIdle();
    // A tap leaves the plain button at false and turns the checkable one to true, so the expected
    // value equals the flag itself.
    EXPECT_EQ(button.checked, checkable);
    button.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    button.SendMessage(WM_KEYUP, VK_SPACE, 0);
    PumpUntilIdle();
    // False in both rounds, for different reasons: the plain button never switched, while space
    // switched the checkable one back from true.
    EXPECT_FALSE(button.checked);
    button.DestroyWindow();
  }
}

TEST_F(FocusFrameTest, CheckableButtonFrameAndPushedLook)
{
  CCheckableFocusFrameButton button;
  ASSERT_TRUE(button.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 90, 40), &parent_, 6));
  button.SetFont(parent_.GetFont());
  parent_.SetFocus();
  // The raised edge is recorded and not written as a constant, since its colour depends on the
  // system's scheme; the test asks only that checking changes it.
  COLORREF raisedEdge = 0;
  {
    DrawnItem drawn(button, 80, 30);
    EXPECT_NE(drawn.At(0, 15), kBlue);
    // Column 1 lies just inside column 0, where the focus frame is drawn, so the edge can be
    // compared apart from the frame.
    raisedEdge = drawn.At(1, 15);
  }
  button.checked = true;
  {
    DrawnItem drawn(button, 80, 30);
    EXPECT_NE(drawn.At(1, 15), raisedEdge);
  }
  button.SetFocus();
  DrawnItem focused(button, 80, 30);
  EXPECT_EQ(focused.At(0, 15), kBlue);
  // 79 is the last column of the 80 pixel wide button, so the frame is seen on both sides.
  EXPECT_EQ(focused.At(79, 15), kBlue);
  button.DestroyWindow();
}

TEST(FocusFrameDeathTest, CheckableButtonWithoutFontIsFatal)
{
  // The statement runs in a child process, so the handler set there does not reach the other
  // tests. No font is set, so drawing must hit the assertion; the handler's exit code 3 and its
  // printed text are both checked.
  EXPECT_EXIT(
      {
        SetFatalAssertionHandler(&PrintFatalAndExit);
        CWnd parent;
        parent.CreateEx(0, u"Static", u"", WS_POPUP, CRect(0, 0, 100, 50), nullptr, 0);
        CCheckableFocusFrameButton button;
        button.Create(u"x", WS_CHILD | BS_OWNERDRAW, CRect(0, 0, 80, 30), &parent, 6);
        DrawnItem drawn(button, 80, 30);
      },
      testing::ExitedWithCode(3), "fatal\\[font\\]\\[CheckableFocusFrameButton\\]");
}

TEST_F(FocusFrameTest, SpinButtonFrameFollowsTheFocusAndSurvivesAStylusPress)
{
  CFocusFrameSpinBtn spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_HORZ, CRect(100, 20, 160, 60), &parent_, 7));
  // The range must be ascending for the click below to count up; an up-down control starts out
  // with 100 to 0, which runs the other way.
  spin.SetRange(0, 10);
  spin.SetPos(5);
  CEdit other;
  ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(10, 20, 90, 40), &parent_, 8));
  EXPECT_NE(ScreenPixel(spin.m_hWnd, 0, 20), kBlue);

  spin.SetFocus();
  PumpUntilIdle();
  EXPECT_TRUE(spin.hasFocus);
  // Read without ScreenPixel, which would force a repaint: the change of focus alone must have put
  // the frame on the screen.
  HDC dc = ::GetDC(spin.m_hWnd);
  EXPECT_EQ(::GetPixel(dc, 0, 20), kBlue);
  EXPECT_EQ(::GetPixel(dc, 59, 20), kBlue);
  ::ReleaseDC(spin.m_hWnd, dc);

  // A set-focus message while another control holds the focus is no focus.
  other.SetFocus();
  PumpUntilIdle();
  EXPECT_FALSE(spin.hasFocus);
  // The message claims a focus that the window does not have. hasFocus must follow the real focus,
  // so it stays false and no frame is drawn.
  spin.SendMessage(WM_SETFOCUS, 0, 0);
  EXPECT_FALSE(spin.hasFocus);
  EXPECT_NE(ScreenPixel(spin.m_hWnd, 0, 20), kBlue);

  spin.SetFocus();
  PumpUntilIdle();
  win::user::InputInjector input;
  // The control starts at (100, 20) and is 60 by 40, so this point is at (45, 20) inside it: the
  // right half, which counts up, taking 5 to 6.
  input.Click(POINT{100 + 45, 20 + 20});
  PumpUntilIdle();
  EXPECT_EQ(spin.GetPos(), 6);
  EXPECT_TRUE(spin.hasFocus);
  // Again read without a forced repaint, since the press redraws the arrows and the frame has to
  // be there afterwards.
  dc = ::GetDC(spin.m_hWnd);
  EXPECT_EQ(::GetPixel(dc, 0, 20), kBlue);
  ::ReleaseDC(spin.m_hWnd, dc);
  // Saves a picture for looking at; nothing is compared with it.
  SaveWindowPicture(parent_.m_hWnd, "focusframe_spin.png");
  other.DestroyWindow();
  spin.DestroyWindow();
}

// Where the caret line stands when the system caret is out of the edit's
// view: after the character before the selection end, or the left edge.
TEST_F(FocusFrameTest, EditDrawsItsOwnCaretWhenTheSystemCaretIsOutOfView)
{
  CFixedCaretEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_LEFT, CRect(10, 10, 200, 40), &parent_, 9));
  edit.SetFont(parent_.GetFont());
  edit.SetWindowText(u"abc");
  // The system caret lives elsewhere, far outside the edit's client area.
  CEdit holder;
  // A second edit takes the focus and with it the system caret, which can then be moved out of the
  // first edit's view.
  ASSERT_TRUE(holder.Create(WS_CHILD | WS_VISIBLE, CRect(10, 60, 200, 90), &parent_, 10));
  holder.SetFocus();
  PumpUntilIdle();
  ::SetCaretPos(500, 500);
  // The rest of the test has meaning only in this state, so it stops here if the caret is still in
  // view.
  ASSERT_FALSE(edit.IsCaretInClient());

  struct Case {
    int start;
    int end;
    int lastChar;  // -1: the left edge
  };
  // lastChar is end - 1: selection 1..3 ends after character 2, whatever its start. With end 0
  // there is no character before it, so the line stands at the left edge.
  const Case cases[] = {{3, 3, 2}, {1, 3, 2}, {0, 1, 0}, {0, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
    edit.SetSel(c.start, c.end);
    int x = 0;
    int y = 0;
    if (c.lastChar >= 0) {
      // The reply packs the character's top left corner into two words. They are read as signed,
      // because a scrolled character can have negative coordinates.
      const LRESULT at = edit.SendMessage(EM_POSFROMCHAR, c.lastChar, 0);
      CClientDC measure(&edit);
      // A new DC starts with the system font; without the edit's own font the measured width would
      // be wrong.
      measure.SelectObject(edit.GetFont());
      CString text(u"abc");
      // The caret stands on the last column of the character: with its left side at 10 and a width
      // of 7, x is 16.
      x = static_cast<int16_t>(LOWORD(at)) + measure.GetTextExtent(text.GetString() + c.lastChar, 1).cx - 1;
      y = static_cast<int16_t>(HIWORD(at));
    }
    ::RedrawWindow(edit.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // At most 20 rows are checked, ending before row 28 of the 30 pixel high edit.
    HDC dc = ::GetDC(edit.m_hWnd);
    // The caret line: the text colour (black) straight down from y.
    for (int row = y; row < y + 20 && row < 28; ++row)
      EXPECT_EQ(::GetPixel(dc, x, row), RGB(0, 0, 0)) << row;
    // Not focused: no blue frame.
    EXPECT_NE(::GetPixel(dc, 0, 15), kBlue);
    ::ReleaseDC(edit.m_hWnd, dc);
  }
  // With no text there is no character to measure from, so the line falls back to the left edge;
  // column 1 must stay clear, which shows that it is one pixel wide.
  edit.SetWindowText(u"");
  ::RedrawWindow(edit.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  HDC dc = ::GetDC(edit.m_hWnd);
  EXPECT_EQ(::GetPixel(dc, 0, 10), RGB(0, 0, 0));
  EXPECT_NE(::GetPixel(dc, 1, 10), RGB(0, 0, 0));
  ::ReleaseDC(edit.m_hWnd, dc);
  holder.DestroyWindow();
  edit.DestroyWindow();
}

TEST_F(FocusFrameTest, EditFocusFrameGoesWithTheFocus)
{
  CFixedCaretEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_LEFT, CRect(10, 10, 200, 40), &parent_, 9));
  edit.SetFont(parent_.GetFont());
  edit.SetWindowText(u"abc");
  CEdit other;
  ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(10, 60, 200, 90), &parent_, 10));
  edit.SetFocus();
  PumpUntilIdle();
  // No repaint is forced here or after the focus leaves, so the edit must draw and remove its
  // frame by itself when the focus changes.
  HDC dc = ::GetDC(edit.m_hWnd);
  EXPECT_EQ(::GetPixel(dc, 0, 15), kBlue);
  ::ReleaseDC(edit.m_hWnd, dc);
  // The caret is in view: no line of its own beside the frame.
  EXPECT_TRUE(edit.IsCaretInClient());
  SaveWindowPicture(parent_.m_hWnd, "focusframe_edit.png");
  other.SetFocus();
  PumpUntilIdle();
  dc = ::GetDC(edit.m_hWnd);
  EXPECT_NE(::GetPixel(dc, 0, 15), kBlue);
  ::ReleaseDC(edit.m_hWnd, dc);
  other.DestroyWindow();
  edit.DestroyWindow();
}

}  // namespace
