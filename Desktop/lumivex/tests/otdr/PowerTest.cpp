// The optical power monitor: the external-signal lock at the unit's alarm
// level, the corrections per photodiode wavelength, the over-range mark,
// and the zero-level calibration through the polling thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "InstrumentLinkHost.h"
#include "LinkWorld.h"
#include "standin/clock.h"
#include "vcl/TApplication.h"
#include "vcl/TThread.h"

namespace {

std::string Narrow(const vcl::UnicodeString& text) { return vcl::AnsiString(text).c_str(); }

class PowerDisplay : public LinkWorld {
protected:
  void SetUp() override
  {
    program.Write("etc/unit.ini", kModuleDescription);
    otdr = std::make_unique<TOTDR>(program.Folder(), nullptr);
    window = std::make_unique<TfrmPowerMeas>(nullptr);
    power = std::make_unique<TPowerMeasure>(true, window.get(), otdr.get(), &flags);
  }
  void Show(int value, int mode)
  {
    power->Value = value;
    power->ModeWord = mode;
    power->Show();
  }

  std::unique_ptr<TOTDR> otdr;
  std::unique_ptr<TfrmPowerMeas> window;
  TInstrumentLinkFlags flags;
  std::unique_ptr<TPowerMeasure> power;
};

TEST_F(PowerDisplay, LocksAboveTheAlarmLevelAndCorrectsEachWavelength)
{
  EXPECT_STREQ(power->Key.c_str(), "oPW_A1234");
  EXPECT_TRUE(window->DualDisplay);
  EXPECT_EQ(Narrow(window->lblWL0->Caption()), "1310nm");  // string 2012 of the built-in table
  struct Case {
    int value;
    int mode;
    bool locked;  // the no-external-signal flag cleared
    vcl::TStaticText* TfrmPowerMeas::*field;
    const char* text;
  } cases[] = {
      {-30000, 0, false, &TfrmPowerMeas::stxtPowerMM0, "-29.5"},  // exactly ALV x 1000: no lock; K0 = 0.5 dB
      {-29999, 0, true, &TfrmPowerMeas::stxtPowerMM0, "-29.5"},   // one unit more locks
      {-29999, 1, true, &TfrmPowerMeas::stxtPowerMM1, "-30.3"},   // the same reading, K1 = -0.3 dB
      {-40000, 1, false, &TfrmPowerMeas::stxtPowerMM1, "-40.3"},  // the light is gone: unlocked again
      {9900, 0, true, &TfrmPowerMeas::stxtPowerMM0, "10.4"},      // at kPW + K - 0.1: still in range
      {9901, 0, true, &TfrmPowerMeas::stxtPowerMM0, ">10.4"},     // above it
      {-2500, -1, true, &TfrmPowerMeas::stxtPowerLin, "-2.5"},    // the linear field: no correction, no lock change
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Show(c.value, c.mode);
    EXPECT_EQ(flags.NoExternalSignal.load(), !c.locked);
    EXPECT_EQ(Narrow(((*window).*c.field)->Caption()), c.text);
    if (c.mode != -1) {
      EXPECT_EQ(window->Visible(), c.locked);
    }
    if (c.locked) {
      EXPECT_TRUE(window->lblMeasStop3->Visible());
    }
  }
  // A zero reading changes nothing.
  window->stxtPowerMM0->SetCaption(u"x");
  Show(0, 0);
  EXPECT_EQ(Narrow(window->stxtPowerMM0->Caption()), "x");
}

TEST_F(PowerDisplay, OneWavelengthUsesTheSingleField)
{
  program.Write("etc/unit.ini",
                "[Unit]\r\nID=SM/13\r\nOMSN=C5\r\nTL=1\r\n[SM/13]\r\nNW=1310\r\n[PhD]\r\nALV=-20\r\nTW=1\r\n"
                "W0=1310\r\nK0=1\r\n");
  otdr = std::make_unique<TOTDR>(program.Folder(), nullptr);
  window = std::make_unique<TfrmPowerMeas>(nullptr);
  power = std::make_unique<TPowerMeasure>(true, window.get(), otdr.get(), &flags);
  EXPECT_FALSE(window->DualDisplay);
  Show(-25000, 0);
  EXPECT_EQ(Narrow(window->stxtPowerSM->Caption()), "-24.0");
  EXPECT_TRUE(flags.NoExternalSignal.load());
}

class PowerPolling : public SerialLinkWorld {
protected:
  // Serves the polling thread's synchronised calls until done or 20 s.
  template <typename Done>
  bool PumpUntil(Done done)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end) {
      vcl::CheckSynchronize(5);
      vcl::Application->ProcessMessages();
    }
    return done();
  }
};

