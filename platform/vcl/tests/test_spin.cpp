// The spin edit (value text per type, stepping by keys and buttons within
// the limits, typing filters, the limits applied when the field is left)
// and the slider (value bounds, keys, presses beside the thumb, drags that
// snap to the steps).
#include <gtest/gtest.h>

#include "vcl_print.h"
#include "vclstd_fixture.h"

#include <vector>

#include "standin/clock.h"
#include "vcl/FormatSettings.h"
#include "vcl/RxCtrls.h"
#include "vcl/StdCtrls.h"
#include "vcl/TForm.h"

using namespace vcl;
using vclstdtest::Pump;

namespace {

// Drives a spin edit and a slider through their setters, queued key and mouse input, and a clock
// that is moved by hand. Tests that use input show the form first, since keys need a focused
// window and At needs a window to aim at. What input queues takes effect when Pump runs, so a
// check of user input comes after a Pump, while setters and UpClick or DownClick are checked at
// once. The decimal separator is global state: it is a comma during a test and the earlier one is
// put back afterwards, so expected texts do not depend on the machine's locale.
class SpinTest : public vclstdtest::FormFixture {
protected:
  void SetUp() override
  {
    FormFixture::SetUp();
    saved = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = u',';
  }
  void TearDown() override
  {
    FormatSettings.DecimalSeparator = saved;
    FormFixture::TearDown();
  }
  char16_t saved = u'.';
};

}  // namespace

TEST_F(SpinTest, ValueIsShownInTheFieldsTypeAndDecimals)
{
  auto* spin = Make<TRxSpinEdit>(10, 10, 100, 21);
  EXPECT_EQ(spin->Text(), u"0");
  struct Row {
    TValueType type;
    int decimal;
    double value;
    const char16_t* text;
  };
  // The rows fix the rounding. Whole numbers go to the nearest one, not toward zero (-3.7 gives
  // -4), and 2.5 gives 2. In the float row 2.675 must show 2,68 although the nearest double lies
  // slightly below 2.675, so formatting the exact binary value would give 2,67.
  const Row rows[] = {
      {vtInteger, 2, 86400, u"86400"}, {vtInteger, 2, 2.5, u"2"},       {vtInteger, 2, -3.7, u"-4"},
      {vtFloat, 1, -65, u"-65,0"},     {vtFloat, 5, 1.468, u"1,46800"}, {vtFloat, 3, 65.535, u"65,535"},
      {vtFloat, 2, 2.675, u"2,68"},    {vtHex, 2, 255, u"FF"},
  };
  for (const Row& row : rows) {
    spin->SetValueType(row.type);
    spin->SetDecimal(row.decimal);
    spin->SetValue(row.value);
    EXPECT_EQ(spin->Text(), row.text);
  }
  spin->SetValueType(vtFloat);
  spin->SetDecimal(3);
  spin->SetText(u"12,25");
  EXPECT_DOUBLE_EQ(spin->Value(), 12.25);
  // AsInteger cuts the fraction off instead of rounding as the display does: 12.25 gives 12, and
  // -0.9 below gives 0 where rounding would give -1.
  EXPECT_EQ(spin->AsInteger(), 12);
  spin->SetText(u"-0,9");
  EXPECT_EQ(spin->AsInteger(), 0);
  // A text that is no number reads as the minimum.
  spin->SetMinValue(-5);
  spin->SetText(u"abc");
  EXPECT_DOUBLE_EQ(spin->Value(), -5);
}

TEST_F(SpinTest, ProgramValuesShowAsGivenWhileStepsStayWithinTheLimits)
{
  auto* spin = Make<TRxSpinEdit>(10, 10, 100, 21);
  spin->SetValueType(vtFloat);
  spin->SetDecimal(3);
  spin->SetMinValue(0);
  spin->SetMaxValue(65);
  spin->SetIncrement(0.5);
  std::vector<double> changes;
  spin->OnChange = [&](TObject*) { changes.push_back(spin->Value()); };
  spin->SetValue(65.535);
  EXPECT_EQ(spin->Text(), u"65,535");
  ShowForm();
  // The step is added first and the sum is then limited: 65.535 + 0.5 = 66.035 comes back as 65,
  // so a step up can lower a value the program had set above the maximum.
  spin->UpClick();
  EXPECT_DOUBLE_EQ(spin->Value(), 65);
  spin->SetValue(0.25);
  spin->DownClick();
  EXPECT_DOUBLE_EQ(spin->Value(), 0);
  // 0.25 - 0.5 was already held at 0, so this second step changes nothing. It must not raise
  // OnChange either, which is why the list below has four entries for five calls.
  spin->DownClick();
  EXPECT_DOUBLE_EQ(spin->Value(), 0);
  EXPECT_EQ(changes, (std::vector<double>{65.535, 65, 0.25, 0}));
  // Equal limits are none.
  spin->SetMinValue(0);
  spin->SetMaxValue(0);
  spin->SetValue(-10);
  spin->DownClick();
  EXPECT_DOUBLE_EQ(spin->Value(), -10.5);
}

