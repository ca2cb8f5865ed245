// Tree view, list view and header: items and their data, selection and
// expansion with the notifications and vetoes the parent relies on, lazy
// children, keyboard walks and mouse clicks, check boxes, custom draw,
// dragging a header divider, and a PNG of a tree beside a report list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "standin/InputInjector.h"
#include "standin/clock.h"
#include "user_fixture.h"
#include "win/commctrl.h"
#include "win/user/Screen.h"

namespace {

using usertest::UserTest;
using win::user::InputInjector;

// What the parent saw of one WM_NOTIFY, copied while the structure lived.
struct Note {
  // Fields that a notification does not carry keep their defaults, so -1 in item, sub or width
  // means that nothing was reported, as 0 would be a real row, column or width.
  UINT code = 0;
  HWND from = nullptr;
  UINT action = 0;
  HTREEITEM oldItem = nullptr;
  HTREEITEM newItem = nullptr;
  // Data of the item concerned. For TVN_DELETEITEM it is taken from the old item, for the other
  // tree notifications from the new one.
  LPARAM param = 0;
  int item = -1;
  int sub = -1;
  UINT newState = 0;
  UINT oldState = 0;
  DWORD stage = 0;
  WORD vk = 0;
  int width = -1;
  // Which fields a TVN_GETDISPINFO asked for.
  UINT mask = 0;
};

// Base of the tree, list, header, tab and tool tip tests. Each WM_NOTIFY at the parent is decoded
// into notes and then passed to answer, so a test can check afterwards what was told and decide
// beforehand what the parent replies.
class ViewsTest : public UserTest {
protected:
  void SetUp() override
  {
    UserTest::SetUp();
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    parent = usertest::MakeTop(u"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 520, 380});
    // Returning true makes the result set here the answer to the message, which is how a veto
    // reaches the control. Messages other than WM_NOTIFY are left to their usual handling.
    usertest::SetHandler(parent, [this](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
      if (msg != WM_NOTIFY)
        return false;
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      // Recorded before answer runs, because answer may insert or delete items and so cause
      // further notifications. This keeps the outer one ahead of those it leads to.
      notes.push_back(Decode(hdr));
      // With no answer set the reply is 0, which lets the control carry on with what it announced.
      result = answer ? answer(hdr) : 0;
      return true;
    });
    usertest::Pump();
  }
  // Copies the useful fields while the structure is alive. The code decides which structure the
  // header belongs to, so a new notification needs a branch here before its fields can be checked;
  // until then only code and from are filled.
  static Note Decode(NMHDR* hdr)
  {
    Note n;
    n.code = hdr->code;
    n.from = hdr->hwndFrom;
    UINT c = hdr->code;
    if (c == TVN_SELCHANGINGW || c == TVN_SELCHANGEDW || c == TVN_ITEMEXPANDINGW || c == TVN_ITEMEXPANDEDW ||
        c == TVN_DELETEITEMW) {
      auto* tv = reinterpret_cast<NMTREEVIEWW*>(hdr);
      n.action = tv->action;
      n.oldItem = tv->itemOld.hItem;
      n.newItem = tv->itemNew.hItem;
      // A deletion describes the item that goes away, which is in itemOld; the other codes
      // describe the item arrived at, in itemNew.
      n.param = c == TVN_DELETEITEMW ? tv->itemOld.lParam : tv->itemNew.lParam;
    } else if (c == TVN_GETDISPINFOW) {
      auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
      n.newItem = di->item.hItem;
      n.mask = di->item.mask;
    } else if (c == TVN_KEYDOWN || c == LVN_KEYDOWN) {
      // The tree's and the list's key structures begin alike, header and then key code, so one
      // cast serves both.
      n.vk = reinterpret_cast<NMTVKEYDOWN*>(hdr)->wVKey;
    } else if (c == LVN_ITEMCHANGING || c == LVN_ITEMCHANGED || c == LVN_COLUMNCLICK || c == LVN_DELETEITEM ||
               c == LVN_INSERTITEM || c == LVN_DELETEALLITEMS) {
      auto* lv = reinterpret_cast<NMLISTVIEW*>(hdr);
      n.item = lv->iItem;
      n.sub = lv->iSubItem;
      n.newState = lv->uNewState;
      n.oldState = lv->uOldState;
      n.param = lv->lParam;
    } else if (c == NM_CUSTOMDRAW) {
      auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
      n.stage = cd->nmcd.dwDrawStage;
      // For a list this is the row number. For a tree it is an item handle, which does not fit an
      // int, so the tree's custom draw test gathers its stages itself.
      n.item = static_cast<int>(cd->nmcd.dwItemSpec);
      n.sub = cd->iSubItem;
    } else if (c >= HDN_TRACKW && c <= HDN_ITEMCHANGINGW) {
      // Header codes count down from their base as unsigned numbers. HDN_TRACKW is therefore the
      // low end of the range tested above and HDN_ITEMCHANGINGW the high end.
      auto* hd = reinterpret_cast<NMHEADERW*>(hdr);
      n.item = hd->iItem;
      // The item pointer may be null, and the width means something only when the mask says so;
      // otherwise width stays -1.
      if (hd->pitem && (hd->pitem->mask & HDI_WIDTH))
        n.width = hd->pitem->cxy;
    }
    return n;
  }
  // Gives the codes in order of arrival. A filter keeps painting and other by-traffic out of an
  // exact comparison, and an empty filter takes the lot.
  std::vector<UINT> Codes(std::initializer_list<UINT> only = {}) const
  {
    std::vector<UINT> out;
    for (const Note& n : notes)
      if (only.size() == 0 || std::find(only.begin(), only.end(), n.code) != only.end())
        out.push_back(n.code);
    return out;
  }
  // Returns copies, so the result stays usable after notes is cleared or grows.
  std::vector<Note> Of(UINT code) const
  {
    std::vector<Note> out;
    for (const Note& n : notes)
      if (n.code == code)
        out.push_back(n);
    return out;
  }
  // Creates the control, lets its first messages run, and clears notes so that a test starts from
  // silence. Making a second control in the middle of a test drops the earlier notes as well.
  HWND Make(const char16_t* cls, DWORD style, RECT r, int id = 7)
  {
    HWND h =
        CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    // EXPECT and not ASSERT, since the fatal form returns without a value and cannot be used in a
    // function that returns a handle.
    EXPECT_NE(h, nullptr);
    usertest::Pump();
    notes.clear();
    return h;
  }
  void Pump() { usertest::Pump(); }

  HWND parent = nullptr;
  std::vector<Note> notes;
  // Reply of the parent, looked up at each notification; tests exchange it as they go and set it
  // to nullptr to agree to everything again. Non-zero refuses in the case of the "changing",
  // "expanding" and "begin track" codes.
  std::function<LRESULT(NMHDR*)> answer;
  InputInjector input;
};

// ---------------------------------------------------------------- tree view

HTREEITEM Insert(HWND tree, HTREEITEM parent, const char16_t* text, LPARAM param = 0, HTREEITEM after = TVI_LAST)
{
  // Only text and data are marked as given. The call answers null when the parent handle is no
  // longer alive, which the deletion test relies on.
  TVINSERTSTRUCTW tis{};
  tis.hParent = parent;
  tis.hInsertAfter = after;
  tis.item.mask = TVIF_TEXT | TVIF_PARAM;
  tis.item.pszText = const_cast<LPWSTR>(text);
  tis.item.lParam = param;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tis)));
}

// The item to start from goes in lParam. TVGN_ROOT and TVGN_CARET need none, so from may be left
// out for them.
HTREEITEM Next(HWND tree, UINT code, HTREEITEM from = nullptr)
{
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
}

std::u16string TreeText(HWND tree, HTREEITEM item)
{
  WCHAR buffer[64] = {};
  TVITEMW tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = buffer;
  tv.cchTextMax = 64;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)))
    return u"<none>";
  return buffer;
}

HTREEITEM Selected(HWND tree) { return Next(tree, TVGN_CARET); }

// Screen point for a click on an item. With textOnly it is the middle of the label, shifted by dx;
// without, it is dx pixels from the left end of the row, where the button is.
POINT ItemPoint(HWND tree, HTREEITEM item, bool textOnly, int dx = 0)
{
  RECT rc{};
  // TVM_GETITEMRECT takes the item handle in the first bytes of the rectangle that it then
  // overwrites with the answer, so the handle has to be written again before each call.
  std::memcpy(&rc, &item, sizeof(item));
  EXPECT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&rc)));
  return InputInjector::ClientPoint(tree, textOnly ? (rc.left + rc.right) / 2 + dx : rc.left + dx,
                                    (rc.top + rc.bottom) / 2);
}

