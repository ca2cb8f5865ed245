// The on-screen keyboard: layout captions, typing by keys and taps, the
// file-mode keys, accepting and leaving, the arrows and the keyboard edit.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "devui/ToolkitResources.h"
#include "devui/VirtualKeyboard.h"
#include "standin/InputInjector.h"

namespace {

// The tests here script a modal keyboard: each queues its steps first, because DoModal does not
// return until the dialog ends, and the steps then run inside it. One of the steps has to close
// the dialog, or the test would hang.
class KeyboardTest : public ToolkitTest {};

using CScriptedKeyboard = ScriptedDialog<CVirtualKeyboard>;

// The window must not be null, since it is used unchecked, and GetKey gives null for a cell
// without a key. A caller therefore passes cells that exist in the layout.
CString Caption(CWnd* window)
{
  CString text;
  window->GetWindowText(text);
  return text;
}

// The preset list is left empty on purpose: the constructor then fills in its own two names, which
// the test of the parameters below relies on.
FileNameParameters SorFile() { return FileNameParameters(u"\\Data", u"sor", {}, true); }

TEST_F(KeyboardTest, AnEnglishLibraryShowsTheLatinLayoutInLowerCaseAndALockedLanguageKey)
{
  CScriptedKeyboard keyboard(1, CString(), CString(), nullptr);
  keyboard.steps.push_back([&] {
    struct Key {
      int column, row;
      const char16_t* caption;
    };
    // Columns and rows count from 0, and the rows differ in length. The last entry, column 2 of
    // row 4, is the space bar, whose caption is empty although the key exists.
    const Key keys[] = {{0, 0, u"1"}, {9, 0, u"0"}, {10, 0, u"-"}, {0, 1, u"q"},  {10, 1, u"["}, {11, 1, u"]"},
                        {0, 2, u"a"}, {9, 2, u";"}, {10, 2, u"'"}, {11, 2, u"_"}, {0, 3, u"z"},  {7, 3, u","},
                        {8, 3, u"."}, {9, 3, u"="}, {10, 3, u"+"}, {0, 4, u"("},  {1, 4, u")"},  {2, 4, u""}};
    for (const Key& k : keys)
      EXPECT_EQ(Caption(keyboard.GetKey(k.column, k.row)), CString(k.caption)) << k.column << "," << k.row;
    CVirtualKeyboardButton* language = keyboard.GetKey(3, 4);
    EXPECT_EQ(Caption(language), CString(u"EN"));
    EXPECT_FALSE(language->IsKeyEnabled());
    // Local first was asked for; the English library has none.
    EXPECT_FALSE(keyboard.IsLocalLayout() && Caption(keyboard.GetKey(0, 1)) != CString(u"q"));
    // Row 0 ends at column 10 and row 4 at column 3, so the first cell past each end gives null
    // and not a neighbouring key.
    EXPECT_EQ(keyboard.GetKey(11, 0), nullptr);
    EXPECT_EQ(keyboard.GetKey(4, 4), nullptr);
    SaveWindowPicture(keyboard.m_hWnd, "keyboard-text-mode.png");
    keyboard.EndDialog(IDCANCEL);
  });
  keyboard.DoModal();
}

// Outcome of one scripted run. The text member is read after DoModal has returned, while texts
// gets its single entry from the last step, with the dialog still open.
struct KeyboardRun {
  INT_PTR result = 0;
  CString text;
  std::vector<CString> texts;
};

// Queues one step per key, so each key is injected on its own, then a last step that notes the
// field's text and ends the dialog. That step uses IDABORT as a marker: a result of IDABORT means
// none of the keys closed the keyboard, while IDOK or IDCANCEL came from a key.
KeyboardRun RunKeys(CScriptedKeyboard& keyboard, const std::vector<BYTE>& keys)
{
  KeyboardRun run;
  win::user::InputInjector input;
  // The key is captured by value because the loop variable is gone by the time the step runs. The
  // injector and the run can be captured by reference, as both outlive DoModal.
  for (BYTE key : keys)
    keyboard.steps.push_back([&, key] { input.Key(key); });
  keyboard.steps.push_back([&] {
    run.texts.push_back(keyboard.GetText());
    keyboard.EndDialog(IDABORT);
  });
  run.result = keyboard.DoModal();
  run.text = keyboard.GetText();
  return run;
}

// The focus starts in the field with the initial text selected. In "56y", Down lands on 5 in
// column 4 of row 0, Right on 6 in column 5, and Down again on y in the same column of row 1. In
// "5 x", four times Down ends on the space bar; Left goes to the closing bracket and Up from there
// to x.
TEST_F(KeyboardTest, KeysTypeIntoTheFieldAndTheFirstReplacesTheInitialText)
{
  struct Case {
    const char* name;
    std::vector<BYTE> keys;
    const char16_t* text;
  };
  const Case cases[] = {
      {"down from the field focuses 5; the initial text goes", {VK_DOWN, VK_SPACE}, u"5"},
      {"keys walk the grid", {VK_DOWN, VK_SPACE, VK_RIGHT, VK_SPACE, VK_DOWN, VK_SPACE}, u"56y"},
      {"the space bar types a blank",
       {VK_DOWN, VK_SPACE, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_SPACE, VK_LEFT, VK_UP, VK_SPACE},
       u"5 x"},
      {"the soft key Delete takes the last character", {VK_DOWN, VK_SPACE, VK_SPACE, VK_F1}, u"5"},
      {"left and right move the field's caret while it has the focus",
       {VK_LEFT, VK_RIGHT, VK_DOWN, VK_SPACE},
       u"R5oute"},
      {"up from row 0 returns to the field; the caret stays after the typed text",
       {VK_DOWN, VK_SPACE, VK_UP, VK_LEFT, VK_DOWN, VK_SPACE},
       u"55"},
  };
  // A fresh keyboard for each case, since both the focused key and the rule that the first
  // character replaces "Route" depend on what was typed before. In "R5oute" the Left key drops the
  // selection and puts the caret at 0, Right moves it to 1, and so 5 is inserted and replaces
  // nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CScriptedKeyboard keyboard(0, CString(), CString(u"Route"), nullptr);
    const KeyboardRun run = RunKeys(keyboard, c.keys);
    // Stops here if the last step did not run, as the next line would then index an empty vector.
    ASSERT_EQ(run.texts.size(), 1u);
    EXPECT_EQ(run.texts[0], CString(c.text));
  }
}

