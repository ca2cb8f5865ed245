// Remote measurement against the simulated module: the state word and what
// follows each way a pass ends, the status-bar bar, the set-up passes, the
// live view window, and the analysed trace in the share folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "LinkWorld.h"
#include "RecordingMeasureHost.h"
#include "Sd_otdr/TBoxView.h"
#include "Sd_otdr/TMeasure.h"
#include "Vcl_util/TModuleDll.h"
#include "sor/TSorFile.h"

namespace {

class RemoteMeasurement : public LinkWorld {
protected:
  void SetUp() override { NewHost(); }
  void NewHost()
  {
    host = std::make_unique<RecordingMeasureHost>();
    host->ModuleManager = program.modules.get();
  }
  // The module with its measurement switches; the instrument bound and prepared.
  void Bind(const std::string& switches)
  {
    program.SetModuleSwitches("step_ms=1\r\n" + switches);
    otdr = std::make_unique<TOTDR>(LinkProgram::Folder(), nullptr);
    ASSERT_EQ(otdr->BindMeasModule(), 1);
    ASSERT_EQ(otdr->PrepareMeasure(), 1);
  }
  void Measure(int automaticSetup = 0, int autoZoom = 0, int continuation = 0)
  {
    TMeasure measure(true, host.get(), otdr.get());
    measure.AutoZoom = autoZoom;
    measure.Continuation = continuation;
    measure.ShareFolder = LinkProgram::Folder() + "share\\";
    measure.AutomaticSetup = automaticSetup;
    measure.Start();
    measure.WaitFor();
    passes = measure.Passes;
    finalState = measure.FinalState;
  }
  std::filesystem::path Share(const char* name) const { return program.program_ / "share" / name; }

  std::unique_ptr<RecordingMeasureHost> host;
  std::unique_ptr<TOTDR> otdr;
  int passes = 0;
  int finalState = 0;
};

TEST_F(RemoteMeasurement, EachEndOfAPassAndWhatFollowsIt)
{
  struct Case {
    const char* name;
    std::string switches;
    int stopAt;       // update at which the stop request is written; 0 none
    int stopRequest;  // 1 stop, 3 quick stop
    int updates;      // live updates shown
    int finalState;
    bool saved;     // share/meas.sor written
    bool followUp;  // power polling, upload, next laser, beep
    bool errorBox;
  } cases[] = {
      {"to the end", "steps=6\r\n", 0, 0, 6, 1, true, true, false},
      // A normal stop: the module's last, complete update is shown too.
      {"stop", "steps=20\r\n", 3, 1, 4, 5, true, true, false},
      {"quick stop", "steps=20\r\n", 3, 3, 3, 6, true, false, false},
      {"no state 3", "steps=5\r\nno_data=1\r\n", 0, 0, 0, 1, true, true, false},
      {"not analysed", "steps=4\r\nanalysis_state=2\r\n", 0, 0, 4, 1, false, true, false},
      // The failing call leaves state 3: the last data are shown once more.
      {"step fails", "steps=8\r\nstep_error=3\r\n", 0, 0, 3, 1, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Share("meas.sor"));
    NewHost();
    Bind(c.switches);
    host->OnUpdate = [&](int n) {
      if (n == c.stopAt)
        otdr->StopRequest = c.stopRequest;
    };
    Measure();
    EXPECT_EQ(host->Updates, c.updates);
    EXPECT_EQ(finalState, c.finalState);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(otdr->StopRequest.load(), 0);
    EXPECT_EQ(std::filesystem::exists(Share("meas.sor")), c.saved);
    EXPECT_EQ(std::filesystem::exists(Share("damp.txt")), true);
    for (const char* call : {"PowerPolling", "Upload", "NextLaser", "Beep", "TemperatureMeasured"})
      EXPECT_EQ(host->Called(call), c.followUp) << call;
    EXPECT_TRUE(host->Called("TemperatureHook"));
    EXPECT_TRUE(host->Finished);
    EXPECT_FALSE(host->Measuring);
    EXPECT_FALSE(host->Bar.Visible);
    EXPECT_EQ(host->Called("ErrorBox Error! Code: 0"), c.errorBox);
  }
}

TEST_F(RemoteMeasurement, AFailingUploadWindowDoesNotEndTheLaserSequence)
{
  Bind("steps=2\r\n");
  host->UploadFails = true;
  Measure();
  EXPECT_TRUE(host->Called("Upload"));
  for (const char* call : {"NextLaser", "TemperatureMeasured", "Beep"})
    EXPECT_TRUE(host->Called(call)) << call;
  EXPECT_TRUE(host->Finished);
}

TEST_F(RemoteMeasurement, NormalStopFinishesTheWholeTraceQuickStopKeepsWhatWasThere)
{
  for (int request : {1, 3}) {
    SCOPED_TRACE(request);
    NewHost();
    Bind("steps=10\r\n");
    host->OnUpdate = [&](int n) {
      if (n == 2)
        otdr->StopRequest = request;
    };
    Measure();
    const int32_t total = otdr->Trace->FixedParameters->NAV;
    // The module's 1024 averages: all of them after a normal stop, two tenths after a quick one.
    EXPECT_EQ(total, request == 1 ? 1024 : 1024 * 2 / 10);
    EXPECT_EQ(host->Trace->FixedParameters->NAV, total);
  }
}

TEST_F(RemoteMeasurement, AStopBeforeThePassesFirstStepMeasuresWithTheSettingsNowInForce)
{
  Bind("steps=4\r\n");
  Measure();
  ASSERT_EQ(host->Trace->GeneralParameters->NW, 1550);
  // Other settings (here another link at 1310 nm), and a stop before the
  // pass took a step: its trace is its own, not the last pass's again.
  program.Write("lib/other.link",
                "link name=other\nacquisition wavelength=1310 pulse=100 spacing=1 range=4000\n"
                "fibre length=2000\nend reflectance=-14\n");
  program.SetModuleSwitches("step_ms=1\r\nsteps=4\r\nlink=other.link\r\n");
  NewHost();
  otdr->StopRequest = 1;
  Measure();
  EXPECT_EQ(finalState, 5);
  EXPECT_EQ(host->Trace->GeneralParameters->NW, 1310);
}

TEST_F(RemoteMeasurement, AModuleErrorIsShownAfterThePass)
{
  Bind("steps=3\r\n");
  host->OnUpdate = [&](int n) {
    if (n == 2)
      otdr->Error = 17;
  };
  Measure();
  EXPECT_TRUE(host->Called("ErrorBox Error! Code: 17"));
}

TEST_F(RemoteMeasurement, ProgressBarCountsInNavyOrCyclesInTeal)
{
  Bind("steps=4\r\n");
  Measure();
  EXPECT_EQ(host->Bar.Max, 4);
  EXPECT_EQ(host->Bar.Colour, 0x800000u);  // navy: blue 128
  EXPECT_TRUE(host->Bar.TextShown);
  // Seen before each update advances it; then the last.
  EXPECT_EQ(host->Positions, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(host->Bar.Position, 4);

  NewHost();
  Bind("steps=13\r\nprogress=2\r\n");
  Measure();
  EXPECT_EQ(host->Bar.Max, 10);
  EXPECT_EQ(host->Bar.Colour, 0x808000u);  // teal: green and blue 128
  EXPECT_FALSE(host->Bar.TextShown);
  // Restarts at 0 once the maximum is reached, then counts on.
  EXPECT_EQ(host->Positions, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}));
  EXPECT_EQ(host->Bar.Position, 3);
}

