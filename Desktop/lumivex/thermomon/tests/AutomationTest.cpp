// The repeated measurement: file names and their numbering on a fixed clock
// and locale, the saving of a cycle, the timing of the next request on the
// clock, the templates applied to the instrument, windows that close.
#include "MonitorFixtures.h"
#include "TModuleFiles.h"
#include "TThermoMeasAutomation.h"
#include "vcl/FormatSettings.h"
#include "win/TempMachine.h"

using namespace vcl;

namespace {

// These replace the month names in FormatSettings, so the file stem reads "Dec" whatever language
// the machine is set to.
const char16_t* const EnglishMonths[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                           u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// A test gets its own disk, clock, preferences and instrument. The automation holds pointers to
// otdr and prefs, so changing a field of prefs in a test reaches it directly.
class AutomationTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // 14 December 2026, 09:30 UTC (the machine's local time is UTC).
    clock = std::make_shared<win::ManualClock>(134417142000000000ull);
    // The clock is installed before the automation is built, so nothing in it starts on the real
    // time.
    win::SetClock(clock);
    // FormatSettings is global to the process, so the whole record is kept and put back in
    // TearDown.
    saved = FormatSettings;
    for (int i = 0; i < 12; ++i)
      FormatSettings.ShortMonthNames[i] = EnglishMonths[i];
    prefs.FileNameTemplate = "line";
    prefs.AutoSaveDir = "C:\\meas";
    automation = std::make_unique<TThermoMeasAutomation>(&otdr, &prefs);
    // Requests are collected here instead of going to a window, which lets a test count them and
    // compare their codes.
    automation->PostRequest = [this](UINT m) { posted.push_back(m); };
  }
  void TearDown() override
  {
    // The automation goes first, while the clock, the preferences and the instrument still exist.
    // Left to member order it would outlive posted, which its PostRequest callback writes to.
    automation.reset();
    FormatSettings = saved;
    win::SetClock(nullptr);
  }
  // WriteText makes missing parent folders, so the first Touch also creates C:\meas. The content
  // is no trace, because the numbering works on names.
  void Touch(const char* name) { WriteText(machine.Root() / "C" / "meas" / name, "x"); }
  void Tick(uint64_t ms)
  {
    // The clock moves first. Pump then dispatches what has become due, so a timer's request is in
    // posted when Tick returns.
    clock->Advance(ms);
    Pump();
  }
  // Builds the least a measured trace needs here: wavelength, kind and one pulse width. The kind
  // is "TC" for temperature; other kinds stand for ordinary traces.
  static std::unique_ptr<TRef> Trace(int nw, const char* kind)
  {
    auto r = std::make_unique<TRef>();
    r->Data()->GeneralParameters->NW = static_cast<int16_t>(nw);
    r->Data()->ZRVParameters->TYP = kind;
    r->Data()->FixedParameters->SetPulseWidthsCount(1);
    r->Data()->FixedParameters->PWU[0] = 100;
    return r;
  }

  win::testing::TempMachine machine;
  std::shared_ptr<win::ManualClock> clock;
  TFormatSettings saved;
  TRefPreferences prefs;
  TOTDR otdr;
  std::unique_ptr<TThermoMeasAutomation> automation;
  std::vector<UINT> posted;
};

TEST_F(AutomationTest, FileNamesCarryTheDateAndTheNextNumber)
{
  // The stem is template, year, day and month. The path adds the last number found plus one,
  // padded to two digits: 0 + 1 gives "01".
  EXPECT_EQ(automation->MakeFileStem(), "line_2026_14_Dec");
  EXPECT_EQ(automation->MakeFilePath(), "C:\\meas\\line_2026_14_Dec_01");
  // An empty or missing folder holds no number.
  EXPECT_EQ(automation->FindLastNumber(), 0);
}

struct NumberCase {
  std::vector<const char*> files;
  int expected;
};

TEST_F(AutomationTest, LastNumberOfTheFolder)
{
  // The highest number wins, not the last one listed: 99 and 03 give 99. A name without a number
  // field gives 0, so the wavelength 1550 must not be taken for one.
  const NumberCase cases[] = {
      {{"line_2026_14_Dec_07_1550.sor", "line_2026_14_Dec_07_T.sor"}, 7},
      {{"line_2026_14_Dec_99_1550.sor", "line_2026_14_Dec_03_1625.sor"}, 99},
      {{"line_2026_14_Dec_1550.sor"}, 0},
      // Earlier days, other templates and no numbers count for nothing.
      {{"line_2026_13_Dec_42_1550.sor", "cable_2026_14_Dec_42_1550.sor", "line_2026_14_Dec_x1_1550.sor"}, 0},
      // Number texts of any length.
      {{"line_2026_14_Dec_123456_1550.sor"}, 123456},
      // The stem only further inside the name is another series.
      {{"old_line_2026_14_Dec_55_1550.sor"}, 0},
  };
  for (const NumberCase& c : cases) {
    // Files of the previous case would still count, so the folder is removed; Touch makes it
    // again.
    std::filesystem::remove_all(machine.Root() / "C" / "meas");
    for (const char* f : c.files)
      Touch(f);
    EXPECT_EQ(automation->FindLastNumber(), c.expected) << c.files[0];
  }
}

