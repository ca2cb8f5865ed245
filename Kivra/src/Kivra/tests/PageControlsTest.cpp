// The controls of the property pages on a page window of their own: values
// of several files, the multiple-values placeholder around the focus, the
// changes reported to the sheet and the table's cells.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Kivra/impl/ComboBox.h"
#include "Kivra/impl/EditBox.h"
#include "Kivra/impl/PropertyDialog.h"
#include "Kivra/impl/Table.h"
#include "win/commctrl.h"
#include "win/user.h"
#include "win/userctl.h"

namespace {

// Puts the page controls on real windows and follows a change all the way through. A control
// notifies its parent page with WM_COMMAND, pageProc hands that to the dialog, the control takes
// the new value, and the sheet receives PSM_CHANGED, which is counted here. The window procedures
// are plain functions, so the counter and the dialog pointer are globals that SetUp and TearDown
// must set for each test. Controls are added to the dialog first and tied to their windows by
// initControls, and only after that do messages matter.
int g_Changed = 0;
// Null while the windows are being created and destroyed, so notifications sent in those phases go
// to the default procedure.
PropertyDialog* g_Dialog = nullptr;

LRESULT CALLBACK sheetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == PSM_CHANGED)
    ++g_Changed;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// lParam is the control's window for a notification and 0 for a menu or accelerator, so only