TEST_F(ViewsTest, TreeItemsKeepOrderDataAndNavigation)
{
  HWND tree = Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, {10, 10, 250, 300});
  // The roots are inserted out of order on purpose: Beta, then Alpha in front, delta at the end,
  // and Charlie by sorting. The walk below must find the order that results, not the order of the
  // calls.
  HTREEITEM b = Insert(tree, TVI_ROOT, u"Beta", 2);
  HTREEITEM a = Insert(tree, TVI_ROOT, u"Alpha", 1, TVI_FIRST);
  HTREEITEM d = Insert(tree, TVI_ROOT, u"delta", 4);
  HTREEITEM c = Insert(tree, TVI_ROOT, u"Charlie", 3, TVI_SORT);  // case-blind: between Beta and delta
  ASSERT_TRUE(a && b && c && d);
  HTREEITEM b1 = Insert(tree, b, u"b1", 21);
  HTREEITEM b2 = Insert(tree, b, u"b2", 22, b1);
  // Inserted last but placed first, so the children read b0, b1, b2.
  HTREEITEM b0 = Insert(tree, b, u"b0", 20, TVI_FIRST);

  std::vector<std::u16string> roots;
  for (HTREEITEM h = Next(tree, TVGN_ROOT); h; h = Next(tree, TVGN_NEXT, h))
    roots.push_back(TreeText(tree, h));
  EXPECT_EQ(roots, (std::vector<std::u16string>{u"Alpha", u"Beta", u"Charlie", u"delta"}));
  EXPECT_EQ(Next(tree, TVGN_CHILD, b), b0);
  EXPECT_EQ(Next(tree, TVGN_NEXT, b0), b1);
  EXPECT_EQ(Next(tree, TVGN_NEXT, b1), b2);
  EXPECT_EQ(Next(tree, TVGN_PREVIOUS, b1), b0);
  EXPECT_EQ(Next(tree, TVGN_PARENT, b2), b);
  EXPECT_EQ(Next(tree, TVGN_PARENT, b), nullptr);
  EXPECT_EQ(Next(tree, TVGN_CHILD, a), nullptr);
  // Four roots and three children. Collapsed items count too.
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 7);
  // Collapsed children are not visible rows.
  EXPECT_EQ(Next(tree, TVGN_NEXTVISIBLE, b), c);

  TVITEMW tv{};
  tv.mask = TVIF_PARAM | TVIF_STATE | TVIF_CHILDREN;
  tv.hItem = b1;
  tv.stateMask = 0xFFFF;
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)));
  EXPECT_EQ(tv.lParam, 21);
  EXPECT_EQ(tv.cChildren, 0);

  // Bold and a new text through TVM_SETITEM; selection is not set that way.
  TVITEMW set{};
  set.mask = TVIF_STATE | TVIF_TEXT;
  set.hItem = b1;
  // The selected bit is asked for together with bold, and only bold may come back below, since a
  // selection has to pass through the notifications that TVM_SELECTITEM sends.
  set.state = TVIS_BOLD | TVIS_SELECTED;
  set.stateMask = TVIS_BOLD | TVIS_SELECTED;
  set.pszText = const_cast<LPWSTR>(u"b-one");
  ASSERT_TRUE(SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b1), TVIS_BOLD | TVIS_SELECTED), TVIS_BOLD);
  EXPECT_EQ(TreeText(tree, b1), u"b-one");

  // Deleting a branch tells the parent of every item, and the handles die.
  notes.clear();
  ASSERT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)));
  std::vector<LPARAM> gone;
  for (const Note& n : Of(TVN_DELETEITEMW))
    gone.push_back(n.param);
  // Sorted because the test fixes which items are reported, not in which order: 2 for the branch
  // itself and 20, 21, 22 for its children.
  std::sort(gone.begin(), gone.end());
  EXPECT_EQ(gone, (std::vector<LPARAM>{2, 20, 21, 22}));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 3);
  // A deleted child's handle must be refused wherever it is used: reading its text, deleting it
  // again, or, with its parent, inserting below it.
  EXPECT_EQ(TreeText(tree, b1), u"<none>");
  EXPECT_FALSE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b1)));
  EXPECT_EQ(Insert(tree, b, u"orphan"), nullptr);
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
}

TEST_F(ViewsTest, TreeSelectionNotifiesAndCanBeRefused)
{
  HWND tree = Make(WC_TREEVIEWW, TVS_HASBUTTONS, {10, 10, 250, 300});
  HTREEITEM a = Insert(tree, TVI_ROOT, u"A", 1);
  HTREEITEM b = Insert(tree, TVI_ROOT, u"B", 2);
  HTREEITEM b1 = Insert(tree, b, u"B1", 3);
  notes.clear();
  ASSERT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a)));
  ASSERT_EQ(Codes(), (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
  // Nothing was selected before, so the old item is null. The data reported is that of the item
  // newly selected.
  EXPECT_EQ(notes[1].oldItem, nullptr);
  EXPECT_EQ(notes[1].newItem, a);
  EXPECT_EQ(notes[1].param, 1);

  // The parent says no: the selection stays.
  notes.clear();
  // A non-zero reply to the "changing" notification refuses. The message then answers FALSE and no
  // TVN_SELCHANGED follows.
  answer = [](NMHDR* h) -> LRESULT { return h->code == TVN_SELCHANGINGW; };
  EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b1)));
  EXPECT_EQ(Selected(tree), a);
  EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_SELCHANGINGW}));
  // The veto has to go before the next selection, which is expected to succeed.
  answer = nullptr;

  // Selecting a hidden child opens its parent.
  ASSERT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b1)));
  EXPECT_EQ(Selected(tree), b1);
  EXPECT_TRUE(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b), TVIS_EXPANDED));

  // Collapsing the branch moves the selection up to it.
  notes.clear();
  // A selection cannot stay on a row that is no longer shown. The tree moves it to the branch and
  // reports this as a normal change from b1 to b.
  ASSERT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(b)));
  EXPECT_EQ(Selected(tree), b);
  auto changed = Of(TVN_SELCHANGEDW);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].oldItem, b1);

  // Deleting the selected item selects its neighbour.
  ASSERT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)));
  // B was the last root, so there is no item after it and the selection falls back to A.
  EXPECT_EQ(Selected(tree), a);
  EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b1)));
}

TEST_F(ViewsTest, TreeChildrenAreAddedWhenFirstExpanded)
{
  HWND tree = Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT, {10, 10, 250, 300});
  TVINSERTSTRUCTW tis{};
  tis.hParent = TVI_ROOT;
  tis.hInsertAfter = TVI_LAST;
  tis.item.mask = TVIF_TEXT | TVIF_CHILDREN;
  tis.item.pszText = const_cast<LPWSTR>(u"Folder");
  // Claims children that do not exist yet. The tree then shows the item as one that can be opened,
  // and the parent gets the chance to fill it on the first expansion.
  tis.item.cChildren = 1;
  auto folder = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tis)));
  tis.item.pszText = const_cast<LPWSTR>(u"Asks");
  // The tree keeps no child count for this item and asks with TVN_GETDISPINFO whenever it needs
  // one. The rest of the structure is reused from the insertion above.
  tis.item.cChildren = I_CHILDRENCALLBACK;
  auto asks = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tis)));
  HTREEITEM leaf = Insert(tree, TVI_ROOT, u"Leaf");

  int fills = 0;
  answer = [&](NMHDR* h) -> LRESULT {
    if (h->code == TVN_ITEMEXPANDINGW) {
      auto* tv = reinterpret_cast<NMTREEVIEWW*>(h);
      // The action has to be checked, because the same notification also announces a collapse, and
      // filling then would add the files a second time.
      if (tv->action == TVE_EXPAND && tv->itemNew.hItem == folder) {
        ++fills;
        // Inserted while the expansion is still being announced, so the children are there when
        // the tree goes on to open the folder.
        Insert(tree, folder, u"one.sor");
        Insert(tree, folder, u"two.sor");
      }
    }
    if (h->code == TVN_GETDISPINFOW) {
      auto* di = reinterpret_cast<NMTVDISPINFOW*>(h);
      if (di->item.mask & TVIF_CHILDREN)
        di->item.cChildren = 0;
    }
    return 0;
  };
  ASSERT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(folder)));
  // Filtered, since other notifications may arrive in between; what counts is that the
  // announcement comes before the completion.
  EXPECT_EQ(Codes({TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  EXPECT_EQ(TreeText(tree, Next(tree, TVGN_CHILD, folder)), u"one.sor");
  EXPECT_EQ(Next(tree, TVGN_NEXTVISIBLE, folder), Next(tree, TVGN_CHILD, folder));
  // This state is what makes the next expansion by message skip the question to the parent. The
  // reset collapse further down drops it along with the children.
  EXPECT_TRUE(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(folder), TVIS_EXPANDEDONCE));

  // Collapsed and expanded again by message: already filled, nothing asked.
  ASSERT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(folder)));
  notes.clear();
  ASSERT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(folder)));
  EXPECT_TRUE(Of(TVN_ITEMEXPANDINGW).empty());
  EXPECT_EQ(fills, 1);

  // A reset collapse drops the children so the next expansion asks again.
  ASSERT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, reinterpret_cast<LPARAM>(folder)));
  EXPECT_EQ(Next(tree, TVGN_CHILD, folder), nullptr);
  ASSERT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(folder)));
  EXPECT_EQ(fills, 2);
  // Three roots and the two files of the second fill; the two from the first fill went with the
  // reset.
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 5);

  // The child count the parent keeps is asked for; none means no expansion.
  notes.clear();
  EXPECT_FALSE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(asks)));
  auto asked = Of(TVN_GETDISPINFOW);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0].newItem, asks);
  EXPECT_TRUE(asked[0].mask & TVIF_CHILDREN);
  EXPECT_FALSE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(leaf)));

  // A refused expansion leaves the item closed.
  ASSERT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(folder)));
  answer = [](NMHDR* h) -> LRESULT { return h->code == TVN_ITEMEXPANDINGW; };
  // Done with the mouse because an expansion by message does not ask the parent for an item
  // already opened once, as shown above. The click on the button does ask, and so can be refused.
  input.Click(ItemPoint(tree, folder, false, 8));  // on the button
  Pump();
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(folder), TVIS_EXPANDED));
}

TEST_F(ViewsTest, TreeTextCallbackAsksTheParent)
{
  HWND tree = Make(WC_TREEVIEWW, 0, {10, 10, 250, 300});
  TVINSERTSTRUCTW tis{};
  tis.hParent = TVI_ROOT;
  tis.hInsertAfter = TVI_LAST;
  tis.item.mask = TVIF_TEXT | TVIF_PARAM;
  // Marks the text as held by the parent. The tree asks for it with TVN_GETDISPINFO each time
  // TreeText reads the item.
  tis.item.pszText = LPSTR_TEXTCALLBACKW;
  tis.item.lParam = 42;
  auto h = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tis)));
  answer = [](NMHDR* hdr) -> LRESULT {
    if (hdr->code == TVN_GETDISPINFOW) {
      auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
      // The item is recognised by its data, which the tree has to pass along in the request. With
      // a wrong lParam the text would stay unfilled and the check would fail.
      if ((di->item.mask & TVIF_TEXT) && di->item.lParam == 42) {
        std::u16string t = u"Trace 42";
        // Written into the buffer the tree supplies. The copy adds no terminator, so the line
        // after it does; the eight characters and the zero need nine places.
        std::copy(t.begin(), t.end(), di->item.pszText);
        di->item.pszText[t.size()] = 0;
      }
    }
    return 0;
  };
  EXPECT_EQ(TreeText(tree, h), u"Trace 42");
}