// The next number after 99 is 100, so two digits are a minimum width. Both traces and the
// temperature file share it: the number has to be fixed once for the cycle, since a new search
// after the first file was written would give 101.
TEST_F(AutomationTest, SavesOneCycleUnderOneNumber)
{
  Touch("line_2026_14_Dec_99_1550.sor");
  TfrmChild traces;
  traces.AddRef(Trace(1550, "RL"));
  traces.AddRef(Trace(1625, "AS"));
  // A trace marked as a copy is left out of the saving, which the missing 1310 file shows below.
  traces.AddRef(Trace(1310, "RL"))->Copy = true;
  TfrmChild temperature;
  temperature.AddRef(Trace(1625, "TC"));
  // This must be set before the start call, because a series does not begin when there is nothing
  // to save or plot.
  prefs.AutoSave = 1;
  automation->AveragedMeasurementStarting(&traces);
  ASSERT_TRUE(automation->IsActive());
  automation->SetTemperatureWindow(&temperature);
  automation->SaveResults();
  const auto dir = machine.Root() / "C" / "meas";
  EXPECT_TRUE(std::filesystem::exists(dir / "line_2026_14_Dec_100_1550.sor"));
  EXPECT_TRUE(std::filesystem::exists(dir / "line_2026_14_Dec_100_1625.sor"));
  EXPECT_FALSE(std::filesystem::exists(dir / "line_2026_14_Dec_100_1310.sor"));
  EXPECT_TRUE(std::filesystem::exists(dir / "line_2026_14_Dec_100_T.sor"));
  EXPECT_EQ(temperature.Caption, "line_2026_14_Dec_100_T");
  // Saving ends the cycle for both windows, so a second save cannot write the same results again.
  EXPECT_EQ(automation->GetTraceWindow(), nullptr);
  EXPECT_EQ(automation->GetTemperatureWindow(), nullptr);
  // Inactive: nothing is saved.
  automation->Stop();
  // The window is handed over again so that the inactive state alone keeps file 101 from being
  // written.
  automation->SetTemperatureWindow(&temperature);
  automation->SaveResults();
  EXPECT_FALSE(std::filesystem::exists(dir / "line_2026_14_Dec_101_T.sor"));
}

// With neither saving nor plotting chosen, the start call leaves the automation inactive and does
// not keep the window. Choosing AutoPlot changes nothing by itself: IsPlotting turns true at the
// next start.
TEST_F(AutomationTest, SeriesBeginsOnlyWithSomethingToDo)
{
  TfrmChild w;
  automation->AveragedMeasurementStarting(&w);
  EXPECT_FALSE(automation->IsActive());
  EXPECT_EQ(automation->GetTraceWindow(), nullptr);
  prefs.AutoPlot = 1;
  EXPECT_FALSE(automation->IsPlotting());
  automation->AveragedMeasurementStarting(&w);
  EXPECT_TRUE(automation->IsPlotting());
  EXPECT_EQ(automation->GetTraceWindow(), &w);
}

TEST_F(AutomationTest, ClosedWindowsAreForgotten)
{
  prefs.AutoSave = 1;
  auto w = std::make_unique<TfrmChild>();
  // The automation keeps plain pointers, so it has to hear of a closing window through this
  // callback.
  w->OnClosing = [this](TfrmChild* c) { automation->WindowClosing(c); };
  automation->AveragedMeasurementStarting(w.get());
  // One window plays both roles, so a single closing call must clear both pointers.
  automation->SetTemperatureWindow(w.get());
  w.reset();
  EXPECT_EQ(automation->GetTraceWindow(), nullptr);
  EXPECT_EQ(automation->GetTemperatureWindow(), nullptr);
  automation->SaveResults();  // nothing left to save, nothing dangling
}

// Both counts are totals since the case began: afterTick includes the requests already posted
// immediately.
struct TimingCase {
  int mode, intervalMs;
  uint64_t tick;
  size_t immediately, afterTick;
};

