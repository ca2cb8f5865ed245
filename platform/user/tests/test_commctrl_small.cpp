// The small common controls: up-down, progress, track bar, status bar,
// image lists and their registration.
#include <cstdlib>
#include <filesystem>

#include "standin/InputInjector.h"
#include "user_fixture.h"
#include "win/commctrl.h"
#include "win/user/Screen.h"

namespace {

using namespace usertest;
using win::user::InputInjector;

// Shared ground for the tests here: a visible top-level parent, the control classes registered,
// and Make to put children on that parent. Messages the parent receives are read back through
// Entries, so a test that counts them calls ClearLog first, as SpinCase does at the end of
// MakeSpin.
class CommCtrlTest : public UserTest {
protected:
  // The base set-up runs first because the window and the class registration build on it. The
  // ASSERT on registration is fatal, and googletest does not run a test body after a fatal failure
  // in SetUp, so no test works with a class that was not registered.
  void SetUp() override
  {
    UserTest::SetUp();
    // ICC_BAR_CLASSES stands for several classes at once, the track bar and the status bar among
    // them, so the status bar tests need no flag of their own.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    parent = MakeTop(u"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {20, 20, 420, 320});
    Pump();
  }
  // The rectangle gives edges, not a size: {10, 10, 210, 30} becomes a child 200 wide and 20 high
  // at (10, 10). For a WS_CHILD window the menu argument carries the child's identifier, which
  // comes back as hdr.idFrom in its notifications.
  HWND Make(const WCHAR* cls, DWORD style, RECT r, int id, const WCHAR* text = u"")
  {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                           nullptr);
  }
  // Owner of the children and receiver of their WM_NOTIFY, WM_HSCROLL and WM_VSCROLL. It is null
  // until SetUp has run, and Make cannot create a WS_CHILD window without it.
  HWND parent = nullptr;
};

TEST_F(CommCtrlTest, InitRegistersTheClassesOfTheGroupsAskedFor)
{
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  for (const WCHAR* name : {UPDOWN_CLASSW, PROGRESS_CLASSW, TRACKBAR_CLASSW, STATUSCLASSNAMEW})
    EXPECT_TRUE(GetClassInfoExW(nullptr, name, &wc)) << "class missing";
  // The first member is the structure's size, which the call checks before it looks at the groups.
  // A size of 3 must fail even though the group asked for is a valid one.
  INITCOMMONCONTROLSEX wrong{3, ICC_BAR_CLASSES};
  // Cleared so that the code read after the failure can only have been set by that call.
  SetLastError(0);
  EXPECT_FALSE(InitCommonControlsEx(&wrong));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  InitCommonControls();  // again: harmless
  // Neither the refused call nor the repeated one may undo the registration made in SetUp, so a
  // control of a registered class can still be created.
  EXPECT_NE(Make(PROGRESS_CLASSW, 0, {0, 0, 50, 10}, 1), nullptr);
}

TEST_F(CommCtrlTest, ProgressKeepsItsPositionInTheRange)
{
  HWND bar = Make(PROGRESS_CLASSW, 0, {10, 10, 210, 30}, 10);
  // The answer is the range that was replaced, packed as low and high words. A new bar starts with
  // 0 to 100, hence MAKELRESULT(0, 100).
  EXPECT_EQ(SendMessageW(bar, PBM_SETRANGE32, 0, 1000), MAKELRESULT(0, 100));
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 250, 0), 0);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 250);
  // PBM_SETPOS answers the position before the call, so 250 comes back here and the clamped value
  // shows only in the PBM_GETPOS that follows.
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 5000, 0), 250);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 1000);  // clamped
  // The negative position travels through the unsigned WPARAM and has to be read as signed again.
  // It then clamps to the lower limit 0, where a value taken as unsigned would have clamped to
  // 1000.
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(-3), 0), 1000);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
  EXPECT_EQ(SendMessageW(bar, PBM_DELTAPOS, 40, 0), 0);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 40);
  PBRANGE range{};
  // With TRUE the answer is the lower limit, 0, while the structure receives both limits.
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
  EXPECT_EQ(range.iHigh, 1000);
  // Stepping past the end starts again from the bottom.
  SendMessageW(bar, PBM_SETRANGE32, 0, 100);
  // The overshoot is carried over, not dropped: 80 + 30 = 110 is 10 past the limit of 100, so the
  // position becomes 10. Like the other setters, PBM_STEPIT answers the old position, 80.
  SendMessageW(bar, PBM_SETSTEP, 30, 0);
  SendMessageW(bar, PBM_SETPOS, 80, 0);
  EXPECT_EQ(SendMessageW(bar, PBM_STEPIT, 0, 0), 80);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 10);
  EXPECT_TRUE(SendMessageW(bar, PBM_SETMARQUEE, TRUE, 30));
}