TEST_F(ViewsTest, TreeKeyboardWalk)
{
  HWND tree = Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT, {10, 10, 250, 300});
  HTREEITEM a = Insert(tree, TVI_ROOT, u"A");
  HTREEITEM a1 = Insert(tree, a, u"A1");
  HTREEITEM a2 = Insert(tree, a, u"A2");
  HTREEITEM b = Insert(tree, TVI_ROOT, u"B");
  // Selected before the focus is given and the notes are cleared, so that the changes checked at
  // the end come from the keys alone.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
  SetFocus(tree);
  Pump();
  notes.clear();
  struct Step {
    BYTE vk;
    HTREEITEM selected;
    bool aExpanded;
  };
  // A chain in which each key acts on the state left by the one before. Right on a closed item
  // opens it and a second Right enters it; Left on a child goes to the parent and on an open item
  // closes it.
  const Step steps[] = {
      {VK_DOWN, b, false},                        // A is closed: its children are skipped
      {VK_UP, a, false},    {VK_RIGHT, a, true},  // opens
      {VK_RIGHT, a1, true},                       // then goes in
      {VK_DOWN, a2, true},  {VK_LEFT, a, true},   // a leaf goes to its parent
      {VK_LEFT, a, false},                        // an open item closes
      {VK_END, b, false},   {VK_HOME, a, false}, {VK_ADD, a, true},
  };
  for (const Step& st : steps) {
    input.Key(st.vk);
    Pump();
    EXPECT_EQ(Selected(tree), st.selected) << "after key " << int(st.vk);
    // The raw answer is a bit mask, so it is compared with 0 to get a bool that can be matched
    // against the table.
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED) != 0, st.aExpanded)
        << "after key " << int(st.vk);
  }
  auto keys = Of(TVN_KEYDOWN);
  // One TVN_KEYDOWN for each of the ten keys, whether or not the key changed the selection.
  ASSERT_EQ(keys.size(), std::size(steps));
  EXPECT_EQ(keys[0].vk, VK_DOWN);
  for (const Note& n : Of(TVN_SELCHANGEDW))
    EXPECT_EQ(n.action, static_cast<UINT>(TVC_BYKEYBOARD));
}

// A folder tree filled as it opens, as a file manager's, worked from the
// keys alone inside a window the dialog manager runs: Right opens a folder
// and goes in, Left comes back out and closes, `*` opens everything below,
// Enter is the owner's default action (the dialog's default command, or
// NM_RETURN where no dialog manager takes the key).
TEST_F(ViewsTest, AFolderTreeIsWorkedFromTheKeys)
{
  HWND tree = Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT | WS_TABSTOP, {10, 10, 250, 300});
  // The default push button with the id IDOK gives the dialog manager a command to send when Enter
  // is pressed in the tree.
  CreateWindowExW(0, u"Button", u"Open", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 300, 10, 80, 24, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), nullptr, nullptr);
  // Makes a folder that looks filled. The placeholder gives it a child, and so something to open,
  // without the real contents being known yet.
  auto folder = [&](HTREEITEM under, const char16_t* name) {
    HTREEITEM item = Insert(tree, under, name);
    Insert(tree, item, u"...");  // a placeholder until it is opened
    return item;
  };
  HTREEITEM disk = folder(TVI_ROOT, u"Hard Disk");
  HTREEITEM card = folder(TVI_ROOT, u"Removable Disk");
  int fills = 0;
  answer = [&](NMHDR* h) -> LRESULT {
    if (h->code != TVN_ITEMEXPANDINGW)
      return 0;
    auto* tv = reinterpret_cast<NMTREEVIEWW*>(h);
    HTREEITEM item = tv->itemNew.hItem;
    // The fill happens only while the first child is still the placeholder, so a folder opened
    // again keeps its contents and fills does not grow.
    HTREEITEM placeholder = Next(tree, TVGN_CHILD, item);
    if (tv->action != TVE_EXPAND || !placeholder || TreeText(tree, placeholder) != u"...")
      return 0;
    ++fills;
    // The placeholder goes before the real children are added, otherwise it would remain the first
    // child and the folder would be filled again next time.
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(placeholder));
    std::u16string name = TreeText(tree, item);
    if (name == u"Hard Disk") {
      folder(item, u"Data");
      Insert(tree, item, u"Software");
    } else if (name == u"Removable Disk") {
      folder(item, u"Traces");
    } else {
      Insert(tree, item, u"01_route7_1310.sor");
    }
    return 0;
  };
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(disk));
  SetFocus(tree);
  // A message loop as an owner with a dialog manager has it: IsDialogMessageW gets each message
  // first, and only those it leaves are translated and dispatched. The guard ends the loop after
  // 10000 messages in case handling them keeps producing new ones.
  auto pumpDialog = [&] {
    MSG m;
    for (int guard = 0; guard < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++guard)
      if (!IsDialogMessageW(parent, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
  };
  auto key = [&](BYTE vk) {
    input.Key(vk);
    pumpDialog();
  };
  auto expanded = [&](HTREEITEM item) {
    return SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) != 0;
  };
  pumpDialog();

  key(VK_RIGHT);  // opens the disk
  EXPECT_TRUE(expanded(disk));
  EXPECT_EQ(Selected(tree), disk);
  key(VK_RIGHT);  // goes in
  HTREEITEM data = Selected(tree);
  ASSERT_EQ(TreeText(tree, data), u"Data");
  // The first of these opens Data, which triggers its fill, and the second enters it and lands on
  // the file just inserted.
  key(VK_RIGHT);
  key(VK_RIGHT);
  EXPECT_EQ(TreeText(tree, Selected(tree)), u"01_route7_1310.sor");
  key(VK_LEFT);  // a file goes to its folder
  EXPECT_EQ(Selected(tree), data);
  key(VK_LEFT);  // an open folder closes
  EXPECT_FALSE(expanded(data));
  // Data is closed now, so Left has nothing to close and goes up to the disk.
  key(VK_LEFT);
  EXPECT_EQ(Selected(tree), disk);
  key(VK_LEFT);
  EXPECT_FALSE(expanded(disk));

  // `*` on the card opens it and everything below it, filling as it goes.
  key(VK_DOWN);
  ASSERT_EQ(Selected(tree), card);
  key(VK_MULTIPLY);
  EXPECT_TRUE(expanded(card));
  HTREEITEM traces = Next(tree, TVGN_CHILD, card);
  ASSERT_EQ(TreeText(tree, traces), u"Traces");
  EXPECT_TRUE(expanded(traces));
  // One fill each for the disk, Data, the card and Traces. Software is a plain item without a
  // placeholder, so it never asks.
  EXPECT_EQ(fills, 4);

  // Enter: the default command of the window holding the tree.
  usertest::ClearLog();
  // The dialog manager takes the key before the tree sees it. The parent gets one WM_COMMAND with
  // IDOK and no NM_RETURN.
  key(VK_RETURN);
  auto commands = usertest::Entries(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), IDOK);
  EXPECT_TRUE(Of(NM_RETURN).empty());
  // Without a dialog manager the tree tells its parent itself.
  input.Key(VK_RETURN);
  Pump();
  EXPECT_EQ(Of(NM_RETURN).size(), 1u);
}

TEST_F(ViewsTest, TreeMouseClicksButtonsLabelsAndCheckBoxes)
{
  HWND tree = Make(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_CHECKBOXES, {10, 10, 250, 300});
  HTREEITEM a = Insert(tree, TVI_ROOT, u"Port A");
  Insert(tree, a, u"Fibre 1");
  HTREEITEM b = Insert(tree, TVI_ROOT, u"Port B");
  // New items carry the clear check box.
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b), TVIS_STATEIMAGEMASK),
            INDEXTOSTATEIMAGEMASK(1));

  // The button opens without selecting.
  input.Click(ItemPoint(tree, a, false, 8));
  Pump();
  EXPECT_TRUE(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED));
  EXPECT_EQ(Selected(tree), nullptr);

  // A click on a label: NM_CLICK comes before the selection moves.
  notes.clear();
  input.Click(ItemPoint(tree, b, true));
  Pump();
  EXPECT_EQ(Selected(tree), b);
  EXPECT_EQ(Codes({NM_CLICK, TVN_SELCHANGINGW, TVN_SELCHANGEDW}),
            (std::vector<UINT>{NM_CLICK, TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
  EXPECT_EQ(Of(TVN_SELCHANGEDW)[0].action, static_cast<UINT>(TVC_BYMOUSE));

  // Hit test of the state box, then a click on it checks the item.
  POINT box = ItemPoint(tree, b, false, 0);
  // The whole rectangle of the label is needed here, not a click point, because the state box is
  // located from its left edge.
  RECT rc{};
  std::memcpy(&rc, &b, sizeof(b));
  SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rc));
  TVHITTESTINFO hit{};
  hit.pt = {rc.left - 30, (rc.top + rc.bottom) / 2};  // state box sits left of the label
  hit.pt.x = rc.left - 8;
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), b);
  // Compared for equality and not as a bit test: the point must count as the state box and as
  // nothing else.
  EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_ONITEMSTATEICON));
  input.Click(InputInjector::ClientPoint(tree, hit.pt.x, hit.pt.y));
  Pump();
  // State image 1 is the clear box and 2 the checked one, so a click goes from 1 to 2 and Space
  // goes back to 1.
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b), TVIS_STATEIMAGEMASK),
            INDEXTOSTATEIMAGEMASK(2));
  // Space toggles the selected item's box back.
  input.Key(VK_SPACE);
  Pump();
  EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b), TVIS_STATEIMAGEMASK),
            INDEXTOSTATEIMAGEMASK(1));
  (void)box;

  // Double-click on a label toggles the item after NM_DBLCLK.
  notes.clear();
  // Port A was opened by its button earlier in the test, so toggling it now has to close it.
  input.DoubleClick(ItemPoint(tree, a, true));
  Pump();
  EXPECT_FALSE(Of(NM_DBLCLK).empty());
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED));

  // Below the last item: nowhere.
  hit = {};
  // The control is 290 pixels high and has far fewer rows than would reach down to 280, so this is
  // empty space inside the control.
  hit.pt = {20, 280};
  EXPECT_EQ(SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
  EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_NOWHERE));
}

