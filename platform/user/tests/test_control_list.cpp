// "ListBox" and "ComboBox": items, sorting and search, the selection
// styles by mouse and keys, owner-drawn items, and the three combo kinds
// with their drop-down list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/InputInjector.h"
#include "user_fixture.h"
#include "win/user/Screen.h"

namespace {

using usertest::UserTest;
using win::user::InputInjector;

// Fills list boxes and combo boxes by message, works them by injected mouse and keys, and checks
// the selection, the notifications and what owner-drawn lists ask of their parent. Make, Add,
// ItemText and Notifications serve both classes, with the message or id as a parameter. ItemPoint
// turns an item index into a screen point for the mouse, also for the list inside a combo.
// Injected input is pumped before results are read, and tests clear the shared log before a
// sequence they compare.
class ListTest : public UserTest {
protected:
  void SetUp() override
  {
    UserTest::SetUp();
    parent = usertest::MakeTop(u"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 480, 360});
    usertest::Pump();
  }
  // The default id matches the default of Notifications; tests that use several controls pass
  // their own. The rectangle is given by its edges in the parent's client area.
  HWND Make(const char16_t* cls, DWORD style, RECT r, int id = 9)
  {
    HWND h =
        CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    usertest::Pump();
    return h;
  }
  // The message decides the kind of control: LB_ADDSTRING by default, CB_ADDSTRING for a combo.
  // The returned index is not checked.
  static void Add(HWND h, std::initializer_list<const char16_t*> items, UINT msg = LB_ADDSTRING)
  {
    for (const char16_t* s : items)
      SendMessageW(h, msg, 0, reinterpret_cast<LPARAM>(s));
  }
  // LB_GETTEXT and CB_GETLBTEXT are not told the size of the buffer, so test items must stay below
  // 128 characters.
  static std::u16string ItemText(HWND h, int i, UINT msg = LB_GETTEXT)
  {
    WCHAR buffer[128] = {};
    SendMessageW(h, msg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  std::vector<int> Notifications(int id = 9)
  {
    std::vector<int> codes;
    // The code is sign-extended below, because list and combo boxes also have negative codes: a
    // high word of 0xFFFE becomes -2.
    for (const auto& e : usertest::Entries(WM_COMMAND))
      if (e.hwnd == parent && LOWORD(e.wParam) == id)
        codes.push_back(static_cast<int16_t>(HIWORD(e.wParam)));
    return codes;
  }
  // Asks the list itself for the item's rectangle, so clicks hit the right item whatever its
  // height. The item has to be scrolled into view for the click to land on it.
  POINT ItemPoint(HWND list, int i)
  {
    RECT r;
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return InputInjector::ClientPoint(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void Pump() { usertest::Pump(); }
  HWND parent = nullptr;
  InputInjector input;
};

TEST_F(ListTest, ItemsSortingSearchAndData)
{
  HWND list = Make(u"ListBox", LBS_NOTIFY | LBS_SORT | WS_BORDER, {10, 10, 160, 150});
  Add(list, {u"delta", u"Alpha", u"charlie", u"bravo"});
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4);
  const char16_t* sorted[] = {u"Alpha", u"bravo", u"charlie", u"delta"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(ItemText(list, i), sorted[i]);
  // Inserting ignores the sort; -1 appends.
  SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"zulu"));
  // The list is now zulu, Alpha, bravo, charlie, delta, echo; the indices used below refer to this
  // order.
  SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"echo"));
  EXPECT_EQ(ItemText(list, 0), u"zulu");
  EXPECT_EQ(ItemText(list, 5), u"echo");
  EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 99, reinterpret_cast<LPARAM>(u"x")), LB_ERR);
  // Item 3 is "charlie", whose 7 characters are counted without the terminator.
  EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 3, 0), 7);

  // One search: start is the item after which it begins, so -1 begins at the top, and expected is
  // the index found or LB_ERR.
  struct Find {
    UINT msg;
    int start;
    const char16_t* text;
    LRESULT expected;
  };
  // The second row goes through 3, 4, 5, 0 and 1 before it comes back to "bravo" at 2, so the
  // start item is itself examined last. "char" begins "charlie" but is not the whole of it, so the
  // exact search fails.
  const Find finds[] = {
      {LB_FINDSTRING, -1, u"b", 2},  // prefix, no case
      {LB_FINDSTRING, 2, u"B", 2},   // from after 2, wrapping around to 2
      {LB_FINDSTRINGEXACT, -1, u"CHARLIE", 3},
      {LB_FINDSTRINGEXACT, -1, u"char", LB_ERR},
      {LB_FINDSTRING, -1, u"q", LB_ERR},
  };
  for (const Find& f : finds)
    EXPECT_EQ(SendMessageW(list, f.msg, static_cast<WPARAM>(f.start), reinterpret_cast<LPARAM>(f.text)), f.expected)
        << std::string(f.text, f.text + 1);

  SendMessageW(list, LB_SETITEMDATA, 1, 0xABCD);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 1, 0), 0xABCD);
  // The result is the number of items left, 6 - 1 = 5. "Alpha" moves from index 1 to 0, and its
  // data must move with it.
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 5);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 0, 0), 0xABCD);
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 9, 0), LB_ERR);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListTest, SingleSelectionByMouseAndKeys)
{
  HWND list = Make(u"ListBox", LBS_NOTIFY | WS_BORDER, {10, 10, 160, 150});
  Add(list, {u"1310 nm", u"1550 nm", u"1625 nm", u"850 nm"});
  usertest::ClearLog();
  input.Click(ItemPoint(list, 1));
  Pump();
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(GetFocus(), list);
  input.DoubleClick(ItemPoint(list, 2));
  Pump();
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  auto n = Notifications();
  // One change comes from the click on item 1 and one from the first press of the double click on
  // item 2; the second press adds only LBN_DBLCLK.
  EXPECT_EQ(std::count(n.begin(), n.end(), LBN_SELCHANGE), 2);
  EXPECT_EQ(std::count(n.begin(), n.end(), LBN_DBLCLK), 1);

  // The selection walks on from item 2: Down gives 3, Home gives 0.
  input.Key(VK_DOWN);
  Pump();
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
  input.Key(VK_HOME);
  Pump();
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  // "850 nm" at index 3 is the only item that starts with this character.
  input.Char(u'8');  // type-ahead
  Pump();
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
  // Programmatic selection does not notify.
  usertest::ClearLog();
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 1, 0), 1);
  // With -1 the return value is LB_ERR even though the selection was cleared as asked, so it
  // cannot serve as a test for failure.
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_TRUE(Notifications().empty());
  // Multiple-selection messages fail on a single-selection list.
  EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), LB_ERR);
}

