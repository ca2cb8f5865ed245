// The instrument's boxes: message and countdown boxes, the question box, the
// waiting box and the sub-menu column; their sizing and placement, keys and
// taps; and the focus graph.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "data/test_resources.h"
#include "devui/ControlsFocusGraph.h"
#include "devui/FontCreator.h"
#include "devui/MenuKeyFactory.h"
#include "devui/Message.h"
#include "devui/ProcessingDialog.h"
#include "devui/QuestionDialog.h"
#include "devui/SubmenuDialog.h"
#include "devui/ToolkitResources.h"
#include "devui/UnicodeUtils.h"
#include "standin/InputInjector.h"
#include "standin/clock.h"
#include "win/user/Screen.h"

namespace {

using win::user::InputInjector;

// Copies the window text out as UTF-16, so that it can be compared with u"" literals. The result
// is a copy of its own and outlives the window, which matters because a modal box's window is gone
// once DoModal returns; the scripted steps therefore read texts while the box is open.
std::u16string Text(CWnd* wnd)
{
  CString text;
  wnd->GetWindowText(text);
  return std::u16string(reinterpret_cast<const char16_t*>(text.GetString()));
}

// The rectangle is in screen coordinates, so positions of different windows can be compared with
// each other.
CRect WindowRectOf(HWND wnd)
{
  CRect r;
  ::GetWindowRect(wnd, &r);
  return r;
}

// Gives a control's place relative to the dialog's client area. GetWindowRect answers in screen
// coordinates, hence the conversion. The id must belong to a control of the dialog, because the
// pointer is used without a check.
CRect ClientRectIn(CWnd& dialog, int id)
{
  CRect r;
  dialog.GetDlgItem(id)->GetWindowRect(&r);
  dialog.ScreenToClient(&r);
  return r;
}

// Fixes the screen at 320 x 240 for each test. The expected numbers below rest on that size: the
// centre (160, 120), the wrapping width 213 and the eight keys that fit in a column.
class BoxesTest : public ToolkitTest {
protected:
  void SetUp() override
  {
    ToolkitTest::SetUp();
    win::user::SetScreenSize(320, 240);
  }
  void TearDown() override
  {
    // Takes back the manual clock a countdown test may have installed, so that the next test does
    // not run on a clock nobody advances.
    win::SetClock(nullptr);
    ToolkitTest::TearDown();
  }
};

// --- text size ---

class CMeasureDialog : public CDialog {
public:
  // A bare dialog from the test template. The tests create it modeless and use it as a window to
  // measure with, as a parent for boxes and as the holder of the focus graph's controls.
  CMeasureDialog() : CDialog(IDD_TEST_PLAIN, nullptr) {}
};

TEST_F(BoxesTest, BoxTextIsSizedByWrappingAtTwoThirdsOfTheScreen)
{
  CMeasureDialog window;
  ASSERT_TRUE(window.Create(IDD_TEST_PLAIN, nullptr));
  CFont font;
  ASSERT_TRUE(CreateCommonFont(font, 14, 400));
  CClientDC dc(&window);
  CFont* old = dc.SelectObject(&font);
  // Measures with the font selected into dc, so it may be used only until the old font is put
  // back. GetTextExtent does not break lines: even a text with a line break comes out one line
  // high.
  auto extent = [&](const CString& text) { return dc.GetTextExtent(text); };
  // With the 320 pixel screen this is 640 / 3 = 213 in integer division.
  const int maxWidth = 2 * 320 / 3;

  // As many words as fit one wrapped line, and two more for a second one.
  CString words;
  int fitting = 0;
  // Adds words until one more would pass 213 pixels, so the test does not depend on the font's
  // exact widths. If six words fit, twoLines below gets eight and has to wrap once.
  while (extent(words + _T(" word")).cx <= maxWidth) {
    words += _T(" word");
    ++fitting;
  }
  CString twoLines;
  for (int i = 0; i < fitting + 2; ++i)
    twoLines += _T("word ");
  // Two explicit breaks in front of a text that wraps once: two lines when breaks are ignored,
  // four when they are counted.
  const CString withBreaks = CString(_T("a\nb\n")) + twoLines;
  const CString longWord = _T("Averyveryverylongwordthatisfarwiderthantwothirdsofthescreen");
  // Guards the long-word case: were the word narrower than the limit, the case would pass through
  // the ordinary wrapping path and prove nothing.
  ASSERT_GT(extent(longWord).cx, maxWidth);

  // The expected sizes carry 10 extra pixels in width and none in height. The height is the number
  // of lines times the height of the text measured as a single line.
  struct Case {
    const char* what;
    CString text;
    bool countBreaks;
    CSize expected;
  };
  const int lineHeight = extent(twoLines).cy;
  // A text that wraps takes the full limit, 213 + 10 = 223 wide, unless one word is wider, which
  // then sets the width. A text that fits the limit as a whole stays one line high even when
  // breaks are to be counted, as "a\nb" shows.
  const std::vector<Case> cases = {
      {"one line", _T("Saved"), false, CSize(extent(_T("Saved")).cx + 10, extent(_T("Saved")).cy)},
      {"two wrapped lines", twoLines, false, CSize(maxWidth + 10, 2 * lineHeight)},
      {"a long word widens the box", longWord + _T(" and more"), false,
       CSize(extent(longWord).cx + 10, 2 * extent(longWord + _T(" and more")).cy)},
      {"breaks not counted by the message box", withBreaks, false, CSize(maxWidth + 10, 2 * extent(withBreaks).cy)},
      {"breaks counted by the question box", withBreaks, true, CSize(maxWidth + 10, 4 * extent(withBreaks).cy)},
      {"one line with a break keeps one line", _T("a\nb"), true,
       CSize(extent(_T("a\nb")).cx + 10, extent(_T("a\nb")).cy)},
  };
  // The font leaves the context here, so all extents have to be taken above; the loop below only
  // compares the stored sizes.
  dc.SelectObject(old);
  for (const Case& c : cases) {
    const CSize size = CalcBoxTextSize(window, font, c.text, c.countBreaks);
    EXPECT_EQ(size.cx, c.expected.cx) << c.what;
    EXPECT_EQ(size.cy, c.expected.cy) << c.what;
  }
  window.DestroyWindow();
}

// --- the countdown box ---

using CScriptedBoxEx = ScriptedDialog<CMessageBoxEx>;

// Runs a three second countdown on a clock that the steps move by hand, so each change of the
// button text is tied to an exact millisecond and no real time passes.
TEST_F(BoxesTest, TheCountdownShowsTheSecondsLeftAndClosesWithOk)
{
  auto clock = std::make_shared<win::ManualClock>();
  win::SetClock(clock);
  CScriptedBoxEx box(CString(_T("Template created")), CString(_T("!")), 3, nullptr, true);
  std::vector<std::u16string> texts;
  // Reads the OK button at the moment of the call. The texts gather in one list, so the order and
  // the number of readings are checked together at the end.
  auto record = [&] { texts.push_back(Text(box.GetDlgItem(IDOK))); };
  // The clock stands at 0, 999, 1000, 2000 and 2999 ms when the five texts are read, giving 3, 3,
  // 2, 1 and 1. The number drops only on a full second. The last advance reaches 3000 ms and
  // closes the box, so the sixth step must not run; if it did, "still open" would show up in the
  // list.
  box.steps = {
      [&] {
        record();
        clock->Advance(999);
      },
      [&] {
        record();
        clock->Advance(1);
      },
      [&] {
        record();
        clock->Advance(1000);
      },
      [&] {
        record();
        clock->Advance(999);
      },
      [&] {
        record();
        ASSERT_TRUE(SaveWindowPicture(box.m_hWnd, "box_countdown.png"));
        clock->Advance(1);
      },
      [&] { texts.push_back(u"still open"); },
  };
  EXPECT_EQ(box.DoModal(), IDOK);
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"OK(3)", u"OK(3)", u"OK(2)", u"OK(1)", u"OK(1)"}));
}