// ---------------------------------------------------------------- list view

void AddColumn(HWND list, int at, const char16_t* title, int width, int fmt = LVCFMT_LEFT)
{
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  col.pszText = const_cast<LPWSTR>(title);
  col.cx = width;
  col.fmt = fmt;
  // The answer is the index given to the column, so equality shows that it went where it was asked
  // to. The fatal form is possible here because the function returns nothing.
  ASSERT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&col)), at);
}

// Inserts the row with its first text and sets the others as sub-items 1, 2 and so on. At least
// one text is required, since the first is read without a check.
int AddRow(HWND list, int at, std::initializer_list<const char16_t*> texts, LPARAM param = 0)
{
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = at;
  item.pszText = const_cast<LPWSTR>(*texts.begin());
  item.lParam = param;
  // The list decides the real index: it sorts when asked to and appends when at lies past the end.
  // The remaining texts must therefore use i and not at.
  int i = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  int sub = 0;
  for (const char16_t* t : texts) {
    if (sub > 0) {
      LVITEMW s{};
      s.iSubItem = sub;
      s.pszText = const_cast<LPWSTR>(t);
      SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&s));
    }
    ++sub;
  }
  return i;
}

// A cell that does not exist reads as an empty string, because the buffer starts zeroed.
std::u16string CellText(HWND list, int i, int sub)
{
  WCHAR buffer[64] = {};
  LVITEMW item{};
  item.iSubItem = sub;
  item.pszText = buffer;
  item.cchTextMax = 64;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  return buffer;
}

UINT ItemState(HWND list, int i, UINT mask = 0xFFFF)
{
  return static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), mask));
}

// Changes only the bits in mask. An index of -1 addresses each row of the list.
void SetItemState(HWND list, int i, UINT state, UINT mask)
{
  LVITEMW item{};
  item.state = state;
  item.stateMask = mask;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
}

// Screen point inside a cell. For column 0 the bounds cover the whole row and their middle may lie
// in another column, so the label rectangle is used, 10 pixels in from its left edge.
POINT CellPoint(HWND list, int i, int sub)
{
  RECT rc{};
  // The rectangle carries the question: top holds the sub-item and left the part wanted. Both are
  // overwritten by the answer.
  rc.top = sub;
  rc.left = LVIR_BOUNDS;
  EXPECT_TRUE(SendMessageW(list, sub ? LVM_GETSUBITEMRECT : LVM_GETITEMRECT, static_cast<WPARAM>(i),
                           reinterpret_cast<LPARAM>(&rc)));
  if (!sub) {
    RECT label{};
    label.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&label));
    return InputInjector::ClientPoint(list, label.left + 10, (label.top + label.bottom) / 2);
  }
  return InputInjector::ClientPoint(list, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

// A report list with three columns and three rows whose data are 100, 101 and 102, so a
// notification can be matched to its row even after rows have moved.
class ReportTest : public ViewsTest {
protected:
  void SetUp() override
  {
    ViewsTest::SetUp();
    list = Make(WC_LISTVIEWW, LVS_REPORT | LVS_SHOWSELALWAYS, {10, 10, 410, 250});
    AddColumn(list, 0, u"File", 120);
    AddColumn(list, 1, u"Length, km", 90, LVCFMT_RIGHT);
    AddColumn(list, 2, u"Loss, dB", 80);
    AddRow(list, 0, {u"a.sor", u"12.5", u"3.1"}, 100);
    AddRow(list, 1, {u"b.sor", u"7.0", u"1.9"}, 101);
    AddRow(list, 2, {u"c.sor", u"40.2", u"9.8"}, 102);
    Pump();
    // Filling the list and painting it sent notifications of their own. They are dropped so that
    // tests can compare the whole record.
    notes.clear();
  }
  HWND list = nullptr;
};

TEST_F(ReportTest, ColumnsItemsAndTexts)
{
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(CellText(list, 1, 0), u"b.sor");
  EXPECT_EQ(CellText(list, 2, 1), u"40.2");
  EXPECT_EQ(CellText(list, 2, 5), u"");

  WCHAR title[32] = {};
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  col.pszText = title;
  col.cchTextMax = 32;
  ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&col)));
  EXPECT_EQ(std::u16string(title), u"Length, km");
  EXPECT_EQ(col.cx, 90);
  EXPECT_EQ(col.fmt, LVCFMT_RIGHT);
  EXPECT_FALSE(SendMessageW(list, LVM_GETCOLUMNW, 9, reinterpret_cast<LPARAM>(&col)));

  ASSERT_TRUE(SendMessageW(list, LVM_SETCOLUMNWIDTH, 2, 60));
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 2, 0), 60);
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  ASSERT_TRUE(header);
  EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 3);
  // Autosize fits the widest text.
  ASSERT_TRUE(SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE));
  int fitted = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
  EXPECT_GT(fitted, 20);
  // The widest name must fit, but "a.sor" needs much less than the 120 pixels the column was
  // given.
  EXPECT_LT(fitted, 120);

  // A list without rows fits its columns to their titles.
  HWND empty = Make(WC_LISTVIEWW, LVS_REPORT, {10, 260, 410, 300});
  AddColumn(empty, 0, u"Distance, km", 20);
  AddColumn(empty, 1, u"#", 90);
  ASSERT_TRUE(SendMessageW(empty, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE_USEHEADER));
  EXPECT_GT(SendMessageW(empty, LVM_GETCOLUMNWIDTH, 0, 0), 40);

  // Item data and texts through LVM_SETITEM / LVM_GETITEM.
  LVITEMW set{};
  set.mask = LVIF_TEXT;
  set.iItem = 0;
  set.iSubItem = 2;
  set.pszText = const_cast<LPWSTR>(u"3.4");
  ASSERT_TRUE(SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
  EXPECT_EQ(CellText(list, 0, 2), u"3.4");
  LVITEMW get{};
  get.mask = LVIF_PARAM;
  get.iItem = 2;
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
  EXPECT_EQ(get.lParam, 102);
  // With three rows, index 3 is the first that does not exist.
  get.iItem = 3;
  EXPECT_FALSE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));

  // Delete one, then all: the parent hears of each item's data.
  ASSERT_TRUE(SendMessageW(list, LVM_DELETEITEM, 0, 0));
  // The rows below move up, so row 0 is now the former row 1.
  EXPECT_EQ(CellText(list, 0, 0), u"b.sor");
  EXPECT_FALSE(SendMessageW(list, LVM_DELETEITEM, 5, 0));
  ASSERT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
  std::vector<LPARAM> gone;
  for (const Note& n : Of(LVN_DELETEITEM))
    gone.push_back(n.param);
  // Not sorted this time: 100 comes from the single deletion and 101 and 102 from clearing the
  // list, in row order.
  EXPECT_EQ(gone, (std::vector<LPARAM>{100, 101, 102}));
  // The list announces the clearing once. The parent's reply of 0 means it still wants to hear of
  // the single items, which is why 101 and 102 were reported.
  EXPECT_EQ(Of(LVN_DELETEALLITEMS).size(), 1u);
}

TEST_F(ViewsTest, ListSortsOnInsertWhenAsked)
{
  HWND list = Make(WC_LISTVIEWW, LVS_REPORT | LVS_SORTASCENDING, {10, 10, 300, 200});
  AddColumn(list, 0, u"Name", 100);
  // Each row asks for index 0, which in an unsorted list would give the reverse order. The sort
  // style has to override it.
  for (const char16_t* t : {u"delta", u"Alpha", u"charlie", u"Bravo"})
    AddRow(list, 0, {t});
  std::vector<std::u16string> got;
  for (int i = 0; i < 4; ++i)
    got.push_back(CellText(list, i, 0));
  EXPECT_EQ(got, (std::vector<std::u16string>{u"Alpha", u"Bravo", u"charlie", u"delta"}));
}

TEST_F(ReportTest, ItemStateChangesAreNotifiedAndCanBeRefused)
{
  SetItemState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // Two bits set by one message are one change, so there is one pair of notifications, with both
  // bits in newState.
  ASSERT_EQ(Codes(), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
  EXPECT_EQ(notes[1].item, 1);
  EXPECT_EQ(notes[1].oldState, 0u);
  EXPECT_EQ(notes[1].newState, static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
  EXPECT_EQ(notes[1].param, 101);
  // Starting from -1 includes row 0 in the search. Starting from a row looks only beyond it, which
  // is why the next search from row 1 finds nothing.
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, 1, LVNI_SELECTED), -1);
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 1);
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, 1, LVNI_BELOW), 2);
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, 1, LVNI_ABOVE), 0);

  // Setting the same state again is no change.
  notes.clear();
  SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_TRUE(notes.empty());

  // The parent refuses item 2's selection; -1 applies to every item.
  answer = [](NMHDR* h) -> LRESULT {
    // Refuses by row, so that a change applied to the whole list succeeds for some rows and fails
    // for one.
    return h->code == LVN_ITEMCHANGING && reinterpret_cast<NMLISTVIEW*>(h)->iItem == 2;
  };
  SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(ItemState(list, 0, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
  EXPECT_EQ(ItemState(list, 2, LVIS_SELECTED), 0u);
  // Row 0 was newly selected, row 1 already was, and row 2 was refused: two in all.
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);
  // Focus moves: only one item has it.
  answer = nullptr;
  // Nobody asks to take the focus from row 1. Giving it to row 0 has to do that.
  SetItemState(list, 0, LVIS_FOCUSED, LVIS_FOCUSED);
  EXPECT_EQ(ItemState(list, 1, LVIS_FOCUSED), 0u);
}

