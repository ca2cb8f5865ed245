// The box's marker regimes, approximation lines, taps, arrow keys with
// acceleration and the application hook.
#include <gtest/gtest.h>

#include "TRefBox.h"
#include "TraceViewFixture.h"

using traceview_test::HostedTest;
using traceview_test::Pump;
using traceview_test::WindowPixels;

namespace {

class RegimesTest : public HostedTest {
protected:
  void SetUp() override
  {
    HostedTest::SetUp();
    box = new TRefBox(form.get());
    box->SetParent(form.get());
    box->MaxZoomScaleX = 100;
    box->MaxZoomScaleY = 100;
    box->SetMinMaxValues(0, 10000, 0, 1000);
    box->SetOnNeedValueForPosition([](long p) { return static_cast<int>(200 + p / 20); });
    box->OnApproxLineNeedData = [this](TApproxLine* line) {
      asked.push_back(line);
      line->LineSlope = 0.05;
      line->LineIntercept = 150;
    };
    box->OnPaint = [this](TObject*) {
      TCanvas* c = box->MarkersBox->Canvas();
      c->Brush()->SetColor(clWhite);
      c->FillRect(box->MarkersBox->ClientRect());
    };
    ShowForm();
    box->SetReadyForDrawing(1);
    Pump();
    UpdateWindow(form->Handle());
    box->SetRegime(rgLength);
    box->SetViewMarkers();
    asked.clear();
  }
  long At(int i) const { return box->MarkersBox->GetMarker(i)->GetPosition(); }
  bool Shown(int i) const { return box->MarkersBox->GetMarker(i)->GetVisible(); }
  std::vector<COLORREF> Shot() { return WindowPixels(box->Handle(), box->ClientRect()); }