// A tap on the box itself, not on a button, has to end the countdown without closing the box. The
// IDCANCEL from Escape proves that the time running out did not close it first with IDOK.
TEST_F(BoxesTest, AStylusTapStopsTheCountdownForGood)
{
  auto clock = std::make_shared<win::ManualClock>();
  win::SetClock(clock);
  CScriptedBoxEx box(CString(_T("Bluetooth transfer failed")), CString(_T("!")), 5, nullptr, true);
  InputInjector input;
  std::u16string afterTap;
  box.steps = {
      [&] {
        // The injector clicks in screen coordinates, so the client rectangle is converted first.
        // Three pixels in from the corner lies on the box's own surface, away from the button.
        CRect client;
        box.GetClientRect(&client);
        box.ClientToScreen(&client);
        input.Click(POINT{client.left + 3, client.top + 3});
      },
      [&] { clock->Advance(10000); },
      [&] { afterTap = Text(box.GetDlgItem(IDOK)); },
      [&] { input.Key(VK_ESCAPE); },
  };
  EXPECT_EQ(box.DoModal(), IDCANCEL);
  EXPECT_EQ(afterTap, u"OK");
}

// The last constructor argument decides whether the OK button shows, and 0 seconds means that no
// countdown runs. The box then stays until Escape, which returns IDCANCEL.
TEST_F(BoxesTest, WithoutTheOkButtonOnlyEscapeClosesTheBox)
{
  CScriptedBoxEx box(CString(_T("Press OK to end remote control")), CString(_T("Waiting")), 0, nullptr, false);
  InputInjector input;
  // Starts as true, so that the check fails if the step that reads the button never runs.
  bool okVisible = true;
  box.steps = {
      [&] { okVisible = box.GetDlgItem(IDOK)->IsWindowVisible() != FALSE; },
      [&] { ASSERT_TRUE(SaveWindowPicture(box.m_hWnd, "box_no_ok.png")); },
      [&] { input.Key(VK_ESCAPE); },
  };
  EXPECT_EQ(box.DoModal(), IDCANCEL);
  EXPECT_FALSE(okVisible);
}