TEST_F(ReportTest, MouseSelectsByRowOrFirstColumnAndReportsTheCell)
{
  // Without full-row select a click on a sub-item selects nothing.
  input.Click(CellPoint(list, 1, 2));
  Pump();
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  input.Click(CellPoint(list, 1, 0));
  Pump();
  EXPECT_EQ(ItemState(list, 1, LVIS_SELECTED | LVIS_FOCUSED), static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));

  // wParam is the mask of the styles to change and lParam their new values, so other extended
  // styles would be left as they are.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
               LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  EXPECT_EQ(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  notes.clear();
  std::vector<std::pair<int, int>> clicks;
  answer = [&](NMHDR* h) -> LRESULT {
    if (h->code == NM_CLICK || h->code == NM_DBLCLK || h->code == NM_RCLICK) {
      // Decode does not read the cell of a click, so it is collected here from the notification
      // itself.
      auto* ia = reinterpret_cast<NMITEMACTIVATE*>(h);
      clicks.push_back({ia->iItem, ia->iSubItem});
    }
    return 0;
  };
  input.Click(CellPoint(list, 2, 2));
  Pump();
  EXPECT_EQ(ItemState(list, 2, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
  // A plain click replaces the selection, so row 1 loses what the earlier click gave it.
  EXPECT_EQ(ItemState(list, 1, LVIS_SELECTED), 0u);
  ASSERT_EQ(Of(NM_CLICK).size(), 1u);
  EXPECT_EQ(clicks.back(), (std::pair<int, int>{2, 2}));

  // Ctrl adds to the selection.
  input.KeyDown(VK_CONTROL);
  input.Click(CellPoint(list, 0, 1));
  input.KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);

  input.DoubleClick(CellPoint(list, 0, 1));
  Pump();
  EXPECT_FALSE(Of(NM_DBLCLK).empty());
  // The right button selects the row as well as reporting the cell, so a context menu would apply
  // to the row under the pointer.
  input.Click(CellPoint(list, 1, 1), InputInjector::Button::Right);
  Pump();
  EXPECT_EQ(clicks.back(), (std::pair<int, int>{1, 1}));
  EXPECT_EQ(ItemState(list, 1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));

  // Hit tests by message.
  RECT rc{};
  // Sub-item 1 is asked for through top, and left stays at 0, the code for the full bounds.
  rc.top = 1;
  SendMessageW(list, LVM_GETSUBITEMRECT, 2, reinterpret_cast<LPARAM>(&rc));
  LVHITTESTINFO hit{};
  hit.pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  EXPECT_EQ(SendMessageW(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2);
  EXPECT_EQ(hit.iSubItem, 1);
  EXPECT_TRUE(hit.flags & LVHT_ONITEM);
  // The list is 240 pixels high and its three rows end well above 230, so the point hits no row
  // and the answer is -1.
  hit.pt = {5, 230};
  EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
  EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_NOWHERE));

  // A click on empty space clears the selection.
  input.Click(InputInjector::ClientPoint(list, 5, 220));
  Pump();
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
}

TEST_F(ReportTest, KeysMoveTheSelectionAndToggleCheckBoxes)
{
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  EXPECT_EQ(ItemState(list, 0, LVIS_STATEIMAGEMASK), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(1)));
  SetFocus(list);
  Pump();
  notes.clear();
  // No row has the focus at the start, so the first Down lands on row 0 and does not skip it. From
  // there the walk is 1, the end at 2, back to 1, and 0.
  const std::pair<BYTE, int> steps[] = {{VK_DOWN, 0}, {VK_DOWN, 1}, {VK_END, 2}, {VK_UP, 1}, {VK_HOME, 0}};
  for (auto [vk, want] : steps) {
    input.Key(vk);
    Pump();
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), want) << int(vk);
    // Without Shift or Ctrl the selection moves and never grows.
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  }
  EXPECT_EQ(Of(LVN_KEYDOWN).size(), std::size(steps));
  input.Key(VK_SPACE);
  Pump();
  // Space acts on the row the walk ended on, row 0, and turns its box from image 1 to image 2.
  EXPECT_EQ(ItemState(list, 0, LVIS_STATEIMAGEMASK), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2)));
  auto changed = Of(LVN_ITEMCHANGED);
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed.back().newState & LVIS_STATEIMAGEMASK, static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2)));

  // A click on the box toggles it without moving the selection.
  RECT label{};
  label.left = LVIR_LABEL;
  SendMessageW(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&label));
  // The box lies just left of the label, so 6 pixels before the label's edge hits it.
  input.Click(InputInjector::ClientPoint(list, label.left - 6, (label.top + label.bottom) / 2));
  Pump();
  EXPECT_EQ(ItemState(list, 2, LVIS_STATEIMAGEMASK), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2)));
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
}

// Paints the list into a memory DC and reads a pixel.
class Canvas {
public:
  // Paints at once, within the constructor. The custom draw notifications have therefore all been
  // sent when it returns, and later changes to the control do not show in the picture.
  explicit Canvas(HWND hwnd)
  {
    RECT rc;
    GetClientRect(hwnd, &rc);
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, rc.right, rc.bottom);
    old_ = SelectObject(dc_, bitmap_);
    // WM_PRINTCLIENT makes the control draw into the given DC and not on the screen, so the result
    // does not depend on what covers the window.
    SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), 0);
  }
  // The order matters: the bitmap cannot be deleted while it is selected, so the old object goes
  // back first.
  ~Canvas()
  {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // Client coordinates of the painted window, since the bitmap starts at its client origin. A
  // point outside the bitmap gives CLR_INVALID, which matches no real colour.
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

private:
  HDC dc_;
  HBITMAP bitmap_;
  // What the DC held before, kept only to be put back by the destructor.
  HGDIOBJ old_;
};

TEST_F(ReportTest, CustomDrawStagesAndColours)
{
  const COLORREF kWarn = RGB(255, 200, 0);
  const COLORREF kCell = RGB(0, 160, 255);
  answer = [&](NMHDR* h) -> LRESULT {
    if (h->code != NM_CUSTOMDRAW)
      return 0;
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(h);
    switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      // Each level has to be asked for. Without this reply no row would be announced, and without
      // the one for row 1 below, none of its cells.
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      if (cd->nmcd.dwItemSpec == 1) {
        // Set for the row, and still in force for a cell whose own stage does not change it.
        // Column 1 shows this colour, while column 2 replaces it.
        cd->clrTextBk = kWarn;
        return CDRF_NOTIFYSUBITEMDRAW;
      }
      // The control is told to draw nothing for this row. Its stage is still announced, but no
      // cell stages follow.
      if (cd->nmcd.dwItemSpec == 2)
        return CDRF_SKIPDEFAULT;
      return CDRF_DODEFAULT;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      if (cd->iSubItem == 2)
        cd->clrTextBk = kCell;
      return CDRF_DODEFAULT;
    default:
      return 0;
    }
  };
  Canvas canvas(list);
  std::vector<std::pair<DWORD, int>> stages;
  // Each stage is paired with the number that matters for it: the column for a cell, the row for
  // an item, and -1 for the list as a whole.
  for (const Note& n : Of(NM_CUSTOMDRAW))
    stages.push_back({n.stage, n.stage & CDDS_SUBITEM ? n.sub : (n.stage & CDDS_ITEM ? n.item : -1)});
  const std::vector<std::pair<DWORD, int>> want = {
      {CDDS_PREPAINT, -1},
      {CDDS_ITEMPREPAINT, 0},
      {CDDS_ITEMPREPAINT, 1},
      {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0},
      {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 1},
      {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 2},
      {CDDS_ITEMPREPAINT, 2},
  };
  // An exact sequence: cell stages appear between rows 1 and 2 and nowhere else, because row 1
  // alone asked for them.
  EXPECT_EQ(stages, want);

  auto cellPixel = [&](int i, int sub) {
    RECT rc{};
    rc.top = sub;
    SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc));
    // Close to the top right corner of the cell, so that the background is read and not a stroke
    // of the text.
    return canvas.At(rc.right - 3, rc.top + 2);
  };
  EXPECT_EQ(cellPixel(1, 1), kWarn);
  EXPECT_EQ(cellPixel(1, 2), kCell);
  EXPECT_EQ(cellPixel(0, 1), GetSysColor(COLOR_WINDOW));
}