TEST_F(RemoteMeasurement, SetupPassesGrowTheSetupBarThenOneMeasurementFollows)
{
  Bind("steps=3\r\n");
  host->SetupProbes = 2;
  host->Setup->ProgressBar->SetMax(100);
  Measure(1);
  // A probe shows only its finished trace: one step of 2 each, so the bar
  // grows probe by probe instead of filling during the first.
  EXPECT_EQ(host->SetupPositions, (std::vector<int>{0, 2}));
  // Then the measurement's three updates.
  EXPECT_EQ(host->Updates, 3);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(host->Setup->ProgressBar->Position(), 100);
  EXPECT_EQ(host->Setup->Warning, 0);
  EXPECT_TRUE(std::filesystem::exists(Share("meas.sor")));
}

TEST_F(RemoteMeasurement, BadFibreConnectionEndsSetupAndArmsTheWarning)
{
  Bind("steps=3\r\n");
  host->GoodFibre = false;
  host->Setup->ProgressBar->SetMax(100);
  Measure(1);
  EXPECT_TRUE(host->Called("AutoMeasureSetup(6)"));
  EXPECT_EQ(passes, 1);
  // The warning was shown once the sequence ended, then cleared.
  EXPECT_EQ(host->Setup->Warning, 0);
  EXPECT_TRUE(host->Setup->Visible());
  EXPECT_EQ(host->Setup->ProgressBar->Position(), 100);
}

TEST_F(RemoteMeasurement, LiveViewFollowsTheVisibleDistance)
{
  Bind("steps=3\r\n");
  host->HasBox = true;
  host->VisibleFrom = 100000;  // 1 km
  host->VisibleTo = 300000;    // 3 km
  Measure();
  const TRangeView& view = *otdr->LiveView;
  EXPECT_EQ(view.viewMode, 3);
  EXPECT_EQ(view.viewPoints, 1000);
  const double gi = otdr->Trace->FixedParameters->GI * 0.00001;
  EXPECT_NEAR(view.viewStart, 1.0 / (299792.5 / gi * 1e-10) * 0.2, 1e-6);
  EXPECT_NEAR(view.viewEnd, 3.0 / (299792.5 / gi * 1e-10) * 0.2, 1e-6);
}

