// "Edit": typing, selection and caret keys, the EM_* messages, limits,
// read-only, password, number and case styles, multi-line text and undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/InputInjector.h"
#include "user_fixture.h"

namespace {

using usertest::UserTest;
using win::user::InputInjector;

// Types into, clicks on and sends EM_* messages to Edit controls, then compares their text,
// selection and notifications. Make gives the new control the focus, so injected keys go to the
// edit made last, and empties the log, so Notifications starts after creation. Injected input has
// to be pumped before results are read, while sent messages act at once. The edits share the id 5,
// so codes from two of them in one test cannot be told apart.
class EditTest : public UserTest {
protected:
  void SetUp() override
  {
    UserTest::SetUp();
    parent = usertest::MakeTop(u"parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 400, 300});
    usertest::Pump();
  }
  // The rectangle is given by its edges, so the default is 200 by 24 including the border. Initial
  // text is set by the creation itself, before the log is emptied.
  HWND Make(DWORD style, RECT r = {10, 10, 210, 34}, const char16_t* text = u"")
  {
    HWND e =
        CreateWindowExW(0, u"Edit", text, WS_CHILD | WS_VISIBLE | WS_BORDER | style, r.left, r.top, r.right - r.left,
                        r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(5)), nullptr, nullptr);
    EXPECT_NE(e, nullptr);
    SetFocus(e);
    usertest::Pump();
    // Emptied last, so that commands caused by creation and by taking the focus do not count as
    // the test's own.
    usertest::ClearLog();
    return e;
  }
  static std::u16string Text(HWND e)
  {
    WCHAR buffer[512] = {};
    // At most 511 characters and the terminator fit; longer text would be cut.
    GetWindowTextW(e, buffer, 512);
    return buffer;
  }
  static std::pair<DWORD, DWORD> Sel(HWND e)
  {
    DWORD a = 0, b = 0;
    // The two pointers deliver full 32-bit positions, whereas the return value has only 16 bits
    // for each end.
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
  }
  std::vector<int> Notifications()
  {
    std::vector<int> codes;
    for (const auto& e : usertest::Entries(WM_COMMAND))
      if (e.hwnd == parent && LOWORD(e.wParam) == 5)
        codes.push_back(HIWORD(e.wParam));
    return codes;
  }
  void Pump() { usertest::Pump(); }
  HWND parent = nullptr;
  InputInjector input;
};

TEST_F(EditTest, TypingAndCaretKeys)
{
  HWND e = Make(ES_AUTOHSCROLL);
  input.Text(u"fibre");
  Pump();
  EXPECT_EQ(Text(e), u"fibre");
  EXPECT_EQ(Sel(e), std::make_pair(5u, 5u));
  // Each typed character: EN_UPDATE, then EN_CHANGE.
  std::vector<int> expected;
  // Five characters give ten codes, strictly in pairs; two updates in a row would fail the
  // comparison.
  for (int i = 0; i < 5; ++i) {
    expected.push_back(EN_UPDATE);
    expected.push_back(EN_CHANGE);
  }
  EXPECT_EQ(Notifications(), expected);
  EXPECT_TRUE(SendMessageW(e, EM_GETMODIFY, 0, 0));

  // Home puts the caret at 0, and each Shift+Right moves only the active end, which selects 0 to
  // 2.
  input.Key(VK_HOME);
  input.Chord({VK_SHIFT}, VK_RIGHT);
  input.Chord({VK_SHIFT}, VK_RIGHT);
  Pump();
  EXPECT_EQ(Sel(e), std::make_pair(0u, 2u));
  input.Text(u"LI");  // replaces the selection
  Pump();
  EXPECT_EQ(Text(e), u"LIbre");
  // Traced on "LIbre": End and Backspace drop the "e", then Home and Delete drop the "L", leaving
  // "Ibr".
  input.Key(VK_END);
  input.Key(VK_BACK);
  input.Key(VK_HOME);
  input.Key(VK_DELETE);
  Pump();
  EXPECT_EQ(Text(e), u"Ibr");
  // Ctrl+Left/Right move by words.
  SetWindowTextW(e, u"one two three");
  SendMessageW(e, EM_SETSEL, 0, 0);
  input.Chord({VK_CONTROL}, VK_RIGHT);
  Pump();
  EXPECT_EQ(Sel(e).second, 4u);
  // The first Ctrl+Right went past "one " to 4. With Shift held, 4 stays as the anchor and the
  // caret passes "two " to 8.
  input.Chord({VK_CONTROL, VK_SHIFT}, VK_RIGHT);
  Pump();
  EXPECT_EQ(Sel(e), std::make_pair(4u, 8u));
}

TEST_F(EditTest, SelectionMessagesFollowTheWin32Rules)
{
  HWND e = Make(ES_AUTOHSCROLL, {10, 10, 210, 34}, u"0123456789");
  // The wParam and lParam of EM_SETSEL, and the selection EM_GETSEL must then report.
  struct Case {
    WPARAM start;
    LPARAM end;
    DWORD a, b;
  };
  // The text has ten characters, so 10 is its end. The order of the rows matters: 4 to 99 leaves
  // the caret at 10, which is where the -1 row expects it.
  const Case cases[] = {
      {0, -1, 0, 10},                        // all
      {3, 6, 3, 6},                          // a range
      {7, 2, 2, 7},                          // reported low to high
      {4, 99, 4, 10},                        // clamped
      {static_cast<WPARAM>(-1), 0, 10, 10},  // -1 drops the selection at the caret
  };
  for (const Case& c : cases) {
    SendMessageW(e, EM_SETSEL, c.start, c.end);
    EXPECT_EQ(Sel(e), std::make_pair(c.a, c.b)) << c.start << "," << c.end;
  }
  SendMessageW(e, EM_SETSEL, 2, 5);
  // With null pointers the answer comes only in the return value, start in the low word and end in
  // the high word.
  EXPECT_EQ(SendMessageW(e, EM_GETSEL, 0, 0), MAKELRESULT(2, 5));
  // Positions 2 to 5 hold "234"; replacing them with "ab" leaves the caret behind the new text at
  // 2 + 2 = 4. TRUE makes the change undoable, which the undo steps below need.
  SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"ab"));
  EXPECT_EQ(Text(e), u"01ab56789");
  EXPECT_EQ(Sel(e), std::make_pair(4u, 4u));
  // One level of undo, which is itself undone by a second undo.
  EXPECT_TRUE(SendMessageW(e, EM_CANUNDO, 0, 0));
  SendMessageW(e, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), u"0123456789");
  SendMessageW(e, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), u"01ab56789");
  // WM_SETTEXT resets the modified flag and the undo buffer.
  SetWindowTextW(e, u"new");
  EXPECT_FALSE(SendMessageW(e, EM_GETMODIFY, 0, 0));
  EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));
  EXPECT_EQ(Notifications().back(), EN_CHANGE);
}

