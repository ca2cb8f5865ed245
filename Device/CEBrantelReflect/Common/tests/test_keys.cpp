// Key routing of the keyboard-controlled dialog, the process-wide list that
// EscapeAllDialogs walks, and the indirect-input edit inside such a dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolkitTestSupport.h"
#include "data/test_resources.h"
#include "devui/IndirectInputEdit.h"
#include "devui/KeyboardControlledDialog.h"
#include "devui/KeysCombinationCatcher.h"

namespace {

// Records each operation called and answers with the preset results.
class CRoutingDialog : public CKeyboardControlledDialog {
public:
  // Constructing the object creates no window; the tests call Create themselves before they send
  // input.
  CRoutingDialog() : CKeyboardControlledDialog(IDD_TEST_PLAIN, nullptr) {}
  // Answer of OnKeyDownPreview alone. It is kept apart from operationResult so that a case can let
  // the preview pass and still have the operation take the key, or the other way round.
  BOOL previewResult = FALSE;
  BOOL operationResult = FALSE;
  std::vector<std::string> calls;

  // The name is noted before the answer is given, so an operation that declines the input is in
  // the list as well.
  BOOL Op(const std::string& name)
  {
    calls.push_back(name);
    return operationResult;
  }
  BOOL OnF1Key() override { return Op("F1"); }
  BOOL OnF2Key() override { return Op("F2"); }
  BOOL OnF3Key() override { return Op("F3"); }
  BOOL OnF4Key() override { return Op("F4"); }
  // The direction is recorded as its number; the table below expects 0 for left, 1 for up, 2 for
  // right and 3 for down.
  BOOL OnArrowKey(ArrowDirection d) override { return Op("Arrow" + std::to_string(d)); }
  BOOL OnSpaceKey() override { return Op("Space"); }
  BOOL OnEscapeKey() override { return Op("Escape"); }
  BOOL OnEnterKey() override { return Op("Enter"); }
  BOOL OnTabKey() override { return Op("Tab"); }
  BOOL OnStylusUp(const MSG&) override { return Op("StylusUp"); }
  BOOL OnStylusDown(const MSG&) override { return Op("StylusDown"); }
  // Does not go through Op, because its answer is previewResult. The number is the virtual key
  // code in decimal, so F1, 0x70, appears as Preview112.
  BOOL OnKeyDownPreview(UINT key) override
  {
    calls.push_back("Preview" + std::to_string(key));
    return previewResult;
  }
  BOOL OnKeyUp(UINT key) override { return Op("KeyUp" + std::to_string(key)); }
};

// The edit field counts what the dialog's standard handling passes on to it.
class CCountingEdit : public CEdit {
public:
  int received = 0;
  // Counts just the four messages that the routing table sends and the edit can receive, so that
  // painting or focus messages do not disturb the count. Each message still goes on to CEdit,
  // counted or not.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_LBUTTONUP || message == WM_LBUTTONDOWN)
      ++received;
    return CEdit::WindowProc(message, wParam, lParam);
  }
};

class KeysTest : public ToolkitTest {};

// One input and what should become of it: the answers the dialog is set to give, the calls
// expected in their order, and whether the routing ends in the dialog.
struct RoutingCase {
  UINT message;
  UINT key;
  BOOL preview;
  BOOL operation;
  std::vector<std::string> calls;
  bool consumed;  // else it reaches the dialog's standard handling
};