TEST_F(ReportTest, DraggingAHeaderDividerResizesTheColumn)
{
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  ASSERT_TRUE(header);
  RECT first{};
  ASSERT_TRUE(SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)));
  // The header's item must be as wide as the list's column, which the fixture made 120 pixels.
  EXPECT_EQ(first.right - first.left, 120);
  int y = (first.top + first.bottom) / 2;
  input.MouseMove(InputInjector::ClientPoint(header, first.right, y));
  input.MouseDown();
  // Two moves, so that tracking is reported on the way and not just at the end. The result follows
  // the last one: 120 + 30 = 150.
  input.MouseMove(InputInjector::ClientPoint(header, first.right + 20, y));
  input.MouseMove(InputInjector::ClientPoint(header, first.right + 30, y));
  input.MouseUp();
  Pump();
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 150);
  auto codes = Codes({HDN_BEGINTRACKW, HDN_TRACKW, HDN_ENDTRACKW, HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW});
  ASSERT_GE(codes.size(), 5u);
  EXPECT_EQ(codes.front(), HDN_BEGINTRACKW);
  EXPECT_EQ(codes.back(), HDN_ITEMCHANGEDW);
  auto track = Of(HDN_TRACKW);
  ASSERT_FALSE(track.empty());
  // The width in the notification is the one proposed, and the last proposal equals what the end
  // of the drag reports and what the column gets.
  EXPECT_EQ(track.back().width, 150);
  EXPECT_EQ(Of(HDN_ENDTRACKW)[0].width, 150);
  for (const Note& n : Of(HDN_BEGINTRACKW))
    EXPECT_EQ(n.from, header);

  // The parent refuses the drag.
  answer = [](NMHDR* h) -> LRESULT { return h->code == HDN_BEGINTRACKW; };
  // The divider moved with the column, so the rectangle is read again; a press at the old edge
  // would land inside the title.
  SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  // The same gesture as before, 40 pixels further. As the start was refused, the moves must have
  // no effect and the width stays 150.
  input.MouseMove(InputInjector::ClientPoint(header, first.right, y));
  input.MouseDown();
  input.MouseMove(InputInjector::ClientPoint(header, first.right + 40, y));
  input.MouseUp();
  Pump();
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 150);

  // A double click on the divider fits the column.
  answer = nullptr;
  notes.clear();
  // The rectangle is still right here, because the refused drag did not move the divider.
  input.DoubleClick(InputInjector::ClientPoint(header, first.right, y));
  Pump();
  EXPECT_EQ(Of(HDN_DIVIDERDBLCLICKW).size(), 1u);
  // The file names are much narrower than 150 pixels, so fitting the column must make it smaller.
  EXPECT_LT(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 150);

  // A click on a title is a column click.
  RECT second{};
  SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  notes.clear();
  input.Click(InputInjector::ClientPoint(header, (second.left + second.right) / 2, y));
  Pump();
  auto clicks = Of(LVN_COLUMNCLICK);
  ASSERT_EQ(clicks.size(), 1u);
  // For a column click the column number is in the sub-item field.
  EXPECT_EQ(clicks[0].sub, 1);
}

TEST_F(ViewsTest, HeaderItemsByMessage)
{
  HWND header = Make(WC_HEADERW, HDS_BUTTONS, {10, 10, 300, 34});
  HDITEMW item{};
  item.mask = HDI_TEXT | HDI_WIDTH | HDI_LPARAM;
  item.pszText = const_cast<LPWSTR>(u"Event");
  item.cxy = 70;
  item.lParam = 5;
  EXPECT_EQ(SendMessageW(header, HDM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0);
  item.pszText = const_cast<LPWSTR>(u"Distance");
  // An index past the end appends, so the item becomes number 1 and not 9. Width and data are
  // reused from the first item, which is why 70 and 5 are read back below.
  EXPECT_EQ(SendMessageW(header, HDM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&item)), 1);
  EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 2);
  WCHAR text[16] = {};
  HDITEMW get{};
  get.mask = HDI_TEXT | HDI_WIDTH | HDI_LPARAM;
  get.pszText = text;
  get.cchTextMax = 16;
  ASSERT_TRUE(SendMessageW(header, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&get)));
  EXPECT_EQ(std::u16string(text), u"Distance");
  EXPECT_EQ(get.cxy, 70);
  EXPECT_EQ(get.lParam, 5);
  HDITEMW set{};
  set.mask = HDI_WIDTH;
  set.cxy = 40;
  notes.clear();
  ASSERT_TRUE(SendMessageW(header, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
  // A change by message is announced before and after, in the same way as one made by dragging.
  EXPECT_EQ(Codes(), (std::vector<UINT>{HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW}));
  RECT rc{};
  SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rc));
  // Items lie side by side without a gap, so the second starts where the first, now 40 wide, ends.
  EXPECT_EQ(rc.left, 40);
  EXPECT_FALSE(SendMessageW(header, HDM_GETITEMW, 2, reinterpret_cast<LPARAM>(&get)));

  RECT area{0, 0, 300, 200};
  WINDOWPOS wp{};
  HDLAYOUT layout{&area, &wp};
  // The header is not moved by this message. It proposes its place in wp and cuts its own height
  // off the top of area, leaving the room for the rows beneath.
  ASSERT_TRUE(SendMessageW(header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
  EXPECT_GT(wp.cy, 10);
  EXPECT_EQ(area.top, wp.cy);
  EXPECT_EQ(wp.cx, 300);
}

TEST_F(ViewsTest, IconViewLaysOutCellsAndHitTests)
{
  HWND list = Make(WC_LISTVIEWW, LVS_ICON, {10, 10, 330, 250});
  // An index of 100 is past the end, so the rows are appended in the order given.
  for (const char16_t* t : {u"one", u"two", u"three", u"four", u"five"})
    AddRow(list, 100, {t});
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 5);
  EXPECT_EQ(CellText(list, 4, 0), u"five");
  RECT r0{}, r1{}, r4{};
  SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
  SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
  SendMessageW(list, LVM_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&r4));
  EXPECT_EQ(r1.top, r0.top);
  EXPECT_GT(r1.left, r0.left);
  EXPECT_GT(r4.top, r0.top);  // the fifth wraps to the next line
  LVHITTESTINFO hit{};
  // Just above the bottom of the cell, which is where the label is and not the icon.
  hit.pt = {(r4.left + r4.right) / 2, r4.bottom - 4};
  EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 4);
  EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_ONITEMLABEL));
  input.Click(InputInjector::ClientPoint(list, hit.pt.x, hit.pt.y));
  Pump();
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 4);
  SetFocus(list);
  // Left goes by index, so from the start of the second line it reaches item 3 and does not stop
  // at the edge.
  input.Key(VK_LEFT);
  Pump();
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 3);
}

// An icon label longer than its cell: two lines while the item is not
// focused; the focused item of the focused list shows its label whole, over
// the cell below (a settings screen cut "Display parameters of the trace"
// to two lines).
TEST_F(ViewsTest, TheFocusedIconLabelShowsWhole)
{
  HWND list = Make(WC_LISTVIEWW, LVS_ICON | LVS_SHOWSELALWAYS, {10, 10, 330, 250});
  AddRow(list, 100, {u"one"});
  AddRow(list, 101, {u"Display parameters of the trace in the view"});
  // Reads the label rectangle anew on each call, because the focus changes its height.
  auto label = [&](int i) {
    RECT rc{};
    rc.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc));
    return rc;
  };
  RECT cell{};
  // Cell of the long item, taken before it has the focus. It is the yardstick for what the label
  // may or may not cover in the rest of the test.
  SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&cell));
  const RECT shortLabel = label(0);
  const RECT cutLabel = label(1);
  EXPECT_LE(cutLabel.bottom, cell.bottom);
  // The long text gets no more room than "one" does: an unfocused label has a fixed height
  // whatever its text.
  EXPECT_EQ(cutLabel.bottom - cutLabel.top, shortLabel.bottom - shortLabel.top);
  SetItemState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // Whether the label's highlight covers a pixel row (beside its text).
  auto highlighted = [&](const Canvas& canvas, int y) {
    // Text pixels interrupt the highlight, so a quarter of the width is enough. In a cell 80 wide,
    // more than 20 pixels of the row must have the highlight colour.
    int count = 0;
    for (int x = cell.left; x < cell.right; ++x)
      count += canvas.At(x, y) == GetSysColor(COLOR_HIGHLIGHT) ? 1 : 0;
    return 4 * count > cell.right - cell.left;
  };
  {
    // Not focused: the label stays in its cell.
    Canvas canvas(list);
    // The item is selected and has the item focus, but the list itself lacks the keyboard focus.
    // LVS_SHOWSELALWAYS keeps the selection visible, so the extent of the label can be seen.
    EXPECT_TRUE(highlighted(canvas, cell.bottom - 3));
    EXPECT_FALSE(highlighted(canvas, cell.bottom + 3));
  }
  SetFocus(list);
  Pump();
  const RECT whole = label(1);
  // Two lines held by the cell, at least three for the whole text.
  EXPECT_GE(whole.bottom - whole.top, 3 * ((cutLabel.bottom - cutLabel.top) / 2));
  EXPECT_GT(whole.bottom, cell.bottom);
  // A new picture, since the earlier one was painted before the focus came and does not change.
  Canvas canvas(list);
  EXPECT_TRUE(highlighted(canvas, cell.bottom + 3));
  EXPECT_TRUE(highlighted(canvas, whole.bottom - 3));
  EXPECT_FALSE(highlighted(canvas, whole.bottom + 2));
  // The short label is one the cell holds.
  EXPECT_EQ(label(0).bottom, shortLabel.bottom);
}

// -------------------------------------------------------------- tab control

int AddTab(HWND tab, int at, const char16_t* text, LPARAM param)
{
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = const_cast<LPWSTR>(text);
  item.lParam = param;
  // Answers the index the tab received, which differs from at when at lies past the end.
  return static_cast<int>(SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item)));
}