TEST_F(EditTest, LimitReadOnlyNumberAndCase)
{
  HWND e = Make(ES_AUTOHSCROLL);
  SendMessageW(e, EM_LIMITTEXT, 4, 0);
  EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 4);
  input.Text(u"123456");
  Pump();
  EXPECT_EQ(Text(e), u"1234");
  auto n = Notifications();
  // Of six characters the first four fit; "5" and "6" are refused with one EN_MAXTEXT each.
  EXPECT_EQ(std::count(n.begin(), n.end(), EN_MAXTEXT), 2);
  // The limit binds typing and EM_REPLACESEL, not WM_SETTEXT.
  SendMessageW(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"x"));
  EXPECT_EQ(Text(e), u"1234");
  SetWindowTextW(e, u"longer text");
  EXPECT_EQ(Text(e), u"longer text");

  SendMessageW(e, EM_SETREADONLY, TRUE, 0);
  EXPECT_TRUE(GetWindowLongW(e, GWL_STYLE) & ES_READONLY);
  // Everything is selected first, so a single key getting through would replace or remove the
  // whole text.
  SendMessageW(e, EM_SETSEL, 0, -1);
  input.Text(u"z");
  input.Key(VK_BACK);
  input.Key(VK_DELETE);
  Pump();
  EXPECT_EQ(Text(e), u"longer text");
  SendMessageW(e, EM_SETREADONLY, FALSE, 0);
  EXPECT_FALSE(GetWindowLongW(e, GWL_STYLE) & ES_READONLY);

  // The new edit lies over the old one but takes the focus, so the typing below reaches it.
  HWND number = Make(ES_NUMBER);
  input.Text(u"1a2-3");
  Pump();
  // Characters are refused singly: "a" and "-" drop out while the digits around them stay.
  EXPECT_EQ(Text(number), u"123");
  HWND upper = Make(ES_UPPERCASE);
  input.Text(u"km");
  Pump();
  EXPECT_EQ(Text(upper), u"KM");
}

TEST_F(EditTest, PasswordKeepsTheTextAndShowsTheMask)
{
  HWND e = Make(ES_PASSWORD);
  // The style alone supplies the mask character; none was set by message.
  EXPECT_EQ(SendMessageW(e, EM_GETPASSWORDCHAR, 0, 0), u'*');
  input.Text(u"s3cret");
  Pump();
  EXPECT_EQ(Text(e), u"s3cret");
  // The mask is what is measured and drawn: every position is one '*' wide.
  LRESULT p1 = SendMessageW(e, EM_POSFROMCHAR, 1, 0);
  LRESULT p3 = SendMessageW(e, EM_POSFROMCHAR, 3, 0);
  // From 1 to 3 is two characters and from 0 to 1 is one, so equal mask widths make the first
  // distance exactly twice the second.
  EXPECT_EQ(GET_X_LPARAM(p3) - GET_X_LPARAM(p1),
            2 * (GET_X_LPARAM(p1) - GET_X_LPARAM(SendMessageW(e, EM_POSFROMCHAR, 0, 0))));
  SendMessageW(e, EM_SETPASSWORDCHAR, 0, 0);
  // Setting the mask character to zero takes the style bit away too.
  EXPECT_FALSE(GetWindowLongW(e, GWL_STYLE) & ES_PASSWORD);
}