// --------------------------------------------------------------- up-down

struct SpinCase : CommCtrlTest {
  HWND edit = nullptr;
  HWND spin = nullptr;
  // Makes the buddy first and ties it to the control by message, then clears the log so that
  // creation traffic does not count as a test's own. The handles are overwritten on each call, so
  // a test that calls this in a loop destroys both windows before the next round.
  void MakeSpin(DWORD style)
  {
    edit = Make(u"Edit", WS_BORDER, {10, 10, 110, 34}, 20);
    spin = Make(UPDOWN_CLASSW, style, {0, 0, 18, 24}, 21);
    SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    ClearLog();
  }
  // Reads what the control wrote into its buddy. The buffer starts zeroed, so a failed read gives
  // an empty string, and at most 31 characters fit beside the terminator.
  std::u16string EditText()
  {
    WCHAR buf[32] = {};
    GetWindowTextW(edit, buf, 32);
    return buf;
  }
};

TEST_F(SpinCase, RangeAndPositionInBothForms)
{
  MakeSpin(UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS);
  // The 16-bit form: MAKELONG(upper, lower), as -32767..32767 is set.
  SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(0x7FFF, 0x8001));
  // The low word is the upper limit and the high word the lower one. 0x8001 is 32769 unsigned, and
  // read as a signed 16-bit value it is 32769 - 65536 = -32767.
  int lo = 0, hi = 0;
  SendMessageW(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, -32767);
  EXPECT_EQ(hi, 32767);
  // The 16-bit form keeps the position in the low word: -12 is stored as 65524 and must be
  // sign-extended to appear as "-12" in the buddy.
  SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(-12), 0));
  EXPECT_EQ(EditText(), u"-12");
  SendMessageW(spin, UDM_SETRANGE32, 0, 7);
  // Narrowing the range to 0 to 7 did not move the position, so the old value answered here is
  // still -12. The new value 99 is then clamped to 7.
  EXPECT_EQ(SendMessageW(spin, UDM_SETPOS32, 0, 99), -12);
  EXPECT_EQ(EditText(), u"7");  // clamped
  // Starts as TRUE so that a successful read has to clear it; a control that never wrote the flag
  // would fail the check.
  BOOL error = TRUE;
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 7);
  EXPECT_FALSE(error);
  // The position is read back from what the user typed in the buddy.
  SetWindowTextW(edit, u"3");
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 3);
  SetWindowTextW(edit, u"abc");
  SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
  EXPECT_TRUE(error);
  // The 16-bit query has no pointer for an error flag and reports the unreadable text through a
  // high word of 1.
  EXPECT_EQ(HIWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 1);
  // UDS_ALIGNRIGHT put the control at the buddy's right edge.
  RECT er, sr;
  GetWindowRect(edit, &er);
  GetWindowRect(spin, &sr);
  // Screen rectangles can be compared directly. The buddy gives up room for the arrows: its right
  // edge moves to where the control begins, and the pair keeps the 100 pixels between 10 and 110.
  EXPECT_EQ(er.right, sr.left);
  EXPECT_EQ(sr.right - er.left, 100);  // together as wide as the buddy was
}