// A text of two lines (the remote control's waiting text) shows both lines
// whole: the text control holds the text as it draws it.
TEST_F(BoxesTest, ATextOfTwoLinesShowsWhole)
{
  const CString text(u"Нажмите ok для отключения\n внешнего управления");
  CScriptedBoxEx box(text, CString(_T("Waiting")), 0, nullptr, true);
  InputInjector input;
  CSize need, room;
  LONG style = 0;
  box.steps = {
      [&] {
        // Repeats the control's own drawing as a measurement: the same font, the same width and
        // word wrapping. The needed size can then be compared with the room the control has.
        CWnd* control = box.GetDlgItem(IDC_MESSAGE_TEXT);
        style = control->GetStyle();
        CRect client;
        control->GetClientRect(&client);
        room = client.Size();
        CClientDC dc(control);
        CFont* font = control->GetFont();
        // A control without a font of its own returns null here; the context then keeps its
        // default font, and there is nothing to put back later.
        CFont* old = font != nullptr ? dc.SelectObject(font) : nullptr;
        // DT_CALCRECT takes the width of this rectangle as the wrapping limit and grows the height
        // to fit, so the width has to be set and the height can start at 0.
        CRect measured(0, 0, room.cx, 0);
        dc.DrawText(text, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        if (old != nullptr)
          dc.SelectObject(old);
        need = measured.Size();
      },
      [&] { input.Key(VK_ESCAPE); },
  };
  box.DoModal();
  EXPECT_EQ(style & SS_CENTERIMAGE, 0) << "a centred static draws one line";
  EXPECT_LE(need.cx, room.cx);
  EXPECT_LE(need.cy, room.cy);
  // Without this a measurement that never ran would leave need at zero and pass both comparisons
  // above.
  EXPECT_GT(need.cy, 0);
}

// Compares centres rather than corners, so the test does not depend on the size of the box. One
// pixel of tolerance covers the halving of odd widths and heights.
TEST_F(BoxesTest, TheBoxIsCentredOnItsParentUnlessThatPutsItOffTheScreen)
{
  struct Case {
    const char* what;
    CRect parent;  // empty: no parent
    CPoint centre;
  };
  // The large parent's own centre is ((-100 + 540) / 2, (-100 + 380) / 2) = (220, 140), yet the
  // box is expected at (160, 120). This tells centring on the screen apart from centring on the
  // parent.
  const std::vector<Case> cases = {
      {"no parent: the screen", CRect(), CPoint(160, 120)},
      {"on the parent", CRect(0, 0, 300, 200), CPoint(150, 100)},
      {"parent larger than the screen", CRect(-100, -100, 540, 380), CPoint(160, 120)},
  };
  for (const Case& c : cases) {
    CMeasureDialog parent;
    ASSERT_TRUE(parent.Create(IDD_TEST_PLAIN, nullptr));
    CWnd* parentWnd = nullptr;
    // An empty rectangle stands for "no parent": the dialog is still created but stays hidden, and
    // the box gets a null parent.
    if (!c.parent.IsRectEmpty()) {
      parent.MoveWindow(&c.parent);
      parent.ShowWindow(SW_SHOW);
      parentWnd = &parent;
    }
    CScriptedBoxEx box(CString(_T("A notice")), CString(_T("!")), 0, parentWnd, true);
    CRect placed;
    // The placement has to be read inside the step, while the window exists; EndDialog then closes
    // the box without any key.
    box.steps = {[&] {
      placed = WindowRectOf(box.m_hWnd);
      box.EndDialog(IDOK);
    }};
    box.DoModal();
    EXPECT_NEAR(placed.CenterPoint().x, c.centre.x, 1) << c.what;
    EXPECT_NEAR(placed.CenterPoint().y, c.centre.y, 1) << c.what;
    parent.DestroyWindow();
  }
}

// One word too long to wrap must widen the text control to the word plus the same 10 pixels that
// the text size test expects. The second half covers the plain notice, which Enter closes with
// IDOK.
TEST_F(BoxesTest, TheLongWordBoxAndThePlainNotice)
{
  const CString longWord = _T("Averyveryverylongwordthatisfarwiderthantwothirds");
  CScriptedBoxEx box(longWord, CString(_T("!")), 0, nullptr, true);
  int textWidth = 0;
  CFont font;
  ASSERT_TRUE(CreateCommonFont(font, 14, 400));
  box.steps = {[&] {
    textWidth = ClientRectIn(box, IDC_MESSAGE_TEXT).Width();
    ASSERT_TRUE(SaveWindowPicture(box.m_hWnd, "box_long_word.png"));
    box.EndDialog(IDOK);
  }};
  box.DoModal();
  // A screen context is enough for measuring, and the box is already closed. The font is created
  // with the same size and weight as in the text size test.
  CClientDC dc(nullptr);
  CFont* old = dc.SelectObject(&font);
  const int wordWidth = dc.GetTextExtent(longWord).cx;
  dc.SelectObject(old);
  EXPECT_NEAR(textWidth, wordWidth + 10, 1);

  ScriptedDialog<CMessage> notice(nullptr, CString(_T("Hello, instrument")));
  InputInjector input;
  std::u16string shown;
  notice.steps = {
      [&] { shown = Text(notice.GetDlgItem(IDC_MESSAGE_TEXT)); },
      [&] { ASSERT_TRUE(SaveWindowPicture(notice.m_hWnd, "box_message.png")); },
      [&] { input.Key(VK_RETURN); },
  };
  EXPECT_EQ(notice.DoModal(), IDOK);
  EXPECT_EQ(shown, u"Hello, instrument");
}

// --- the question box ---

TEST_F(BoxesTest, QuestionKeys)
{
  // Enter answers yes wherever the focus is, while Space presses the focused button. So Right then
  // Enter gives IDOK, but Right then Space gives IDCANCEL.
  struct Case {
    const char* what;
    std::vector<BYTE> keys;
    INT_PTR result;
  };
  const std::vector<Case> cases = {
      {"Enter", {VK_RETURN}, IDOK},
      {"Right, Enter is still yes", {VK_RIGHT, VK_RETURN}, IDOK},
      {"Right, Space presses Cancel", {VK_RIGHT, VK_SPACE}, IDCANCEL},
      {"Right, Left, Space presses OK", {VK_RIGHT, VK_LEFT, VK_SPACE}, IDOK},
      {"Escape", {VK_ESCAPE}, IDCANCEL},
  };
  for (const Case& c : cases) {
    ScriptedDialog<CQuestionDialog> dialog(CString(_T("Overwrite the file?")), CString(), CString(), CString(),
                                           nullptr);
    InputInjector input;
    // One step for each key, so that a key is handled before the next is sent. The key is captured
    // by value because the loop variable is gone by the time DoModal runs the steps.
    for (BYTE key : c.keys)
      dialog.steps.push_back([&input, key] { input.Key(key); });
    dialog.steps.push_back([] {});
    EXPECT_EQ(dialog.DoModal(), c.result) << c.what;
  }
}

// Builds the box from string resource ids. The zeros for the two buttons select the default
// captions, and the null parent puts the box in the middle of the screen.
TEST_F(BoxesTest, TheQuestionsDefaultButtonsAndLayout)
{
  ScriptedDialog<CQuestionDialog> dialog(IDS_TEST_GREETING, 0, 0, 0, nullptr);
  std::u16string ok, cancel, question;
  CRect box, okRect, cancelRect, okHint, cancelHint;
  dialog.steps = {[&] {
    ok = Text(dialog.GetDlgItem(IDOK));
    cancel = Text(dialog.GetDlgItem(IDCANCEL));
    question = Text(dialog.GetDlgItem(IDC_MESSAGE_TEXT));
    box = WindowRectOf(dialog.m_hWnd);
    okRect = ClientRectIn(dialog, IDOK);
    cancelRect = ClientRectIn(dialog, IDCANCEL);
    okHint = ClientRectIn(dialog, IDC_QUESTION_OK_HINT);
    cancelHint = ClientRectIn(dialog, IDC_QUESTION_CANCEL_HINT);
    ASSERT_TRUE(SaveWindowPicture(dialog.m_hWnd, "box_question.png"));
    dialog.EndDialog(IDOK);
  }};
  dialog.DoModal();
  EXPECT_EQ(ok, u"ОК");
  EXPECT_EQ(cancel, u"Отмена = C");
  EXPECT_EQ(question, u"Hello, instrument");
  EXPECT_NEAR(box.CenterPoint().x, 160, 1);
  EXPECT_NEAR(box.CenterPoint().y, 120, 1);
  // The OK button is centred on the first quarter of the box: in a box 200 wide, a button 60 wide
  // starts at 50 - 30 = 20. The width is that of the whole window, while the button's place is in
  // client coordinates.
  EXPECT_EQ(okRect.left, box.Width() / 4 - okRect.Width() / 2);
  // Cancel stands at three quarters, or left of it where its hint would
  // leave the box (a short question).
  EXPECT_LE(cancelRect.left, (3 * box.Width()) / 4 - cancelRect.Width() / 2);
  EXPECT_EQ(cancelRect.top, okRect.top);
  // Each hint belongs to its button, 4 pixels to the right and 2 down, so a hint moves along
  // whenever its button does.
  EXPECT_EQ(okHint.left, okRect.right + 4);
  EXPECT_EQ(okHint.top, okRect.top + 2);
  EXPECT_EQ(cancelHint.left, cancelRect.right + 4);
  EXPECT_EQ(cancelHint.top, cancelRect.top + 2);
}

// A short question still holds the hint beside its Cancel button: the box
// grows to it instead of leaving it outside.
TEST_F(BoxesTest, AShortQuestionHoldsTheCancelHint)
{
  // From a single character to a text that must wrap, so both the narrow box that has to grow and
  // the wide one are covered. Cancel must also stay clear of the OK button when it moves left to
  // make room for its hint.
  for (const char16_t* question : {u"Quit?", u"?", u"Сохранить 000 измерение?",
                                   u"Оптическое волокно отсутствует или плохо присоединено!!! Продолжить измерение?"}) {
    ScriptedDialog<CQuestionDialog> dialog(CString(question), CString(), CString(), CString(), nullptr);
    CRect client, cancelRect, cancelHint, okRect;
    dialog.steps = {[&] {
      dialog.GetClientRect(&client);
      okRect = ClientRectIn(dialog, IDOK);
      cancelRect = ClientRectIn(dialog, IDCANCEL);
      cancelHint = ClientRectIn(dialog, IDC_QUESTION_CANCEL_HINT);
      dialog.EndDialog(IDOK);
    }};
    dialog.DoModal();
    EXPECT_EQ(cancelHint.left, cancelRect.right + 4);
    EXPECT_LE(cancelHint.right, client.right) << WideToUtf8String(question);
    EXPECT_GT(cancelRect.left, okRect.right) << WideToUtf8String(question);
  }
}

// Each caption falls back by itself: the given "Yes" is kept while the empty Cancel text becomes
// the default one.
TEST_F(BoxesTest, AnEmptyCancelTextTakesTheDefault)
{
  ScriptedDialog<CQuestionDialog> dialog(CString(_T("Quit?")), CString(), CString(_T("Yes")), CString(), nullptr);
  std::u16string ok, cancel;
  dialog.steps = {[&] {
    ok = Text(dialog.GetDlgItem(IDOK));
    cancel = Text(dialog.GetDlgItem(IDCANCEL));
    dialog.EndDialog(IDOK);
  }};
  dialog.DoModal();
  EXPECT_EQ(ok, u"Yes");
  EXPECT_EQ(cancel, u"Отмена = C");
}

// --- the waiting box ---

TEST_F(BoxesTest, TheWaitingBoxShowsAtOnceAndGoesWithItsHolder)
{
  // Follows one holder through its life: created and shown, replaced by a second box, closed, and
  // finally the misuse of closing an empty holder.
  CMeasureDialog parent;
  ASSERT_TRUE(parent.Create(IDD_TEST_PLAIN, nullptr));
  parent.ShowWindow(SW_SHOW);
  PumpWaitingMessages();  // an empty queue returns at once

  ProcessingDialogHolder holder;
  CreateEmptyProcessingDialog(holder, &parent);
  ASSERT_TRUE(holder);
  EXPECT_TRUE(holder->IsWindowVisible());
  EXPECT_EQ(Text(holder->GetDlgItem(IDC_PROCESSING_TEXT)), u"Подождите \nпожалуйста . . .");
  // The waiting box shows itself without becoming the active window.
  EXPECT_NE(::GetActiveWindow(), holder->m_hWnd);
  ASSERT_TRUE(SaveWindowPicture(holder->m_hWnd, "box_processing.png"));
  // The handle is kept as a plain value, because the holder soon refers to another box and could
  // no longer tell whether the first window was destroyed.
  const HWND first = holder->m_hWnd;

  // Filling a holder that already has a box destroys the old window. A box made from a resource
  // also starts hidden and needs ShowProcessingDialog, while the empty one above was visible at
  // once.
  CreateProcessingDialogFromResource(holder, IDS_TEST_GREETING, &parent);
  EXPECT_FALSE(::IsWindow(first));
  EXPECT_FALSE(holder->IsWindowVisible());
  ShowProcessingDialog(holder);
  EXPECT_TRUE(holder->IsWindowVisible());
  EXPECT_EQ(Text(holder->GetDlgItem(IDC_PROCESSING_TEXT)), u"Hello, instrument");
  const HWND second = holder->m_hWnd;
  // The holder is moved in, so closing takes over the ownership and the window goes with it. The
  // handle was saved just before for the check that follows.
  CloseProcessingDialog(std::move(holder));
  EXPECT_FALSE(::IsWindow(second));

  FatalAssertionFailure failure = ExpectFatal([] { CloseProcessingDialog(ProcessingDialogHolder()); });
  EXPECT_EQ(failure.file, "ProcessingDialog");
  parent.DestroyWindow();
}

// --- the sub-menu column ---

using CScriptedColumn = TimerScriptedDialog<CSubmenuDialog>;

// A full-screen owner with one soft key as the anchor and a plain button.
class CAnchorDialog : public CDialog {
public:
  CAnchorDialog() : CDialog(IDD_TEST_PLAIN, nullptr) {}
  CButton anchor;
  CButton outside;
  // Both counters should stay at 0 in the tests: they show clicks that got past the column and
  // reached the owner.
  int outsideClicks = 0;
  int taps = 0;
  BOOL OnInitDialog() override
  {
    CDialog::OnInitDialog();
    // Covers the whole screen, so a tap beside the column lands on this dialog if the column lets
    // it through.
    MoveWindow(0, 0, 320, 240);
    // The anchor sits at the bottom right, 78 x 28 pixels with its top at 212; the column grows
    // upwards from there.
    anchor.Create(u"F4", WS_CHILD | WS_VISIBLE, CRect(240, 212, 318, 240), this, 2001);
    outside.Create(u"Out", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 100, 80, 130), this, 2002);
    return TRUE;
  }
  // Counts each command that carries the button's id before the base class handles it, whether it
  // came from a tap or from a click sent by code.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    if (LOWORD(wParam) == 2002)
      ++outsideClicks;
    return CDialog::OnCommand(wParam, lParam);
  }
  void OnLButtonDown(UINT, CPoint) { ++taps; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CAnchorDialog, CDialog)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