TEST_F(EditTest, MultiLineLinesAndEnter)
{
  HWND e = Make(ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, {10, 10, 300, 100});
  input.Text(u"first");
  input.Key(VK_RETURN);
  input.Text(u"second line");
  Pump();
  EXPECT_EQ(Text(e), u"first\r\nsecond line");
  EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 2);
  // "first" has 5 characters and the line break counts as two, so the second line starts at 7.
  EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 1, 0), 7);
  EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 5, 0), -1);
  // EM_LINELENGTH takes a character position, not a line number: 8 lies in "second line", which
  // has 11 characters.
  EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, 8, 0), 11);
  EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, 9, 0), 1);
  WCHAR line[32] = {};
  *reinterpret_cast<WORD*>(line) = 31;
  // The first WORD of the buffer tells the control how many characters fit, so it is set before
  // the call. The copied line gets no terminator, hence the string is built from the returned
  // count.
  LRESULT n = SendMessageW(e, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line));
  EXPECT_EQ(std::u16string(line, static_cast<size_t>(n)), u"first");
  // Up moves to the line above; Backspace at a line start joins the lines.
  input.Key(VK_HOME);
  // Home left the caret at 7, just after the break. One Backspace removes both the CR and the LF.
  input.Key(VK_BACK);
  Pump();
  EXPECT_EQ(Text(e), u"firstsecond line");
  EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(EditTest, WordWrapBreaksAtSpacesWithinTheWidth)
{
  // A multi-line edit without ES_AUTOHSCROLL wraps its lines, here in a window 80 pixels wide.
  HWND e = Make(ES_MULTILINE, {10, 10, 90, 120});
  SetWindowTextW(e, u"alpha beta gamma delta epsilon zeta eta theta");
  LRESULT lines = SendMessageW(e, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, 2);
  RECT rc;
  SendMessageW(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rc));
  // Every line starts at a word and fits the format rectangle.
  for (LRESULT i = 0; i < lines; ++i) {
    LRESULT start = SendMessageW(e, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
    ASSERT_GE(start, 0);
    if (i > 0) {
      WCHAR all[128] = {};
      GetWindowTextW(e, all, 128);
      // A space right before the start of a line means that the break fell between words.
      EXPECT_EQ(all[start - 1], u' ');
    }
    LRESULT len = SendMessageW(e, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
    // Spaces at a break may run past the edge; the words do not.
    WCHAR all[128] = {};
    GetWindowTextW(e, all, 128);
    LRESULT last = start + len - 1;
    // Walks back over trailing spaces but stops at the line's start. For a line "alpha " at 0 with
    // length 6, last goes from 5 to 4.
    while (last > start && all[last] == u' ')
      --last;
    // The left edge of the next character is the right edge of the last word.
    LRESULT after = SendMessageW(e, EM_POSFROMCHAR, static_cast<WPARAM>(last + 1), 0);
    if (all[last + 1] == u' ' || all[last + 1] == 0) {
      EXPECT_LE(GET_X_LPARAM(after), rc.right) << i;
    }
  }
}

TEST_F(EditTest, MouseClickPlacesTheCaretAndDragSelects)
{
  HWND e = Make(ES_AUTOHSCROLL, {10, 10, 210, 34}, u"abcdefgh");
  // Positions are asked from the control, so the test does not depend on the widths of a font.
  LRESULT at3 = SendMessageW(e, EM_POSFROMCHAR, 3, 0);
  LRESULT at6 = SendMessageW(e, EM_POSFROMCHAR, 6, 0);
  EXPECT_EQ(LOWORD(SendMessageW(e, EM_CHARFROMPOS, 0, at3)), 3);
  input.MouseMove(InputInjector::ClientPoint(e, GET_X_LPARAM(at3), GET_Y_LPARAM(at3) + 3));
  input.MouseDown();
  // The x of character 6 is its left edge, so the drag ends in front of "g" and selects "def", 3
  // to 6.
  input.MouseMove(InputInjector::ClientPoint(e, GET_X_LPARAM(at6), GET_Y_LPARAM(at6) + 3));
  input.MouseUp();
  Pump();
  EXPECT_EQ(Sel(e), std::make_pair(3u, 6u));
  EXPECT_EQ(GetFocus(), e);
  // Typing replaces the dragged selection.
  input.Text(u"-");
  Pump();
  EXPECT_EQ(Text(e), u"abc-gh");
}

}  // namespace
