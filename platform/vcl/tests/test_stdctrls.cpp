// The standard controls on a shown form: labels, static texts, edits,
// check boxes and radio buttons, push buttons with their modal result and
// dialog keys, combo boxes and list boxes with items kept before and after
// the window exists, owner-drawn items, scroll bars, and a picture of a
// form holding them all.
#include <gtest/gtest.h>

#include "vcl_print.h"
#include "vclstd_fixture.h"

#include <vector>

#include "vcl/Buttons.h"
#include "vcl/CheckLst.h"
#include "vcl/RxCtrls.h"
#include "vcl/StdCtrls.h"
#include "vcl/TAction.h"
#include "vcl/TActionList.h"
#include "vcl/TForm.h"
#include "win/user/Screen.h"

using namespace vcl;
using vclstdtest::HasInk;
using vclstdtest::PixelAt;
using vclstdtest::Pump;

namespace {

// Checks the standard controls from three sides: what their properties return, what the native
// window answers to messages, and which pixels were painted. Many tests set a control up before
// ShowForm creates its window and then ask the window for the same state, so properties have to be
// kept and carried over. User input is queued by input and handled in Pump, whereas property
// setters act at once. Changes made by the program and by the user are told apart by counting
// events, and the rule for that differs from control to control.
class StdCtrlsTest : public vclstdtest::FormFixture {};

}  // namespace

// --- Labels and static texts -------------------------------------------

TEST_F(StdCtrlsTest, LabelSizesToItsTextAndARightAlignedOneKeepsItsRightEdge)
{
  auto* left = Make<TLabel>(10, 10, 200, 40);
  // The label starts 200 wide and must shrink to its text. The limits are loose because the exact
  // width depends on the font.
  left->SetCaption(u"Distance unit:");
  int w = left->Width();
  EXPECT_GT(w, 30);
  EXPECT_LT(w, 200);
  EXPECT_GT(left->Height(), 8);
  left->SetCaption(u"Distance unit: kilometres");
  EXPECT_GT(left->Width(), w);

  auto* right = Make<TLabel>(10, 60, 100, 20);
  // The alignment is set before the caption, so that the resize keeps the right edge: the box ends
  // at 10 + 100 = 110, and a narrower width has to move Left.
  right->SetAlignment(taRightJustify);
  right->SetCaption(u"km");
  EXPECT_EQ(right->Left() + right->Width(), 110);

  // Without AutoSize the bounds stay.
  auto* fixed = Make<TLabel>(10, 90, 100, 20);
  fixed->SetAutoSize(false);
  fixed->SetCaption(u"a much longer caption than the box");
  EXPECT_EQ(fixed->Width(), 100);
  EXPECT_EQ(fixed->Height(), 20);
}

// Labels made on a shown form size themselves by measuring their text;
// that measures on a memory surface and composes no screen.
TEST_F(StdCtrlsTest, LabelsThatSizeThemselvesComposeNoScreen)
{
  ShowForm();
  // Read after ShowForm, so that compositions caused by showing the form are not counted. Nothing
  // is pumped before the second reading, which leaves the measuring as what is tested.
  const unsigned long long before = win::user::ScreenCompositions();
  int widest = 0;
  for (int i = 0; i < 20; ++i) {
    auto* label = Make<TLabel>(10, 10 + 14 * i, 10, 10);
    // Each round adds one more W, so a width that does not grow means the caption was not measured
    // again.
    label->SetCaption(UnicodeString(u"Длина волны ") + UnicodeString(std::u16string(static_cast<size_t>(i), u'W')));
    EXPECT_GT(label->Width(), widest);
    widest = label->Width();
  }
  EXPECT_EQ(win::user::ScreenCompositions(), before);
}

TEST_F(StdCtrlsTest, LabelPaintsItsTextOnTheParentAndForgetsAFreedFocusControl)
{
  // The form is white and the text black, so HasInk, given white as the background, finds the text
  // and nothing of the form.
  form->SetColor(clWhite);
  auto* label = Make<TLabel>(20, 20, 10, 10);
  label->SetCaption(u"Usual");
  label->Font()->SetColor(clBlack);
  auto* box = Make<TCheckBox>(100, 20, 100, 17);
  label->SetFocusControl(box);
  ShowForm();
  HWND h = form->Handle();
  EXPECT_TRUE(HasInk(h, label->BoundsRect(), RGB(255, 255, 255)));
  // A strip that starts 2 pixels under the label must stay white, which shows that the text was
  // painted within the label's bounds.
  EXPECT_FALSE(HasInk(h, TRect(20, label->Top() + label->Height() + 2, 60, label->Top() + label->Height() + 10),
                      RGB(255, 255, 255)));
  EXPECT_EQ(label->FocusControl(), box);
  // The label holds a plain pointer to a control it does not own. It has to drop it when the box
  // is destroyed, or FocusControl would return a dangling pointer.
  delete box;
  EXPECT_EQ(label->FocusControl(), nullptr);
}

TEST_F(StdCtrlsTest, ALabelThatShrinksLeavesNoOldTextBehind)
{
  form->SetColor(clWhite);
  auto* label = Make<TLabel>(20, 20, 10, 10);
  label->Font()->SetColor(clBlack);
  label->SetCaption(u"Opened C:\\span7.fib");
  ShowForm();
  HWND h = form->Handle();
  // The old right edge has to be read before the caption changes, because the label resizes itself
  // at once and its bounds then no longer cover the strip to be checked.
  const int wideRight = label->Left() + label->Width();
  label->SetCaption(u"Changed");
  Pump();
  const int narrowRight = label->Left() + label->Width();
  // Asserts a gap of more than 10 pixels. With a smaller or empty strip the check for leftover
  // text could pass without looking at anything.
  ASSERT_LT(narrowRight + 10, wideRight);
  // Where the longer text was, the form shows its own colour again.
  EXPECT_FALSE(
      HasInk(h, TRect(narrowRight + 1, label->Top(), wideRight, label->Top() + label->Height()), RGB(255, 255, 255)));
  EXPECT_TRUE(HasInk(h, label->BoundsRect(), RGB(255, 255, 255)));
}