// The taps hit w in column 1 of row 1, the space bar in column 2 of row 4, and e in column 2 of
// row 1. The first one replaces the initial "x", which is why the result does not start with it.
TEST_F(KeyboardTest, ATapTypesTheTappedKey)
{
  CScriptedKeyboard keyboard(0, CString(), CString(u"x"), nullptr);
  win::user::InputInjector input;
  keyboard.steps.push_back([&] { input.Click(CentreOf(keyboard.GetKey(1, 1)->m_hWnd)); });
  keyboard.steps.push_back([&] { input.Click(CentreOf(keyboard.GetKey(2, 4)->m_hWnd)); });
  keyboard.steps.push_back([&] { input.Click(CentreOf(keyboard.GetKey(2, 1)->m_hWnd)); });
  keyboard.steps.push_back([&] { keyboard.EndDialog(IDABORT); });
  keyboard.DoModal();
  EXPECT_EQ(keyboard.GetText(), CString(u"w e"));
}

TEST_F(KeyboardTest, AcceptingNeedsText)
{
  struct Case {
    const char* name;
    const char16_t* initial;
    std::vector<BYTE> keys;
    INT_PTR result;
  };
  // The two cases that expect IDABORT prove a refusal: the accepting key was pressed, the dialog
  // stayed open, and the last step of RunKeys ended it. In the last case F1 first turns "a" into
  // an empty text, so Escape meets the same refusal as with an empty initial text.
  const Case cases[] = {
      {"the C key accepts", u"abc", {VK_ESCAPE}, IDOK},
      {"Apply accepts in text mode", u"abc", {VK_F3}, IDOK},
      {"Cancel ends without text", u"abc", {VK_F4}, IDCANCEL},
      {"an empty text is not accepted", u"", {VK_ESCAPE, VK_F3}, IDABORT},
      {"emptied by Delete", u"a", {VK_F1, VK_ESCAPE}, IDABORT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CScriptedKeyboard keyboard(0, CString(), CString(c.initial), nullptr);
    EXPECT_EQ(RunKeys(keyboard, c.keys).result, c.result);
  }
}

TEST_F(KeyboardTest, FileModeDisablesThePunctuationOfFileNames)
{
  CScriptedKeyboard keyboard(SorFile(), 0, CString(), CString(u"trace"), nullptr);
  win::user::InputInjector input;
  // This step checks the enabled state of the keys and ends with a tap on the disabled full stop.
  // The effect of that tap shows up later, in the preview and in the final text.
  keyboard.steps.push_back([&] {
    struct Key {
      int column, row;
      bool enabled;
    };
    // Latin layout: "-", "(", ")", ",", ".", ";", "'" off; "=" and "+" on.
    const Key keys[] = {{10, 0, false}, {0, 4, false}, {1, 4, false}, {7, 3, false}, {8, 3, false}, {9, 2, false},
                        {10, 2, false}, {9, 3, true},  {10, 3, true}, {11, 2, true}, {0, 1, true},  {2, 4, true}};
    for (const Key& k : keys)
      EXPECT_EQ(keyboard.GetKey(k.column, k.row)->IsKeyEnabled() != FALSE, k.enabled) << k.column << "," << k.row;
    SaveWindowPicture(keyboard.m_hWnd, "keyboard-file-mode.png");
    // A disabled key ignores a tap and Space; "=" works.
    input.Click(CentreOf(keyboard.GetKey(8, 3)->m_hWnd));
  });
  keyboard.steps.push_back([&] {
    // The focus is set directly on "-", so that Space is aimed at a disabled key without depending
    // on whether the arrows would stop there.
    keyboard.GetKey(10, 0)->SetFocus();
    input.Key(VK_SPACE);
  });
  keyboard.steps.push_back([&] { input.Click(CentreOf(keyboard.GetKey(9, 3)->m_hWnd)); });
  // Had the tap or Space typed anything, that character would have replaced "trace" and stood
  // before the "=". A preview of just "=" and the extension therefore covers both ignored inputs.
  keyboard.steps.push_back([&] {
    CString preview;
    keyboard.GetDlgItemText(IDC_VK_PREVIEW, preview);
    // The plain keyboard's name: the text and the extension.
    EXPECT_EQ(preview, CString(u"=.sor"));
    keyboard.EndDialog(IDABORT);
  });
  keyboard.DoModal();
  EXPECT_EQ(keyboard.GetText(), CString(u"="));
  EXPECT_TRUE(keyboard.IsFileMode());
  EXPECT_FALSE(keyboard.IsAutoNumbering());
}

TEST_F(KeyboardTest, TheFieldTakesTheWholeLineInTextModeAndHalfOfItInFileMode)
{
  for (bool fileMode : {false, true}) {
    SCOPED_TRACE(fileMode);
    // The mode is fixed by the constructor that is chosen, so each pass builds its own dialog
    // through a pointer that can hold either.
    std::unique_ptr<CScriptedKeyboard> keyboard =
        fileMode ? std::make_unique<CScriptedKeyboard>(SorFile(), 0, CString(), CString(u"t"), nullptr)
                 : std::make_unique<CScriptedKeyboard>(0, CString(), CString(u"t"), nullptr);
    keyboard->steps.push_back([&] {
      CRect field;
      CRect preview;
      keyboard->GetDlgItem(IDC_VK_TEXT)->GetWindowRect(&field);
      keyboard->GetDlgItem(IDC_VK_PREVIEW)->GetWindowRect(&preview);
      if (fileMode) {
        // The two halves touch without a gap. Their widths may differ by one pixel, because an odd
        // line cannot be split evenly: 321 pixels give 160 and 161.
        EXPECT_EQ(field.right, preview.left);
        EXPECT_NEAR(field.Width(), preview.Width(), 1);
        EXPECT_EQ(field.top, preview.top);
      } else {
        EXPECT_TRUE(preview.IsRectEmpty());
        // The bound is a share of the screen and no fixed width, so it follows the screen size: on
        // 320 pixels the field must be wider than 240.
        EXPECT_GT(field.Width(), ::GetSystemMetrics(SM_CXSCREEN) * 3 / 4);
      }
      keyboard->EndDialog(IDCANCEL);
    });
    keyboard->DoModal();
  }
}

// The failures are matched by the text of the asserted expression, so rewording a condition in the
// constructor also breaks this test, even if it still checks the same thing.
TEST_F(KeyboardTest, FileNameParametersMustNameAFolderAndAnExtension)
{
  EXPECT_EQ(ExpectFatal([] { FileNameParameters(u"", u"sor", {}, false); }).expression,
            "targetDirectory.GetLength() > 0");
  EXPECT_EQ(ExpectFatal([] { FileNameParameters(u"\\Data", u"", {}, false); }).expression, "extension.GetLength() > 0");
  const FileNameParameters parameters = SorFile();
  EXPECT_TRUE(parameters.initialized);
  ASSERT_EQ(parameters.presetNames.size(), 2u);
  EXPECT_EQ(parameters.presetNames[0], CString(u"meas"));
  EXPECT_EQ(parameters.presetNames[1], CString(u"trace"));
  // The default constructor runs without a folder or extension and raises no assertion; the
  // cleared flag is what tells such an object from a usable one.
  EXPECT_FALSE(FileNameParameters().initialized);
}

// A form with the keyboard edit: a tap opens the keyboard over it.
TEST_F(KeyboardTest, TheKeyboardEditTakesTheTypedTextAndKeepsItsOwnOnCancel)
{
  CWnd form;
  ASSERT_TRUE(form.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 200, 60), nullptr, 0));
  CVirtualKeyboardEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(4, 4, 150, 24), &form, 1));
  edit.SetWindowText(u"c01");
  // The keyboard runs inside RequestInput: drive it from a timer.
  static int phase;
  // The timer callback is a plain function pointer and cannot capture, so the phase is a static.
  // It is reset here so that a repeated run in the same process starts with the first phase again.
  phase = 0;
  ::SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR timer, DWORD) {
    win::user::InputInjector keys;
    // The ticks pair up with the two RequestInput calls below. The first types 5 over "c01" and
    // applies it with F3, the second cancels with F4, and the next one stops the timer. Adding a
    // RequestInput call needs a phase of its own, or nothing would close that keyboard.
    if (phase == 0) {
      keys.Key(VK_DOWN);
      keys.Key(VK_SPACE);
      keys.Key(VK_F3);
    } else if (phase == 1) {
      keys.Key(VK_F4);
    } else {
      ::KillTimer(nullptr, timer);
    }
    ++phase;
  });
  // Returns once the keyboard has closed, so the text can be read straight afterwards.
  edit.RequestInput();
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(u"5"));
  edit.RequestInput();
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(u"5")) << "cancelled: unchanged";
  // The focus selects the whole text; leaving it collapses the selection.
  edit.SetFocus();
  int start = -1;
  int end = -1;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 1);
  form.SetFocus();
  edit.GetSel(start, end);
  EXPECT_EQ(end, 0);
  edit.DestroyWindow();
  form.DestroyWindow();
}

}  // namespace