TEST_F(SpinCase, ArrowsAskTheParentFirstAndThenScroll)
{
  MakeSpin(UDS_SETBUDDYINT | UDS_ARROWKEYS);
  SendMessageW(spin, UDM_SETRANGE32, 0, 10);
  SendMessageW(spin, UDM_SETPOS32, 0, 5);
  int veto = 0;
  // Holds copies, because the notification structure belongs to the sender and is valid only while
  // the message is being handled.
  std::vector<NMUPDOWN> asked;
  // Answers just the UDN_DELTAPOS question and returns false for anything else. The captured veto
  // is read at the time of the message, so the test changes the answer by assigning to it, without
  // installing another handler.
  SetHandler(parent, [&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT& r) {
    if (msg != WM_NOTIFY)
      return false;
    auto* nm = reinterpret_cast<NMUPDOWN*>(lParam);
    if (nm->hdr.code != UDN_DELTAPOS)
      return false;
    asked.push_back(*nm);
    r = veto;
    return true;
  });
  InputInjector in;
  // The control is 24 pixels high, so a y of 3 falls on the upper arrow and a y of 20 on the lower
  // one.
  POINT upper = InputInjector::ClientPoint(spin, 9, 3);
  POINT lower = InputInjector::ClientPoint(spin, 9, 20);
  in.Click(upper);
  Pump();
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 6);
  EXPECT_EQ(EditText(), u"6");
  ASSERT_EQ(asked.size(), 1u);
  // The question comes before the move: iPos is still 5 and iDelta the step of +1 being proposed.
  // The position 6 is reached only after the answer of zero.
  EXPECT_EQ(asked[0].iPos, 5);
  EXPECT_EQ(asked[0].iDelta, 1);
  EXPECT_EQ(asked[0].hdr.hwndFrom, spin);
  EXPECT_EQ(asked[0].hdr.idFrom, 21u);
  // One click gives at least two scroll messages: SB_THUMBPOSITION with the new position in its
  // high word, and SB_ENDSCROLL as the last when the button is released.
  auto scrolls = Entries(WM_VSCROLL);
  ASSERT_GE(scrolls.size(), 2u);
  EXPECT_EQ(LOWORD(scrolls[0].wParam), SB_THUMBPOSITION);
  EXPECT_EQ(HIWORD(scrolls[0].wParam), 6);
  EXPECT_EQ(reinterpret_cast<HWND>(scrolls[0].lParam), spin);
  EXPECT_EQ(LOWORD(scrolls.back().wParam), SB_ENDSCROLL);

  in.Click(lower);
  Pump();
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 5);
  // A non-zero answer keeps the position.
  veto = 1;
  in.Click(upper);
  Pump();
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 5);
  veto = 0;
  // The buddy's Up key steps it (UDS_ARROWKEYS).
  SetFocus(edit);
  // The keys go to the focused edit, not to the control, and each of the two presses steps once,
  // from 5 to 7. The veto has to be back at 0 by now, or both steps would be refused.
  in.Key(VK_UP);
  in.Key(VK_UP);
  Pump();
  EXPECT_EQ(EditText(), u"7");
}

TEST_F(SpinCase, AutoBuddyTakesTheWindowMadeJustBefore)
{
  // MakeSpin is not used because it names the buddy by message. Here the order of creation alone
  // must make the edit the buddy.
  edit = Make(u"Edit", WS_BORDER, {10, 10, 110, 34}, 20);
  spin = Make(UPDOWN_CLASSW, UDS_AUTOBUDDY | UDS_SETBUDDYINT, {120, 10, 138, 34}, 21);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), edit);
  SendMessageW(spin, UDM_SETRANGE32, 0, 9);
  SendMessageW(spin, UDM_SETPOS32, 0, 4);
  EXPECT_EQ(EditText(), u"4");
  // A buddy that goes away is forgotten, not written to.
  DestroyWindow(edit);
  SendMessageW(spin, UDM_SETPOS32, 0, 5);
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 5);
}