// Middle of a tab in screen coordinates, ready for the mouse. A hit test needs client coordinates,
// so the point is converted back for that.
POINT TabPoint(HWND tab, int i)
{
  RECT rc{};
  EXPECT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rc)));
  return InputInjector::ClientPoint(tab, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

TEST_F(ViewsTest, BottomTabsHangUnderTheDisplayArea)
{
  // The fixture registers just the tree and list groups, so the tests with tabs or tool tips add
  // this one themselves.
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&icc));
  HWND tab = Make(WC_TABCONTROLW, TCS_BOTTOM | TCS_FOCUSNEVER, {10, 10, 310, 210});
  AddTab(tab, 0, u"Trace", 10);
  AddTab(tab, 1, u"Events", 11);
  RECT first{};
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)));
  EXPECT_GT(first.top, 150);  // at the bottom of the 200-pixel control
  EXPECT_LE(first.bottom, 200);
  RECT rc{0, 0, 300, 200};
  // FALSE turns the window's rectangle into the display area, and TRUE below does the reverse.
  // Applied one after the other they must give back 0 and 200.
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
  EXPECT_LE(rc.bottom, first.top);  // the display area is above the tabs
  EXPECT_LT(rc.top, 10);
  SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&rc));
  EXPECT_EQ(rc.top, 0);
  EXPECT_EQ(rc.bottom, 200);
  // A click on a bottom tab chooses it and, with TCS_FOCUSNEVER, leaves the focus.
  HWND before = GetFocus();
  input.Click(TabPoint(tab, 1));
  Pump();
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(GetFocus(), before);
}

TEST_F(ViewsTest, TabsChangeByClickAndKeysWithVeto)
{
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&icc));
  HWND tab = Make(WC_TABCONTROLW, 0, {10, 10, 400, 250});
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(AddTab(tab, 0, u"Trace", 10), 0);
  EXPECT_EQ(AddTab(tab, 1, u"Events", 11), 1);
  // Position 9 does not exist, so the tab is appended and gets index 2.
  EXPECT_EQ(AddTab(tab, 9, u"Settings", 12), 2);
  EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 3);
  // The first tab inserted into an empty control becomes the current one without being chosen.
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);

  WCHAR text[32] = {};
  TCITEMW get{};
  get.mask = TCIF_TEXT | TCIF_PARAM;
  get.pszText = text;
  get.cchTextMax = 32;
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMW, 2, reinterpret_cast<LPARAM>(&get)));
  EXPECT_EQ(std::u16string(text), u"Settings");
  EXPECT_EQ(get.lParam, 12);
  EXPECT_FALSE(SendMessageW(tab, TCM_GETITEMW, 3, reinterpret_cast<LPARAM>(&get)));

  // TCM_SETCURSEL is silent and answers the previous tab.
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 1, 0), 0);
  // A tab that does not exist is refused with -1. The following click on tab 2 starts from tab 1,
  // as set just before.
  EXPECT_EQ(SendMessageW(tab, TCM_SETCURSEL, 7, 0), -1);
  EXPECT_TRUE(Of(TCN_SELCHANGE).empty());

  input.Click(TabPoint(tab, 2));
  Pump();
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Codes({TCN_SELCHANGING, TCN_SELCHANGE}), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));

  // Keys walk the tabs; the parent may keep the current one.
  input.Key(VK_LEFT);
  Pump();
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  // The tabs ask before changing, like the tree does, and a non-zero reply keeps tab 1 current.
  answer = [](NMHDR* h) -> LRESULT { return h->code == TCN_SELCHANGING; };
  input.Click(TabPoint(tab, 0));
  Pump();
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  answer = nullptr;

  // The display area and back.
  RECT rc{0, 0, 390, 240};
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
  RECT first{};
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  EXPECT_GE(rc.top, first.bottom);
  EXPECT_LT(rc.bottom, 240);
  // The reverse conversion takes the display area just computed, so each of the four edges must
  // return to its starting value.
  SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&rc));
  EXPECT_EQ(rc.top, 0);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.right, 390);
  EXPECT_EQ(rc.bottom, 240);

  TCHITTESTINFO hit{};
  POINT p = TabPoint(tab, 1);
  // The hit test works in client coordinates, while the helper returns a screen point.
  ScreenToClient(tab, &p);
  hit.pt = p;
  EXPECT_EQ(SendMessageW(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
  EXPECT_TRUE(hit.flags & TCHT_ONITEM);
  // In the middle of the display area, below the row of tabs.
  hit.pt = {200, 200};
  EXPECT_EQ(SendMessageW(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
}

// One row of tabs wider than the control scrolls: the selected tab is
// brought whole into view beside the two arrows at the right end, which
// move the row by a tab (a fourth tab of an info screen was cut at the
// screen's edge while selected).
TEST_F(ViewsTest, ARowOfTabsWiderThanTheControlScrollsToTheSelectedTab)
{
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&icc));
  HWND tab = Make(WC_TABCONTROLW, TCS_BOTTOM, {10, 10, 210, 150});
  for (int i = 0; i < 4; ++i)
    AddTab(tab, i, (std::u16string(u"Measurement page ") + char16_t(u'1' + i)).c_str(), i);
  RECT client{};
  GetClientRect(tab, &client);
  auto rectOf = [&](int i) {
    RECT r{};
    SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return r;
  };
  // Condition for the rest of the test: if the tabs fitted into the 200 pixels there would be
  // nothing to scroll.
  ASSERT_GT(rectOf(3).right, client.right);
  EXPECT_GE(rectOf(0).left, 0);
  // Selected, the last tab is whole and left of the arrows.
  SendMessageW(tab, TCM_SETCURSEL, 3, 0);
  // Rectangles are relative to the scrolled row, so they have to be read again after each step;
  // first tabs scrolled out get negative coordinates.
  const RECT last = rectOf(3);
  EXPECT_GE(last.left, 0);
  EXPECT_LE(last.right, client.right - 20);
  EXPECT_LT(rectOf(0).right, 0);
  // The arrows take no tab; the left one moves the row back by a tab.
  TCHITTESTINFO hit{};
  // Three pixels from the right end is on an arrow. The row may continue beneath it, but the arrow
  // wins and no tab is hit.
  hit.pt = {client.right - 3, (last.top + last.bottom) / 2};
  EXPECT_EQ(SendMessageW(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
  const int before = rectOf(3).left;
  // Twenty pixels from the right end is the left arrow. The row moves to the right by a tab, so
  // the last tab's left edge grows.
  input.Click(InputInjector::ClientPoint(tab, client.right - 20, (last.top + last.bottom) / 2));
  Pump();
  EXPECT_GT(rectOf(3).left, before);
  // Scrolling is not choosing: the selected tab may leave the view and stays current.
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 3);
  // Keys bring the first tab back into view.
  SetFocus(tab);
  input.Key(VK_HOME);
  Pump();
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  EXPECT_GE(rectOf(0).left, 0);
}

TEST_F(ViewsTest, OwnerDrawnTabsAskTheParent)
{
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&icc));
  HWND tab = Make(WC_TABCONTROLW, TCS_OWNERDRAWFIXED, {10, 10, 300, 200}, 9);
  AddTab(tab, 0, u"A", 70);
  AddTab(tab, 1, u"B", 71);
  // The second tab is made current so that one tab of each state is drawn.
  SendMessageW(tab, TCM_SETCURSEL, 1, 0);
  struct Drawn {
    UINT type, id, item, state;
    ULONG_PTR data;
  };
  std::vector<Drawn> drawn;
  usertest::SetHandler(parent, [&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
    if (msg != WM_DRAWITEM)
      return false;
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    // Copies the numbers out, because the structure is valid only during the message.
    drawn.push_back({dis->CtlType, dis->CtlID, dis->itemID, dis->itemState, dis->itemData});
    result = TRUE;
    return true;
  });
  // Drawing is forced now and not left to a later paint, so the two requests are there when they
  // are counted.
  InvalidateRect(tab, nullptr, TRUE);
  UpdateWindow(tab);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].type, static_cast<UINT>(ODT_TAB));
  EXPECT_EQ(drawn[0].id, 9u);
  EXPECT_EQ(drawn[0].data, 70u);
  EXPECT_EQ(drawn[0].state & ODS_SELECTED, 0u);
  EXPECT_EQ(drawn[1].item, 1u);
  EXPECT_EQ(drawn[1].state & ODS_SELECTED, static_cast<UINT>(ODS_SELECTED));
}

// ---------------------------------------------------------------- tool tips