TEST_F(StdCtrlsTest, AHiddenLabelLeavesTheParentsBackground)
{
  form->SetColor(clWhite);
  auto* label = Make<TLabel>(20, 20, 80, 13);
  // With a fixed size the bounds stay the same through hiding and showing, so the three checks
  // look at the same rectangle.
  label->SetAutoSize(false);
  label->Font()->SetColor(clBlack);
  label->SetCaption(u"Trace name:");
  ShowForm();
  HWND h = form->Handle();
  ASSERT_TRUE(HasInk(h, label->BoundsRect(), RGB(255, 255, 255)));
  label->SetVisible(false);
  Pump();
  EXPECT_FALSE(HasInk(h, label->BoundsRect(), RGB(255, 255, 255)));
  label->SetVisible(true);
  Pump();
  EXPECT_TRUE(HasInk(h, label->BoundsRect(), RGB(255, 255, 255)));
}

TEST_F(StdCtrlsTest, AnEmptyEditShowsItsTextHint)
{
  auto* edit = Make<TEdit>(10, 10, 200, 21);
  edit->SetTextHint(u"Enter name for new collection");
  auto* other = Make<TEdit>(10, 40, 200, 21);
  ShowForm();
  // The other edit takes the focus, so the hint is looked for in an edit that is empty and not
  // being typed in.
  other->SetFocus();
  Pump();
  HWND h = edit->Handle();
  // Tells whether the hint is visible by counting pixels in exactly the system's gray text colour.
  // Pump and UpdateWindow come first so that a repaint still pending after SetText or SetTextHint
  // is done before the pixels are read. The device context is released before the return, on the
  // single path out.
  auto hint = [&] {
    Pump();
    UpdateWindow(h);
    HDC dc = GetDC(h);
    int grey = 0;
    RECT r;
    GetClientRect(h, &r);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        grey += (GetPixel(dc, x, y) & 0xFFFFFF) == GetSysColor(COLOR_GRAYTEXT) ? 1 : 0;
    ReleaseDC(h, dc);
    return grey > 0;
  };
  EXPECT_TRUE(hint());
  edit->SetText(u"Survey");
  EXPECT_FALSE(hint()) << "a text hides the hint";
  edit->SetText(u"");
  EXPECT_TRUE(hint());
  edit->SetTextHint(u"");
  EXPECT_FALSE(hint());
}

TEST_F(StdCtrlsTest, StaticTextKeepsItsTextInItsWindowAndSizesToIt)
{
  auto* text = Make<TStaticText>(10, 10, 200, 30);
  text->SetCaption(u"Fiber section");
  int w = text->Width();
  EXPECT_GT(w, 20);
  EXPECT_LT(w, 200);
  ShowForm();
  ASSERT_TRUE(text->HandleAllocated());
  // GetWindowTextW asks the window, not the control object, so this shows that a caption set
  // before the window existed was passed on when it was created.
  WCHAR buffer[64] = {};
  GetWindowTextW(text->Handle(), buffer, 64);
  EXPECT_EQ(UnicodeString(buffer), u"Fiber section");
  text->SetCaption(u"x");
  EXPECT_LT(text->Width(), w);
}

// --- Edits --------------------------------------------------------------

TEST_F(StdCtrlsTest, EditTakesTypedTextAndReportsEveryChange)
{
  auto* edit = Make<TEdit>(10, 10, 150, 21);
  std::vector<UnicodeString> changes;
  edit->OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, edit);
    changes.push_back(edit->Text());
  };
  ShowForm();
  edit->SetFocus();
  input.Text(u"ab1");
  Pump();
  EXPECT_EQ(edit->Text(), u"ab1");
  // One event comes for each character, and the handler already sees the new text, hence a, ab,
  // ab1 instead of a single entry.
  EXPECT_EQ(changes, (std::vector<UnicodeString>{u"a", u"ab", u"ab1"}));
  EXPECT_TRUE(edit->Modified());
  // The program's text is a change too.
  edit->SetText(u"set");
  // No Pump is needed: SetText raises OnChange before it returns, which makes the fourth entry.
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes.back(), u"set");
  // End comes first because Backspace removes the character before the caret, and the program's
  // text need not leave the caret at its end.
  input.Key(VK_END);
  input.Key(VK_BACK);
  Pump();
  EXPECT_EQ(edit->Text(), u"se");
}

TEST_F(StdCtrlsTest, EditSettingsMadeBeforeTheWindowHoldForTyping)
{
  auto* limited = Make<TEdit>(10, 10, 150, 21);
  limited->SetMaxLength(3);
  auto* digits = Make<TEdit>(10, 40, 150, 21);
  digits->SetNumbersOnly(true);
  auto* locked = Make<TEdit>(10, 70, 150, 21);
  locked->SetText(u"fixed");
  locked->SetReadOnly(true);
  auto* secret = Make<TEdit>(10, 100, 150, 21);
  secret->SetPasswordChar(u'#');
  int changes = 0;
  limited->OnChange = [&](TObject*) { ++changes; };
  ShowForm();

  // Typed input reaches the focus when it is pumped.
  limited->SetFocus();
  input.Text(u"12345");
  Pump();
  digits->SetFocus();
  input.Text(u"4a5-6");
  Pump();
  locked->SetFocus();
  input.Text(u"zz");
  Pump();
  EXPECT_EQ(limited->Text(), u"123");
  // The limit of 3 lets 1, 2 and 3 in. The refused 4 and 5 must not raise OnChange, so the count
  // is 3 and not 5.
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(digits->Text(), u"456");
  EXPECT_EQ(locked->Text(), u"fixed");
  // Asks the native edit for its mask character, since Text would return the real text whether
  // masked or not.
  EXPECT_EQ(SendMessageW(secret->Handle(), EM_GETPASSWORDCHAR, 0, 0), u'#');
}