TEST_F(KeysTest, EachInputCallsOneOperationAndOnlyUnhandledInputGoesOn)
{
  // A key press asks the preview first and then at most one operation. Escape with a preview of
  // TRUE stops after Preview27, while with FALSE it goes on to Escape. F5 has operationResult TRUE
  // and still passes through, because nothing is called that could return it.
  const std::vector<RoutingCase> cases = {
      {WM_KEYDOWN, VK_F1, FALSE, TRUE, {"Preview112", "F1"}, true},
      {WM_KEYDOWN, VK_F1, FALSE, FALSE, {"Preview112", "F1"}, false},
      {WM_KEYDOWN, VK_F2, FALSE, TRUE, {"Preview113", "F2"}, true},
      {WM_KEYDOWN, VK_F3, FALSE, TRUE, {"Preview114", "F3"}, true},
      {WM_KEYDOWN, VK_F4, FALSE, TRUE, {"Preview115", "F4"}, true},
      {WM_KEYDOWN, VK_ESCAPE, TRUE, TRUE, {"Preview27"}, true},  // the preview replaces OnEscapeKey
      {WM_KEYDOWN, VK_ESCAPE, FALSE, TRUE, {"Preview27", "Escape"}, true},
      {WM_KEYDOWN, VK_RETURN, FALSE, TRUE, {"Preview13", "Enter"}, true},
      {WM_KEYDOWN, VK_TAB, FALSE, TRUE, {"Preview9", "Tab"}, true},
      {WM_KEYDOWN, VK_SPACE, FALSE, TRUE, {"Preview32", "Space"}, true},
      {WM_KEYDOWN, VK_LEFT, FALSE, TRUE, {"Preview37", "Arrow0"}, true},
      {WM_KEYDOWN, VK_UP, FALSE, TRUE, {"Preview38", "Arrow1"}, true},
      {WM_KEYDOWN, VK_RIGHT, FALSE, TRUE, {"Preview39", "Arrow2"}, true},
      {WM_KEYDOWN, VK_DOWN, FALSE, TRUE, {"Preview40", "Arrow3"}, true},
      {WM_KEYDOWN, VK_F5, FALSE, TRUE, {"Preview116"}, false},  // no operation of its own
      {WM_KEYDOWN, 'A', FALSE, TRUE, {"Preview65"}, false},
      {WM_KEYDOWN, VK_F5, TRUE, FALSE, {"Preview116"}, true},
      {WM_KEYUP, VK_F1, TRUE, TRUE, {"KeyUp112"}, true},  // never the key-down operations
      {WM_KEYUP, VK_ESCAPE, FALSE, FALSE, {"KeyUp27"}, false},
      {WM_LBUTTONUP, 0, FALSE, TRUE, {"StylusUp"}, true},
      {WM_LBUTTONUP, 0, FALSE, FALSE, {"StylusUp"}, false},
      {WM_LBUTTONDOWN, 0, FALSE, TRUE, {"StylusDown"}, true},
      {WM_LBUTTONDOWN, 0, FALSE, FALSE, {"StylusDown"}, false},
      {WM_MOUSEMOVE, 0, TRUE, TRUE, {}, false},
  };
  CRoutingDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_TEST_PLAIN));
  CCountingEdit edit;
  // Subclassing the dialog's own control sends its messages through CCountingEdit, which makes it
  // visible whether an input got past the dialog.
  ASSERT_TRUE(edit.SubclassDlgItem(IDC_TEST_EDIT, &dlg));
  for (const RoutingCase& c : cases) {
    // One dialog and one edit serve the whole table, so the calls, both answers and the counter
    // are set anew for each case.
    dlg.calls.clear();
    dlg.previewResult = c.preview;
    dlg.operationResult = c.operation;
    edit.received = 0;
    // The message is addressed to the edit, as input for a focused control would be, and handed to
    // the dialog directly without a message loop.
    MSG msg{edit.m_hWnd, c.message, c.key, 0, 0, {0, 0}};
    const BOOL consumed = dlg.PreTranslateMessage(&msg);
    SCOPED_TRACE(testing::Message() << "message " << c.message << " key " << c.key << " preview " << c.preview
                                    << " operation " << c.operation);
    EXPECT_EQ(dlg.calls, c.calls);
    if (c.consumed) {
      EXPECT_TRUE(consumed);
      EXPECT_EQ(edit.received, 0);
    } else if (c.message != WM_MOUSEMOVE) {
      // The return value is left unchecked here: the standard dialog handling can dispatch the
      // message to the edit itself and still report it as taken. The mouse move is excluded
      // because the edit does not count it.
      EXPECT_EQ(edit.received, 1);
    }
  }
  // Detached while the control still exists. The window belongs to the dialog, which destroys it
  // next, and the edit object should not be attached to it by then.
  edit.UnsubclassWindow();
  dlg.DestroyWindow();
}

