// Owner-data list views (LVS_OWNERDATA): the count comes from
// LVM_SETITEMCOUNT, every shown cell is asked of the parent, and the list
// keeps only the items' state.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "standin/InputInjector.h"
#include "user_fixture.h"
#include "win/codepage.h"
#include "win/commctrl.h"

namespace {

using usertest::UserTest;
using win::user::InputInjector;

// The parent is the data source here: its handler makes each cell's text from the indices alone,
// so a test can work out the expected string without a table (item 5, column 2 reads "r5c2"). The
// same handler records what the list asked for, and the tests then check those records.
class OwnerDataTest : public UserTest {
protected:
  void SetUp() override
  {
    UserTest::SetUp();
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    parent = usertest::MakeTop(u"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 420, 300});
    // The handler is in place before the list exists, so notifications sent while the list is
    // created are recorded as well.
    usertest::SetHandler(parent, [this](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
      if (msg != WM_NOTIFY)
        return false;
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      result = 0;
      if (hdr->code == LVN_GETDISPINFOW) {
        auto* di = reinterpret_cast<NMLVDISPINFOW*>(hdr);
        asked.insert({di->item.iItem, di->item.iSubItem});
        // The mask names the fields the list wants. The text goes into the buffer the list
        // supplies, and lstrcpynW cuts it to cchTextMax with the NUL included.
        if (di->item.mask & LVIF_TEXT) {
          std::u16string t = u"r" + Number(di->item.iItem) + u"c" + Number(di->item.iSubItem);
          lstrcpynW(di->item.pszText, t.c_str(), di->item.cchTextMax);
        }
        // A fixed nonzero index, so a test can tell this answer from a field that was merely
        // zeroed.
        if (di->item.mask & LVIF_IMAGE)
          di->item.iImage = 3;
      } else if (hdr->code == LVN_ODCACHEHINT) {
        // Both ends of the hinted range are inclusive.
        auto* hint = reinterpret_cast<NMLVCACHEHINT*>(hdr);
        hints.push_back({hint->iFrom, hint->iTo});
      } else if (hdr->code == LVN_DELETEITEM) {
        ++deleted;
      }
      return true;
    });
    list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LVS_REPORT | LVS_OWNERDATA, 0, 0,
                           400, 260, parent, reinterpret_cast<HMENU>(12), nullptr, nullptr);
    ASSERT_TRUE(list);
    for (int c = 0; c < 3; ++c) {
      LVCOLUMNW col{};
      col.mask = LVCF_TEXT | LVCF_WIDTH;
      col.cx = 120;
      col.pszText = const_cast<LPWSTR>(u"col");
      SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
    // Injected keys go to the focused window, so the list needs the focus. The pump then drains
    // what creation left in the queue.
    SetFocus(list);
    usertest::Pump();
  }
  // Decimal digits and the minus sign are ASCII, so widening char by char gives correct UTF-16.
  static std::u16string Number(int n)
  {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
  }
  // Reads one cell through the list, which has to ask the parent for it. The message returns the
  // length without the NUL, and that length bounds the string.
  std::u16string Text(int item, int sub)
  {
    WCHAR buf[64] = {};
    LVITEMW it{};
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = 64;
    LRESULT n = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
    return std::u16string(buf, static_cast<size_t>(n));
  }
  // The records are cleared first and UpdateWindow paints before it returns, so afterwards asked
  // and hints describe this one paint.
  void Paint()
  {
    asked.clear();
    hints.clear();
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
  }
  // Starting at -1 puts item 0 inside the search. The result is the lowest selected index, or -1
  // when nothing is selected.
  int Selected()
  {
    return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  }

  HWND parent = nullptr, list = nullptr;
  // Pairs of item and column. Being a set, it folds repeated requests for one cell into one entry.
  std::set<std::pair<int, int>> asked;
  std::vector<std::pair<int, int>> hints;
  int deleted = 0;
};

TEST_F(OwnerDataTest, EveryShownCellIsAskedOfTheParent)
{
  ASSERT_TRUE(SendMessageW(list, LVM_SETITEMCOUNT, 100000, 0));
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 100000);
  Paint();
  int perPage = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_GT(perPage, 3);
  // One paint gives one hint, which must reach at least the last full row: with 10 rows per page,
  // index 9.
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0].first, 0);
  EXPECT_GE(hints[0].second, perPage - 1);
  for (int i = 0; i < perPage; ++i)
    for (int c = 0; c < 3; ++c)
      EXPECT_TRUE(asked.count({i, c})) << i << "," << c;
  // Nothing far below the page is asked.
  for (const auto& a : asked)
    EXPECT_LE(a.first, perPage + 1);
  // An item far off the page can still be read, because its text is fetched on demand.
  EXPECT_EQ(Text(77777, 2), u"r77777c2");
  LVITEMW it{};
  it.mask = LVIF_IMAGE;
  it.iItem = 5;
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
  EXPECT_EQ(it.iImage, 3);
}

TEST_F(OwnerDataTest, ItemsComeOnlyFromTheCount)
{
  SendMessageW(list, LVM_SETITEMCOUNT, 10, 0);
  LVITEMW it{};
  it.mask = LVIF_TEXT;
  it.iItem = 0;
  it.pszText = const_cast<LPWSTR>(u"own text");
  // With owner data the count alone makes items, so inserting fails with -1 and the two setters
  // below return FALSE.
  EXPECT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)), -1);
  EXPECT_FALSE(SendMessageW(list, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&it)));
  EXPECT_FALSE(SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 10);
  EXPECT_EQ(Text(0, 0), u"r0c0");
  // Deleting all of them announces the whole list, not each item.
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(deleted, 0);
}

TEST_F(OwnerDataTest, TheListKeepsSelectionAndFocusAcrossCountChanges)
{
  SendMessageW(list, LVM_SETITEMCOUNT, 5000, 0);
  InputInjector in;
  in.Key(VK_DOWN);
  in.Key(VK_DOWN);
  usertest::Pump();
  // Two Downs end on item 1, so the first one landed on item 0.
  EXPECT_EQ(Selected(), 1);
  in.Key(VK_END);
  usertest::Pump();
  // Selected() finds the lowest index, so 4999 also proves that item 1 lost its selection.
  EXPECT_EQ(Selected(), 4999);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 4999, LVIS_FOCUSED), LVIS_FOCUSED);
  int top = static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
  EXPECT_GT(top, 4900);
  Paint();
  EXPECT_TRUE(asked.count({4999, 1}));
  EXPECT_FALSE(asked.count({0, 0}));

  LVITEMW st{};
  // The mask limits the change to the selection bit, and 4999 stays selected, which makes two.
  st.stateMask = LVIS_SELECTED;
  st.state = LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, 7, reinterpret_cast<LPARAM>(&st));
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);
  // Growing keeps it; shrinking drops the items beyond the new count.
  SendMessageW(list, LVM_SETITEMCOUNT, 6000, LVSICF_NOINVALIDATEALL);
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);
  // Item 4999 lies beyond the new last index 99 and drops out, while 7 stays. The top index was
  // above 4900, so the list must also scroll back into range.
  SendMessageW(list, LVM_SETITEMCOUNT, 100, 0);
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  EXPECT_EQ(Selected(), 7);
  EXPECT_LT(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 100);
  Paint();
  for (const auto& a : asked)
    EXPECT_LT(a.first, 100);
}

}  // namespace