TEST_F(RemoteMeasurement, TheAnalysedTraceReadsBackFromTheShareFolder)
{
  Bind("steps=3\r\n");
  Measure();
  TSorData back;
  TSorFile file("rb", Share("meas.sor").string().c_str());
  ASSERT_EQ(file.GetStatus(), SorStatusOk);
  back.Read(file);
  EXPECT_EQ(back.DataPoints->GetPointsCount(), host->Trace->DataPoints->GetPointsCount());
  EXPECT_GT(back.DataPoints->GetPointsCount(), 1000);
  EXPECT_EQ(back.FixedParameters->NAV, 1024);
  EXPECT_STREQ(back.SupplierParameters->SN.c_str(), "Brantel");
  EXPECT_STREQ(back.SupplierParameters->MFID.c_str(), "VEQ-100");
}

// After "/AUTO" the module libraries go; the instrument calls none of its
// entry points afterwards, not even when it is destroyed.
TEST_F(RemoteMeasurement, AutomaticModeClearsTheEntryPointsBeforeUnloading)
{
  Bind("steps=2\r\n");
  host->Automatic = true;
  Measure();
  EXPECT_TRUE(host->Called("Unload"));
  EXPECT_EQ(otdr->_SetCooling, nullptr);
  EXPECT_EQ(otdr->_MeasStep, nullptr);
  EXPECT_EQ(otdr->_ServiceFunction, nullptr);
  // With them cleared the destructor has nothing to call into.
  EXPECT_FALSE(host->Called("PowerPolling"));
}

}  // namespace

namespace {

TEST(AutoZoom, BordersFollowTheOtherWindow)
{
  // x border min, max, x value min, max, y border min, max, y value min, max
  const TBoxView own{0, 0, 0, 900, 0, 0, -30000, 0};
  struct Case {
    const char* name;
    TBoxView other;
    bool changed;
    long xMin, xMax, yMin, yMax;  // own borders afterwards
  } cases[] = {
      {"the other view holds the whole trace", {-10, 1000, 0, 1500, -41000, 0, -40000, 0}, false, 0, 0, 0, 0},
      {"the other shows all of its trace", {0, 500, 0, 500, -20000, 0, -20000, 0}, true, 0, 900, -40000, -10000},
      {"a zoomed view", {100, 300, 0, 500, -15000, -5000, -20000, 0}, true, 100, 300, -25000, -15000},
      {"x beyond the own trace", {1000, 1200, 0, 1500, -20000, 0, -20000, 0}, true, 0, 900, -40000, -10000},
      {"the view's top below the own data", {100, 300, 0, 500, -15000, 15000, -20000, 0}, true, 100, 300, -25000, 0},
      {"the view's bottom below the own data", {100, 300, 0, 500, 15000, 20000, -20000, 0}, true, 100, 300, -30000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBoxView box = own;
    EXPECT_EQ(AutoZoomView(box, c.other), c.changed);
    EXPECT_EQ(box.XBorderMin, c.xMin);
    EXPECT_EQ(box.XBorderMax, c.xMax);
    EXPECT_EQ(box.YBorderMin, c.yMin);
    EXPECT_EQ(box.YBorderMax, c.yMax);
    EXPECT_EQ(box.XValueMax, 900);
  }
}

TEST(AutoZoom, AContinuedMeasurementKeepsItsViewOverNewData)
{
  TBoxView whole{0, 900, 0, 900, -30000, 0, -30000, 0};
  ContinueView(whole, 0, 1000, -25000, 2000);
  EXPECT_EQ(whole.YValueMin, -27000);
  EXPECT_EQ(whole.YValueMax, 0);
  EXPECT_EQ(whole.YBorderMin, -27000);
  EXPECT_EQ(whole.YBorderMax, 0);
  EXPECT_EQ(whole.XValueMax, 1000);
  TBoxView zoomed{100, 300, 0, 900, -20000, -10000, -30000, 0};
  ContinueView(zoomed, 0, 1000, -25000, 2000);
  EXPECT_EQ(zoomed.YBorderMin, -17000);
  EXPECT_EQ(zoomed.YBorderMax, -7000);
  EXPECT_EQ(zoomed.XBorderMin, 100);
}

}  // namespace

TEST_F(RemoteMeasurement, AutoZoomTakesTheOtherWindowsViewAtTheFirstUpdate)
{
  Bind("steps=3\r\n");
  host->HasView = true;
  host->HasPrevious = true;
  host->Previous = {100, 300, 0, 500, -15000, -5000, -20000, 0};
  host->View = {0, 0, 0, 800000, 0, 0, -30000, 0};
  Measure(0, 1);
  EXPECT_TRUE(host->Called("TakeOverPreviousView"));
  EXPECT_EQ(host->View.XBorderMin, 100);
  EXPECT_EQ(host->View.XBorderMax, 300);
  // Without auto zoom the view stays the window's own.
  NewHost();
  Bind("steps=3\r\n");
  host->HasView = true;
  host->HasPrevious = true;
  host->Previous = {100, 300, 0, 500, -15000, -5000, -20000, 0};
  Measure(0, 0);
  EXPECT_FALSE(host->Called("TakeOverPreviousView"));
  EXPECT_EQ(host->View.XBorderMin, 0);
}