struct ColumnFixture {
  CAnchorDialog owner;
  std::unique_ptr<CScriptedColumn> column;
  // Plain pointers for comparing and finding windows. The column owns the keys, so these are valid
  // only as long as the column lives.
  std::vector<CMenuKey*> keys;
  // Creates and shows the owner first, since the column is built on its anchor. With the default
  // index of -1 every key is enabled, because no i equals it.
  explicit ColumnFixture(int count, int disabledIndex = -1)
  {
    owner.Create(IDD_TEST_PLAIN, nullptr);
    owner.ShowWindow(SW_SHOW);
    column = std::make_unique<CScriptedColumn>(&owner.anchor, VK_F4);
    for (int i = 0; i < count; ++i) {
      CString text;
      text.Format(_T("Key %d"), i);
      auto key = CreateTextMenuKey(3000 + i, text);
      // The pointer has to be noted before the key is moved into the column; afterwards the local
      // one is empty.
      keys.push_back(key.get());
      column->AddMenuKey(std::move(key), i != disabledIndex);
    }
  }
  ~ColumnFixture()
  {
    // The column refers to the owner's anchor, so it goes before the owner's window does.
    column.reset();
    owner.DestroyWindow();
  }
  // Returns the index of the key that has the focus, or -1 when the focus is on some other window.
  int Focused() const
  {
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i]->m_hWnd == ::GetFocus())
        return static_cast<int>(i);
    return -1;
  }
};