TEST_F(AutomationTest, NextMeasurementOnTheClock)
{
  // Mode 1 asks at once, mode 2 after the interval, mode 0 not at all. The pair 299 and 300 ms
  // marks the exact end of a 300 ms pause.
  const TimingCase cases[] = {
      {1, 300, 0, 1, 1},    {2, 300, 299, 0, 0}, {2, 300, 300, 0, 1}, {2, 0, 0, 1, 1},  // no pause: at once, not never
      {0, 300, 1000, 0, 0},
  };
  for (const TimingCase& c : cases) {
    posted.clear();
    prefs.AutoMeas = c.mode;
    prefs.AutoMeasInterval = c.intervalMs;
    prefs.AutoSave = 1;
    // The interval was changed behind the automation's back, so it is told to take over the new
    // value before the series starts.
    automation->UpdateInterval();
    TfrmChild w;
    automation->AveragedMeasurementStarting(&w);
    automation->SetMeasured(true);
    automation->OnMeasurementDone();
    EXPECT_EQ(posted.size(), c.immediately) << c.mode << "/" << c.intervalMs;
    Tick(c.tick);
    EXPECT_EQ(posted.size(), c.afterTick) << c.mode << "/" << c.intervalMs;
    // Each pause fires once.
    Tick(1000);
    EXPECT_EQ(posted.size(), c.mode == 0 ? 0u : 1u) << c.mode << "/" << c.intervalMs << " later";
    automation->Stop();
    // This window has no closing callback and dies at the end of the round, so the automation is
    // told by hand to drop its pointer.
    automation->WindowClosing(&w);
  }
  for (UINT m : posted)
    EXPECT_EQ(m, WM_THERMO_NEXT_MEASUREMENT);
}

// The pause is stopped at 200 of 500 ms. The clock then runs to 1200 ms, well past the old end,
// and no request may appear.
TEST_F(AutomationTest, StopCancelsAPause)
{
  prefs.AutoMeas = 2;
  prefs.AutoMeasInterval = 500;
  prefs.AutoSave = 1;
  automation->UpdateInterval();
  TfrmChild w;
  automation->AveragedMeasurementStarting(&w);
  automation->OnMeasurementDone();
  Tick(200);
  automation->Stop();
  Tick(1000);
  EXPECT_TRUE(posted.empty());
  EXPECT_FALSE(automation->Timer()->Enabled());
}

// Template 2 is applied before template 1, so the settings of template 1 stay in force on the
// instrument.
TEST_F(AutomationTest, TemplatesAppliedOnlyWhenTheirParametersAre)
{
  ClearAppLog();
  // No templates: nothing written, both missing ones logged.
  automation->ApplyTemplates();
  EXPECT_TRUE(otdr.ParameterFiles.empty());
  EXPECT_EQ(AppLogLines().size(), 2u);

  auto t1 = Trace(1550, "RL");
  auto t2 = Trace(1625, "RL");
  // The automation must take its own copy here, because the source traces are freed before the
  // templates are applied.
  automation->SetTemplate1(t1.get());
  automation->SetTemplate2(t2.get());
  t1.reset();  // the window that showed it closed: the copy stays
  t2.reset();
  automation->ApplyTemplates();
  ASSERT_EQ(otdr.ParameterFiles.size(), 2u);
  EXPECT_EQ(otdr.ParameterFiles[0].wavelength, 1625);
  EXPECT_EQ(otdr.ParameterFiles[1].wavelength, 1550);  // the one in force

  // A template the instrument cannot measure is skipped with its code.
  otdr.ParameterFiles.clear();
  // With one laser of 1550 the template for 1625 cannot be measured. It is skipped and logged, and
  // the other one is still applied.
  otdr.Lasers = {1550};
  ClearAppLog();
  automation->ApplyTemplates();
  ASSERT_EQ(otdr.ParameterFiles.size(), 1u);
  EXPECT_EQ(otdr.ParameterFiles[0].wavelength, 1550);
  ASSERT_EQ(AppLogLines().size(), 1u);
  EXPECT_NE(AppLogLines()[0].find("879"), std::string::npos);
}

// Connecting posts a single request, and does so only when TemplateAutoLoad is set.
TEST_F(AutomationTest, TemplateRequestAfterConnecting)
{
  automation->InstrumentConnected();
  EXPECT_TRUE(posted.empty());
  prefs.TemplateAutoLoad = 1;
  automation->InstrumentConnected();
  EXPECT_EQ(posted, std::vector<UINT>{WM_THERMO_AUTOMATION_STEP});
}

}  // namespace
