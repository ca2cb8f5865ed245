// Number entry: the fixed-width form of a value, the value dialog's keys,
// the numeric edit's clamping and the keypad's modes and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "devui/ChangeValueDialog.h"
#include "devui/NumKeypad.h"
#include "devui/NumericalValueEdit.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"
#include "standin/InputInjector.h"

namespace {

class EntryTest : public ToolkitTest {};

TEST(FixedWidthValue, PlacesFollowTheLimits)
{
  // One row of the table: a value with its decimals and limits, and the text expected for it.
  struct Case {
    double value;
    int digits;
    double minimum;
    double maximum;
    bool editWidth;
    const char16_t* text;
  };
  // The limits, not the value, set the width: 100 needs three integer places, so 5 with one
  // decimal reads 005.0. Limits on both sides of zero give a positive value a plus sign, hence +03
  // for -10 to 10, whereas 0 to 9 needs one place and no sign.
  const Case cases[] = {
      {5, 1, 0, 100, false, u"005.0"},
      {3, 0, -10, 10, false, u"+03"},
      {-3, 0, -10, 10, false, u"-03"},
      {-7, 0, -20, -5, false, u"-07"},
      // Limits of 0: one integer place (log10 of 0 is not a number of places).
      {0, 2, 0, 0, false, u"0.00"},
      {7, 0, 0, 9, false, u"7"},
      // The edit's form adds a place, except for whole numbers to 999.
      {7, 0, 0, 999, true, u"007"},
      {7, 0, 0, 99, true, u"007"},
      {1.5, 2, 0, 10, true, u"01.50"},
      {1.55, 4, 1.4, 1.6, false, u"1.5500"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFixedWidthValue(c.value, c.digits, c.minimum, c.maximum, c.editWidth), CString(c.text))
        << c.value << " " << c.digits << " " << c.minimum << ".." << c.maximum;
}

using CScriptedValueDialog = ScriptedDialog<CChangeValueDialog>;

// What one run of the value dialog left behind. texts and selections run in parallel: element 0 is
// the state before the first key, element i the state after key i. A key that closes the dialog
// leaves no entry of its own.
struct ValueRun {
  INT_PTR result = 0;
  double value = 0;
  std::vector<CString> texts;  // the edit after each key
  std::vector<int> selections;
  // Set by the last step, so it stays false when one of the keys has closed the dialog.
  bool stayedOpen = false;
};

// Enter, then the range message it opens is read and closed.
constexpr BYTE kEnterPastMessage = 0xFF;
// Like the constant above, a marker in a key list and not a key code: RunKeypad turns it into a
// space with the message timer running. RunValueDialog knows just the Enter marker and would
// inject this one as it stands.
constexpr BYTE kSpacePastMessage = 0xFE;

// These variables are global because a timer callback gets no pointer to the test. lastMessage is
// emptied before each key that expects a box; ownerText keeps its content until the next box is
// read.
CString lastMessage;
// The owner's text when the box came, read from this control.
UINT ownerTextId = 0;
CString ownerText;
// Escape to the owner once the box is closed.
bool escapeAfterBox = false;

// Runs in whatever modal loop is waiting: reads and closes the box.
void CALLBACK CloseMessageBox(HWND, UINT, UINT_PTR timer, DWORD)
{
  // The box is recognised by its title. While it does not exist or is not visible yet, the timer
  // is left running and the next tick looks again.
  HWND box = ::FindWindowW(nullptr, u"!");
  if (box == nullptr || !::IsWindowVisible(box))
    return;
  ::KillTimer(nullptr, timer);
  char16_t text[256] = {};
  ::GetDlgItemTextW(box, IDC_MESSAGE_TEXT, text, 256);
  lastMessage = text;
  // The box's owner is the dialog under test; ownerTextId has to name one of its controls before
  // the key is pressed.
  HWND owner = ::GetWindow(box, GW_OWNER);
  ::GetDlgItemTextW(owner, ownerTextId, text, 256);
  ownerText = text;
  ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  // Posted after the box's IDOK, so it stands behind it in the queue and reaches the owner once
  // the box has been told to close.
  if (escapeAfterBox)
    ::PostMessageW(owner, WM_KEYDOWN, VK_ESCAPE, 0);
}

// The timer has to be started before the key: the box runs a modal loop of its own, and the script
// cannot take its next step until something inside that loop closes it.
void PressPastMessage(win::user::InputInjector& input, BYTE key)
{
  // Emptied first, so that a message left from an earlier run cannot pass for this one's.
  lastMessage.Empty();
  ::SetTimer(nullptr, 0, 20, &CloseMessageBox);
  input.Key(key);
}

// Each key is pressed in its own step; Escape ends what stays open.
ValueRun RunValueDialog(double minimum, double maximum, int digits, double value, const std::vector<BYTE>& keys)
{
  CScriptedValueDialog dialog(nullptr);
  // The value and its limits have to be in place before DoModal, which creates the controls that
  // show them.
  dialog.Setup(CString(u"L = "), value, static_cast<int8_t>(digits), minimum, maximum);
  ValueRun run;
  win::user::InputInjector input;
  // Shared by all the recording steps. It notes the edit's text and the start of its selection,
  // which is the index of the character the arrow keys work on.
  const auto record = [&] {
    CString text;
    dialog.GetDlgItemText(IDC_CHANGE_VALUE_EDIT, text);
    run.texts.push_back(text);
    int start = 0;
    int end = 0;
    static_cast<CEdit*>(dialog.GetDlgItem(IDC_CHANGE_VALUE_EDIT))->GetSel(start, end);
    run.selections.push_back(start);
  };
  dialog.steps.push_back(record);
  for (BYTE key : keys)
    dialog.steps.push_back([&, key] {
      // The marker is tested first, because it must not reach the injector as a key.
      if (key == kEnterPastMessage)
        PressPastMessage(input, VK_RETURN);
      else
        input.Key(key);
    });
  // A record after every key: interleave.
  std::vector<std::function<void()>> steps{dialog.steps[0]};
  // Two keys K1 and K2 become record, K1, record, K2, record, so n keys give n + 1 records.
  // Keeping key and record in separate steps lets the key's messages be handled before the edit is
  // read.
  for (size_t i = 1; i < dialog.steps.size(); ++i) {
    steps.push_back(dialog.steps[i]);
    steps.push_back(record);
  }
  // Reached only while the dialog is still open. Without this Escape, a run whose keys do not
  // close the dialog would never return from DoModal.
  steps.push_back([&] {
    run.stayedOpen = true;
    input.Key(VK_ESCAPE);
  });
  dialog.steps = steps;
  run.result = dialog.DoModal();
  run.value = dialog.GetValue();
  return run;
}

TEST_F(EntryTest, ValueDialogKeysTurnAndMoveTheSelection)
{
  // The two lists hold one entry more than keys, for the state before the first key.
  struct Case {
    const char* name;
    double minimum, maximum;
    int digits;
    double value;
    std::vector<BYTE> keys;
    std::vector<const char16_t*> texts;  // initial, then after each key
    std::vector<int> selections;
  };
  // In 005.0 the selection starts on the last digit, index 4; Left passes over the point at 3 and
  // lands on 2. Up and Down turn that one character without a carry: 009.0 becomes 000.0, not
  // 010.0. In +03 index 0 is the sign, and both keys swap it; in -07 Left stops at 1, where Up
  // makes -17.
  const Case cases[] = {
      {"down wraps 0 to 9", 0, 100, 1, 5, {VK_DOWN}, {u"005.0", u"005.9"}, {4, 4}},
      {"right at the end stays, left skips the point",
       0,
       100,
       1,
       5,
       {VK_RIGHT, VK_LEFT, VK_UP, VK_UP, VK_UP, VK_UP, VK_UP},
       {u"005.0", u"005.0", u"005.0", u"006.0", u"007.0", u"008.0", u"009.0", u"000.0"},
       {4, 4, 2, 2, 2, 2, 2, 2}},
      {"right skips the point", 0, 100, 1, 5, {VK_LEFT, VK_RIGHT}, {u"005.0", u"005.0", u"005.0"}, {4, 2, 4}},
      {"both signs: the sign turns",
       -10,
       10,
       0,
       3,
       {VK_LEFT, VK_LEFT, VK_UP, VK_DOWN},
       {u"+03", u"+03", u"+03", u"-03", u"+03"},
       {2, 1, 0, 0, 0}},
      {"negative only: the sign is never selected",
       -20,
       -5,
       0,
       -7,
       {VK_LEFT, VK_LEFT, VK_UP},
       {u"-07", u"-07", u"-07", u"-17"},
       {2, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ValueRun run = RunValueDialog(c.minimum, c.maximum, c.digits, c.value, c.keys);
    // Guards the indexing below. It also shows that no key closed the dialog, since its record
    // would then be missing.
    ASSERT_EQ(run.texts.size(), c.texts.size());
    for (size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(run.texts[i], CString(c.texts[i])) << "after key " << i;
      EXPECT_EQ(run.selections[i], c.selections[i]) << "after key " << i;
    }
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_EQ(run.value, c.value) << "Escape keeps the initial value";
  }
}

TEST_F(EntryTest, ValueDialogAcceptsWithinTheLimitsAndExplainsOutside)
{
  // Space, Enter and Down-then-Enter within the limits.
  EXPECT_EQ(RunValueDialog(0, 100, 1, 5, {VK_DOWN, VK_SPACE}).value, 5.9);
  // From the 3 in +03 two steps left reach the sign, Up turns it to minus, and Enter takes -03 as
  // -3.
  const ValueRun entered = RunValueDialog(-10, 10, 0, 3, {VK_LEFT, VK_LEFT, VK_UP, VK_RETURN});
  EXPECT_EQ(entered.result, IDOK);
  EXPECT_EQ(entered.value, -3);
  // 105.0 is outside 0..100: the message, and the dialog stays with the
  // selection where it was; Escape then keeps the initial value.
  ownerTextId = IDC_CHANGE_VALUE_EDIT;
  // Three steps left from index 4 go to 2, 1 and 0, and Up turns the leading 0 into 1: 005.0
  // becomes 105.0.
  const ValueRun outside = RunValueDialog(0, 100, 1, 5, {VK_LEFT, VK_LEFT, VK_LEFT, VK_UP, kEnterPastMessage});
  EXPECT_TRUE(outside.stayedOpen);
  EXPECT_EQ(outside.texts.back(), CString(u"105.0"));
  EXPECT_EQ(outside.selections.back(), 0);
  EXPECT_EQ(lastMessage, CString(u"The value must lie within: \n0.0...100.0."));
  EXPECT_EQ(outside.result, IDCANCEL);
  EXPECT_EQ(outside.value, 5);
}

// Typed characters replace the selected one and go on after it: a text
// that is a number only in its beginning is no number, and Enter explains
// the range instead of taking the beginning.
TEST_F(EntryTest, ValueDialogTakesOnlyAWholeNumber)
{
  struct Case {
    const char* name;
    std::vector<BYTE> keys;
    const char16_t* text;  // before Enter
    bool accepted;
    double value;
  };
  // The pre-filled text is +01.25 with its last digit selected. The first typed character replaces
  // that 5, and the rest follow it: a minus and 10.5 give +01.2-10.5. The last case needs six
  // Backspaces because the text has six characters, sign and point included.
  const Case cases[] = {
      {"typed after the pre-filled value", {VK_OEM_MINUS, '1', '0', VK_OEM_PERIOD, '5'}, u"+01.2-10.5", false, 0},
      {"a trailing point and digit", {VK_OEM_PERIOD, '5'}, u"+01.2.5", false, 0},
      {"the last digit typed over", {'7'}, u"+01.27", true, 1.27},
      {"erased and typed anew",
       {VK_BACK, VK_BACK, VK_BACK, VK_BACK, VK_BACK, VK_BACK, VK_OEM_MINUS, '1', '0', VK_OEM_PERIOD, '5'},
       u"-10.5",
       true,
       -10.5},
  };
  ownerTextId = IDC_CHANGE_VALUE_EDIT;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> keys = c.keys;
    keys.push_back(kEnterPastMessage);
    const ValueRun run = RunValueDialog(-99, 99, 2, 1.25, keys);
    // A refused Enter leaves one more record than an accepted one, which closes the dialog before
    // its record. Both leave more than c.keys.size(), so the index used below exists.
    ASSERT_GT(run.texts.size(), c.keys.size());
    EXPECT_EQ(run.texts.front(), CString(u"+01.25"));
    // With the initial state at index 0, this index is the state after the last typed key, just
    // before Enter.
    EXPECT_EQ(run.texts[c.keys.size()], CString(c.text)) << "after the last typed key";
    EXPECT_EQ(run.result, c.accepted ? IDOK : IDCANCEL);
    EXPECT_EQ(run.stayedOpen, !c.accepted);
    EXPECT_EQ(run.value, c.accepted ? c.value : 1.25) << "a refused text keeps the initial value";
    if (!c.accepted) {
      EXPECT_EQ(lastMessage, CString(u"The value must lie within: \n-99.00...99.00."));
    }
  }
}

TEST_F(EntryTest, ATapOnTheValueDialogAccepts)
{
  CScriptedValueDialog dialog(nullptr);
  dialog.Setup(CString(u"L = "), 42, 0, 0, 100);
  win::user::InputInjector input;
  dialog.steps.push_back([&] { input.Click(CentreOf(dialog.m_hWnd)); });
  // Runs if the tap did not close the dialog: the result is then IDCANCEL, and the test fails
  // instead of hanging.
  dialog.steps.push_back([&] { input.Key(VK_ESCAPE); });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetValue(), 42);
}

TEST_F(EntryTest, NumericEditClampsAndShowsItsForm)
{
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, u"Static", u"", WS_POPUP, CRect(0, 0, 200, 60), nullptr, 0));
  CNumericalValueEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(4, 4, 100, 24), &parent, 1));
  edit.SetLimits(0, 100);
  edit.SetPrecision(1);
  struct Case {
    double set;
    bool fixedWidth;
    double stored;
    const char16_t* shown;
  };
  // Clamping changes the stored value, while rounding touches just the text: 150 is stored as 100,
  // but 42.25 stays 42.25 and is shown as 42.2.
  const Case cases[] = {
      {150, false, 100, u"100.0"},
      {-3, false, 0, u"0.0"},
      {42.25, false, 42.25, u"42.2"},
      {7, true, 7, u"007.0"},
  };
  for (const Case& c : cases) {
    edit.SetFixedWidth(c.fixedWidth);
    edit.SetValue(c.set);
    EXPECT_EQ(edit.GetValue(), c.stored);
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(c.shown)) << c.set;
  }
  // The last case has left the fixed-width form switched on, which is why 7 within 0 to 999 shows
  // as 007 here.
  edit.SetLimits(0, 999);
  edit.SetPrecision(0);
  edit.SetValue(7);
  CString fibre;
  edit.GetWindowText(fibre);
  EXPECT_EQ(fibre, CString(u"007"));
  edit.DestroyWindow();
  parent.DestroyWindow();
}