TEST_F(SpinCase, TheEndsClampOrWrap)
{
  // Both cases step up from the top of the range 0 to 10. Without UDS_WRAP the position stays at
  // 10, and with it the step goes round to 0.
  struct Case {
    DWORD style;
    int start;
    int expected;
  } cases[] = {{0, 10, 10}, {UDS_WRAP, 10, 0}};
  for (const Case& c : cases) {
    MakeSpin(UDS_SETBUDDYINT | UDS_ARROWKEYS | c.style);
    SendMessageW(spin, UDM_SETRANGE32, 0, 10);
    SendMessageW(spin, UDM_SETPOS32, 0, c.start);
    SendMessageW(spin, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), c.expected) << "style " << c.style;
    DestroyWindow(spin);
    DestroyWindow(edit);
  }
  // Thousands are grouped unless UDS_NOTHOUSANDS.
  MakeSpin(UDS_SETBUDDYINT);
  SendMessageW(spin, UDM_SETRANGE32, 0, 100000);
  SendMessageW(spin, UDM_SETPOS32, 0, 12345);
  EXPECT_EQ(EditText(), u"12,345");
  // The buddy shows "12,345" and the position is read back from that text, so the parser has to
  // pass over the separator.
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 12345);
}

// -------------------------------------------------------------- track bar

TEST_F(CommCtrlTest, TrackBarMovesByKeysAndClicksAndTellsTheParent)
{
  HWND tb = Make(TRACKBAR_CLASSW, TBS_AUTOTICKS, {10, 60, 226, 90}, 30);
  SendMessageW(tb, TBM_SETRANGEMIN, FALSE, 0);
  SendMessageW(tb, TBM_SETRANGEMAX, FALSE, 200);
  SendMessageW(tb, TBM_SETPAGESIZE, 0, 50);
  SendMessageW(tb, TBM_SETLINESIZE, 0, 5);
  SendMessageW(tb, TBM_SETPOS, TRUE, 100);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 100);
  SendMessageW(tb, TBM_SETPOS, TRUE, 900);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 200);  // clamped
  SendMessageW(tb, TBM_SETPOS, TRUE, 100);
  SetFocus(tb);
  Pump();
  ClearLog();

  // The rows form a chain, each starting where the one before ended: 100, +5, -5, +50, -50, then
  // the two ends. A row put in between changes the positions expected after it.
  struct Case {
    BYTE key;
    int pos;
    WORD code;
  } keys[] = {
      {VK_RIGHT, 105, TB_LINEDOWN}, {VK_LEFT, 100, TB_LINEUP}, {VK_NEXT, 150, TB_PAGEDOWN},
      {VK_PRIOR, 100, TB_PAGEUP},   {VK_END, 200, TB_BOTTOM},  {VK_HOME, 0, TB_TOP},
  };
  InputInjector in;
  for (const Case& c : keys) {
    ClearLog();
    in.Key(c.key);
    Pump();
    EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), c.pos) << "key " << int(c.key);
    auto scrolls = Entries(WM_HSCROLL);
    // A key press is reported as exactly two messages, the action and then TB_ENDTRACK, which is
    // why the log is cleared before each key.
    ASSERT_EQ(scrolls.size(), 2u);
    EXPECT_EQ(LOWORD(scrolls[0].wParam), c.code);
    EXPECT_EQ(reinterpret_cast<HWND>(scrolls[0].lParam), tb);
    EXPECT_EQ(LOWORD(scrolls[1].wParam), TB_ENDTRACK);
  }

  // A click right of the thumb is a page; dragging the thumb tracks.
  RECT thumb;
  SendMessageW(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  in.Click(InputInjector::ClientPoint(tb, 200, 15));
  Pump();
  // The click at x = 200 is far from a thumb at 0, but it moves by one page of 50 and does not
  // jump to the pointer.
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 50);
  // The page moved the thumb, so its rectangle is fetched again before the drag; a press at the
  // old place would page and not grab it.
  SendMessageW(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  ClearLog();
  int cx = (thumb.left + thumb.right) / 2, cy = (thumb.top + thumb.bottom) / 2;
  in.MouseMove(InputInjector::ClientPoint(tb, cx, cy));
  in.MouseDown();
  in.MouseMove(InputInjector::ClientPoint(tb, 8 + 200, cy));  // the far end of the channel
  in.MouseUp();
  Pump();
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 200);
  auto scrolls = Entries(WM_HSCROLL);
  ASSERT_GE(scrolls.size(), 3u);
  // A drag reports in order: TB_THUMBTRACK while moving, then TB_THUMBPOSITION with the final 200
  // in the high word, and TB_ENDTRACK last.
  EXPECT_EQ(LOWORD(scrolls[0].wParam), TB_THUMBTRACK);
  EXPECT_EQ(LOWORD(scrolls[scrolls.size() - 2].wParam), TB_THUMBPOSITION);
  EXPECT_EQ(HIWORD(scrolls[scrolls.size() - 2].wParam), 200);
  EXPECT_EQ(LOWORD(scrolls.back().wParam), TB_ENDTRACK);

  // A vertical one reports with WM_VSCROLL.
  HWND vt = Make(TRACKBAR_CLASSW, TBS_VERT, {300, 10, 330, 150}, 31);
  ClearLog();
  SendMessageW(vt, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Entries(WM_VSCROLL).size(), 2u);
  EXPECT_EQ(SendMessageW(vt, TBM_GETPOS, 0, 0), 1);
}