TEST_F(SpinTest, ArrowKeysAndTheButtonsStepThenTellTheirEvents)
{
  auto* spin = Make<TRxSpinEdit>(10, 10, 100, 24);
  spin->SetValueType(vtFloat);
  spin->SetDecimal(1);
  spin->SetIncrement(0.1);
  spin->SetButtonKind(bkStandard);
  std::vector<std::pair<char, double>> events;
  // The handlers record the value they see, which proves that the step is done before the event
  // runs: the first entry is 0.1, not 0.
  spin->OnTopClick = [&](TObject* s) {
    EXPECT_EQ(s, spin);
    events.emplace_back('t', spin->Value());
  };
  spin->OnBottomClick = [&](TObject*) { events.emplace_back('b', spin->Value()); };
  ShowForm();
  spin->SetFocus();
  input.Key(VK_UP);
  input.Key(VK_UP);
  input.Key(VK_DOWN);
  Pump();
  EXPECT_EQ(spin->Text(), u"0,1");
  // The buttons sit at the right: the upper half steps up, the lower down.
  TRxSpinButton* button = spin->Button();
  ASSERT_TRUE(button->HandleAllocated());
  EXPECT_EQ(button->Left() + button->Width(), spin->ClientWidth());
  // Three pixels from the top edge lies in the upper half and three from the bottom in the lower
  // one. From 0.1 the three clicks give 0.2, 0.1 and 0.0.
  input.Click(At(button, button->Width() / 2, 3));
  input.Click(At(button, button->Width() / 2, button->Height() - 3));
  input.Click(At(button, button->Width() / 2, button->Height() - 3));
  Pump();
  EXPECT_EQ(spin->Text(), u"0,0");
  std::vector<std::pair<char, double>> expected{{'t', 0.1}, {'t', 0.2}, {'b', 0.1}, {'t', 0.2}, {'b', 0.1}, {'b', 0.0}};
  ASSERT_EQ(events.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // Repeated steps of 0.1 gather binary rounding errors, so the values are compared with a
    // tolerance. The ASSERT on the sizes keeps the index inside both vectors.
    EXPECT_EQ(events[i].first, expected[i].first);
    EXPECT_NEAR(events[i].second, expected[i].second, 1e-9);
  }
  // A read-only field does not step.
  spin->SetReadOnly(true);
  spin->UpClick();
  EXPECT_EQ(spin->Text(), u"0,0");
}

TEST_F(SpinTest, AHeldButtonRepeatsAfterADelayUntilReleased)
{
  auto clock = std::make_shared<win::ManualClock>();
  win::SetClock(clock);
  // Puts the default clock back when the test body ends, also when a failed assertion or an
  // exception leaves it early. Otherwise later tests would run on a clock that stands still.
  struct ClockBack {
    ~ClockBack() { win::SetClock(nullptr); }
  } clockBack;
  auto* spin = Make<TRxSpinEdit>(10, 10, 100, 24);
  spin->SetButtonKind(bkStandard);
  int tops = 0;
  spin->OnTopClick = [&](TObject*) { ++tops; };
  ShowForm();
  TRxSpinButton* button = spin->Button();
  input.MouseMove(At(button, button->Width() / 2, 3));
  input.MouseDown();
  Pump();
  EXPECT_EQ(tops, 1);
  EXPECT_EQ(button->Down(), sbTopDown);
  // The press itself made the first step. The first repeat is due after 400 ms, so 399 must give
  // none and one more must give it. Then each 100 ms adds one: 2 + 3 = 5.
  clock->Advance(399);
  Pump();
  EXPECT_EQ(tops, 1);
  clock->Advance(1);
  Pump();
  EXPECT_EQ(tops, 2);
  for (int i = 0; i < 3; ++i) {
    clock->Advance(100);
    Pump();
  }
  EXPECT_EQ(tops, 5);
  EXPECT_EQ(spin->Text(), u"5");
  input.MouseUp();
  Pump();
  clock->Advance(1000);
  Pump();
  EXPECT_EQ(tops, 5);
  EXPECT_EQ(button->Down(), sbNotDown);
}

// HalfAt needs no window, only bounds. In a 20 by 20 button the dividing line runs from the lower
// left to the upper right corner: (15, 2) and (2, 15) both have x + y = 17, below 20, and count as
// top, while (12, 12) with 24 is bottom. The standard kind looks at the height alone, with row 9
// still top and row 10 bottom.
TEST_F(SpinTest, DiagonalButtonsSplitFromCornerToCorner)
{
  TRxSpinButton button(nullptr);
  button.SetKind(bkDiagonal);
  button.SetBounds(0, 0, 20, 20);
  EXPECT_EQ(button.HalfAt(2, 2), sbTopDown);
  EXPECT_EQ(button.HalfAt(17, 17), sbBottomDown);
  EXPECT_EQ(button.HalfAt(15, 2), sbTopDown);
  EXPECT_EQ(button.HalfAt(2, 15), sbTopDown);
  EXPECT_EQ(button.HalfAt(12, 12), sbBottomDown);
  button.SetKind(bkStandard);
  EXPECT_EQ(button.HalfAt(18, 9), sbTopDown);
  EXPECT_EQ(button.HalfAt(1, 10), sbBottomDown);
}