TEST_F(ViewsTest, ToolTipShowsAfterHoverOnTheClockAndHides)
{
  // Time stands still until Advance is called, so the delays can be tested to the millisecond
  // without waiting.
  auto clock = std::make_shared<win::ManualClock>();
  win::SetClock(clock);
  // Puts the normal clock back when the test ends, even if an ASSERT returns early; otherwise the
  // next tests would run on a clock that does not move.
  struct Restore {
    ~Restore() { win::SetClock(nullptr); }
  } restore;
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES};
  ASSERT_TRUE(InitCommonControlsEx(&icc));
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent,
                             nullptr, nullptr, nullptr);
  ASSERT_TRUE(tip);
  HWND button = usertest::MakeChild(parent, 30, {20, 20, 120, 60});
  HWND other = usertest::MakeChild(parent, 31, {200, 20, 300, 60});
  // The tool was added without TTF_SUBCLASS, so the tip sees nothing of the mouse by itself and
  // has to be handed the messages. Returning false lets the button handle them as usual.
  auto relay = [tip](HWND h, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT&) {
    if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN) {
      MSG m{h, msg, wParam, lParam, 0, {}};
      SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    return false;
  };
  usertest::SetHandler(button, relay);
  usertest::SetHandler(other, relay);

  TOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  // With this flag uId is the window handle of the tool. hwnd is the window that receives the
  // tip's notifications.
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = parent;
  ti.uId = reinterpret_cast<UINT_PTR>(button);
  ti.lpszText = const_cast<LPWSTR>(u"Start the measurement");
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  // The pair of hwnd and uId identifies a tool, so the same structure again is a duplicate and
  // must not count twice.
  EXPECT_FALSE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));  // once per tool
  TOOLINFOW cb{};
  cb.cbSize = sizeof(cb);
  cb.uFlags = TTF_IDISHWND;
  cb.hwnd = parent;
  cb.uId = reinterpret_cast<UINT_PTR>(other);
  cb.lpszText = LPSTR_TEXTCALLBACKW;
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&cb)));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
  TOOLINFOW bad{};
  // A size that matches no form of the structure has to be refused before the other fields are
  // read.
  bad.cbSize = 4;
  EXPECT_FALSE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&bad)));
  notes.clear();

  input.MouseMove(InputInjector::ClientCenter(button));
  Pump();
  // One millisecond short of the delay nothing may show, and the next step completes the 500.
  clock->Advance(499);
  Pump();
  EXPECT_FALSE(IsWindowVisible(tip));
  clock->Advance(1);
  Pump();
  EXPECT_TRUE(IsWindowVisible(tip));
  ASSERT_EQ(Of(TTN_SHOW).size(), 1u);
  EXPECT_EQ(Of(TTN_SHOW)[0].from, tip);
  // The tip does not take the activation.
  EXPECT_EQ(GetActiveWindow(), parent);

  // Auto-pop.
  clock->Advance(5000);
  Pump();
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(Of(TTN_POP).size(), 1u);

  // The other tool asks its text; a button press hides the tip.
  answer = [](NMHDR* h) -> LRESULT {
    if (h->code == TTN_GETDISPINFOW) {
      auto* di = reinterpret_cast<NMTTDISPINFOW*>(h);
      std::u16string t = u"Trace view";
      // The text goes into the structure's own buffer and lpszText is pointed at it, so nothing
      // local to this function is left behind.
      std::copy(t.begin(), t.end(), di->szText);
      di->szText[t.size()] = 0;
      di->lpszText = di->szText;
    }
    return 0;
  };
  input.MouseMove(InputInjector::ClientCenter(other));
  Pump();
  clock->Advance(600);
  Pump();
  EXPECT_TRUE(IsWindowVisible(tip));
  WCHAR text[80] = {};
  // The copy identifies the tool, while the text pointer is replaced by a buffer of 80 characters,
  // the size also given in wParam.
  TOOLINFOW get = cb;
  get.lpszText = text;
  SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&get));
  EXPECT_EQ(std::u16string(text), u"Trace view");
  input.MouseDown();
  input.MouseUp();
  Pump();
  EXPECT_FALSE(IsWindowVisible(tip));

  // New text; then an inactive tip stays hidden.
  ti.lpszText = const_cast<LPWSTR>(u"Stop");
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  get = ti;
  get.lpszText = text;
  SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&get));
  EXPECT_EQ(std::u16string(text), u"Stop");
  // While inactive the tip must ignore hovering, however long: 1000 is twice the delay.
  SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
  input.MouseMove(InputInjector::ClientCenter(button));
  Pump();
  clock->Advance(1000);
  Pump();
  EXPECT_FALSE(IsWindowVisible(tip));

  // Leaving the tool hides a shown tip.
  SendMessageW(tip, TTM_ACTIVATE, TRUE, 0);
  // The mouse still rests on the button, so it goes to the other tool first. Coming back then
  // counts as a new hover and starts the delay again.
  input.MouseMove(InputInjector::ClientCenter(other));
  Pump();
  input.MouseMove(InputInjector::ClientCenter(button));
  Pump();
  clock->Advance(500);
  Pump();
  EXPECT_TRUE(IsWindowVisible(tip));
  input.MouseMove(InputInjector::ClientCenter(other));
  Pump();
  EXPECT_FALSE(IsWindowVisible(tip));

  // Two tools were added and one is removed; the one that asks for its text remains.
  SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
}

// ------------------------------------------------------------------ picture

TEST_F(ViewsTest, ATreeAndACustomDrawnReportAreSavedAsPng)
{
  HWND tree = Make(WC_TREEVIEWW,
                   TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_CHECKBOXES | TVS_SHOWSELALWAYS | WS_BORDER,
                   {8, 8, 188, 330}, 1);
  HTREEITEM root = Insert(tree, TVI_ROOT, u"Route 12");
  HTREEITEM f1 = Insert(tree, root, u"Fibre 1");
  Insert(tree, f1, u"1310 nm.sor");
  HTREEITEM t2 = Insert(tree, f1, u"1550 nm.sor");
  HTREEITEM f2 = Insert(tree, root, u"Fibre 2");
  Insert(tree, f2, u"1310 nm.sor");
  Insert(tree, TVI_ROOT, u"Route 14");
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(f1));
  TVITEMW bold{};
  bold.mask = TVIF_STATE;
  bold.hItem = root;
  bold.state = TVIS_BOLD;
  bold.stateMask = TVIS_BOLD;
  SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&bold));
  TVITEMW check{};
  check.mask = TVIF_STATE;
  check.hItem = t2;
  check.state = INDEXTOSTATEIMAGEMASK(2);
  check.stateMask = TVIS_STATEIMAGEMASK;
  SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&check));
  // The item lies in a branch that has been opened above, so it is visible in the picture along
  // with its check.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(t2));

  HWND list = Make(WC_LISTVIEWW, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER, {196, 8, 500, 330}, 2);
  // A mask of 0 means that all extended styles are set from lParam.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES);
  AddColumn(list, 0, u"Event", 90);
  AddColumn(list, 1, u"Distance, km", 100, LVCFMT_RIGHT);
  AddColumn(list, 2, u"Loss, dB", 80, LVCFMT_RIGHT);
  const char16_t* rows[][3] = {{u"Launch", u"0.000", u"-"},
                               {u"Splice", u"2.413", u"0.08"},
                               {u"Connector", u"5.120", u"0.52"},
                               {u"Bend", u"9.874", u"1.20"},
                               {u"End", u"12.330", u"-"}};
  for (int i = 0; i < 5; ++i)
    AddRow(list, i, {rows[i][0], rows[i][1], rows[i][2]});
  SetItemState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SetItemState(list, 4, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
  // Losses over a threshold are shown on a warning colour.
  answer = [](NMHDR* h) -> LRESULT {
    // Tree and list share the parent and this reply, and both send NM_CUSTOMDRAW. The id 2 picks
    // the list, so the tree is drawn in its normal way.
    if (h->code != NM_CUSTOMDRAW || h->idFrom != 2)
      return 0;
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(h);
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
      return CDRF_NOTIFYITEMDRAW;
    if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT)
      return CDRF_NOTIFYSUBITEMDRAW;
    // Row 3 is "Bend" with 1.20, the one loss marked; the row is chosen by number and not by
    // comparing the value.
    if (cd->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM) && cd->iSubItem == 2 && cd->nmcd.dwItemSpec == 3) {
      cd->clrTextBk = RGB(255, 120, 100);
      cd->clrText = RGB(120, 0, 0);
    }
    return CDRF_DODEFAULT;
  };
  // Focus and painting are settled before the picture is taken, so it shows the final state.
  SetFocus(list);
  UpdateWindow(parent);
  Pump();

  const char* binary = std::getenv("PROJECT_BINARY_DIR");
  std::filesystem::path dir = binary ? std::filesystem::path(binary) / "artifacts"
                                     : std::filesystem::temp_directory_path() / "platform_user_artifacts";
  std::filesystem::create_directories(dir);
  std::filesystem::path png = dir / "commctrl_tree_and_report.png";
  ASSERT_TRUE(win::user::SaveWindowToPng(parent, png.string().c_str())) << GetLastError();
  // A size floor catches a picture that was written without real contents. What it shows is left
  // to the eye.
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

TEST_F(ViewsTest, TreeCustomDrawGivesItemColoursAndStages)
{
  HWND tree = Make(WC_TREEVIEWW, TVS_HASLINES, {10, 10, 250, 200});
  HTREEITEM plain = Insert(tree, TVI_ROOT, u"Span 1", 1);
  HTREEITEM fault = Insert(tree, TVI_ROOT, u"Span 2 fault", 2);
  const COLORREF kFault = RGB(255, 0, 0), kBack = RGB(255, 255, 0);
  std::vector<std::pair<DWORD, DWORD_PTR>> stages;
  answer = [&](NMHDR* h) -> LRESULT {
    if (h->code != NM_CUSTOMDRAW)
      return 0;
    auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(h);
    // Kept as handles in full width, which the shared record cannot do for a tree.
    stages.emplace_back(cd->nmcd.dwDrawStage, cd->nmcd.dwItemSpec);
    // Asks for two things: the stages of the items, and one more call after the whole tree is
    // painted.
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
      return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    // The item is found by its data, which the tree passes in lItemlParam. Both items are roots,
    // hence level 0.
    if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->nmcd.lItemlParam == 2) {
      EXPECT_EQ(cd->iLevel, 0);
      cd->clrText = kFault;
      cd->clrTextBk = kBack;
      return CDRF_NOTIFYPOSTPAINT;
    }
    return CDRF_DODEFAULT;
  };
  Canvas c(tree);
  // Only the fault asked for a call after its painting, so "Span 1" has no such stage. The stages
  // of the whole control carry an item of 0.
  const std::vector<std::pair<DWORD, DWORD_PTR>> expected{
      {CDDS_PREPAINT, 0},
      {CDDS_ITEMPREPAINT, reinterpret_cast<DWORD_PTR>(plain)},
      {CDDS_ITEMPREPAINT, reinterpret_cast<DWORD_PTR>(fault)},
      {CDDS_ITEMPOSTPAINT, reinterpret_cast<DWORD_PTR>(fault)},
      {CDDS_POSTPAINT, 0},
  };
  EXPECT_EQ(stages, expected);
  // The fault's label is on the parent's background with its text colour.
  RECT label{};
  std::memcpy(&label, &fault, sizeof fault);  // TVM_GETITEMRECT takes the item in the rectangle
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
  int red = 0, yellow = 0;
  for (int y = label.top; y < label.bottom; ++y)
    for (int x = label.left; x < label.right; ++x) {
      // Counts exact matches, so pixels blended at the edge of a letter are left out. The limits
      // are low because the number of pixels depends on the font.
      red += c.At(x, y) == kFault;
      yellow += c.At(x, y) == kBack;
    }
  EXPECT_GT(red, 10);
  EXPECT_GT(yellow, 50);
}

}  // namespace