TEST_F(StdCtrlsTest, EditChangeComesAlsoWithoutAWindowAndSelectionWorksEitherWay)
{
  auto* edit = Make<TEdit>(10, 10, 150, 21);
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->SetText(u"0123456789");
  // Everything up to ShowForm works on the text and selection kept in the object. The same calls
  // are repeated later against the window and must behave alike.
  EXPECT_FALSE(edit->HandleAllocated());
  EXPECT_EQ(changes, 1);
  edit->SetSelStart(2);
  edit->SetSelLength(3);
  EXPECT_EQ(edit->SelText(), u"234");
  // Replaces the three selected characters 234 by two, leaving 9 characters. A replacement counts
  // as one change.
  edit->SetSelText(u"xy");
  EXPECT_EQ(edit->Text(), u"01xy56789");
  EXPECT_EQ(changes, 2);

  ShowForm();
  ASSERT_TRUE(edit->HandleAllocated());
  edit->SetSelStart(1);
  edit->SetSelLength(100);  // held at the end
  // The text has 9 characters and the selection starts at 1, so a length of 100 is cut to 9 - 1 =
  // 8.
  EXPECT_EQ(edit->SelLength(), 8);
  edit->SetSelText(u"!");
  EXPECT_EQ(edit->Text(), u"0!");
  EXPECT_EQ(changes, 3);
  edit->SelectAll();
  EXPECT_EQ(edit->SelText(), u"0!");
}

// --- Check boxes and radio buttons -------------------------------------

