// The excess panel and the balloon tip: their texts from the setters, the
// panel filled by the controller, OK and dragging; pictures of both.
#include "MonitorFixtures.h"
#include "standin/InputInjector.h"
#include "thermomon/TAlertPlayer.h"
#include "thermomon/TBalloonTip.h"
#include "thermomon/TTemperatureController.h"
#include "thermomon/TTemperatureExcessFrame.h"
#include "vcl/Format.h"
#include "vcl/TForm.h"
#include "win/TempMachine.h"
#include "win/user/Screen.h"

using namespace vcl;

namespace {

// The form owns the panels and balloons created on it, so tests use plain pointers and never
// delete them.
class PanelTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(10, 10, 600, 480);
    form->SetCaption(u"Trace");
  }
  void TearDown() override
  {
    // The form is freed before pumping, so messages caused by its destruction are handled within
    // this test.
    form.reset();
    Pump();
  }
  void Show()
  {
    form->Show();
    Pump();
    // UpdateWindow has the pending painting done now instead of when the queue is idle, so a
    // picture taken afterwards shows the finished form.
    UpdateWindow(form->Handle());
    Pump();
  }
  std::unique_ptr<TForm> form;
};

// The label is rebuilt by whichever setter comes last, so the setters can be called in any order.
// A name stands in quotes; a blank one gives way to the event number.
TEST_F(PanelTest, NearestEventText)
{
  auto* p = new TTemperatureExcessFrame(form.get());
  p->SetParent(form.get());
  p->SetNearestEventDistance(-0.25);
  p->SetNearestEventName(u"M5");
  EXPECT_EQ(p->lblNearestEventDistValue->Caption(), u"\"M5\"; -0.2500 км");
  p->SetNearestEventName(u"  ");
  p->SetNearestEventNumber(3);
  EXPECT_EQ(p->lblNearestEventDistValue->Caption(), u"№ 3; -0.2500 км");
  // Zero carries a plus sign, so the text has a sign in every case.
  p->SetNearestEventDistance(0);
  EXPECT_EQ(p->lblNearestEventDistValue->Caption(), u"№ 3; +0.0000 км");
  p->SetEnabledThresholds({40, 55.5});
  EXPECT_EQ(p->lblEnabledThresholdsValues->Caption(), u"40.0 °C,    55.5 °C");
  p->SetEnabledThresholds({});
  EXPECT_EQ(p->lblEnabledThresholdsValues->Caption(), u"");
  // Temperatures are rounded to one decimal and distances to four: 62.06 becomes 62.1 and 4.00649
  // becomes 4.0065.
  p->SetMaxTemperature(62.06);
  p->SetDistance(4.00649);
  p->SetThresholdTemperature(40);
  EXPECT_EQ(p->lblMaxTempValue->Caption(), u"62.1 °C");
  EXPECT_EQ(p->lblDistanceValue->Caption(), u"4.0065 км");
  EXPECT_EQ(p->lblThTempValue->Caption(), u"40.0 °C");
}

TEST_F(PanelTest, ControllerFillsAndShowsThePanelWithTheAlarm)
{
  win::testing::TempMachine machine;
  WriteText(machine.Root() / "C" / "Thermo.ini",
            "[THRESHOLDS]\r\nTHCount=2\r\nTH1=50000\r\nisTH1=1\r\nTH2=40000\r\nisTH2=1\r\n");
  // Two of the three examined sections are too hot: 500 to 1500 with 62.3 and 2000 to 2900 with
  // 45. Section 1500 to 2000 stays at 25 and gets no row.
  auto t = MakeTemperatureTrace(3000, 25, {{1400, 1420, 62.3}, {2300, 2310, 45}});
  AddEventAt(*t, 0);
  AddEventAt(*t, 500, "splice");
  AddEventAt(*t, 1500, " ");
  AddEventAt(*t, 2000, "M7");
  AddEventAt(*t, 2900, "end");
  int started = 0;
  std::vector<std::pair<DWORD, DWORD>> beeps;
  // The media factory throws, so the player has no sound device and falls back to beeping. That is
  // why IsBeeping is the state to check.
  TAlertPlayer alarm(
      form.get(), [](TWinControl*) -> std::unique_ptr<TAlertMedia> { throw EMCIDeviceError(u"none"); },
      [&](DWORD, DWORD) { ++started; });
  TTemperatureController k(t.get());
  k.SetIniPath("C:\\Thermo.ini");
  // The thresholds must be loaded before the check, which compares the sections with this list.
  k.LoadThresholds();
  k.CreateExcessFrame(form.get());
  k.SetAlertPlayer(&alarm);
  Show();
  ASSERT_TRUE(k.CheckThresholds());
  // Showing the panel also fills it from the last check and starts the alarm, so it comes after
  // CheckThresholds.
  k.ShowExcessFrame();
  Pump();
  TTemperatureExcessFrame* p = k.Panel();
  EXPECT_TRUE(p->Visible());
  EXPECT_TRUE(alarm.IsBeeping());
  // The hottest section (62.3 at point 1400) is nearer its end event.
  EXPECT_EQ(p->lblNearestEventDistValue->Caption(), u"№ 2; -0.1021 км");
  // The hottest point is 100 points before event 2, and 100 times 1.02109 m is 0.1021 km, negative
  // because it lies before the event. Event 2 has a blank comment, so its number is shown.
  EXPECT_EQ(p->lblMaxTempValue->Caption(), u"62.3 °C");
  // 62.3 exceeds both 50 and 40. The one later in the list is reported, here the lower.
  EXPECT_EQ(p->lblThTempValue->Caption(), u"40.0 °C");
  EXPECT_EQ(p->lblEnabledThresholdsValues->Caption(), u"50.0 °C,    40.0 °C");
  EXPECT_EQ(p->grdEvents->RowCount(), 2);
  EXPECT_EQ(p->grdEvents->Cells(0, 0), u"splice");
  // The distance runs from the section's first event: point 1400 less 500 leaves 900 points.
  EXPECT_EQ(p->grdEvents->Cells(1, 0), UnicodeString().sprintf(u"%.4f км", PointKm(900)));
  EXPECT_EQ(p->grdEvents->Cells(2, 0), u"№2");
  EXPECT_EQ(p->grdEvents->Cells(4, 0), u"62.3");
  EXPECT_EQ(p->grdEvents->Cells(0, 1), u"M7");
  EXPECT_EQ(p->grdEvents->Cells(4, 1), u"45.0");
  // Centred in the window.
  EXPECT_EQ(p->Left(), form->Width() / 2 - p->Width() / 2);
  UpdateWindow(form->Handle());
  Pump();
  win::user::SaveWindowToPng(form->Handle(), (ArtifactsFolder() / "excess_panel.png").string().c_str());

  // OK hides the panel and silences the alarm.
  p->btnOKClick(p->btnOK);
  EXPECT_FALSE(p->Visible());
  EXPECT_FALSE(alarm.IsBeeping());
}