// ------------------------------------------------------------- status bar

TEST_F(CommCtrlTest, StatusBarPartsTextsAndSimpleMode)
{
  // An empty rectangle is enough because the bar works out its own place from the parent's client
  // area.
  HWND sb = Make(STATUSCLASSNAMEW, 0, {0, 0, 0, 0}, 40, u"Ready");
  RECT pc, sr;
  GetClientRect(parent, &pc);
  GetWindowRect(sb, &sr);
  POINT origin{0, 0};
  ClientToScreen(parent, &origin);
  EXPECT_EQ(sr.bottom - origin.y, pc.bottom);  // along the bottom
  EXPECT_EQ(sr.right - sr.left, pc.right);     // as wide as the parent

  WCHAR buf[64] = {};
  EXPECT_EQ(LOWORD(SendMessageW(sb, SB_GETTEXT, 0, reinterpret_cast<LPARAM>(buf))), 5);
  EXPECT_EQ(std::u16string(buf), u"Ready");

  // Each number is the right edge of a part, not its width, and -1 lets the last part run to the
  // end of the bar.
  int edges[] = {100, 220, -1};
  ASSERT_TRUE(SendMessageW(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges)));
  int back[3] = {};
  EXPECT_EQ(SendMessageW(sb, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(back)), 3);
  EXPECT_EQ(back[1], 220);
  EXPECT_EQ(back[2], -1);
  // The part number and the drawing style share wParam. SB_GETTEXT returns them apart from the
  // text, with the length in the low word and the style in the high word.
  ASSERT_TRUE(SendMessageW(sb, SB_SETTEXT, 2 | SBT_POPOUT, reinterpret_cast<LPARAM>(u"1550 nm")));
  LRESULT info = SendMessageW(sb, SB_GETTEXT, 2, reinterpret_cast<LPARAM>(buf));
  EXPECT_EQ(std::u16string(buf), u"1550 nm");
  EXPECT_EQ(LOWORD(info), 7);
  EXPECT_EQ(HIWORD(info), SBT_POPOUT);
  EXPECT_EQ(LOWORD(SendMessageW(sb, SB_GETTEXTLENGTH, 2, 0)), 7);
  EXPECT_FALSE(SendMessageW(sb, SB_SETTEXT, 5, reinterpret_cast<LPARAM>(u"x")));  // no part 5
  RECT part{};
  ASSERT_TRUE(SendMessageW(sb, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part)));
  EXPECT_EQ(part.right, 220);
  EXPECT_GT(part.left, 100);

  // Simple mode shows one text and tells the parent.
  SendMessageW(sb, SB_SIMPLE, TRUE, 0);
  EXPECT_TRUE(SendMessageW(sb, SB_ISSIMPLE, 0, 0));
  SendMessageW(sb, SB_SETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>(u"Measuring..."));
  SendMessageW(sb, SB_GETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>(buf));
  EXPECT_EQ(std::u16string(buf), u"Measuring...");
  bool told = false;
  // Only checks that the pointer was not null. The structure it pointed to is gone once the
  // message has been handled, so it must not be read here.
  for (auto& e : Entries(WM_NOTIFY))
    if (reinterpret_cast<NMHDR*>(e.lParam) && e.hwnd == parent)
      told = true;
  EXPECT_TRUE(told);
  SendMessageW(sb, SB_SIMPLE, FALSE, 0);
  SendMessageW(sb, SB_GETTEXT, 2, reinterpret_cast<LPARAM>(buf));
  EXPECT_EQ(std::u16string(buf), u"1550 nm");  // the parts kept their texts

  // The parent forwards its WM_SIZE: the bar follows.
  SetWindowPos(parent, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
  // The bar is told with a size of 0 by 0 and has to measure the parent itself. The saved origin
  // still holds because the parent was resized with SWP_NOMOVE.
  SendMessageW(sb, WM_SIZE, 0, 0);
  GetClientRect(parent, &pc);
  GetWindowRect(sb, &sr);
  EXPECT_EQ(sr.right - sr.left, pc.right);
  EXPECT_EQ(sr.bottom - origin.y, pc.bottom);
}

