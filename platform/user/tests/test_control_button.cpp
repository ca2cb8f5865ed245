// "Button": push, check, 3-state, radio and owner-drawn buttons driven by
// messages and by injected mouse and keys; notifications to the parent.
#include <gtest/gtest.h>

#include <vector>

#include "standin/InputInjector.h"
#include "user_fixture.h"
#include "win/user/Screen.h"

namespace {

using usertest::UserTest;
using win::user::InputInjector;

// Drives Button windows by sent messages and injected input, then checks the state they report,
// the WM_COMMAND codes their parent got and the pixels they paint. A test starts with a visible
// top-level parent, and Make puts buttons on it. Injected input is pumped before results are read,
// while a sent message has done its work when the call returns. Notifications reads a log that
// keeps growing, so tests clear it before the step whose codes they count. The last test counts
// clicks in a subclassed static instead, because there the button's parent is not the logged
// window.
class ButtonTest : public UserTest {
protected:
  void SetUp() override
  {
    UserTest::SetUp();
    parent = usertest::MakeTop(u"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 400, 300});
    usertest::Pump();
  }
  // Takes r as edges in the parent's client area, so {10, 10, 110, 40} gives a button 100 wide and
  // 30 high. For a child window the menu argument carries the control id. A failed creation is
  // recorded but does not stop the test, so the result can be null.
  HWND Make(DWORD type, int id, RECT r, const char16_t* text = u"Button", DWORD extra = 0)
  {
    HWND b =
        CreateWindowExW(0, u"Button", text, WS_CHILD | WS_VISIBLE | type | extra, r.left, r.top, r.right - r.left,
                        r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    EXPECT_NE(b, nullptr);
    usertest::Pump();
    return b;
  }
  // The notification codes the parent got from control `id`, in order.
  std::vector<int> Notifications(int id)
  {
    std::vector<int> codes;
    // WM_COMMAND packs the control id in the low word of wParam and the notification code in the
    // high word. Checking the receiving window too keeps out commands sent elsewhere with the same
    // id.
    for (const auto& e : usertest::Entries(WM_COMMAND))
      if (e.hwnd == parent && LOWORD(e.wParam) == id)
        codes.push_back(HIWORD(e.wParam));
    return codes;
  }
  HWND parent = nullptr;
  InputInjector input;
};

TEST_F(ButtonTest, PushButtonClicksByMessageMouseAndSpace)
{
  HWND b = Make(BS_PUSHBUTTON, 7, {10, 10, 110, 40}, u"Start");
  usertest::ClearLog();
  // The click is sent, not posted, so its WM_COMMAND is already in the log on return and no pump
  // is needed.
  SendMessageW(b, BM_CLICK, 0, 0);
  auto cmds = usertest::Entries(WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].wParam, MAKEWPARAM(7, BN_CLICKED));
  EXPECT_EQ(cmds[0].lParam, reinterpret_cast<LPARAM>(b));

  usertest::ClearLog();
  input.Click(InputInjector::ClientCenter(b));
  usertest::Pump();
  EXPECT_EQ(Notifications(7), std::vector<int>{BN_CLICKED});
  // The mouse click has to leave the focus here: the Space part below sends its keys to whichever
  // window has it.
  EXPECT_EQ(GetFocus(), b);

  // Pressed inside and released outside: no click; the button looked
  // pressed only while the pointer was over it.
  usertest::ClearLog();
  input.MouseMove(InputInjector::ClientCenter(b));
  input.MouseDown();
  usertest::Pump();
  EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // Client point (300, 200) is far outside the button's 10..110 by 10..40, and the mouse button is
  // still down, so the button must follow a pointer that has left it.
  input.MouseMove(InputInjector::ClientPoint(parent, 300, 200));
  usertest::Pump();
  EXPECT_FALSE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  input.MouseUp();
  usertest::Pump();
  EXPECT_TRUE(Notifications(7).empty());

  // Space clicks on key up.
  usertest::ClearLog();
  input.KeyDown(VK_SPACE);
  usertest::Pump();
  EXPECT_TRUE(Notifications(7).empty());
  // Key down only presses: the state shows BST_PUSHED while the log is still empty, and the code
  // arrives with key up.
  EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  input.KeyUp(VK_SPACE);
  usertest::Pump();
  EXPECT_EQ(Notifications(7), std::vector<int>{BN_CLICKED});

  // Disabled: neither BM_CLICK nor the mouse click it.
  usertest::ClearLog();
  EnableWindow(b, FALSE);
  SendMessageW(b, BM_CLICK, 0, 0);
  // The click goes to the same centre that worked above, so only the disabled state can account
  // for the silence.
  input.Click(InputInjector::ClientCenter(b));
  usertest::Pump();
  EXPECT_TRUE(Notifications(7).empty());
}

TEST_F(ButtonTest, CheckBoxKindsStepThroughTheirStates)
{
  // One button kind and the check state expected after each click. Lists need exactly three
  // entries, because the notification check below expects three BN_CLICKED codes.
  struct Case {
    DWORD type;
    std::vector<UINT> afterClicks;  // state after each click
  };
  // Three clicks show the whole cycle: the two-state kind is checked again on the third, while the
  // three-state kind passes through indeterminate and is back at unchecked.
  const Case cases[] = {
      {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
      {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
      {BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}},  // the parent decides
  };
  int id = 20;
  for (const Case& c : cases) {
    HWND b = Make(c.type, id, {10, 50, 150, 70}, u"Check");
    usertest::ClearLog();
    for (size_t i = 0; i < c.afterClicks.size(); ++i) {
      // The button is 140 by 20, so (6, 10) is near its left edge at half height, where the box is
      // drawn.
      input.Click(InputInjector::ClientPoint(b, 6, 10));
      usertest::Pump();
      EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.afterClicks[i])) << c.type << " click " << i;
    }
    // Three copies of BN_CLICKED: the parent hears of each click even from BS_CHECKBOX, whose
    // state does not move.
    EXPECT_EQ(Notifications(id), std::vector<int>(3, BN_CLICKED));
    // The next kind is created in the same rectangle, so this one must go first or the two would
    // overlap under the pointer.
    DestroyWindow(b);
    ++id;
  }
  // BM_SETCHECK keeps within what the kind has; push buttons have none.
  HWND two = Make(BS_CHECKBOX, 30, {10, 80, 150, 100});
  SendMessageW(two, BM_SETCHECK, BST_INDETERMINATE, 0);
  // A two-state box does not refuse the indeterminate value; it reads back as checked.
  EXPECT_EQ(SendMessageW(two, BM_GETCHECK, 0, 0), BST_CHECKED);
  HWND three = Make(BS_3STATE, 31, {10, 110, 150, 130});
  SendMessageW(three, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(SendMessageW(three, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  HWND push = Make(BS_PUSHBUTTON, 32, {10, 140, 150, 160});
  SendMessageW(push, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(ButtonTest, AutoRadioButtonsClearTheirGroupOnly)
{
  // A group runs from a control with WS_GROUP to just before the next one that has it, so these
  // styles make two groups: A with B, and C alone.
  HWND a = Make(BS_AUTORADIOBUTTON, 41, {10, 10, 150, 30}, u"A", WS_GROUP);
  HWND b = Make(BS_AUTORADIOBUTTON, 42, {10, 40, 150, 60}, u"B");
  HWND c = Make(BS_AUTORADIOBUTTON, 43, {10, 70, 150, 90}, u"C", WS_GROUP);
  // Children are created on top of each other: put them in creation order.
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  // Sending a, b and c to the bottom in turn leaves them in that order from the top. Another order
  // of calls would change who belongs to which group.
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  // C is checked before the clicks, so finding it still checked at the end shows that clearing
  // stops at the group border.
  SendMessageW(c, BM_SETCHECK, BST_CHECKED, 0);
  input.Click(InputInjector::ClientPoint(a, 6, 10));
  usertest::Pump();
  EXPECT_EQ(SendMessageW(a, BM_GETCHECK, 0, 0), BST_CHECKED);
  input.Click(InputInjector::ClientPoint(b, 6, 10));
  usertest::Pump();
  EXPECT_EQ(SendMessageW(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(c, BM_GETCHECK, 0, 0), BST_CHECKED);  // another group
  // The checked radio button is the group's tab stop.
  EXPECT_TRUE(GetWindowLongW(b, GWL_STYLE) & WS_TABSTOP);
  // Neither button was created with WS_TABSTOP, so the style found on B was set by the control
  // itself when B became checked.
  EXPECT_FALSE(GetWindowLongW(a, GWL_STYLE) & WS_TABSTOP);
}

TEST_F(ButtonTest, OwnerDrawButtonAsksItsParentToDraw)
{
  std::vector<DRAWITEMSTRUCT> draws;
  // The handler is in place before the button exists, because the first draw request already comes
  // while Make pumps.
  usertest::SetHandler(parent, [&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT& r) {
    if (msg != WM_DRAWITEM)
      return false;
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // The structure is copied, since the pointer in lParam is good only while the message is being
    // handled.
    draws.push_back(*dis);
    FillRect(dis->hDC, &dis->rcItem,
             GetSysColorBrush((dis->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    r = TRUE;
    return true;
  });
  HWND b = Make(BS_OWNERDRAW, 50, {10, 10, 90, 40}, u"");
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().CtlType, static_cast<UINT>(ODT_BUTTON));
  EXPECT_EQ(draws.back().CtlID, 50u);
  EXPECT_EQ(draws.back().hwndItem, b);
  // The item rectangle is in the button's own client coordinates: 90 - 10 = 80, not the 90 passed
  // to Make.
  EXPECT_EQ(draws.back().rcItem.right, 80);
  EXPECT_EQ(draws.back().itemState & ODS_SELECTED, 0u);
  // Emptied so that whatever is found after the press was drawn because of it.
  draws.clear();
  input.MouseMove(InputInjector::ClientCenter(b));
  input.MouseDown();
  usertest::Pump();
  ASSERT_FALSE(draws.empty());
  EXPECT_TRUE(draws.back().itemState & ODS_SELECTED);
  // The press moves the focus to the button as well, so the last draw carries both flags.
  EXPECT_TRUE(draws.back().itemState & ODS_FOCUS);
  input.MouseUp();
  usertest::Pump();
  EXPECT_EQ(Notifications(50), std::vector<int>{BN_CLICKED});
}

// An owner that draws only a mark (a focus frame) relies on the erase: the
// button's area is filled with the parent's button brush before each draw.
TEST_F(ButtonTest, OwnerDrawButtonIsErasedWithTheParentsButtonBrush)
{
  // Captured by reference, so the test can stop the owner's drawing between two paints.
  bool mark = true;
  usertest::SetHandler(parent, [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& r) {
    if (msg == WM_CTLCOLORBTN) {
      // The green background colour differs from the white brush returned below, so the pixels
      // tell which of the two the erase used.
      SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0, 128, 0));
      r = reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
      return true;
    }
    if (msg != WM_DRAWITEM)
      return false;
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (mark)
      SetPixel(dis->hDC, 5, 5, RGB(255, 0, 0));
    r = TRUE;
    return true;
  });
  HWND b = Make(BS_OWNERDRAW, 51, {10, 10, 90, 40}, u"");
  HDC dc = GetDC(b);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
  mark = false;
  // RDW_UPDATENOW paints before the call returns. The owner now draws nothing, so the red pixel
  // can only vanish through the erase.
  RedrawWindow(b, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
  // (79, 29) is the last pixel of the 80 by 30 button, so the erase reaches the far corner too.
  EXPECT_EQ(GetPixel(dc, 79, 29), RGB(255, 255, 255));
  ReleaseDC(b, dc);
}

TEST_F(ButtonTest, PaintShowsTheCheckAndThePress)
{
  HWND check = Make(BS_AUTOCHECKBOX, 60, {10, 10, 150, 30}, u"Tick");
  // Returns the composed picture of a window as a plain pixel vector, which can be compared with
  // ==. The bitmap belongs to the lambda and is deleted before it returns.
  auto snapshot = [](HWND w) {
    HBITMAP b = win::user::ComposeWindow(w);
    BITMAP bm{};
    GetObjectW(b, sizeof(bm), &bm);
    // One 32-bit value is kept per pixel, which is why the byte count below is the size times 4:
    // 140 by 20 pixels make 2800 values and 11200 bytes.
    std::vector<uint32_t> px(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
    GetBitmapBits(b, static_cast<LONG>(px.size() * 4), px.data());
    DeleteObject(b);
    return px;
  };
  auto before = snapshot(check);
  SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
  usertest::Pump();
  auto after = snapshot(check);
  ASSERT_EQ(before.size(), after.size());
  // Only the box changes: the tick sits in the first 13 columns.
  int changed = 0, outside = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i])
      continue;
    ++changed;
    // i % 140 is the column, as the check box is 150 - 10 = 140 wide: index 290 is column 10 of
    // row 2, inside the box. A new width in Make must be repeated here.
    if (static_cast<int>(i % 140) >= 14)
      ++outside;
  }
  EXPECT_GT(changed, 5);
  EXPECT_EQ(outside, 0);

  HWND push = Make(BS_PUSHBUTTON, 61, {10, 40, 110, 70}, u"Go");
  auto up = snapshot(push);
  SendMessageW(push, BM_SETSTATE, TRUE, 0);
  usertest::Pump();
  EXPECT_NE(snapshot(push), up);
  SendMessageW(push, BM_SETSTATE, FALSE, 0);
  usertest::Pump();
  // The whole picture must match the first one, so the press leaves no trace once it is released.
  EXPECT_EQ(snapshot(push), up);
}

}  // namespace

namespace {

// At namespace scope because a window procedure is a plain function and cannot capture the test's
// locals. The test zeroes it before each count.
int holderClicks = 0;
// The procedure the static had before it was subclassed. There is one slot, so CountingHolder can
// serve one window at a time.
WNDPROC holderProc = nullptr;

// Counts clicks of the child with id 21, then hands every message, counted or not, to the static's
// former procedure so that it goes on behaving as a static.
LRESULT CALLBACK CountingHolder(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_COMMAND && LOWORD(wParam) == 21 && HIWORD(wParam) == BN_CLICKED)
    ++holderClicks;
  return CallWindowProcW(holderProc, hwnd, msg, wParam, lParam);
}

// A press the focus leaves (a tap handler moved it) ends without a click;
// buttons that are children of a plain static take the stylus.
TEST_F(ButtonTest, LosingTheFocusWhilePressedEndsThePressAndStaticsPassTheStylusOn)
{
  HWND holder = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 10, 100, 200, 60, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(20)), nullptr, nullptr);
  ASSERT_NE(holder, nullptr);
  // SetWindowLongPtrW returns the procedure it replaces, which is kept for forwarding. The swap
  // comes before the button is created, so none of its clicks is missed.
  holderProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(holder, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingHolder)));
  HWND b = CreateWindowExW(0, u"Button", u"Key", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 30, holder,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(21)), nullptr, nullptr);
  ASSERT_NE(b, nullptr);
  usertest::Pump();
  POINT centre = InputInjector::ClientCenter(b);
  // A static without SS_NOTIFY is transparent to hit testing, yet the button inside it must still
  // be found.
  EXPECT_EQ(WindowFromPoint(centre), b);
  holderClicks = 0;
  input.Click(centre);
  usertest::Pump();
  // The ordinary click proves that the counter works, which gives the zero at the end its meaning.
  EXPECT_EQ(holderClicks, 1);
  holderClicks = 0;
  input.MouseMove(centre);
  input.MouseDown();
  usertest::Pump();
  EXPECT_EQ(GetCapture(), b);
  SetFocus(parent);
  // No pump comes between SetFocus and this check: the capture must be given up as part of losing
  // the focus.
  EXPECT_NE(GetCapture(), b);
  // The release happens over the button's centre, where it would normally click, so only the lost
  // focus prevents it.
  input.MouseUp();
  usertest::Pump();
  EXPECT_EQ(holderClicks, 0);
}

}  // namespace