// --- keypad ---

using CScriptedKeypad = ScriptedDialog<CNumKeypad>;

// The state of the keypad after all keys. Everything except result and value is filled by the last
// step, so these members mean something only when stayedOpen is true.
struct KeypadRun {
  INT_PTR result = 0;
  double value = 0;
  CString text;
  bool valueMode = false;
  int focusId = 0;
  bool stayedOpen = false;
  CRect window;
  CRect hint;
};

// The keypad's counterpart of RunValueDialog, with one record after the last key instead of one
// after each.
KeypadRun RunKeypad(double lower, double upper, int digits, double value, const std::vector<BYTE>& keys)
{
  CScriptedKeypad keypad(nullptr);
  keypad.Setup(CString(u"BC = "), value, static_cast<int8_t>(digits), lower, upper);
  KeypadRun run;
  win::user::InputInjector input;
  for (BYTE key : keys)
    keypad.steps.push_back([&, key] {
      if (key == kSpacePastMessage)
        PressPastMessage(input, VK_SPACE);
      else
        input.Key(key);
    });
  keypad.steps.push_back([&] {
    keypad.GetDlgItemText(IDC_KEYPAD_VALUE, run.text);
    run.valueMode = keypad.IsValueMode();
    run.focusId = ::GetDlgCtrlID(::GetFocus());
    run.stayedOpen = true;
    // Both rectangles are in screen coordinates, so they can be compared with each other and with
    // the screen.
    keypad.GetWindowRect(&run.window);
    keypad.GetDlgItem(IDC_KEYPAD_HINT)->GetWindowRect(&run.hint);
    input.Key(VK_ESCAPE);
  });
  run.result = keypad.DoModal();
  run.value = keypad.GetValue();
  return run;
}