class CEscapeRecorder : public CKeyboardControlledDialog {
public:
  // The base constructor enters the dialog in the process-wide list, and StopKeyboardControl takes
  // it out again. The log is held by reference and must outlive the recorder.
  CEscapeRecorder(std::vector<int>& log, int id, bool stop)
      : CKeyboardControlledDialog(IDD_TEST_PLAIN, nullptr), log_(log), id_(id)
  {
    if (stop)
      StopKeyboardControl();
  }
  // Closing this dialog also destroys another one of the list.
  CEscapeRecorder* victim = nullptr;
  // Notes the id first, then deletes the victim. The victim must come from new and must not be
  // this dialog. Clearing the pointer keeps a second Escape from deleting it again.
  BOOL OnEscapeKey() override
  {
    log_.push_back(id_);
    if (victim != nullptr) {
      delete victim;
      victim = nullptr;
    }
    return TRUE;
  }

private:
  std::vector<int>& log_;
  int id_;
};

TEST_F(KeysTest, EscapeAllDialogsWalksTheListOldestFirstAndSkipsWhatLeftIt)
{
  // A reference to the live list and not a copy, so the later size checks see the dialogs come and
  // go. The sizes are compared with the count at the start, which allows for dialogs that were
  // already listed.
  const auto& list = CKeyboardControlledDialog::KeyboardControlledDialogs();
  const size_t before = list.size();
  std::vector<int> log;
  CKeyboardControlledDialog::EscapeAllDialogs();
  EXPECT_TRUE(log.empty());
  {
    CEscapeRecorder first(log, 1, false);
    CEscapeRecorder longLived(log, 2, true);
    CEscapeRecorder third(log, 3, false);
    // Allocated with new because the third recorder deletes it in the middle of the walk.
    auto* fourth = new CEscapeRecorder(log, 4, false);
    CEscapeRecorder fifth(log, 5, false);
    // Five recorders exist but four are listed, since the second one stopped its keyboard control
    // on construction.
    EXPECT_EQ(list.size(), before + 4);
    // The second entry's Escape deletes the fourth before the walk gets there.
    third.victim = fourth;
    CKeyboardControlledDialog::EscapeAllDialogs();
    // The walk logs 1, then 3, whose Escape destroys 4, and goes on with 5. Number 2 is alive but
    // not in the list. A walk that held on to a stale entry would call into the deleted dialog
    // here.
    EXPECT_EQ(log, (std::vector<int>{1, 3, 5}));
    // Being escaped does not take a dialog off the list: the count falls by one, for the deleted
    // recorder, and not by four.
    EXPECT_EQ(list.size(), before + 3);
  }
  // A dialog that left the list is not removed a second time.
  EXPECT_EQ(list.size(), before);
}

class CValueEdit : public CIndirectInputEdit {
public:
  int requests = 0;
  // Answers at once where a real field would open an input dialog, so the test needs no modal loop
  // and can count the requests.
  void RequestInput() override
  {
    ++requests;
    SetWindowText(u"42");
  }
};

TEST_F(KeysTest, TheIndirectEditAsksOnSpaceAndTapAndLetsArrowsMoveTheFocus)
{
  CRoutingDialog dlg;
  dlg.operationResult = TRUE;
  ASSERT_TRUE(dlg.Create(IDD_TEST_PLAIN));
  CValueEdit edit;
  ASSERT_TRUE(edit.SubclassDlgItem(IDC_TEST_EDIT, &dlg));
  // Walks from the edit up to the dialog, so the field gets the message before its parent does.
  // The routing test above skips this by calling the dialog directly.
  auto walk = [&](UINT message, UINT key) {
    MSG msg{edit.m_hWnd, message, key, 0, 0, {0, 0}};
    return CWnd::WalkPreTranslateTree(dlg.m_hWnd, &msg);
  };
  EXPECT_TRUE(walk(WM_KEYDOWN, VK_SPACE));
  EXPECT_EQ(edit.requests, 1);
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(u"42"));
  // After the request the focus is in the field, so the next key goes there.
  EXPECT_EQ(::GetFocus(), edit.m_hWnd);
  EXPECT_TRUE(walk(WM_LBUTTONDOWN, 0));
  EXPECT_EQ(edit.requests, 2);
  // An arrow reaches the dialog's operation; the field never sees it.
  dlg.calls.clear();
  EXPECT_TRUE(walk(WM_KEYDOWN, VK_DOWN));
  EXPECT_EQ(dlg.calls, (std::vector<std::string>{"Preview40", "Arrow3"}));
  EXPECT_EQ(edit.requests, 2);
  // A read-only field asks for nothing.
  edit.SetReadOnly(TRUE);
  dlg.calls.clear();
  // The return values are ignored on purpose: what is fixed for a read-only field is that no
  // request is made, not who takes the input.
  walk(WM_KEYDOWN, VK_SPACE);
  walk(WM_LBUTTONDOWN, 0);
  EXPECT_EQ(edit.requests, 2);
  edit.UnsubclassWindow();
  dlg.DestroyWindow();
}

}  // namespace