// The focus starts on key 2, the one that covers the anchor. Up moves it to key 1 and Enter
// accepts it, so the command id is 3000 + 1 = 3001.
TEST_F(BoxesTest, ThreeKeysStandOnTheAnchorWithTheLastFocused)
{
  ColumnFixture f(3);
  InputInjector input;
  int focusedAtStart = -1, focusedAfterUp = -1;
  CRect lastKey, anchor = WindowRectOf(f.owner.anchor.m_hWnd), column;
  f.column->steps = {
      [&] {
        focusedAtStart = f.Focused();
        lastKey = WindowRectOf(f.keys[2]->m_hWnd);
        column = WindowRectOf(f.column->m_hWnd);
        ASSERT_TRUE(SaveWindowPicture(f.column->m_hWnd, "submenu_3.png"));
        input.Key(VK_UP);
      },
      [&] {
        focusedAfterUp = f.Focused();
        input.Key(VK_RETURN);
      },
      [] {},
  };
  EXPECT_EQ(f.column->DoModal(), IDOK);
  EXPECT_EQ(focusedAtStart, 2);
  EXPECT_EQ(focusedAfterUp, 1);
  EXPECT_EQ(lastKey.top, anchor.top);
  EXPECT_EQ(lastKey.left, anchor.left);
  EXPECT_EQ(column.Height(), 3 * lastKey.Height());
  EXPECT_EQ(f.column->GetChosenKey(), f.keys[1]);
  EXPECT_EQ(f.column->GetChosenCommandId(), 3001u);
}