// The pointer moves from (10, 12) to (710, -88), that is by 700 and -100, so the panel goes from
// (50, 40) to (750, -60). No move event comes between, so the release itself has to apply the
// whole distance.
TEST_F(PanelTest, DragMovesByTheWholeMouseMovement)
{
  auto* p = new TTemperatureExcessFrame(form.get());
  p->SetParent(form.get());
  p->SetBounds(50, 40, p->Width(), p->Height());
  p->ClientMouseDown(p->InfoPanel, mbLeft, TShiftState(), 10, 12);
  EXPECT_TRUE(p->Dragging());
  // Released far outside: the pressed control reports its own coordinates.
  p->ClientMouseUp(p->InfoPanel, mbLeft, TShiftState(), 710, -88);
  EXPECT_FALSE(p->Dragging());
  EXPECT_EQ(p->Left(), 750);
  EXPECT_EQ(p->Top(), -60);
}

// The balloon words its reference with a colon where the panel has a semicolon, and follows the
// same rules for sign and blank names.
TEST_F(PanelTest, BalloonTexts)
{
  auto* b = new TBalloonTip(form.get());
  b->SetReferenceOffset(-0.25);
  b->SetReferenceNumber(2);
  EXPECT_EQ(b->lblNearestEvent->Caption(), u"№ 2: -0.2500 км");
  b->SetReferenceOffset(0);
  EXPECT_EQ(b->lblNearestEvent->Caption(), u"№ 2: +0.0000 км");
  // A blank comment names no event: the number stands.
  b->SetReferenceName(u" ");
  EXPECT_EQ(b->lblNearestEvent->Caption(), u"№ 2: +0.0000 км");
  b->SetReferenceName(u"M5");
  b->SetReferenceOffset(1.00694);
  EXPECT_EQ(b->lblNearestEvent->Caption(), u"\"M5\": +1.0069 км");
  // Nothing to compute from: said so, not a reading of -100 °C.
  b->SetNoTemperature();
  EXPECT_EQ(b->lblTemperature->Caption(), u"нет данных");
  EXPECT_EQ(b->lblTemperature->Caption().Pos(u"°C"), 0);
  EXPECT_EQ(b->lblNearestEvent->Caption(), u"");
  b->SetTemperature(62.06);
  b->SetDistance(4.0065);
  EXPECT_EQ(b->lblTemperature->Caption(), u"62.1 °C");
  EXPECT_EQ(b->lblDistance->Caption(), u"4.0065 км");
  b->SetLeft(20);
  b->SetTop(20);
  Show();
  win::user::SaveWindowToPng(form->Handle(), (ArtifactsFolder() / "balloon.png").string().c_str());
  // Closing hides the balloon. It stays owned by the form, so the pointer is still good for the
  // next check.
  b->CloseBtnClick(b->CloseBtn);
  EXPECT_FALSE(b->Visible());
}

}  // namespace

namespace {

// The panel belongs to the window, the controller only points to it. When the window dies first,
// the controller must clear its pointer and stop the alarm, as nobody can press OK any more.
TEST_F(PanelTest, WindowFreedBeforeItsController)
{
  auto t = MakeTemperatureTrace(100, 20);
  TAlertPlayer alarm(
      form.get(), [](TWinControl*) -> std::unique_ptr<TAlertMedia> { throw EMCIDeviceError(u"none"); },
      [](DWORD, DWORD) {});
  // The controller is declared after the trace and the alarm, so it is destroyed before them.
  TTemperatureController k(t.get());
  // A window of its own is used, because the fixture's form has to stay alive as the host of the
  // alarm.
  auto window = std::make_unique<TForm>(nullptr);
  k.CreateExcessFrame(window.get());
  k.SetAlertPlayer(&alarm);
  k.ShowExcessFrame();
  EXPECT_TRUE(alarm.IsBeeping());
  window.reset();  // frees the panel it owns
  EXPECT_EQ(k.Panel(), nullptr);
  EXPECT_FALSE(alarm.IsBeeping());
  k.CenterExcessFrame();  // nothing left to touch
}

}  // namespace