// ------------------------------------------------------------ image lists

HBITMAP MakeStrip(int w, int h, COLORREF fill, COLORREF corner)
{
  // The caller owns the returned bitmap and must delete it. The contents are undefined until the
  // fill below.
  HBITMAP bmp = CreateBitmap(w, h, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, w, h};
  HBRUSH b = CreateSolidBrush(fill);
  FillRect(dc, &all, b);
  DeleteObject(b);
  // Marks the top left pixel of each 16-pixel image: x = 0 and x = 16 for a strip 32 wide.
  for (int x = 0; x < w; x += 16)
    SetPixel(dc, x, 0, corner);
  // The bitmap has to leave this DC before it is returned, since a bitmap can be selected into
  // only one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bmp;
}

TEST_F(CommCtrlTest, ImageListsAddMaskAndDraw)
{
  HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR | ILC_MASK, 0, 0);
  ASSERT_NE(il, nullptr);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(il, &cx, &cy));
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);
  // A strip of two images; black is the transparent colour.
  HBITMAP strip = MakeStrip(32, 16, RGB(200, 0, 0), RGB(0, 0, 0));
  // The answer is the index of the first image added, and the 32-pixel strip counts as 32 / 16 = 2
  // images. The next one therefore gets index 2.
  EXPECT_EQ(ImageList_AddMasked(il, strip, RGB(0, 0, 0)), 0);
  EXPECT_EQ(ImageList_GetImageCount(il), 2);
  HBITMAP one = MakeStrip(16, 16, RGB(0, 0, 200), RGB(0, 200, 0));
  EXPECT_EQ(ImageList_Add(il, one, nullptr), 2);
  EXPECT_EQ(ImageList_GetImageCount(il), 3);

  HBITMAP canvas = CreateBitmap(40, 20, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, 40, 20};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &all, white);
  DeleteObject(white);
  ASSERT_TRUE(ImageList_Draw(il, 1, dc, 2, 2, ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255));  // the masked corner shows through
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(200, 0, 0));
  ASSERT_TRUE(ImageList_Draw(il, 2, dc, 20, 2, ILD_NORMAL));
  EXPECT_EQ(GetPixel(dc, 20, 2), RGB(0, 200, 0));  // no mask on this one
  // The list holds images 0 to 2, so index 3 is the first one that does not exist.
  EXPECT_FALSE(ImageList_Draw(il, 3, dc, 0, 0, ILD_NORMAL));
  // Without ILC_MASK the key colour is drawn as black.
  HIMAGELIST plain = ImageList_Create(16, 16, ILC_COLOR, 0, 0);
  EXPECT_EQ(ImageList_AddMasked(plain, strip, RGB(0, 0, 0)), 0);
  ASSERT_TRUE(ImageList_Draw(plain, 1, dc, 2, 2, ILD_TRANSPARENT));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 0));
  ImageList_Destroy(plain);
  SelectObject(dc, old);
  DeleteDC(dc);

  // An icon appended with index -1, one replaced in place; bad indexes fail.
  ICONINFO ii{TRUE, 0, 0, CreateBitmap(16, 16, 1, 1, nullptr), MakeStrip(16, 16, RGB(0, 120, 0), RGB(0, 120, 0))};
  // CreateIconIndirect copies the two bitmaps, so they remain the test's own and are deleted at
  // the end along with the icon.
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(ImageList_ReplaceIcon(il, -1, icon), 3);
  EXPECT_EQ(ImageList_ReplaceIcon(il, 0, icon), 0);
  EXPECT_EQ(ImageList_GetImageCount(il), 4);
  EXPECT_EQ(ImageList_ReplaceIcon(il, 9, icon), -1);
  EXPECT_TRUE(ImageList_Remove(il, 0));
  EXPECT_EQ(ImageList_GetImageCount(il), 3);
  EXPECT_TRUE(ImageList_Destroy(il));
  // A destroyed handle must be recognised as such: the second call answers FALSE and the count of
  // a dead list is 0.
  EXPECT_FALSE(ImageList_Destroy(il));
  EXPECT_EQ(ImageList_GetImageCount(il), 0);
  DestroyIcon(icon);
  DeleteObject(ii.hbmMask);
  DeleteObject(ii.hbmColor);
  DeleteObject(strip);
  DeleteObject(one);
  DeleteObject(canvas);
}