TEST_F(SpinTest, TypingTakesOnlyNumberCharactersAndLeavingHoldsTheLimits)
{
  auto* spin = Make<TRxSpinEdit>(10, 10, 100, 21);
  spin->SetValueType(vtFloat);
  spin->SetDecimal(2);
  spin->SetMinValue(0);
  spin->SetMaxValue(65);
  auto* other = Make<TEdit>(10, 50, 100, 21);
  ShowForm();
  spin->SetFocus();
  spin->SelectAll();
  // '.' types the decimal separator; a second one and letters are refused.
  input.Text(u"6x5.5.");
  Pump();
  EXPECT_EQ(spin->Text(), u"65,5");
  // Losing the focus applies the limits: 65,5 is above 65, so the value becomes 65 and the text is
  // written anew with two decimals. A text within the limits is not rewritten, so 1,5 below does
  // not turn into 1,50.
  other->SetFocus();
  Pump();
  EXPECT_EQ(spin->Text(), u"65,00");
  EXPECT_DOUBLE_EQ(spin->Value(), 65);
  // Within the limits the typed text stays as it is.
  spin->SetFocus();
  spin->SelectAll();
  input.Text(u"1,5");
  Pump();
  other->SetFocus();
  Pump();
  EXPECT_EQ(spin->Text(), u"1,5");
  // Whole numbers take no separator at all.
  spin->SetValueType(vtInteger);
  spin->SetFocus();
  spin->SelectAll();
  input.Text(u"-12.3");
  Pump();
  EXPECT_EQ(spin->Text(), u"-123");
  // The refused dot joined the digits to -123. That is below the minimum of 0, so leaving the
  // field gives 0.
  other->SetFocus();
  Pump();
  EXPECT_EQ(spin->Text(), u"0");
}

TEST_F(SpinTest, SliderValueStaysInItsRangeAndEveryChangeIsTold)
{
  auto* slider = Make<TRxSlider>(10, 10, 220, 30);
  slider->SetMinValue(1);
  slider->SetMaxValue(100);
  slider->SetIncrement(10);
  std::vector<int> changes;
  slider->OnChange = [&](TObject* s) {
    EXPECT_EQ(s, slider);
    changes.push_back(slider->Value());
  };
  slider->SetValue(30);
  slider->SetValue(30);
  slider->SetValue(500);
  slider->SetValue(-4);
  // Five lines of input rules meet here: 500 and -4 are held at 100 and 1, and the repeated 30
  // tells nothing. The 30 itself stays although steps of 10 from 1 would give 21 or 31, so values
  // set by the program are not snapped.
  EXPECT_EQ(changes, (std::vector<int>{30, 100, 1}));
  slider->SetValue(50);
  // Lowering the maximum below the current value pulls the value down with it, from 50 to 40. An
  // increment of 0 is raised to 1.
  slider->SetMaxValue(40);
  EXPECT_EQ(slider->Value(), 40);
  slider->SetIncrement(0);
  EXPECT_EQ(slider->Increment(), 1);
  // Turning the slider turns its bounds.
  slider->SetOrientation(soVertical);
  EXPECT_EQ(slider->Width(), 30);
  EXPECT_EQ(slider->Height(), 220);
}

TEST_F(SpinTest, SliderFollowsKeysPressesBesideTheThumbAndDrags)
{
  auto* slider = Make<TRxSlider>(10, 10, 220, 30);
  slider->SetMinValue(1);
  slider->SetMaxValue(100);
  slider->SetIncrement(10);
  slider->SetValue(30);
  ShowForm();
  slider->SetFocus();
  // Keys add to the value as it stands: 30, 40, 50 and back to 40, without moving onto the steps
  // counted from the minimum.
  input.Key(VK_RIGHT);
  input.Key(VK_RIGHT);
  input.Key(VK_LEFT);
  Pump();
  EXPECT_EQ(slider->Value(), 40);
  input.Key(VK_END);
  Pump();
  EXPECT_EQ(slider->Value(), 100);
  input.Key(VK_HOME);
  Pump();
  EXPECT_EQ(slider->Value(), 1);
  // A press right of the thumb: one step.
  input.Click(At(slider, slider->RulerEnd(), 15));
  Pump();
  EXPECT_EQ(slider->Value(), 11);
  // A drag of the thumb ends on the step nearest the mouse.
  TRect thumb = slider->ThumbRect();
  int y = (thumb.Top + thumb.Bottom) / 2;
  input.MouseMove(At(slider, (thumb.Left + thumb.Right) / 2, y));
  input.MouseDown();
  // The range 1 to 100 spans 99 units, so 56/99 of the ruler stands for the value 57. The steps
  // around it are 51 and 61, and 61 is nearer. The thumb is gripped at its centre so that no grip
  // offset shifts the result.
  int quarter = slider->RulerStart() + (slider->RulerEnd() - slider->RulerStart()) * 56 / 99;
  input.MouseMove(At(slider, quarter, y));
  input.MouseUp();
  Pump();
  EXPECT_EQ(slider->Value(), 61);
  EXPECT_EQ((slider->Value() - 1) % 10, 0);
}