// The key that the case names below call SEL.
constexpr BYTE kSel = VK_RETURN;

TEST_F(EntryTest, KeypadKeySequences)
{
  struct Case {
    const char* name;
    double lower, upper;
    int digits;
    double value;
    std::vector<BYTE> keys;
    const char16_t* text;
    bool valueMode;
    int focusId;
  };
  // SEL in the value moves the focus to the erase key; from there Down passes 7, 4 and 1 to the
  // sign key, with 0 and the point to its right. So the third case types the point, steps left to
  // 0 and presses it in vain, because no decimals are allowed. In value mode a step is one unit of
  // the last decimal: from 2.00 Up and Right change nothing, Down and Left give 1.98.
  const Case cases[] = {
      {"SEL in the value goes to the keys, erase focused", 0, 10, 1, 5, {kSel}, u"5.0", false, IDC_KEYPAD_ERASE},
      {"SEL on a digit key types it", 0, 1000, 0, 7, {kSel, VK_DOWN, kSel}, u"77", false, IDC_KEYPAD_0 + 7},
      {"no decimals: no digit after the point",
       0,
       1000,
       0,
       7,
       {kSel, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_RIGHT, kSel, VK_LEFT, kSel},
       u"7.",
       false,
       IDC_KEYPAD_0},
      {"the decimals limit", 0, 10, 1, 5, {kSel, VK_DOWN, kSel}, u"5.0", false, IDC_KEYPAD_0 + 7},
      {"erase leaves 0", 0, 10, 0, 7, {kSel, kSel}, u"0", false, IDC_KEYPAD_ERASE},
      {"erase of -7 leaves -0, a digit then follows the minus",
       -10,
       10,
       0,
       -7,
       {kSel, kSel, kSel, VK_DOWN, VK_DOWN, kSel},
       u"-4",
       false,
       IDC_KEYPAD_0 + 4},
      {"the sign key", -10, 10, 0, 3, {kSel, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, kSel}, u"-3", false, IDC_KEYPAD_SIGN},
      {"steps in value mode stop at the limits",
       1,
       2,
       2,
       2,
       {VK_UP, VK_RIGHT, VK_DOWN, VK_LEFT},
       u"1.98",
       true,
       IDC_KEYPAD_VALUE},
      {"up from erase returns to the value", 0, 10, 1, 5, {kSel, VK_UP, VK_UP}, u"5.1", true, IDC_KEYPAD_VALUE},
      {"edges of the key grid stay",
       0,
       10,
       0,
       5,
       {kSel, VK_LEFT, VK_RIGHT, VK_DOWN, VK_LEFT, VK_DOWN, VK_DOWN, VK_LEFT, VK_DOWN},
       u"5",
       false,
       IDC_KEYPAD_SIGN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeypadRun run = RunKeypad(c.lower, c.upper, c.digits, c.value, c.keys);
    // Without this the comparisons below would read defaults, not the keypad's state.
    ASSERT_TRUE(run.stayedOpen);
    EXPECT_EQ(run.text, CString(c.text));
    EXPECT_EQ(run.valueMode, c.valueMode);
    EXPECT_EQ(run.focusId, c.focusId);
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_EQ(run.value, c.value) << "Escape keeps the value";
  }
}

// The template is taller than the instrument's screen in its font: the
// keypad is fitted to the screen, its controls inside it.
TEST_F(EntryTest, KeypadFitsTheScreen)
{
  // The fixed 240 in the checks below rests on this, so another screen height stops the test here.
  ASSERT_EQ(::GetSystemMetrics(SM_CYSCREEN), 240);
  const KeypadRun run = RunKeypad(0, 10, 1, 5, {});
  ASSERT_TRUE(run.stayedOpen);
  EXPECT_GE(run.window.top, 0);
  EXPECT_LE(run.window.bottom, 240);
  EXPECT_GT(run.hint.Height(), 0);
  // PtInRect leaves out the right and bottom edges, so the hint's bottom is compared separately
  // and may touch the window's.
  EXPECT_TRUE(run.window.PtInRect(run.hint.TopLeft()) && run.hint.bottom <= run.window.bottom);
}

TEST_F(EntryTest, KeypadAcceptsAtTheLimitsAndRefusesOutside)
{
  // Both limits belong to the range: 1 and 2 are each accepted unchanged within 1 to 2.
  EXPECT_EQ(RunKeypad(1, 2, 2, 1, {VK_SPACE}).value, 1);
  EXPECT_EQ(RunKeypad(1, 2, 2, 2, {VK_SPACE}).result, IDOK);

  EXPECT_EQ(RunKeypad(1, 2, 2, 2, {VK_SPACE}).result, IDOK);
  // 57 is above 10: the message (closed by SEL), the keypad stays.
  ownerTextId = IDC_KEYPAD_VALUE;
  escapeAfterBox = true;
  // SEL moves to the keys, Down reaches 7 and SEL types it after the 5, giving 57. Up twice goes
  // through erase back to the value, where Space tries to accept it.
  const KeypadRun outside = RunKeypad(0, 10, 0, 5, {kSel, VK_DOWN, kSel, VK_UP, VK_UP, kSpacePastMessage});
  // Reset at once, since the flag is global and would send an Escape after the boxes of later
  // tests too.
  escapeAfterBox = false;
  EXPECT_EQ(outside.result, IDCANCEL);
  // Read from the keypad while the box was open, which shows that the refused text had not been
  // changed by then.
  EXPECT_EQ(ownerText, CString(u"57"));
  EXPECT_EQ(lastMessage, CString(u"The value must lie within:  0 - 10."));
  EXPECT_EQ(outside.value, 5);
  // A typed value is accepted once it is within.
  const KeypadRun typed = RunKeypad(0, 100, 0, 5, {kSel, VK_DOWN, kSel, VK_UP, VK_UP, VK_SPACE});
  EXPECT_EQ(typed.result, IDOK);
  EXPECT_EQ(typed.value, 57);
}

}  // namespace