TEST_F(StdCtrlsTest, CheckBoxClicksStepTheStateAndEveryChangeRunsOnClick)
{
  auto* box = Make<TCheckBox>(10, 10, 120, 17);
  box->SetCaption(u"Show grid");
  box->SetChecked(true);  // before the window: no handler yet, kept
  int clicks = 0;
  box->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, box);
    ++clicks;
  };
  ShowForm();
  EXPECT_EQ(SendMessageW(box->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  // The point 6, 8 lies near the left edge at half of the 17 pixel height, where the check square
  // is drawn.
  input.Click(At(box, 6, 8));
  Pump();
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(SendMessageW(box->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(clicks, 1);
  // The program's change runs OnClick as well; setting the same does not.
  box->SetChecked(true);
  box->SetChecked(true);
  EXPECT_EQ(clicks, 2);

  // With AllowGrayed the clicks go unchecked, grayed, checked, unchecked.
  box->SetAllowGrayed(true);
  box->SetState(cbUnchecked);
  // The fourth entry is there to show that the cycle starts again after unchecked.
  const TCheckBoxState expected[] = {cbGrayed, cbChecked, cbUnchecked, cbGrayed};
  for (TCheckBoxState want : expected) {
    input.Click(At(box, 6, 8));
    Pump();
    EXPECT_EQ(box->State(), want);
    // The cast compares the enum with the native answer directly, so cbUnchecked, cbChecked and
    // cbGrayed must keep the values 0, 1 and 2 of the BST_ constants.
    EXPECT_EQ(SendMessageW(box->Handle(), BM_GETCHECK, 0, 0), static_cast<LRESULT>(want));
  }
}

TEST_F(StdCtrlsTest, CheckBoxShowsItsActionsCheckedWithoutRunningTheAction)
{
  auto* action = new TAction(form.get());
  action->SetCaption(u"Filter events");
  action->SetAutoCheck(true);
  int executed = 0;
  action->OnExecute = [&](TObject*) { ++executed; };
  auto* box = Make<TCheckBox>(10, 10, 120, 17);
  box->SetAction(action);
  EXPECT_EQ(box->Caption(), u"Filter events");
  // Here the state flows from the action to the box. The box must take it without treating it as a
  // click, or OnExecute would run and the count below would not be 0.
  action->SetChecked(true);
  EXPECT_TRUE(box->Checked());
  action->SetChecked(false);
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(executed, 0);
  // The user's click runs the action once, which checks itself and the box.
  ShowForm();
  input.Click(At(box, 6, 8));
  Pump();
  // AutoCheck toggles the action and the box follows. If the click also toggled the box on its
  // own, two toggles would cancel out and the box would end unchecked.
  EXPECT_EQ(executed, 1);
  EXPECT_TRUE(action->Checked());
  EXPECT_TRUE(box->Checked());
}

TEST_F(StdCtrlsTest, RadioButtonsFormOneGroupPerParent)
{
  auto* group = Make<TGroupBox>(200, 10, 150, 100);
  auto* a = Make<TRadioButton>(10, 10, 100, 17);
  auto* b = Make<TRadioButton>(10, 40, 100, 17);
  auto* c = Make<TRadioButton>(10, 30, 100, 17, group);
  a->SetCaption(u"LSA");
  b->SetCaption(u"2PT");
  c->SetCaption(u"other group");
  // a and c can both be checked because their parents differ, the form and the group box. The
  // handlers are attached after this, so the setup does not appear in clicked.
  a->SetChecked(true);
  c->SetChecked(true);
  std::vector<TObject*> clicked;
  for (TRadioButton* r : {a, b, c})
    r->OnClick = [&](TObject* s) { clicked.push_back(s); };
  ShowForm();
  input.Click(At(b, 6, 8));
  Pump();
  // Checking b clears a, its neighbour on the form, and leaves c alone. The clearing has to reach
  // a's window as well, which BM_GETCHECK confirms.
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(c->Checked());
  EXPECT_EQ(SendMessageW(a->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(b->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  // Only the button that became checked ran OnClick.
  EXPECT_EQ(clicked, (std::vector<TObject*>{b}));
  // Unchecking by the program runs nothing.
  b->SetChecked(false);
  EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(StdCtrlsTest, GroupBoxHoldsItsAlignedChildInsideTheFrame)
{
  auto* group = Make<TGroupBox>(10, 10, 200, 120);
  group->SetCaption(u"Marker speed");
  auto* inner = Make<TCheckBox>(0, 0, 10, 10, group);
  inner->SetAlign(alClient);
  ShowForm();
  // Positions are relative to the group box of 200 by 120. A frame of at least 2 pixels gives the
  // limits 198 and 118.
  EXPECT_GE(inner->Left(), 2);
  EXPECT_GE(inner->Top(), 8);  // below the caption line
  EXPECT_LE(inner->Left() + inner->Width(), 198);
  EXPECT_LE(inner->Top() + inner->Height(), 118);
}

// --- Push buttons --------------------------------------------------------

TEST_F(StdCtrlsTest, ButtonClickRunsOnClickAndItsModalResultEndsShowModal)
{
  auto* ok = Make<TButton>(10, 10, 75, 25);
  ok->SetCaption(u"&OK");
  ok->SetModalResult(mrOk);
  int clicks = 0;
  ok->OnClick = [&](TObject*) { ++clicks; };
  form->HandleNeeded();
  // ShowModal does not return until the form is closed, so the click must be waiting beforehand.
  // PostMessageW leaves it in the queue for the modal loop, whereas SendMessageW would run it
  // before the loop exists. HandleNeeded comes earlier so that the button has a window to post to.
  PostMessageW(ok->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(clicks, 1);
}

TEST_F(StdCtrlsTest, EnterClicksTheDefaultButtonAndEscapeTheCancelOne)
{
  auto* edit = Make<TEdit>(10, 10, 100, 21);
  auto* ok = Make<TButton>(10, 40, 75, 25);
  auto* cancel = Make<TButton>(100, 40, 75, 25);
  auto* other = Make<TButton>(200, 40, 75, 25);
  ok->SetDefault(true);
  cancel->SetCancel(true);
  std::vector<TObject*> clicked;
  for (TButton* b : {ok, cancel, other})
    b->OnClick = [&](TObject* s) { clicked.push_back(s); };
  ShowForm();
  // The mask cuts the button type out of the style bits, which hold other flags too.
  EXPECT_EQ(GetWindowLongW(ok->Handle(), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  edit->SetFocus();
  // The edit has the focus and uses neither key, so the form hands Enter to the default button and
  // Escape to the cancel button.
  input.Key(VK_RETURN);
  input.Key(VK_ESCAPE);
  Pump();
  EXPECT_EQ(clicked, (std::vector<TObject*>{ok, cancel}));
  // With another button focused, Enter is that button's.
  clicked.clear();
  other->SetFocus();
  Pump();
  // While another button has the focus, the default style leaves ok, so the frame shows which
  // button Enter will press.
  EXPECT_EQ(GetWindowLongW(ok->Handle(), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  input.Key(VK_RETURN);
  Pump();
  EXPECT_EQ(clicked, (std::vector<TObject*>{other}));
}

// --- Combo boxes ---------------------------------------------------------

TEST_F(StdCtrlsTest, ComboItemsAddedBeforeTheWindowFillItAndItemIndexCarriesOver)
{
  auto* combo = Make<TComboBox>(10, 10, 150, 21);
  combo->SetStyle(csDropDownList);
  combo->Items()->Add(u"km");
  combo->Items()->Add(u"m");
  combo->Items()->Add(u"ft");
  combo->SetItemIndex(1);
  // Text already answers from the kept items before there is a window, and must give the same
  // after ShowForm.
  EXPECT_EQ(combo->Text(), u"m");
  ShowForm();
  HWND h = combo->Handle();
  ASSERT_EQ(SendMessageW(h, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(h, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(combo->Text(), u"m");
  // Items after the window go into it as well.
  combo->Items()->Insert(0, u"mi");
  // After the insertion the items are mi, km, m, ft, so index 3 removes ft and leaves three.
  combo->Items()->Delete(3);
  ASSERT_EQ(SendMessageW(h, CB_GETCOUNT, 0, 0), 3);
  WCHAR buffer[16] = {};
  // CB_GETLBTEXT takes no buffer size, so the buffer must be large enough for the item and its
  // closing null.
  SendMessageW(h, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buffer));
  EXPECT_EQ(UnicodeString(buffer), u"mi");
  EXPECT_EQ(combo->Items()->Strings(2), u"m");
  // Text chooses the item of that text.
  combo->SetText(u"km");
  EXPECT_EQ(combo->ItemIndex(), 1);
  // A window made again keeps items and choice.
  combo->SetStyle(csDropDown);
  // The style change replaces the window, so h is stale from here on and Handle has to be asked
  // again.
  EXPECT_EQ(SendMessageW(combo->Handle(), CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), u"km");
}

TEST_F(StdCtrlsTest, ComboReportsTheUsersChoicesAndTypingButNotTheProgramsChanges)
{
  auto* list = Make<TComboBox>(10, 10, 150, 21);
  list->SetStyle(csDropDownList);
  auto* typed = Make<TComboBox>(10, 60, 150, 21);
  for (TComboBox* c : {list, typed}) {
    c->Items()->Add(u"left corner");
    c->Items()->Add(u"center");
    c->Items()->Add(u"right corner");
  }
  int listChanges = 0, listClicks = 0, typedChanges = 0, typedSelects = 0;
  list->OnChange = [&](TObject*) { ++listChanges; };
  list->OnClick = [&](TObject*) { ++listClicks; };
  typed->OnChange = [&](TObject*) { ++typedChanges; };
  typed->OnSelect = [&](TObject*) { ++typedSelects; };
  ShowForm();

  list->SetItemIndex(0);
  list->SetFocus();
  // The choice moves from item 0 to 1 by key. As a user's choice it runs OnChange and OnClick once
  // each, while the SetItemIndex above ran neither.
  input.Key(VK_DOWN);
  Pump();
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(list->Text(), u"center");
  // Without OnSelect a choice is OnChange.
  EXPECT_EQ(listChanges, 1);
  EXPECT_EQ(listClicks, 1);

  typed->SetItemIndex(2);
  // Clears the field so that the typed xy stands alone. Neither this nor the SetItemIndex before
  // it may count as a change.
  typed->SetText(u"");
  EXPECT_EQ(typedChanges, 0);
  typed->SetFocus();
  input.Text(u"xy");
  Pump();
  EXPECT_EQ(typed->Text(), u"xy");
  EXPECT_EQ(typedChanges, 2);
  // A choice by key goes to OnSelect, not OnChange.
  typed->SetItemIndex(0);
  // Moves from item 0 to 1. typedChanges stays at the 2 from typing, because this combo has an
  // OnSelect handler that takes the event instead.
  input.Key(VK_DOWN);
  Pump();
  EXPECT_EQ(typed->ItemIndex(), 1);
  EXPECT_EQ(typed->Text(), u"center");
  EXPECT_EQ(typedSelects, 1);
  EXPECT_EQ(typedChanges, 2);
}

// Enter is a form's short cut (a start command), yet a dropped-down list
// takes Enter and Esc for itself: the choice is kept or dropped and no
// command runs; with the list closed the short cut works again.
TEST_F(StdCtrlsTest, DroppedDownListTakesEnterAndEscBeforeTheFormsShortCuts)
{
  auto* combo = Make<TComboBox>(10, 10, 150, 21);
  combo->SetStyle(csDropDownList);
  for (const char16_t* item : {u"10 ns", u"30 ns", u"100 ns"})
    combo->Items()->Add(item);
  auto* list = new TActionList(form.get());
  std::vector<WORD> ran;
  for (WORD key : {WORD(VK_RETURN), WORD(VK_ESCAPE)}) {
    auto* start = new TAction(form.get());
    start->SetActionList(list);
    start->SetShortCut(key);
    // key is captured by value because each action needs its own, and the loop variable is gone by
    // the time a handler runs. ran outlives the handlers' use and is shared by reference.
    start->OnExecute = [&ran, key](TObject*) { ran.push_back(key); };
  }
  ShowForm();
  combo->SetItemIndex(0);
  combo->SetFocus();
  struct Step {
    WORD key;
    int expectedIndex;
  };
  // Enter keeps the highlighted item, Esc the one chosen before the list opened.
  for (Step step : {Step{VK_RETURN, 1}, Step{VK_ESCAPE, 1}}) {
    // Adds the key code to any failure message, since both rounds run the same checks.
    SCOPED_TRACE(step.key);
    combo->SetDroppedDown(true);
    Pump();
    ASSERT_TRUE(combo->DroppedDown());
    input.Key(VK_DOWN);
    // Both keys are queued together and handled in one Pump. First round: Down goes from 0 to 1
    // and Enter keeps 1. Second round: Down highlights 2 and Esc goes back to 1, so both rounds
    // expect 1.
    input.Key(step.key);
    Pump();
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->ItemIndex(), step.expectedIndex);
    EXPECT_TRUE(ran.empty());
  }
  // The list is closed now, so Enter reaches the action. ran was empty until here, which makes
  // this its single entry.
  input.Key(VK_RETURN);
  Pump();
  EXPECT_EQ(ran, std::vector<WORD>{VK_RETURN});
}

TEST_F(StdCtrlsTest, SortedItemsGoInOrderInTheListAndInTheWindow)
{
  auto* combo = Make<TComboBox>(10, 10, 150, 21);
  combo->Items()->Add(u"b");
  combo->Items()->Add(u"C");
  combo->Items()->Add(u"a");
  // Sorting an already filled list reorders it. The order ignores case: by character codes C would
  // stand before a and b.
  combo->SetSorted(true);
  EXPECT_EQ(combo->Items()->CommaText(), u"a,b,C");
  ShowForm();
  // On a sorted list Add returns the place where the item went, not the last index, and the window
  // must hold it at the same index, as CB_GETLBTEXT checks below.
  EXPECT_EQ(combo->Items()->Add(u"B"), 2);  // after the equal "b"
  EXPECT_EQ(combo->Items()->CommaText(), u"a,b,B,C");
  WCHAR buffer[8] = {};
  SendMessageW(combo->Handle(), CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buffer));
  EXPECT_EQ(UnicodeString(buffer), u"B");
  EXPECT_THROW(combo->Items()->Strings(9), EListError);
}

TEST_F(StdCtrlsTest, OwnerDrawnComboDrawsThroughOnDrawItemWithTheCanvas)
{
  auto* combo = Make<TComboBox>(10, 10, 150, 21);
  combo->SetStyle(csOwnerDrawFixed);
  combo->SetItemHeight(18);
  combo->Items()->Add(u"red");
  combo->Items()->Add(u"blue");
  combo->SetItemIndex(1);
  std::vector<int> drawn;
  bool fieldSeen = false;
  // The handler paints through the combo's own Canvas, which has to be tied to the item's device
  // context during the call. odComboBoxEdit marks a call that draws the closed field instead of a
  // row in the list.
  combo->OnDrawItem = [&](TWinControl* control, int index, TRect rect, TOwnerDrawState state) {
    EXPECT_EQ(control, combo);
    drawn.push_back(index);
    if (state.Contains(odComboBoxEdit))
      fieldSeen = true;
    combo->Canvas()->Brush()->SetColor(index == 0 ? clRed : clBlue);
    combo->Canvas()->FillRect(rect);
  };
  ShowForm();
  // The checks follow ShowForm directly, so the first painting must be finished when it returns.
  // Item 1 is drawn first because the closed combo shows just the chosen item.
  EXPECT_TRUE(fieldSeen);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), 1);
  EXPECT_EQ(SendMessageW(combo->Handle(), CB_GETITEMHEIGHT, 0, 0), 18);
  // The field shows the chosen item as drawn.
  EXPECT_EQ(PixelAt(combo->Handle(), 10, combo->Height() / 2), static_cast<COLORREF>(clBlue));
}

// --- List boxes ----------------------------------------------------------

TEST_F(StdCtrlsTest, ListBoxKeepsItemsAndSelectionAcrossItsWindow)
{
  auto* list = Make<TListBox>(10, 10, 150, 120);
  list->Items()->Add(u"one");
  list->Items()->Add(u"two");
  list->Items()->Add(u"three");
  list->SetItemIndex(2);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_TRUE(list->Selected(2));
  ShowForm();
  HWND h = list->Handle();
  ASSERT_EQ(SendMessageW(h, LB_GETCOUNT, 0, 0), 3);
  // The choice made before the window existed must be set in the native list after the items are
  // filled in, since an index cannot be selected in an empty list.
  EXPECT_EQ(SendMessageW(h, LB_GETCURSEL, 0, 0), 2);
  list->Items()->Insert(0, u"zero");
  // Inserting at 0 pushes three from index 2 to 3, and the selection moves along instead of
  // staying on the number.
  EXPECT_EQ(list->ItemIndex(), 3);  // the selection follows its item
  EXPECT_EQ(list->Items()->Strings(3), u"three");
  // A style change makes the window again with the same content.
  list->SetStyle(lbOwnerDrawFixed);
  EXPECT_NE(list->Handle(), nullptr);
  // The handle is fetched again because h belonged to the window before the style change. The four
  // items and the choice are carried into the new one.
  EXPECT_EQ(SendMessageW(list->Handle(), LB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(list->ItemIndex(), 3);
  list->Clear();
  EXPECT_EQ(SendMessageW(list->Handle(), LB_GETCOUNT, 0, 0), 0);
  // Clearing takes the selection with it. Index 0 is then out of range, so Selected throws instead
  // of returning false.
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_THROW(list->Selected(0), EListError);
}

TEST_F(StdCtrlsTest, ListBoxClickSelectsAndRunsOnClickAndItemAtPosFindsTheItem)
{
  auto* list = Make<TListBox>(10, 10, 150, 120);
  for (const char16_t* s : {u"a", u"b", u"c", u"d"})
    list->Items()->Add(s);
  int clicks = 0;
  list->OnClick = [&](TObject*) { ++clicks; };
  ShowForm();
  TRect second = list->ItemRect(1);
  // An empty rectangle would put the click below on the wrong item, so the test stops here in that
  // case.
  ASSERT_GT(second.Height(), 0);
  input.Click(At(list, 5, second.Top + 2));
  Pump();
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(list->ItemAtPos(TPoint(5, second.Top + 1), true), 1);
  // Below the last item: none, or the count when not Existing.
  TRect last = list->ItemRect(3);
  EXPECT_EQ(list->ItemAtPos(TPoint(5, last.Bottom + 2), true), -1);
  // With false the answer is the count, 4, which can serve as the position for adding at the end.
  // With true the same point gives -1.
  EXPECT_EQ(list->ItemAtPos(TPoint(5, last.Bottom + 2), false), 4);
}

TEST_F(StdCtrlsTest, MultiSelectListBoxKeepsSeveralSelectedItems)
{
  auto* list = Make<TListBox>(10, 10, 150, 120);
  for (const char16_t* s : {u"a", u"b", u"c", u"d"})
    list->Items()->Add(s);
  // Set before the selections, because a single-selection list could not hold items 0 and 2
  // together.
  list->SetMultiSelect(true);
  list->SetSelected(0, true);
  list->SetSelected(2, true);
  EXPECT_EQ(list->SelCount(), 2);
  ShowForm();
  // Both selections have to survive the creation of the window, not just the last one set.
  EXPECT_EQ(list->SelCount(), 2);
  EXPECT_TRUE(list->Selected(2));
  EXPECT_FALSE(list->Selected(1));
  // Removes a and c. Deleting index 0 moves c from 2 to 1, so going up through the old indexes
  // would miss it. The result b,d shows that the right two went.
  list->DeleteSelected();
  EXPECT_EQ(list->Items()->CommaText(), u"b,d");
  list->SelectAll();
  EXPECT_EQ(list->SelCount(), 2);
  list->ClearSelection();
  EXPECT_EQ(list->SelCount(), 0);
}

TEST_F(StdCtrlsTest, OwnerDrawnListBoxesMeasureAndDrawThroughTheirEvents)
{
  auto* variable = Make<TListBox>(10, 10, 150, 200);
  variable->SetStyle(lbOwnerDrawVariable);
  variable->OnMeasureItem = [&](TWinControl* control, int index, int& height) {
    EXPECT_EQ(control, variable);
    // Heights are 20, 30 and 40 for items 0, 1 and 2, returned through the reference. Item 2
    // therefore starts at 20 + 30 = 50, which is checked below.
    height = 20 + 10 * index;
  };
  std::vector<std::pair<int, bool>> drawn;
  variable->OnDrawItem = [&](TWinControl*, int index, TRect rect, TOwnerDrawState state) {
    drawn.emplace_back(index, state.Contains(odSelected));
    variable->Canvas()->FillRect(rect);
    variable->Canvas()->TextOut(rect.Left + 2, rect.Top + 2, variable->Items()->Strings(index));
  };
  for (const char16_t* s : {u"start", u"section", u"event"})
    variable->Items()->Add(s);
  variable->SetItemIndex(1);
  ShowForm();
  EXPECT_EQ(variable->ItemRect(0).Height(), 20);
  EXPECT_EQ(variable->ItemRect(1).Height(), 30);
  EXPECT_EQ(variable->ItemRect(2).Top, 50);
  bool sawSelected = false, sawPlain = false;
  // Looks for a matching call anywhere in the record instead of comparing whole lists, because an
  // item may be drawn more than once and in an order that does not matter here.
  for (auto [index, selected] : drawn) {
    if (index == 1 && selected)
      sawSelected = true;
    if (index == 0 && !selected)
      sawPlain = true;
  }
  EXPECT_TRUE(sawSelected);
  EXPECT_TRUE(sawPlain);
}

TEST_F(StdCtrlsTest, CheckListBoxTogglesByClickOnTheBoxOrSpaceAndTellsOnlyTheUser)
{
  auto* list = Make<TCheckListBox>(10, 10, 150, 120);
  for (const char16_t* s : {u"*.sor", u"*.trc", u"*.rpt"})
    list->Items()->Add(s);
  list->SetChecked(1, true);  // before the window: kept with the item
  list->SetItemEnabled(2, false);
  int checks = 0;
  list->OnClickCheck = [&](TObject* s) {
    EXPECT_EQ(s, list);
    ++checks;
  };
  ShowForm();
  TRect first = list->ItemRect(0);
  // x = 6 falls on the check square and x = 80 further down falls on the text, at half the row's
  // height both times. The first click also gives the list the focus that the Space keys need
  // later.
  input.Click(At(list, 6, first.Top + first.Height() / 2));
  Pump();
  EXPECT_TRUE(list->Checked(0));
  EXPECT_EQ(checks, 1);
  // A click on the text selects without toggling.
  input.Click(At(list, 80, first.Top + first.Height() / 2));
  Pump();
  EXPECT_TRUE(list->Checked(0));
  EXPECT_EQ(list->ItemIndex(), 0);
  EXPECT_EQ(checks, 1);
  // Space toggles the focused item; grayed comes between when allowed.
  list->SetAllowGrayed(true);
  list->SetItemIndex(1);
  input.Char(u' ');
  Pump();
  // Item 1 was checked, so Space goes to unchecked first and then to grayed, the same cycle as a
  // check box with AllowGrayed. Each press is told once, which brings the count from 1 to 3.
  EXPECT_EQ(list->State(1), cbUnchecked);
  input.Char(u' ');
  Pump();
  EXPECT_EQ(list->State(1), cbGrayed);
  EXPECT_EQ(checks, 3);
  // A disabled item keeps its state; the program's changes tell nothing.
  TRect third = list->ItemRect(2);
  input.Click(At(list, 6, third.Top + third.Height() / 2));
  Pump();
  EXPECT_FALSE(list->Checked(2));
  // Disabling blocks the user but not the program: the click above left item 2 unchecked, while
  // this call checks it without an OnClickCheck.
  list->SetChecked(2, true);
  EXPECT_TRUE(list->Checked(2));
  EXPECT_EQ(checks, 3);
  // States follow their items when others come and go.
  list->Items()->Insert(0, u"*.txt");
  // The insertion at 0 moves each item up by one: the grayed item is now at 2, and the checked,
  // disabled one at 3. State and enabled flag have to travel with the item, not stay at the index.
  EXPECT_EQ(list->State(2), cbGrayed);
  EXPECT_TRUE(list->Checked(3));
  EXPECT_FALSE(list->ItemEnabled(3));
  EXPECT_THROW(list->Checked(9), EListError);
}

TEST_F(StdCtrlsTest, TopIndexSetBeforeTheWindowScrollsItAndVariableComboItemsAreMeasured)
{
  // At 60 pixels high the list cannot show its 30 items at once, so there is room to scroll to
  // item 7.
  auto* list = Make<TListBox>(10, 10, 150, 60);
  for (int i = 0; i < 30; ++i)
    list->Items()->Add(UnicodeString(i));
  list->SetTopIndex(7);
  auto* combo = Make<TComboBox>(200, 10, 150, 21);
  combo->SetStyle(csOwnerDrawVariable);
  std::vector<int> measured;
  // The handler is attached before the items and the window, so that the measuring calls made
  // during creation reach it.
  combo->OnMeasureItem = [&](TWinControl* control, int index, int& height) {
    EXPECT_EQ(control, combo);
    measured.push_back(index);
    height = 14 + index;
  };
  combo->Items()->Add(u"a");
  combo->Items()->Add(u"b");
  ShowForm();
  EXPECT_EQ(SendMessageW(list->Handle(), LB_GETTOPINDEX, 0, 0), 7);
  EXPECT_EQ(list->TopIndex(), 7);
  list->SetTopIndex(2);
  EXPECT_EQ(list->TopIndex(), 2);
  // The point is in window coordinates, so y = 1 hits the topmost visible item, which is 2 after
  // scrolling and not 0.
  EXPECT_EQ(list->ItemAtPos(TPoint(5, 1), true), 2);
  // Each item is measured once and in order. The height for index 1 is 14 + 1 = 15, as the window
  // confirms below.
  EXPECT_EQ(measured, (std::vector<int>{0, 1}));
  EXPECT_EQ(SendMessageW(combo->Handle(), CB_GETITEMHEIGHT, 1, 0), 15);
}

// --- Scroll bars -----------------------------------------------------------

TEST_F(StdCtrlsTest, ScrollBarHoldsItsPositionInTheRangeAndRefusesABadOne)
{
  auto* bar = Make<TScrollBar>(10, 10, 200, 17);
  int changes = 0;
  bar->OnChange = [&](TObject*) { ++changes; };
  // The arguments are position, minimum and maximum. 50 is held at the new maximum of 40, and the
  // call raises OnChange once.
  bar->SetParams(50, 0, 40);
  EXPECT_EQ(bar->Position(), 40);
  EXPECT_EQ(changes, 1);
  bar->SetPosition(-5);
  EXPECT_EQ(bar->Position(), 0);
  bar->SetPosition(0);
  // -5 was held at 0 and counted as the second change. Setting 0 again is no change, so the count
  // stays at 2.
  EXPECT_EQ(changes, 2);
  EXPECT_THROW(bar->SetParams(0, 10, 5), EInvalidOperation);
  // A minimum above the maximum is refused before anything is stored: after the exception the
  // range is still 0 to 40.
  EXPECT_EQ(bar->Min(), 0);
  EXPECT_EQ(bar->Max(), 40);
  ShowForm();
  EXPECT_EQ(GetScrollPos(bar->Handle(), SB_CTL), 0);
  bar->SetPosition(30);
  EXPECT_EQ(GetScrollPos(bar->Handle(), SB_CTL), 30);
}

TEST_F(StdCtrlsTest, ScrollBarMovesByItsStepsAndOnScrollMayChangeTheTarget)
{
  auto* bar = Make<TScrollBar>(10, 10, 200, 17);
  bar->SetParams(10, 0, 100);
  bar->SetSmallChange(2);
  bar->SetLargeChange(25);
  std::vector<TScrollCode> codes;
  // pos arrives as the place the bar is about to move to, and what the handler leaves in it is
  // what the bar takes. A page down from 8 would give 33, but the handler makes it 99.
  bar->OnScroll = [&](TObject*, TScrollCode code, int& pos) {
    codes.push_back(code);
    if (code == scPageDown)
      pos = 99;
  };
  ShowForm();
  HWND parent = form->Handle();
  HWND h = bar->Handle();
  // A native scroll bar tells its parent, not itself, with its own handle in the last parameter.
  // Sending to the form therefore also tests that the message is passed back to the bar. From 10,
  // one line down gives 12 and two up give 8.
  SendMessageW(parent, WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(h));
  EXPECT_EQ(bar->Position(), 12);
  SendMessageW(parent, WM_HSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(h));
  SendMessageW(parent, WM_HSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(h));
  EXPECT_EQ(bar->Position(), 8);
  SendMessageW(parent, WM_HSCROLL, SB_PAGEDOWN, reinterpret_cast<LPARAM>(h));
  EXPECT_EQ(bar->Position(), 99);
  SendMessageW(parent, WM_HSCROLL, SB_TOP, reinterpret_cast<LPARAM>(h));
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_EQ(codes, (std::vector<TScrollCode>{scLineDown, scLineUp, scLineUp, scPageDown, scTop}));
  // The bar's own arrow, clicked, scrolls a line.
  input.Click(At(bar, 3, 8));
  Pump();
  // The left arrow is pressed at the minimum, so the position stays 0. The right arrow then adds
  // the small change of 2.
  EXPECT_EQ(bar->Position(), 0);
  input.Click(At(bar, bar->Width() - 3, 8));
  Pump();
  EXPECT_EQ(bar->Position(), 2);
}

// --- A picture of them all -------------------------------------------------

TEST_F(StdCtrlsTest, FormWithTheStandardControlsIsSavedAsAPicture)
{
  form->SetColor(clBtnFace);
  // A size of 0 by 0 is enough because the label takes its size from the caption set next. The
  // static text further down relies on the same.
  auto* label = Make<TLabel>(10, 12, 0, 0);
  label->SetCaption(u"Distance unit:");
  auto* combo = Make<TComboBox>(110, 8, 120, 21);
  combo->SetStyle(csDropDownList);
  for (const char16_t* s : {u"km", u"m", u"ft", u"kf", u"mi"})
    combo->Items()->Add(s);
  combo->SetItemIndex(0);
  auto* edit = Make<TEdit>(250, 8, 100, 21);
  edit->SetText(u"1.4680");
  auto* group = Make<TGroupBox>(10, 40, 220, 90);
  group->SetCaption(u"Marker speed");
  // Controls made with group as their parent are placed relative to the group box, not to the
  // form.
  auto* check = Make<TCheckBox>(10, 20, 150, 17, group);
  check->SetCaption(u"Show grid");
  check->SetChecked(true);
  auto* r1 = Make<TRadioButton>(10, 42, 80, 17, group);
  r1->SetCaption(u"LSA");
  r1->SetChecked(true);
  auto* r2 = Make<TRadioButton>(100, 42, 80, 17, group);
  r2->SetCaption(u"2PT");
  auto* slider = Make<TRxSlider>(10, 60, 200, 26, group);
  slider->SetMinValue(1);
  slider->SetMaxValue(100);
  slider->SetIncrement(10);
  slider->SetValue(30);
  auto* list = Make<TListBox>(250, 40, 100, 90);
  for (const char16_t* s : {u"Splice loss", u"Reflectance", u"Fiber section"})
    list->Items()->Add(s);
  list->SetItemIndex(1);
  auto* checks = Make<TCheckListBox>(360, 40, 110, 90);
  for (const char16_t* s : {u"*.sor", u"*.trc", u"*.rpt"})
    checks->Items()->Add(s);
  checks->SetChecked(0, true);
  checks->SetState(1, cbGrayed);
  auto* spin = Make<TRxSpinEdit>(10, 140, 90, 21);
  spin->SetValueType(vtFloat);
  spin->SetDecimal(1);
  spin->SetValue(-65.0);
  spin->SetButtonKind(bkStandard);
  auto* text = Make<TStaticText>(110, 143, 0, 0);
  text->SetCaption(u"dB");
  auto* bar = Make<TScrollBar>(10, 175, 340, 17);
  bar->SetPosition(40);
  auto* ok = Make<TBitBtn>(250, 140, 90, 27);
  ok->SetKind(bkOK);
  auto* cancel = Make<TBitBtn>(350, 140, 90, 27);
  cancel->SetKind(bkCancel);
  auto* speed = Make<TSpeedButton>(360, 175, 60, 24);
  speed->SetCaption(u"Align");
  // A speed button stays down only as a member of a group, so the group index must be set before
  // SetDown. With index 0 the call would leave it up.
  speed->SetGroupIndex(1);
  speed->SetAllowAllUp(true);
  speed->SetDown(true);
  auto* plain = Make<TButton>(10, 205, 90, 25);
  plain->SetCaption(u"&Reset");
  ShowForm();
  auto path = vclstdtest::ArtifactsFolder() / "vcl_stdctrls.png";
  ASSERT_TRUE(win::user::SaveWindowToPng(form->Handle(), path.string().c_str()));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  // The check list box drew its boxes: the checked one has a mark.
  HWND h = checks->Handle();
  TRect first = checks->ItemRect(0);
  // The strip leaves 3 pixels out at the top and bottom of the row and covers columns 4 to 12,
  // where the square of the checked item is. A pixel there that differs from the window colour is
  // taken as drawn.
  EXPECT_TRUE(HasInk(h, TRect(4, first.Top + 3, 13, first.Bottom - 3), GetSysColor(COLOR_WINDOW)));
}