  TRefBox* box = nullptr;
  std::vector<TApproxLine*> asked;
};

TEST_F(RegimesTest, DampingLayoutSurvivesOtherRegimes)
{
  box->ApproxMarkerOffset = 500;
  const long m1 = At(1), m3 = At(3);
  box->SetRegime(rgDamping);
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(Shown(i)) << i;
  EXPECT_EQ(At(0), m1 - 500);
  EXPECT_EQ(At(4), m3 + 500);
  EXPECT_EQ(At(2), m1 + (m3 - m1) / 2);
  box->MarkersBox->SetMarkerPosition(0, m1 - 700, false);
  box->MarkersBox->SetMarkerPosition(4, m3 + 300, false);
  box->SetRegime(rgApprox);
  EXPECT_FALSE(Shown(0));
  EXPECT_FALSE(Shown(4));
  box->MarkersBox->SetMarkerPosition(3, m3 - 100, false);
  box->SetRegime(rgDamping);
  EXPECT_EQ(At(1) - At(0), 700);
  EXPECT_EQ(At(4) - At(3), 300);
}

TEST_F(RegimesTest, MarkerMovesAskForTheLinesOfTheirRegime)
{
  box->MarkersBox->SetMarkerPosition(1, At(1) + 10, false);
  EXPECT_EQ(asked, std::vector<TApproxLine*>{&box->ApproxLine});  // rgLength: asked, not drawn
  box->SetRegime(rgDamping);
  asked.clear();
  box->MarkersBox->SetMarkerPosition(2, At(2) + 10, false);
  EXPECT_TRUE(asked.empty());
  box->MarkersBox->SetMarkerPosition(4, At(4) + 10, false);
  EXPECT_EQ(asked, std::vector<TApproxLine*>{&box->RightApproxLine});
  EXPECT_EQ(box->RightApproxLine.EndPos, At(4));

  box->SetRegime(rgDeadZone);
  box->MarkersBox->SetMarkerPosition(0, At(1) - 250, false);
  EXPECT_EQ(box->DeadZoneLine.StartPos, At(0));
  EXPECT_EQ(box->DeadZoneLine.LineSlope, box->ApproxLine.LineSlope);
  box->SetRegime(rgLength);
  EXPECT_EQ(box->DeadZoneMarkerOffset, 250);
}

TEST_F(RegimesTest, LinesDrawnAndErasedLeaveThePictureAsItWas)
{
  const std::vector<COLORREF> length = Shot();
  box->SetRegime(rgApprox);
  EXPECT_NE(Shot(), length);
  box->SetRegime(rgDamping);
  box->MarkersBox->SetMarkerPosition(4, At(4) + 200, false);
  box->SetRegime(rgDeadZone);
  box->SetRegime(rgLength);
  EXPECT_EQ(Shot(), length);
  // Without the value event no line is drawn at all.
  box->SetOnNeedValueForPosition(nullptr);
  const std::vector<COLORREF> bare = Shot();
  box->DrawApproxLine(&box->ApproxLine);
  EXPECT_EQ(Shot(), bare);
}

TEST_F(RegimesTest, TouchTapsPlaceMarkersAndSlipsDoNothing)
{
  box->ExtRegime = erTouchScr;
  int zooms = 0;
  box->OnViewAreaChanged = [&](long, long, long, long, long, long, long, long) { ++zooms; };
  TMarkersBox* mb = box->MarkersBox;
  box->DoMouseDown(mb, mbLeft, TShiftState(), 100, 100);
  box->DoMouseMove(mb, TShiftState(), 102, 101);
  box->DoMouseUp(mb, mbLeft, TShiftState(), 102, 101);
  EXPECT_EQ(At(1), static_cast<long>(mb->PixelToPosition(102)));
  const long m1 = At(1);
  box->DoMouseDown(mb, mbLeft, TShiftState(), 200, 100);
  box->DoMouseMove(mb, TShiftState(), 204, 150);
  box->DoMouseUp(mb, mbLeft, TShiftState(), 204, 150);
  EXPECT_EQ(At(1), m1);
  EXPECT_EQ(zooms, 0);
  // A right drag pans, past the data in this style.
  box->DoMouseDown(mb, mbRight, TShiftState(), 200, 100);
  EXPECT_TRUE(box->IsPanning());
  box->DoMouseMove(mb, TShiftState(), 400, 100);
  box->DoMouseUp(mb, mbRight, TShiftState(), 400, 100);
  EXPECT_FALSE(box->IsPanning());
  EXPECT_LT(box->GetXBorderMin(), 0);
}

TEST_F(RegimesTest, ArrowKeysAccelerateAndAReleaseSlowsThemDown)
{
  TMarkersBox* mb = box->MarkersBox;
  box->MarkerAccelDelay = 3;
  box->MarkerMoveSpeedLo = 0.1;
  box->MarkerMoveSpeedHi = 10;
  const long slow = static_cast<long>(mb->PositionsInPixels(0.1));
  const long fast = static_cast<long>(mb->PositionsInPixels(10));
  ASSERT_GT(fast, slow);
  auto key = [&](UINT message, WPARAM vk) {
    MSG msg{};
    msg.message = message;
    msg.wParam = vk;
    bool handled = false;
    box->ProcessMessage(msg, handled);
    return handled;
  };
  std::vector<long> steps;
  for (int i = 0; i < 6; ++i) {
    const long before = At(3);
    EXPECT_TRUE(key(WM_KEYDOWN, VK_RIGHT));
    steps.push_back(At(3) - before);
  }
  EXPECT_EQ(steps, (std::vector<long>{slow, slow, slow, slow, fast, fast}));
  key(WM_KEYUP, VK_RIGHT);
  const long before = At(1);
  EXPECT_TRUE(key(WM_KEYDOWN, VK_UP));  // up moves marker 1 to larger positions
  EXPECT_EQ(At(1) - before, slow);
  EXPECT_FALSE(key(WM_KEYDOWN, 'A'));
}

TEST_F(RegimesTest, TheHookGoesWithTheBox)
{
  box->Activate(true);
  EXPECT_TRUE(static_cast<bool>(Application->OnMessage));
  box->Activate(false);
  EXPECT_FALSE(static_cast<bool>(Application->OnMessage));
  box->Activate(true);
  delete box;
  box = nullptr;
  EXPECT_FALSE(static_cast<bool>(Application->OnMessage));
}

}  // namespace