// notifications of controls reach the dialog.
LRESULT CALLBACK pageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_COMMAND && lParam && g_Dialog)
    return g_Dialog->onCommand(hwnd, wParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The ids also set the layout: child places a control at 10 + 30 * (id - 10), so kTable, 13, lies
// at y = 100. New ids should continue from here or the rows will overlap or leave the page.
constexpr int kEdit = 10, kCombo = 11, kReadOnly = 12, kTable = 13, kOther = 14;

// A sheet window with one page on it, holding a window for each id. gtest builds a new fixture for
// each test, so dialog_ starts without controls.
class PageControlsTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The list view class has to exist before the table window is created from it.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    // One structure serves for both classes, with only the procedure and the name replaced. The
    // classes are not unregistered, so a later test in the same process finds them already there
    // and the results are not looked at.
    wc.lpfnWndProc = sheetProc;
    wc.lpszClassName = u"TestSheet";
    RegisterClassExW(&wc);
    wc.lpfnWndProc = pageProc;
    wc.lpszClassName = u"TestPage";
    RegisterClassExW(&wc);
    sheet_ = CreateWindowExW(0, u"TestSheet", u"sheet", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
    page_ =
        CreateWindowExW(0, u"TestPage", u"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, sheet_, nullptr, nullptr, nullptr);
    child(u"Edit", kEdit, ES_AUTOHSCROLL);
    child(u"ComboBox", kCombo, CBS_DROPDOWNLIST | WS_VSCROLL);
    child(u"Edit", kReadOnly, ES_AUTOHSCROLL);
    child(WC_LISTVIEWW, kTable, LVS_REPORT);
    child(u"Edit", kOther, ES_AUTOHSCROLL);
    // Reset after the child windows are created, so nothing sent during their creation is counted.
    g_Changed = 0;
    g_Dialog = &dialog_;
  }
  void TearDown() override
  {
    // Cleared before the windows go, so that messages sent while they are destroyed cannot reach
    // the dialog. Destroying the sheet takes the page and its controls with it.
    g_Dialog = nullptr;
    DestroyWindow(sheet_);
  }
  void child(const char16_t* kind, int id, DWORD style)
  {
    // For a child window the menu parameter carries the control id. It is widened to pointer size
    // before the cast.
    CreateWindowExW(0, kind, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10 + 30 * (id - 10), 200, 24, page_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  HWND item(int id) const { return GetDlgItem(page_, id); }
  std::u16string text(int id) const
  {
    HWND w = item(id);
    // One character more than the length leaves room for the terminator, and the resize to the
    // returned count drops it again. For "A" the buffer is 2 long and the result 1.
    std::u16string t(static_cast<size_t>(GetWindowTextLengthW(w)) + 1, u'\0');
    t.resize(static_cast<size_t>(GetWindowTextW(w, t.data(), static_cast<int>(t.size()))));
    return t;
  }
  LRESULT count(int id) const { return SendMessageW(item(id), CB_GETCOUNT, 0, 0); }
  template <class T>
  T* add(std::unique_ptr<T> control)
  {
    // The dialog receives ownership and the test goes on with a bare pointer, so it must not
    // delete the control. The cast back is exact because the object was passed in as a T.
    return static_cast<T*>(dialog_.addControl(std::move(control)));
  }

  PropertyDialog dialog_;
  HWND sheet_ = nullptr;
  HWND page_ = nullptr;
};

TEST_F(PageControlsTest, ValuesOfSeveralFiles)
{
  struct Case {
    std::vector<std::u16string> values;
    std::u16string shown;
    bool multiple;
  };
  // The first row ends with the value it began with and must still count as multiple, so one
  // difference is enough. Two empty values agree with each other and are not multiple.
  const Case cases[] = {
      {{u"A", u"B", u"A"}, u"<Multiple values>", true},
      {{u"A", u"A", u"A"}, u"A", false},
      {{u"A"}, u"A", false},
      {{u"", u""}, u"", false},
      {{u"A", u"a"}, u"<Multiple values>", true},  // letter case counts
  };
  for (const Case& c : cases) {
    // No window is involved in this test; both controls work out their text from the values alone.
    EditBox edit(201, 1, false);
    ComboBox combo(201, 2, false);
    combo.addItem(u"A");
    combo.addItem(u"B");
    // Five calls leave the four items A, B, the empty one and a, the size checked below. Items are
    // added before values, because the combo box accepts only values it has as items.
    combo.addItem(u"A");  // no duplicates
    combo.addItem(u"");
    combo.addItem(u"a");
    for (const auto& v : c.values) {
      edit.addValue(v);
      combo.addValue(v);
    }
    EXPECT_EQ(edit.getText(), c.shown);
    EXPECT_EQ(edit.isMultiple(), c.multiple);
    EXPECT_EQ(combo.getText(), c.shown);
    EXPECT_EQ(combo.getItems().size(), 4u);
  }
  // A value none of the items is ignored; none accepted leaves no selection.
  ComboBox combo(201, 2, false);
  combo.addItem(u"as-built");
  combo.addValue(u"G.999");
  EXPECT_EQ(combo.getText(), u"");
  EXPECT_TRUE(combo.hasNoValueYet());
  // The refused value left no trace: had it counted, this second value would give the
  // multiple-values text.
  combo.addValue(u"as-built");
  EXPECT_EQ(combo.getText(), u"as-built");
}

TEST_F(PageControlsTest, MultipleValuedEditEmptiesOnFocusAndReportsTyping)
{
  EditBox* edit = add(std::make_unique<EditBox>(201, kEdit, false));
  edit->addValue(u"A");
  edit->addValue(u"B");
  dialog_.initControls(page_);
  EXPECT_EQ(text(kEdit), u"<Multiple values>");
  EXPECT_EQ(g_Changed, 0);  // the text set at init reaches no handler
  // Taking the focus clears the placeholder to make room for typing. That is a text change too,
  // but it must not be reported to the sheet as an edit.
  SetFocus(item(kEdit));
  EXPECT_EQ(text(kEdit), u"");
  EXPECT_EQ(g_Changed, 0);
  SetWindowTextW(item(kEdit), u"typed");
  EXPECT_EQ(g_Changed, 1);
  EXPECT_TRUE(edit->isChanged());
  // Being multiple describes the values of the files, so it stays true after an edit. isChanged is
  // what tells that something was entered.
  EXPECT_TRUE(edit->isMultiple());
  SetFocus(item(kOther));
  EXPECT_EQ(text(kEdit), u"<Multiple values>");
  EXPECT_EQ(edit->getText(), u"<Multiple values>");
}

TEST_F(PageControlsTest, LongTextIsKeptWholeAndReadOnlyFieldsIgnoreEverything)
{
  EditBox* edit = add(std::make_unique<EditBox>(201, kEdit, false));
  EditBox* readOnly = add(std::make_unique<EditBox>(201, kReadOnly, true));
  edit->addValue(u"short");
  readOnly->addValue(u"fixed");
  dialog_.initControls(page_);
  // The window was created without ES_READONLY, so the style must have been added by initControls.
  EXPECT_NE(GetWindowLongW(item(kReadOnly), GWL_STYLE) & ES_READONLY, 0);
  const std::u16string longText(1500, u'x');
  SetWindowTextW(item(kEdit), longText.c_str());
  EXPECT_EQ(edit->getText().size(), 1500u);
  EXPECT_EQ(g_Changed, 1);
  // The same text again is no change.
  SetWindowTextW(item(kEdit), longText.c_str());
  EXPECT_EQ(g_Changed, 1);

  // The text of a read-only edit window can still be set by program. Focus in, new text and focus
  // out together must neither report a change nor alter the control's value.
  SetFocus(item(kReadOnly));
  SetWindowTextW(item(kReadOnly), u"changed");
  SetFocus(item(kOther));
  EXPECT_EQ(g_Changed, 1);
  EXPECT_FALSE(readOnly->isChanged());
  EXPECT_EQ(readOnly->getText(), u"fixed");
  // Codes 0 and 1 and unknown ids are not handled.
  EXPECT_EQ(dialog_.onCommand(page_, MAKEWPARAM(kEdit, 0)), 1);
  // onCommand returns 1 for what it leaves alone and 0 for what it handled. The low word is the
  // control id and the high word the code; id 99 was not added to this dialog.
  EXPECT_EQ(dialog_.onCommand(page_, MAKEWPARAM(kEdit, 1)), 1);
  EXPECT_EQ(dialog_.onCommand(page_, MAKEWPARAM(99, EN_CHANGE)), 1);
  EXPECT_EQ(dialog_.onCommand(page_, MAKEWPARAM(kEdit, EN_CHANGE)), 0);
}

TEST_F(PageControlsTest, MultipleValuedComboHidesThePlaceholderWhileFocused)
{
  ComboBox* combo = add(std::make_unique<ComboBox>(201, kCombo, false));
  for (const char16_t* item : {u"as-built", u"as-repaired", u"other"})
    combo->addItem(item);
  combo->addValue(u"as-built");
  combo->addValue(u"other");
  dialog_.initControls(page_);
  // Three items and the placeholder, which is an entry of the list itself while the box lacks the
  // focus.
  EXPECT_EQ(count(kCombo), 4);
  EXPECT_EQ(text(kCombo), u"<Multiple values>");
  EXPECT_TRUE(IsWindowEnabled(item(kCombo)));
  // The second round shows that the placeholder is taken out and put back each time without piling
  // up.
  for (int round = 0; round < 2; ++round) {
    SetFocus(item(kCombo));
    EXPECT_EQ(count(kCombo), 3);
    SetFocus(item(kOther));
    EXPECT_EQ(count(kCombo), 4);
    EXPECT_EQ(text(kCombo), u"<Multiple values>");
  }
  EXPECT_EQ(g_Changed, 0);
  // Picking an item is a change; picking it again is none.
  SetFocus(item(kCombo));
  // CB_SETCURSEL sends no notification to the parent, so the message a user's pick would cause is
  // sent by hand. The placeholder is hidden at this point, so index 1 is "as-repaired".
  SendMessageW(item(kCombo), CB_SETCURSEL, 1, 0);
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(kCombo, CBN_SELENDOK), reinterpret_cast<LPARAM>(item(kCombo)));
  EXPECT_EQ(g_Changed, 1);
  EXPECT_TRUE(combo->isChanged());
  // The selection is the same as at the last report, so the count stays at 1.
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(kCombo, CBN_SELENDOK), reinterpret_cast<LPARAM>(item(kCombo)));
  EXPECT_EQ(g_Changed, 1);
  EXPECT_TRUE(combo->isMultiple());
}

TEST_F(PageControlsTest, ReadOnlyComboIsShownDisabledAndTableFillsItsCells)
{
  ComboBox* combo = add(std::make_unique<ComboBox>(201, kCombo, true));
  combo->addItem(u"one");
  combo->addValue(u"one");
  Table* table = add(std::make_unique<Table>(203, kTable, true));
  table->setColumns({u"#", u"", u"Distance, km", u"Reflectance, dB", u"Splice loss, dB", u"OF loss dB/km"});
  const int32_t widths[] = {20, 20, 60, 70, 70, 70};
  // The count must match both the array and the columns set above.
  table->setColumnWidths(widths, 6);
  table->addRow({u"0", u"R", u"0.0000", u"-45.000", u"", u""});
  table->addRow({u"1", u"S", u"1.2345", u"", u"0.120", u"0.330"});
  // A control of another page is skipped.
  add(std::make_unique<EditBox>(202, 99, false));
  dialog_.initControls(page_);
  EXPECT_FALSE(IsWindowEnabled(item(kCombo)));
  EXPECT_EQ(text(kCombo), u"one");
  HWND list = item(kTable);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
  // The row goes in wParam and the column in iSubItem. The buffer has room for 63 characters and a
  // terminator, and starts zeroed, so a cell that gives nothing reads as empty.
  auto cell = [&](int row, int column) {
    WCHAR buffer[64] = {};
    LVITEMW lv = {};
    lv.iSubItem = column;
    lv.pszText = buffer;
    lv.cchTextMax = 64;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&lv));
    return std::u16string(buffer);
  };
  EXPECT_EQ(cell(0, 0), u"0");
  EXPECT_EQ(cell(0, 3), u"-45.000");
  EXPECT_EQ(cell(1, 2), u"1.2345");
  EXPECT_EQ(cell(1, 5), u"0.330");
  for (int column = 0; column < 6; ++column) {
    WCHAR title[32] = {};
    LVCOLUMNW info = {};
    info.mask = LVCF_TEXT | LVCF_WIDTH;
    info.pszText = title;
    info.cchTextMax = 32;
    // For the text part the caller has to supply the buffer and its size, set just above. The
    // width comes back in cx and must be the one given to setColumnWidths.
    ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ(info.cx, widths[column]) << column;
  }
}

}  // namespace
