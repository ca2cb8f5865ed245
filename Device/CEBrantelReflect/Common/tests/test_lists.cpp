// The measurement list: its heights by item count, the items and the
// selection copied from the combo box, choosing by keys and double click,
// the extra "Другое..." entry, and a tap on the owner that closes the list
// without reaching the owner.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "data/test_resources.h"
#include "devui/MeasListDialog.h"
#include "devui/TraceToolkitResources.h"
#include "standin/InputInjector.h"

namespace {

using win::user::InputInjector;

using CScriptedList = TimerScriptedDialog<CMeasListDialog>;

// Counts the left-button presses that arrive through its own message map. The list runs modally
// over this window, so a tap passed on by the list would show up in taps.
class COwnerDialog : public CDialog {
public:
  COwnerDialog() : CDialog(IDD_TEST_PLAIN, nullptr) {}
  int taps = 0;

protected:
  void OnLButtonDown(UINT, CPoint) { ++taps; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COwnerDialog, CDialog)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class ListTest : public ToolkitTest {
protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
    // Created modeless, so the owner stays open while the list runs its own modal loop. A failed
    // assertion here makes gtest skip the test body, so combo_ is not used unset.
    ASSERT_TRUE(owner_.Create(IDD_TEST_PLAIN, nullptr));
    owner_.MoveWindow(0, 0, 320, 240);
    owner_.ShowWindow(SW_SHOW);
    combo_ = static_cast<CComboBox*>(owner_.GetDlgItem(IDC_TEST_COMBO));
  }
  void TearDown() override
  {
    owner_.DestroyWindow();
    ToolkitTest::TearDown();
  }
  // Rebuilds the combo from empty, because one test fills it several times. Each text doubles the
  // previous one: Fill(4) gives 10, 20, 40 and 80 ns. The count has to stay small enough for the
  // shift to fit an int.
  void Fill(int count)
  {
    combo_->ResetContent();
    for (int i = 0; i < count; ++i) {
      CString text;
      text.Format(u"%d ns", 10 << i);
      combo_->AddString(text);
    }
  }
  static CRect WindowRectOf(HWND window)
  {
    CRect r;
    ::GetWindowRect(window, &r);
    return r;
  }
  COwnerDialog owner_;
  CComboBox* combo_ = nullptr;
};

TEST_F(ListTest, TheHeightFollowsTheItemCount)
{
  // From two to four items each row adds 19 to both heights, and the window stays 3 taller than
  // the list: 35 and 38, 54 and 57, 73 and 76. One item breaks the pattern with 12 and 26, where
  // the step would give 16 and 19.
  struct Case {
    int items;
    int windowHeight;  // 0: the template's
    int listHeight;    // 0: the template's
  } cases[] = {{3, 57, 54}, {1, 26, 12}, {2, 38, 35}, {4, 76, 73}, {7, 0, 0}, {5, 0, 0}};
  // These live outside the loop: the 7-item case records the sizes while they are still 0, and the
  // 5-item case is compared with them. The order of those two rows can change, but both are needed
  // for the comparison.
  int templateWindow = 0;
  int templateList = 0;
  for (const Case& c : cases) {
    Fill(c.items);
    CScriptedList list(&owner_, combo_, 40, 30, 0);
    InputInjector input;
    CRect window, box;
    int count = -1;
    CString first;
    // The measurements are copied into locals from inside the modal loop, because the list's
    // window is gone once DoModal returns.
    list.steps = {[&] {
      window = WindowRectOf(list.m_hWnd);
      CListBox* items = static_cast<CListBox*>(list.GetDlgItem(IDC_MEAS_LIST));
      box = WindowRectOf(items->m_hWnd);
      count = items->GetCount();
      items->GetText(0, first);
      if (c.items == 3)
        SaveWindowPicture(list.m_hWnd, "meas_list_3.png");
      input.Key(VK_ESCAPE);
    }};
    EXPECT_EQ(list.DoModal(), CMeasListDialog::Left) << c.items;
    EXPECT_EQ(window.left, 40);
    EXPECT_EQ(window.top, 30);
    EXPECT_EQ(count, c.items);
    EXPECT_EQ(first, CString(u"10 ns"));
    if (c.windowHeight != 0) {
      EXPECT_EQ(window.Height(), c.windowHeight) << c.items;
      EXPECT_EQ(box.Height(), c.listHeight) << c.items;
    } else if (templateWindow == 0) {
      templateWindow = window.Height();
      templateList = box.Height();
      EXPECT_GT(templateWindow, 57) << "the template's height: the list scrolls";
    } else {
      EXPECT_EQ(window.Height(), templateWindow);
      EXPECT_EQ(box.Height(), templateList);
    }
  }
}

TEST_F(ListTest, KeysChooseTheSelectedEntryAndEscapeLeaves)
{
  // The field chosen is compared for rows that expect Chosen; in the Escape row it is not read.
  struct Case {
    const char* what;
    std::vector<BYTE> keys;
    bool offerOther;
    INT_PTR result;
    int chosen;
  } cases[] = {
      {"Enter on the initial selection", {VK_RETURN}, false, CMeasListDialog::Chosen, 2},
      {"Down, Space", {VK_DOWN, VK_SPACE}, false, CMeasListDialog::Chosen, 3},
      {"Escape", {VK_DOWN, VK_ESCAPE}, false, CMeasListDialog::Left, 0},
      {"the extra entry after the four items", {VK_DOWN, VK_DOWN, VK_RETURN}, true, CMeasListDialog::Chosen, 4},
  };
  for (const Case& c : cases) {
    Fill(4);
    // The selection starts at index 2, so one Down gives 3. With the extra entry appended at index
    // 4, two Downs reach it.
    CScriptedList list(&owner_, combo_, 0, 0, 2, c.offerOther);
    InputInjector input;
    CString last;
    // The last row is read in a step of its own ahead of the keys, since a key may close the list.
    list.steps.push_back([&] {
      CListBox* items = static_cast<CListBox*>(list.GetDlgItem(IDC_MEAS_LIST));
      items->GetText(items->GetCount() - 1, last);
    });
    // One step per key. The key is captured by value because the loop variable is gone when
    // DoModal runs the steps.
    for (BYTE key : c.keys)
      list.steps.push_back([&input, key] { input.Key(key); });
    EXPECT_EQ(list.DoModal(), c.result) << c.what;
    if (c.result == CMeasListDialog::Chosen) {
      EXPECT_EQ(list.chosen, c.chosen) << c.what;
    }
    EXPECT_EQ(last, CString(c.offerOther ? u"Другое..." : u"80 ns")) << c.what;
    EXPECT_EQ(list.m_hWnd, nullptr) << "destroyed before DoModal returns";
  }
}

TEST_F(ListTest, ADoubleClickChoosesAndATapOnTheOwnerLeavesUnseenByIt)
{
  Fill(3);
  {
    CScriptedList list(&owner_, combo_, 10, 10, 0);
    InputInjector input;
    list.steps = {[&] {
      CListBox* items = static_cast<CListBox*>(list.GetDlgItem(IDC_MEAS_LIST));
      CRect row;
      // The row's rectangle is in the list box's client coordinates, while the injector is given a
      // screen point, hence the conversion.
      items->GetItemRect(1, &row);
      POINT p = row.CenterPoint();
      items->ClientToScreen(&p);
      input.DoubleClick(p);
    }};
    EXPECT_EQ(list.DoModal(), CMeasListDialog::Chosen);
    EXPECT_EQ(list.chosen, 1);
  }
  {
    CScriptedList list(&owner_, combo_, 10, 10, 0);
    InputInjector input;
    // The list opens at 10, 10 and three items make it 57 high, so y = 200 lies below it but still
    // inside the 320 by 240 owner.
    list.steps = {[&] { input.Click(InputInjector::ClientPoint(owner_.m_hWnd, 250, 200)); }};
    EXPECT_EQ(list.DoModal(), CMeasListDialog::Left);
    // Drains the queue first, so a tap that reached the owner late would still be counted.
    PumpUntilIdle();
    EXPECT_EQ(owner_.taps, 0) << "the tap is swallowed";
  }
}

}  // namespace