TEST_F(ListTest, MultipleAndExtendedSelection)
{
  HWND multi = Make(u"ListBox", LBS_NOTIFY | LBS_MULTIPLESEL | WS_BORDER, {10, 10, 150, 150}, 10);
  Add(multi, {u"a", u"b", u"c", u"d"});
  // Each click toggles one item and leaves the others alone, so after 0, 2, 0 only item 2 is
  // selected.
  input.Click(ItemPoint(multi, 0));
  input.Click(ItemPoint(multi, 2));
  input.Click(ItemPoint(multi, 0));  // toggles back off
  Pump();
  INT items[4] = {};
  EXPECT_EQ(SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 1);
  // The 4 is the room in the array, and the result is how many indices were written.
  EXPECT_EQ(SendMessageW(multi, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 1);
  EXPECT_EQ(items[0], 2);
  // Setting a current selection is for single-selection lists; here it is refused.
  EXPECT_EQ(SendMessageW(multi, LB_SETCURSEL, 0, 0), LB_ERR);
  // An index of -1 in lParam means all items.
  SendMessageW(multi, LB_SETSEL, TRUE, -1);
  EXPECT_EQ(SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 4);

  HWND ext = Make(u"ListBox", LBS_NOTIFY | LBS_EXTENDEDSEL | WS_BORDER, {200, 10, 340, 150}, 11);
  Add(ext, {u"a", u"b", u"c", u"d", u"e"});
  // The plain click selects item 1 and sets the anchor from which the Shift click extends the
  // range to 3.
  input.Click(ItemPoint(ext, 1));
  input.MouseMove(ItemPoint(ext, 3));
  // The key goes down before the mouse button and up after it, so that the press is handled with
  // Shift held.
  input.KeyDown(VK_SHIFT);
  input.MouseDown();
  input.MouseUp();
  input.KeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(SendMessageW(ext, LB_GETSELCOUNT, 0, 0), 3);  // 1..3
  input.MouseMove(ItemPoint(ext, 2));
  // Ctrl toggles only the item hit: of 1, 2 and 3 this drops 2 and keeps the other two.
  input.KeyDown(VK_CONTROL);
  input.MouseDown();
  input.MouseUp();
  input.KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(SendMessageW(ext, LB_GETSEL, 2, 0), 0);
  EXPECT_EQ(SendMessageW(ext, LB_GETSELCOUNT, 0, 0), 2);
  input.Click(ItemPoint(ext, 4));  // a plain click selects that one only
  Pump();
  EXPECT_EQ(SendMessageW(ext, LB_GETSELCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageW(ext, LB_GETSEL, 4, 0), 1);
}

TEST_F(ListTest, OwnerDrawnItemsAskTheParent)
{
  // Copies of the structures the parent was sent, in order of arrival. The handler writes here by
  // reference, so this must outlive the lists that send to it.
  struct Seen {
    std::vector<MEASUREITEMSTRUCT> measures;
    std::vector<DRAWITEMSTRUCT> draws;
    std::vector<DELETEITEMSTRUCT> deletes;
  } seen;
  usertest::SetHandler(parent, [&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT& r) {
    switch (msg) {
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // The item data doubles as the height wanted, which lets each item of the variable list
      // choose its own. Data of 0, as in the request at creation of the fixed list, gives 18.
      mis->itemHeight = mis->itemData == 0 ? 18 : static_cast<UINT>(mis->itemData);
      seen.measures.push_back(*mis);
      r = TRUE;
      return true;
    }
    case WM_DRAWITEM:
      seen.draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      r = TRUE;
      return true;
    case WM_DELETEITEM:
      seen.deletes.push_back(*reinterpret_cast<DELETEITEMSTRUCT*>(lParam));
      r = TRUE;
      return true;
    default:
      return false;
    }
  });
  // Fixed height: one WM_MEASUREITEM at creation.
  HWND fixed = Make(u"ListBox", LBS_OWNERDRAWFIXED | WS_BORDER, {10, 10, 150, 150}, 12);
  ASSERT_EQ(seen.measures.size(), 1u);
  // The height answered during creation is the one the list uses from then on.
  EXPECT_EQ(SendMessageW(fixed, LB_GETITEMHEIGHT, 0, 0), 18);
  SendMessageW(fixed, LB_ADDSTRING, 0, 111);  // no strings: the value is item data
  SendMessageW(fixed, LB_ADDSTRING, 0, 222);
  SendMessageW(fixed, LB_SETCURSEL, 1, 0);
  // Cleared after the changes and before the pump, so just the repaint is counted: one draw for
  // each of the two items, in list order.
  seen.draws.clear();
  Pump();
  ASSERT_EQ(seen.draws.size(), 2u);
  EXPECT_EQ(seen.draws[1].CtlType, static_cast<UINT>(ODT_LISTBOX));
  EXPECT_EQ(seen.draws[1].itemID, 1u);
  EXPECT_EQ(seen.draws[1].itemData, 222u);
  EXPECT_TRUE(seen.draws[1].itemState & ODS_SELECTED);
  // The second item starts where the first one ends, at the fixed height of 18.
  EXPECT_EQ(seen.draws[1].rcItem.top, 18);
  EXPECT_EQ(SendMessageW(fixed, LB_GETITEMDATA, 0, 0), 111);
  SendMessageW(fixed, LB_DELETESTRING, 0, 0);
  ASSERT_EQ(seen.deletes.size(), 1u);
  // The owner is told the item's data when the item goes, which is its chance to free what the
  // data stands for.
  EXPECT_EQ(seen.deletes[0].itemData, 111u);

  // Variable height: one WM_MEASUREITEM per item, rectangles stack.
  seen.measures.clear();
  HWND variable = Make(u"ListBox", LBS_OWNERDRAWVARIABLE | WS_BORDER, {200, 10, 340, 200}, 13);
  SendMessageW(variable, LB_ADDSTRING, 0, 30);
  SendMessageW(variable, LB_ADDSTRING, 0, 12);
  SendMessageW(variable, LB_ADDSTRING, 0, 20);
  // Heights are asked as items are added: no pump comes between the three additions and this
  // check.
  ASSERT_EQ(seen.measures.size(), 3u);
  RECT r{};
  SendMessageW(variable, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  // Heights 30, 12 and 20 stack to 0..30, 30..42 and 42..62, so the third item starts at 42.
  EXPECT_EQ(r.top, 42);
  EXPECT_EQ(r.bottom, 62);
  EXPECT_EQ(SendMessageW(variable, LB_GETITEMHEIGHT, 1, 0), 12);
  // A click hits the item under it by those heights.
  input.Click(InputInjector::ClientPoint(variable, 20, 35));
  Pump();
  // y = 35 lies within 30..42, the second item.
  EXPECT_EQ(SendMessageW(variable, LB_GETCURSEL, 0, 0), 1);
  seen.deletes.clear();
  SendMessageW(variable, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(seen.deletes.size(), 3u);
  // Destroying the list deletes its items too.
  seen.deletes.clear();
  DestroyWindow(fixed);
  // One of the two items was deleted earlier, so only the one with data 222 is left to report.
  EXPECT_EQ(seen.deletes.size(), 1u);
  // The second list goes with its parent while the handler's captured locals still exist; later
  // messages would reach a handler whose references had died.
  DestroyWindow(parent);
}

TEST_F(ListTest, DropDownListOpensChoosesAndCloses)
{
  HWND combo = Make(u"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, {10, 10, 160, 150}, 20);
  Add(combo, {u"km", u"kft", u"mi"}, CB_ADDSTRING);
  RECT wr;
  GetWindowRect(combo, &wr);
  EXPECT_LT(wr.bottom - wr.top, 40);  // the field; the template height is the list's
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 1, 0), 1);
  WCHAR text[32] = {};
  // This kind has no edit field, so its window text is that of the selected item.
  GetWindowTextW(combo, text, 32);
  EXPECT_EQ(std::u16string(text), u"kft");
  EXPECT_EQ(ItemText(combo, 2, CB_GETLBTEXT), u"mi");

  usertest::ClearLog();
  input.Click(InputInjector::ClientCenter(combo));
  Pump();
  ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(GetFocus(), combo);
  RECT dropped;
  SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  // The dropped rectangle covers field and list together: it shares the field's top edge and
  // reaches below its bottom.
  EXPECT_EQ(dropped.top, wr.top);
  EXPECT_GT(dropped.bottom, wr.bottom);
  // The list shows under the field; a click on "mi" chooses it.
  HWND list = nullptr;
  // Four pixels below the field, in screen coordinates as WindowFromPoint expects, is where the
  // open list should be hit.
  POINT below{(wr.left + wr.right) / 2, wr.bottom + 4};
  list = WindowFromPoint(below);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list, combo);
  // The drop-down answers list box messages, so ItemPoint works on it as on any ListBox.
  input.Click(ItemPoint(list, 2));
  Pump();
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  // The vectors are compared whole, so the order counts: focus, opening, the change, its
  // acceptance and then the closing.
  EXPECT_EQ(Notifications(20),
            (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  EXPECT_EQ(GetFocus(), combo);

  // Keys: Up changes the selection while closed; F4 opens, Down walks the
  // list, Escape closes and puts the old choice back.
  usertest::ClearLog();
  input.Key(VK_UP);
  Pump();
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  input.Key(VK_F4);
  input.Key(VK_DOWN);
  Pump();
  EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  // Up took the closed combo from 2 to 1; Down in the open list takes it to 2 again. Escape must
  // then bring back 1, the choice at the time of opening.
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  input.Key(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  auto n = Notifications(20);
  // The first code stems from Up on the closed combo and the last from Escape, with the cancel
  // code in between.
  EXPECT_EQ(n.front(), CBN_SELCHANGE);
  EXPECT_EQ(n.back(), CBN_CLOSEUP);
  EXPECT_NE(std::find(n.begin(), n.end(), CBN_SELENDCANCEL), n.end());
  // Typing a letter selects by the first character.
  input.Char(u'm');
  Pump();
  // Only "mi" begins with the letter; "km" merely contains it and must not be chosen.
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  // There is no edit field whose selection could be reported.
  EXPECT_EQ(SendMessageW(combo, CB_GETEDITSEL, 0, 0), CB_ERR);
}

// A layout that moves a drop-down combo to its dropped height (field and
// list, as templates give it) sets the list's height; the window stays as
// high as its field, so nothing under the field is left unpainted.
TEST_F(ListTest, AComboBoxMovedToItsDroppedHeightKeepsItsField)
{
  for (DWORD kind : {static_cast<DWORD>(CBS_DROPDOWNLIST), static_cast<DWORD>(CBS_DROPDOWN)}) {
    HWND combo = Make(u"ComboBox", kind | WS_VSCROLL, {10, 10, 160, 60}, 22);
    Add(combo, {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12"}, CB_ADDSTRING);
    RECT field;
    GetWindowRect(combo, &field);
    // Measured from the control before the move, so the test holds for any font height.
    const LONG fieldHeight = field.bottom - field.top;
    MoveWindow(combo, 20, 30, 150, fieldHeight + 120, TRUE);
    Pump();
    RECT moved;
    GetWindowRect(combo, &moved);
    EXPECT_EQ(moved.bottom - moved.top, fieldHeight);
    EXPECT_EQ(moved.right - moved.left, 150);
    RECT dropped;
    SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    // The 120 pixels refused to the window are not lost: they show up as the height of the list.
    EXPECT_EQ(dropped.bottom - dropped.top, fieldHeight + 120);
    // Under the field the parent shows, not an unpainted block.
    HBITMAP shot = win::user::ComposeWindow(parent);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    POINT below{40, 0};
    ClientToScreen(combo, &below);
    // Twenty pixels under the field is inside the 120 the combo was asked to cover, so a window
    // grown too high would show here.
    below.y = moved.bottom + 20;
    RECT pr;
    GetWindowRect(parent, &pr);
    COLORREF under = GetPixel(dc, below.x - pr.left, below.y - pr.top);
    // The combo ends at client x 170, so a point 300 from the window's left edge is clear of it.
    // Both points lie at the same height on the parent's background.
    POINT clear{300 + pr.left, below.y};
    EXPECT_EQ(under, GetPixel(dc, clear.x - pr.left, clear.y - pr.top));
    // A bitmap cannot be deleted while it is selected into a device context, so the old one is put
    // back first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    // Dropped, the list takes the height given (whole items).
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    HWND list = WindowFromPoint(POINT{(moved.left + moved.right) / 2, moved.bottom + 4});
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list, combo);
    RECT lr;
    GetWindowRect(list, &lr);
    // The list is cut to whole items and may be less than 120 high by part of an item, so the
    // height is checked as a range.
    EXPECT_GT(lr.bottom - lr.top, 60);
    EXPECT_LE(lr.bottom - lr.top, 120 + 4);
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    // The second kind is created at the same place, so the first is closed and destroyed before
    // the loop goes on.
    DestroyWindow(combo);
    Pump();
  }
}

TEST_F(ListTest, DropDownAndSimpleCombosHaveAnEdit)
{
  HWND combo = Make(u"ComboBox", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_TABSTOP, {10, 10, 160, 150}, 21);
  Add(combo, {u"1310", u"1550"}, CB_ADDSTRING);
  HWND edit = FindWindowExW(combo, nullptr, u"Edit", nullptr);
  ASSERT_NE(edit, nullptr);
  SetFocus(combo);
  Pump();
  // A combo with an edit field hands the focus on to it, so typed text arrives there.
  EXPECT_EQ(GetFocus(), edit);
  usertest::ClearLog();
  input.Text(u"16");
  Pump();
  WCHAR text[32] = {};
  GetWindowTextW(combo, text, 32);
  EXPECT_EQ(std::u16string(text), u"16");
  auto n = Notifications(21);
  // Two typed characters give two codes of each kind, one pair per character.
  EXPECT_EQ(std::count(n.begin(), n.end(), CBN_EDITCHANGE), 2);
  EXPECT_EQ(std::count(n.begin(), n.end(), CBN_EDITUPDATE), 2);
  // The combo's own filling of its field is no edit of the user's.
  usertest::ClearLog();
  // "155" is the start of "1550", so the item at index 1 is found and its full text is put in the
  // field.
  EXPECT_EQ(SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"155")), 1);
  GetWindowTextW(combo, text, 32);
  EXPECT_EQ(std::u16string(text), u"1550");
  SetWindowTextW(combo, u"1625");
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  Add(combo, {u"1310", u"1550"}, CB_ADDSTRING);
  // Selecting, setting the text and emptying the list have each touched the field by message; none
  // of them may be reported as an edit.
  n = Notifications(21);
  EXPECT_EQ(std::count(n.begin(), n.end(), CBN_EDITCHANGE), 0);
  EXPECT_EQ(std::count(n.begin(), n.end(), CBN_EDITUPDATE), 0);
  // Down in the edit moves the selection of the closed combo box.
  input.Key(VK_UP);
  Pump();
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);

  HWND simple = Make(u"ComboBox", CBS_SIMPLE, {200, 10, 340, 150}, 22);
  Add(simple, {u"a", u"b", u"c"}, CB_ADDSTRING);
  // In this kind the list is a child of the combo and stays visible, so it is found by class and
  // needs no opening.
  HWND list = FindWindowExW(simple, nullptr, u"ComboLBox", nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(IsWindowVisible(list));
  usertest::ClearLog();
  input.Click(ItemPoint(list, 1));
  Pump();
  EXPECT_EQ(SendMessageW(simple, CB_GETCURSEL, 0, 0), 1);
  GetWindowTextW(simple, text, 32);
  // The click on the second item also copies its text into the edit field.
  EXPECT_EQ(std::u16string(text), u"b");
  auto s = Notifications(22);
  EXPECT_NE(std::find(s.begin(), s.end(), CBN_SELCHANGE), s.end());
}

}  // namespace