// --- the key combination catcher ---

namespace {

// Result for one key. The complete flag can be true only together with taken, because Feed asks
// for completion just after a key that was taken.
struct Recognised {
  bool taken;
  bool complete;
};

// Works on the caller's catcher, so progress and a finished combination carry over from one call
// to the next. The result is stored before the reset, which would otherwise wipe out the success.
std::vector<Recognised> Feed(KeysCombinationCatcher& catcher, const std::vector<UINT>& keys, bool resetOnSuccess)
{
  std::vector<Recognised> results;
  for (UINT key : keys) {
    const bool taken = catcher.OnKeyDown(key);
    const bool complete = taken && catcher.IsCombinationPressed();
    results.push_back({taken, complete});
    if (complete && resetOnSuccess)
      catcher.Reset();
  }
  return results;
}

std::vector<bool> Completions(const std::vector<Recognised>& results)
{
  std::vector<bool> out;
  for (const Recognised& r : results)
    out.push_back(r.complete);
  return out;
}

}  // namespace

TEST(KeysCombinationCatcherTest, HomeThenEnterOneAfterAnother)
{
  struct Case {
    const char* name;
    std::vector<UINT> keys;
    bool reset;
    std::vector<bool> complete;
  };
  // Without a reset a finished combination stays finished: the second Home and Enter give false
  // and false. A second Home in a row drops the progress and does not count as a new start, so
  // Home, Home, Enter completes nothing.
  const Case cases[] = {
      {"home, enter", {VK_HOME, VK_RETURN}, false, {false, true}},
      {"a key between starts over", {VK_HOME, 'A', VK_RETURN}, false, {false, false, false}},
      {"wrong order", {VK_RETURN, VK_HOME}, false, {false, false}},
      {"home twice", {VK_HOME, VK_HOME, VK_RETURN}, false, {false, false, false}},
      {"twice with a reset after each success",
       {VK_HOME, VK_RETURN, VK_HOME, VK_RETURN},
       true,
       {false, true, false, true}},
      {"twice without: only the first", {VK_HOME, VK_RETURN, VK_HOME, VK_RETURN}, false, {false, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeysCombinationCatcher catcher;
    EXPECT_EQ(Completions(Feed(catcher, c.keys, c.reset)), c.complete);
  }
  // No combination has been set, so this also shows that Home is the first key by default.
  KeysCombinationCatcher catcher;
  EXPECT_FALSE(catcher.OnKeyDown('A')) << "a key outside the combination goes on as usual";
  EXPECT_TRUE(catcher.OnKeyDown(VK_HOME));
}

TEST(KeysCombinationCatcherTest, AnotherCombinationAndNeverAnEmptyOne)
{
  KeysCombinationCatcher catcher;
  // F1 stands in it twice, so progress has to follow the position in the sequence and not merely
  // which keys were seen: the first F1 is not yet a match, the third key is.
  catcher.SetCombination({VK_F1, VK_F2, VK_F1});
  EXPECT_EQ(Completions(Feed(catcher, {VK_F1, VK_F2, VK_F1}, false)), (std::vector<bool>{false, false, true}));
  // Home belonged to the default combination that SetCombination replaced.
  EXPECT_FALSE(Completions(Feed(catcher, {VK_HOME}, false))[0]);
  // Turns a fatal assertion into an exception for this scope. The line after SetCombination is
  // reached just when no assertion was raised, and reports that as a failure.
  ScopedFatalAssertionCatcher handler;
  try {
    catcher.SetCombination({});
    ADD_FAILURE() << "no fatal assertion";
  } catch (const FatalAssertionFailure& failure) {
    EXPECT_EQ(failure.expression, "combination.size() > 0");
  }
}