TEST_F(CommCtrlTest, ASnapshotOfTheControls)
{
  HWND bar = Make(PROGRESS_CLASSW, 0, {10, 10, 210, 30}, 10);
  SendMessageW(bar, PBM_SETRANGE32, 0, 100);
  SendMessageW(bar, PBM_SETPOS, 65, 0);
  HWND edit = Make(u"Edit", WS_BORDER, {10, 40, 90, 64}, 20);
  HWND spin = Make(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_ALIGNRIGHT, {0, 0, 18, 24}, 21);
  SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  SendMessageW(spin, UDM_SETRANGE32, 0, 7);
  SendMessageW(spin, UDM_SETPOS32, 0, 3);
  HWND tb = Make(TRACKBAR_CLASSW, TBS_AUTOTICKS, {10, 80, 260, 110}, 30);
  SendMessageW(tb, TBM_SETRANGE, FALSE, MAKELPARAM(0, 10));
  SendMessageW(tb, TBM_SETPOS, TRUE, 4);
  HWND sb = Make(STATUSCLASSNAMEW, 0, {0, 0, 0, 0}, 40, u"Ready");
  int edges[] = {120, 240, -1};
  SendMessageW(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
  SendMessageW(sb, SB_SETTEXT, 1, reinterpret_cast<LPARAM>(u"1550 nm"));
  // In a status bar two leading tabs right-align the text; they are not shown as characters.
  SendMessageW(sb, SB_SETTEXT, 2, reinterpret_cast<LPARAM>(u"\t\t12.5 km"));
  UpdateWindow(parent);
  Pump();
  // The picture goes below the build directory when the environment names one, and otherwise into
  // the system's temporary directory, so the test also runs outside the build.
  const char* binary = std::getenv("PROJECT_BINARY_DIR");
  std::filesystem::path dir = binary ? std::filesystem::path(binary) / "artifacts"
                                     : std::filesystem::temp_directory_path() / "platform_user_artifacts";
  std::filesystem::create_directories(dir);
  std::filesystem::path png = dir / "user_small_common_controls.png";
  ASSERT_TRUE(win::user::SaveWindowToPng(parent, png.string().c_str())) << GetLastError();
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

}  // namespace