TEST_F(BoxesTest, TwelveKeysScrollOnAScreenThatFitsEight)
{
  ColumnFixture f(12);
  InputInjector input;
  std::vector<int> visibleAtStart, visibleAfterScroll;
  int focusedAtStart = -1;
  // The key the user sees in each slot of the column, top to bottom.
  auto visibleKeys = [&] {
    // Probes the middle of each slot and asks which window is really there, so a key that is
    // scrolled away or covered is not counted. With keys 28 pixels high, eight take 224 of the 240
    // pixels and a ninth would need 252.
    std::vector<int> v;
    const CRect col = WindowRectOf(f.column->m_hWnd);
    const int h = WindowRectOf(f.keys[0]->m_hWnd).Height();
    for (int y = col.top + h / 2; y < col.bottom; y += h) {
      const HWND seen = ::WindowFromPoint(POINT{col.CenterPoint().x, y});
      for (int i = 0; i < 12; ++i)
        if (f.keys[i]->m_hWnd == seen)
          v.push_back(i);
    }
    return v;
  };
  f.column->steps.push_back([&] {
    focusedAtStart = f.Focused();
    visibleAtStart = visibleKeys();
  });
  // Eight steps up lead from key 11 to key 3. The first seven end on key 4, still in view; only
  // the eighth leaves the visible range 4 to 11 and scrolls it by one, to 3 to 10.
  for (int i = 0; i < 8; ++i)
    f.column->steps.push_back([&] { input.Key(VK_UP); });
  f.column->steps.push_back([&] {
    visibleAfterScroll = visibleKeys();
    ASSERT_TRUE(SaveWindowPicture(f.column->m_hWnd, "submenu_12.png"));
    // The column was opened with F4 as its own key, and pressing it again accepts the focused key
    // just as Enter does.
    input.Key(VK_F4);
  });
  f.column->steps.push_back([] {});
  EXPECT_EQ(f.column->DoModal(), IDOK);
  EXPECT_EQ(focusedAtStart, 11);
  EXPECT_EQ(visibleAtStart, (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(visibleAfterScroll, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(f.column->GetChosenKey(), f.keys[3]);
}

TEST_F(BoxesTest, ATapOutsideClosesTheColumnAndIsSwallowed)
{
  ColumnFixture f(3);
  InputInjector input;
  // The point lies left of the column, which starts at x = 240, and on the owner behind it.
  f.column->steps = {[&] { input.Click(POINT{200, 20}); }, [] {}};
  EXPECT_EQ(f.column->DoModal(), IDCANCEL);
  // Lets any tap still in the queue reach the owner before its counter is read; otherwise the 0
  // would prove nothing.
  PumpUntilIdle();
  EXPECT_EQ(f.owner.taps, 0);
  EXPECT_FALSE(f.column->IsAccepted());
  // After a cancel there is no chosen key, and asking for one is a fatal error. Callers have to
  // check the result of DoModal or IsAccepted first.
  FatalAssertionFailure failure = ExpectFatal([&] { f.column->GetChosenKey(); });
  EXPECT_EQ(failure.expression, "keysList.size() > ind");
}

// The focus starts on the last key, so getting key 0 shows that the tap chooses by itself, without
// the focus being moved there first.
TEST_F(BoxesTest, ATapOnAKeyChoosesIt)
{
  ColumnFixture f(3);
  InputInjector input;
  f.column->steps = {[&] { input.Click(CentreOf(f.keys[0]->m_hWnd)); }, [] {}};
  EXPECT_EQ(f.column->DoModal(), IDOK);
  EXPECT_EQ(f.column->GetChosenKey(), f.keys[0]);
}

TEST_F(BoxesTest, EnterActsOnlyOnTheColumnsKeys)
{
  // The initial key is disabled, so the focus may rest outside the column:
  // Enter and the own key reaching the column must not click that window.
  ColumnFixture f(2, 1);
  f.column->steps = {
      [&] {
        f.owner.outside.SetFocus();
        // Posted straight to the column, because injected keys would go to the focused outside
        // button instead. Both must be ignored: the IDCANCEL from the later Escape shows that
        // neither of them accepted anything.
        f.column->PostMessage(WM_KEYDOWN, VK_RETURN, 0);
        f.column->PostMessage(WM_KEYDOWN, VK_F4, 0);
      },
      [&] { f.column->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0); },
      [] {},
  };
  EXPECT_EQ(f.column->DoModal(), IDCANCEL);
  PumpUntilIdle();
  EXPECT_EQ(f.owner.outsideClicks, 0);
}

// A null key is refused at the moment it is added, before the column has a window.
TEST_F(BoxesTest, ColumnMisuseIsFatal)
{
  CSubmenuDialog column(nullptr, VK_F4);
  EXPECT_EQ(ExpectFatal([&] { column.AddMenuKey(nullptr, true); }).expression, "menuKey.get()");
}

// --- the focus graph ---

TEST_F(BoxesTest, TheFocusGraphMovesAlongExplicitNeighboursOnly)
{
  CMeasureDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_TEST_PLAIN, nullptr));
  dialog.ShowWindow(SW_SHOW);
  ControlsFocusGraph graph(dialog);
  // The neighbours are given in the order left, top, right, bottom, and 0 means none. The second
  // call for the same control replaces the whole entry: the edit keeps only the combo on its
  // right, and the left neighbour from the first call is gone.
  graph.AddControl(IDC_TEST_EDIT, IDC_TEST_COMBO, 0, 0, 0).AddControl(IDC_TEST_EDIT, 0, 0, IDC_TEST_COMBO, 0);
  CWnd* edit = dialog.GetDlgItem(IDC_TEST_EDIT);
  CWnd* combo = dialog.GetDlgItem(IDC_TEST_COMBO);

  // Names the move by a pointer to the member function, so one loop covers all directions. Where
  // there is no neighbour, or no entry at all, the focus must stay where it was, so from and to
  // are equal.
  struct Case {
    const char* what;
    CWnd* from;
    void (ControlsFocusGraph::*move)();
    CWnd* to;
  };
  const std::vector<Case> cases = {
      {"right to the neighbour", edit, &ControlsFocusGraph::MoveFocusRight, combo},
      {"the second entry replaced the first", edit, &ControlsFocusGraph::MoveFocusLeft, edit},
      {"no neighbour up", edit, &ControlsFocusGraph::MoveFocusUp, edit},
      {"no neighbour down", edit, &ControlsFocusGraph::MoveFocusDown, edit},
      {"no entry", combo, &ControlsFocusGraph::MoveFocusLeft, combo},
  };
  for (const Case& c : cases) {
    c.from->SetFocus();
    (graph.*c.move)();
    // Compares window handles, because MFC may return a temporary CWnd object for the focused
    // window.
    EXPECT_EQ(CWnd::GetFocus()->GetSafeHwnd(), c.to->GetSafeHwnd()) << c.what;
  }

  // The source control must exist, and a neighbour must be either 0 or a control of the dialog.
  // The id 4711 is in neither group, and the failed expression tells which argument was refused.
  EXPECT_EQ(ExpectFatal([&] { graph.AddControl(0, 0, 0, 0, 0); }).expression,
            "sourceCtrlId && parent.GetDlgItem( sourceCtrlId )");
  EXPECT_EQ(ExpectFatal([&] { graph.AddControl(IDC_TEST_EDIT, 0, 4711, 0, 0); }).expression,
            "CheckControl( topCtrlId )");
  EXPECT_EQ(ExpectFatal([&] { graph.AddControl(IDC_TEST_EDIT, 0, 0, 0, 4711); }).expression,
            "CheckControl( bottomCtrlId )");
  dialog.DestroyWindow();
}

}  // namespace