TEST_F(PowerPolling, CalibrationStoresTheNextServiceReadingAsZeroLevelWithoutShowingIt)
{
  program.Write("etc/ThresH.ini", "[Power]\r\noPW_A1234=-7.9\r\n");
  program.SetModuleSwitches("power=-60\r\npower_linear=-2.6\r\npower_pace=20\r\n");
  StartInstrument();
  InstrumentLinkHost host(program.Folder());
  ASSERT_EQ(WaitForOutcome(host.BeginConnect()), 1);
  host.EndConnect(vcl::mrOk);
  ASSERT_NE(host.Power, nullptr);
  // The stored zero level went to the module.
  EXPECT_EQ(host.Instrument->ModuleUnit->oPW, -7);
  TfrmPowerMeas& window = *host.PowerWindow;
  // Normal readings below the alarm level keep the window hidden.
  ASSERT_TRUE(PumpUntil([&] { return Narrow(window.stxtPowerMM1->Caption()) == "-60.3"; }));
  EXPECT_FALSE(window.Visible());

  host.ShowPowerMeter();
  EXPECT_TRUE(window.panLinear->Visible());
  ASSERT_TRUE(PumpUntil([&] { return Narrow(window.stxtPowerLin->Caption()) == "-2.6"; }));
  window.stxtPowerLin->SetCaption(u"before");
  window.btnZeroLevelClick(nullptr);
  EXPECT_TRUE(window.panCalibration->Visible());
  window.btnDoCalibrZeroClick(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !window.CalibrateRequest.load(); }));
  EXPECT_NE(program.Read("etc/ThresH.ini").find("oPW_A1234=-2"), std::string::npos) << program.Read("etc/ThresH.ini");
  EXPECT_EQ(host.Instrument->ModuleUnit->oPW, -2);
  EXPECT_TRUE(window.panIndicators->Visible());
  EXPECT_FALSE(window.panCalibration->Visible());
  EXPECT_EQ(Narrow(window.stxtPowerLin->Caption()), "before");  // the calibrating reading is not shown
  host.StopPowerPolling();
}

class ProgressWindow : public LinkWorld {};

TEST_F(ProgressWindow, WarningHidesItselfFourSecondsAfterActivation)
{
  auto clock = std::make_shared<win::ManualClock>();
  win::SetClock(clock);
  {
    TfrmProgress form(nullptr);
    auto pump = [] {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&m);
    };
    form.Warning = 1;
    form.Show();
    pump();
    EXPECT_EQ(Narrow(form.Caption()), "W A R N I N G !");
    EXPECT_EQ(Narrow(form.lblBadConnection->Caption()), "Bad connection of fiber");
    EXPECT_EQ(form.ProgressBar->Position(), form.ProgressBar->Max());
    clock->Advance(3999);
    pump();
    EXPECT_TRUE(form.Visible());
    clock->Advance(1);
    pump();
    EXPECT_FALSE(form.Visible());
    // Setup mode: the warning line of the last warning goes.
    form.Warning = 0;
    form.ProgressBar->SetPosition(2);
    form.Show();
    pump();
    EXPECT_EQ(Narrow(form.Caption()), "Automatic setup in progress...");
    EXPECT_EQ(Narrow(form.lblBadConnection->Caption()), "");
    clock->Advance(5000);
    pump();
    EXPECT_TRUE(form.Visible());
  }
  win::SetClock(nullptr);
}

}  // namespace
