// The main window's temperature commands: "Create Series" on synthetic
// anti-Stokes sets in trace windows, the repeated measurement over the
// program's own trace windows and preferences, the template request
// (WM_USER+31), and a series measured against the simulated instrument that
// makes its temperature traces.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "AntiStokesSet.h"
#include "MainMeasureFixture.h"
#include "Opentraces/TEventFilter.h"
#include "Opentraces/TTraceFiles.h"
#include "Sd_otdr/TMeasPrmSetup.h"
#include "Sd_otdr/TSetupMeasParameters.h"
#include "SyntheticTrace.h"
#include "sor/TEmbData1E.h"
#include "sor/TSorBlockEmbData.h"
#include "sor/TSorFile.h"
#include "standin/clock.h"
#include "thermo/ThermoSensorTrace.h"
#include "thermo/ThermoSettings.h"
#include "thermo/ThermoTrace.h"
#include "thermomon/TBalloonTip.h"
#include "thermomon/TThermoMeasAutomation.h"
#include "thermomon/ThermoIni.h"
#include "vcl/FormatSettings.h"

using namespace vcl;

namespace {

// Two lasers for the temperature pair: 1550 nm first, then 1625 nm.
constexpr char kThermoUnit[] =
    "[Unit]\r\nID=SM/15/16\r\nOMSN=A1234\r\nTL=2\r\nkPW=10\r\n[SM15]\r\nNW=1550\r\n[SM16]\r\nNW=1625\r\n"
    "[PhD]\r\nALV=-30\r\nTW=2\r\nW0=1550\r\nK0=0.5\r\nW1=1625\r\nK1=-0.3\r\n[module]\r\npower=-50\r\npower_pace=5\r\n";

// Reads the file whole and in binary, so line ends reach the parser unchanged. A file that cannot
// be opened gives an empty string rather than an error; the failure then shows where the text is
// used.
std::string ThermoData(const char* name)
{
  std::ifstream in(std::string(THERMO_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Uses EXPECT, not ASSERT, because ASSERT needs a function that returns void. A parse error
// therefore fails the test but still hands back the profile as far as it was filled.
TemperatureProfile Profile(const char* name)
{
  TemperatureProfile p;
  std::string error;
  EXPECT_TRUE(ParseTemperatureProfile(ThermoData(name), p, error)) << error;
  return p;
}

// Builds a ref the caller owns: WindowOf passes it on to a window, while the tests that set a
// template use it as a temporary that dies at the end of the statement. The event filter is
// updated after Assign, once the trace's data is in place.
std::unique_ptr<TRef> RefOf(const TSorData& data, const char16_t* name)
{
  auto ref = std::make_unique<TRef>(UnicodeString(name));
  ref->Data->Assign(&data);
  ref->EventFilter->Update();
  return ref;
}

// The trace type as a std::string, for readable test failures. In these tests "RL" marks a
// Rayleigh trace, "AS" an anti-Stokes trace and "TC" a computed temperature trace.
std::string Kind(const TSorData& data) { return data.ZRVParameters->TYP.c_str(); }

// A trace of settings the simulated instrument offers (pulse 100 ns, 20 km;
// it offers no 90 ns).
std::unique_ptr<TSorData> OfferedTrace(int wavelength, int pulse = 100)
{
  // The settings travel as text through the same parser the link files use, then through the
  // synthesis into SOR blocks. The 15000 m fibre ends inside the 20000 m range, so the end
  // reflection is part of the trace. Passing pulse 90 gives a template the instrument has to
  // refuse.
  LinkDescription description;
  std::string error;
  const std::string text = "link name=t\nacquisition wavelength=" + std::to_string(wavelength) +
                           " pulse=" + std::to_string(pulse) +
                           " spacing=1 range=20000 averages=4 launch=-7 noise=0.002 bandwidth=100 seed=3\n"
                           "fibre length=15000\nend reflectance=-14\n";
  EXPECT_TRUE(ParseLinkDescription(text, description, error)) << error;
  auto trace = std::make_unique<TSorData>();
  FillSorData(AcquireSyntheticTrace(description), 0, 0, *trace);
  return trace;
}

// Fixture for the temperature commands. Its helpers build trace windows from ready data, find the
// window a command has made, run a measurement on the instrument and write trace files where the
// program can open them.
class MainThermo : public MainMeasure {
protected:
  // Set in the constructor because googletest runs it before SetUp, so the unit with two lasers is
  // already chosen when the base fixture prepares the program.
  MainThermo() { unit = kThermoUnit; }

  // Opens one window holding all the traces, with the one at index current selected. The vector
  // must not be empty, since its first ref gives the window its name. The refs are released into
  // the window, so the caller must not keep using them as owner.
  TfrmChild* WindowOf(std::vector<std::unique_ptr<TRef>> traces, int current)
  {
    TfrmChild* window = main->CreateChild(traces.front()->FileName);
    for (auto& trace : traces)
      window->AddRef(trace.release(), true);
    window->RefList()->CurrentIndex = current;
    // Cleared after the refs are added, so that a later IsModified() reports what the tested
    // command did and not this preparation.
    window->SetModified(false);
    window->Show();
    Application->ProcessMessages();
    return window;
  }
  // The window created last.
  TfrmChild* NewestWindow(int before)
  {
    // Without growth in the number of child windows there is no new one, and the active window
    // would be an old one. Callers must take before ahead of the command.
    if (main->MDIChildCount() <= before)
      return nullptr;
    // Takes the active child for the newest one, so it must be called before another window is
    // activated. The result is null if the active child is not a TfrmChild.
    for (int i = 0; i < main->MDIChildCount(); ++i)
      if (main->MDIChildren(i) == main->ActiveMDIChild())
        return dynamic_cast<TfrmChild*>(main->MDIChildren(i));
    return nullptr;
  }
  // A failing ASSERT leaves only this helper, not the test that called it; the test goes on and
  // fails again at its next step.
  void ConnectInstrument()
  {
    ASSERT_TRUE(main->ConnectDevice());
    ASSERT_TRUE(main->IsConnected());
  }
  // One averaged measurement of the first laser, its trace.
  const TSorData* MeasureOnce(TfrmChild*& window)
  {
    // Starts the averaged measurement, waits until the program is idle and hands back the
    // measuring window through the parameter. The returned trace still belongs to that window, so
    // it must be copied if it is to outlive it. Null means no window or no trace in it.
    main->MeasStart(main->FindAction("actMeasAverStart"));
    EXPECT_TRUE(Idle());
    window = main->MeasuringWindow();
    return window != nullptr && window->RefList()->Count() > 0 ? window->RefList()->Items(0)->Data.get() : nullptr;
  }
  // A trace file below the program folder (relative with "/").
  void WriteTrace(const TSorData& data, const std::string& relative)
  {
    // The folder is made through the test's real path, while the file is opened by the path the
    // program sees: "share/hand_thermo.sor" becomes "C:\Lumivex\share\hand_thermo.sor". Both must
    // lead to the same place, and the folder must exist before the stream is opened.
    std::filesystem::create_directories((program_ / relative).parent_path());
    std::string windows = "C:\\Lumivex\\" + relative;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    TSorFile stream("wb", UnicodeString(windows.c_str()).c_str());
    const_cast<TSorData&>(data).Write(stream);
    ASSERT_EQ(stream.GetStatus(), SorStatusOk);
  }
};

// "Create Series" ------------------------------------------------------------

TEST_F(MainThermo, MultimodePairWithoutTemplateEmbedsTheAntiStokesTraceAndUsesTheIniSlope)
{
  // Written before the command runs, and with a value other than the -0.11 used further down, so
  // that the result shows which slope was taken.
  Write("etc_gui/Thermo.ini", "[MAIN]\r\ndelta_dbkm=-0.2\r\n");
  AntiStokesSet set;
  std::string error;
  ASSERT_TRUE(MakeMultimodePair(ThermoData("multimode.link"), Profile("multimode.profile"), 0.0135, -0.2, 1700000000,
                                set, error))
      << error;
  // The window: the Rayleigh trace (the set's embedded one) and the
  // anti-Stokes trace, which carries nothing of its own.
  std::unique_ptr<TSorData> rayleigh = std::make_unique<TSorData>();
  // Both traces get a fresh, empty embedded block. The anti-Stokes trace found inside the result
  // can then only have been put there by the command.
  rayleigh->Assign(EmbeddedTrace(*set.thermo));
  rayleigh->ZRVParameters->TYP = "RL";
  rayleigh->EmbData = std::make_unique<TSorBlockEmbData>();
  auto antiStokes = std::make_unique<TSorData>();
  antiStokes->Assign(set.thermo.get());
  antiStokes->EmbData = std::make_unique<TSorBlockEmbData>();
  // Guards the premise of the test: a multimode pair can be computed without a template, while a
  // single-mode one creates nothing.
  ASSERT_TRUE(IsMultimodeTrace(*rayleigh));
  std::vector<std::unique_ptr<TRef>> traces;
  traces.push_back(RefOf(*rayleigh, u"C:\\mm\\pair_0003.sor"));
  traces.push_back(RefOf(*antiStokes, u"C:\\mm\\pair_as.sor"));
  TfrmChild* source = WindowOf(std::move(traces), 0);
  // Counted after the source window is open, so the command's own window is exactly the next one.
  const int before = main->MDIChildCount();

  main->FindAction("actModeTSensor")->Execute();
  ASSERT_EQ(main->MDIChildCount(), before + 1);
  TfrmChild* made = NewestWindow(before);
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made, source);
  // The new name keeps the part before the last underscore and replaces the rest: pair_0003.sor
  // gives pair_thermo.sor.
  EXPECT_EQ(made->RefList()->Items(0)->FileName, u"C:\\mm\\pair_thermo.sor");
  EXPECT_TRUE(made->IsTemperatureMode());
  EXPECT_TRUE(made->IsModified());
  // The command changes the source window as well as making a new one, so both must ask to be
  // saved.
  EXPECT_TRUE(source->IsModified());
  const TSorData& result = *made->RefList()->Items(0)->Data;
  EXPECT_EQ(Kind(result), "TC");
  const TSorData* nested = EmbeddedTrace(result);
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(Kind(*nested), "AS");

  // The same computation by hand, with the ini's slope: the same points;
  // the default slope gives others.
  auto expect = [&](double deltaDbKm) {
    // Repeats the command's steps directly: a copy of the Rayleigh trace, the anti-Stokes trace
    // embedded in it, then the computation, which works in place on p. The null argument is the
    // template, which a multimode pair does without.
    auto p = std::make_unique<TSorData>();
    p->Assign(rayleigh.get());
    auto* item = new TEmbData1E();
    item->SetNestedTrace(antiStokes.get());
    item->SetDescription("SOR");
    p->EmbData = std::make_unique<TSorBlockEmbData>();
    p->EmbData->Add(item);
    ThermoSettings settings;
    settings.deltaDbKm = deltaDbKm;
    EXPECT_EQ(GetMultimodeThermoTrace(p.get(), nullptr, settings), 1);
    return p;
  };
  const auto withIni = expect(-0.2);
  const auto withDefault = expect(-0.11);
  // Checked first, so that a difference in length is reported as such and not as a long list of
  // differing points.
  ASSERT_EQ(result.DataPoints->GetPointsCount(), withIni->DataPoints->GetPointsCount());
  EXPECT_EQ(result.DataPoints->FirstGroup()->Points, withIni->DataPoints->FirstGroup()->Points);
  // Without this check the test would also pass if the slope had no influence on the points, and
  // then the equality above would prove nothing about the ini file.
  EXPECT_NE(result.DataPoints->FirstGroup()->Points, withDefault->DataPoints->FirstGroup()->Points);
}

TEST_F(MainThermo, TheTemperatureDialogsRunWithoutTheApplicationsMessageHookAndPutItBack)
{
  // Counts calls of the hook. Calling it by hand after each dialog shows that it is this very hook
  // that was put back, not just some hook.
  int hooked = 0;
  Application->OnMessage = [&hooked](MSG&, bool&) { ++hooked; };
  struct Case {
    const char* action;
    bool raises;
  };
  // Each command runs once with a dialog that is cancelled and once with one that throws, because
  // the hook has to come back on both ways out.
  for (const Case c : {Case{"actCmpTStat", false}, Case{"actCmpTStat", true}, Case{"actMeasThermoAutomation", false},
                       Case{"actMeasThermoAutomation", true}}) {
    SCOPED_TRACE(std::string(c.action) + (c.raises ? " raising" : ""));
    int shown = 0;
    // Starts as true so that the check below fails if the dialog was not run at all.
    bool hookDuringDialog = true;
    // Replaces the modal dialog, which would otherwise wait for a user, and notes whether the
    // application's hook is set at the moment the dialog would be open.
    main->RunThermoDialog = [&](TForm&) {
      ++shown;
      hookDuringDialog = static_cast<bool>(Application->OnMessage);
      if (c.raises)
        throw Exception(u"dialog failed");
      return static_cast<int>(mrCancel);
    };
    // The exception has to reach the caller: restoring the hook must not swallow it.
    if (c.raises)
      EXPECT_THROW(Execute(c.action), Exception);
    else
      Execute(c.action);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(hookDuringDialog);
    // An ASSERT, because the next lines call the hook and calling an empty one would throw.
    ASSERT_TRUE(static_cast<bool>(Application->OnMessage));
    MSG msg{};
    bool handled = false;
    const int before = hooked;
    Application->OnMessage(msg, handled);
    EXPECT_EQ(hooked, before + 1) << "the hook put back is the one detached";
  }
  // Both functions refer to local variables of this test, so they are removed before those go out
  // of scope.
  main->RunThermoDialog = nullptr;
  Application->OnMessage = nullptr;
}

TEST_F(MainThermo, AfterATemperatureDialogTheActiveTraceBoxHasItsKeysBack)
{
  AntiStokesSet set;
  std::string error;
  ASSERT_TRUE(MakeMultimodePair(ThermoData("multimode.link"), Profile("multimode.profile"), 0.0135, -0.2, 1700000000,
                                set, error))
      << error;
  std::vector<std::unique_ptr<TRef>> traces;
  traces.push_back(RefOf(*set.thermo, u"C:\\mm\\keys.sor"));
  TfrmChild* window = WindowOf(std::move(traces), 0);
  // The commands give the keys back to the active box, so the window opened here must be the
  // active one for the check to mean anything.
  ASSERT_EQ(main->GetActiveRefBox(), window->RefBox);
  main->RunThermoDialog = [](TForm&) { return static_cast<int>(mrCancel); };
  for (const char* action : {"actCmpTStat", "actMeasThermoAutomation"}) {
    SCOPED_TRACE(action);
    // A ribbon command left the box without its keys.
    window->RefBox->Activate(false);
    // With the box deactivated no hook is left. A hook found after the command must therefore come
    // from the box being activated again.
    ASSERT_FALSE(static_cast<bool>(Application->OnMessage));
    Execute(action);
    // Reactivated after every modal dialog, the box hooks the keys again.
    EXPECT_TRUE(static_cast<bool>(Application->OnMessage));
  }
  main->RunThermoDialog = nullptr;
  // Takes the keys away again, so that the box's message hook does not stay installed when the
  // test ends.
  window->RefBox->Activate(false);
}

TEST_F(MainThermo, SingleModeWithoutTemplateCreatesNothing)
{
  AntiStokesSet set;
  std::string error;
  ASSERT_TRUE(
      MakeAntiStokesSet(ThermoData("single-mode.link"), Profile("hot-section.profile"), 0.0135, 1700000000, set, error))
      << error;
  std::vector<std::unique_ptr<TRef>> traces;
  traces.push_back(RefOf(*set.rayleigh, u"C:\\sm\\line_1550.sor"));
  traces.push_back(RefOf(*set.thermo, u"C:\\sm\\line_1625.sor"));
  // The 1625 nm trace is made the current one, as in the test that saves a temperature trace; here
  // only the template is lacking.
  TfrmChild* source = WindowOf(std::move(traces), 1);
  ASSERT_EQ(main->ThermoTemplate()->Empty, 1);
  const int before = main->MDIChildCount();
  main->ThermoSensorTrace(main->FindAction("actModeTSensor"));
  // The command has to give up before it touches anything: there is no new window, and the source
  // is not marked as modified.
  EXPECT_EQ(main->MDIChildCount(), before);
  EXPECT_FALSE(source->IsModified());
}

// The name trace's group index is the mean of the pair's unless the
// anti-Stokes trace is the window's base trace.
TEST_F(MainThermo, SingleModeGroupIndexAveragedOnlyWhenTheAntiStokesTraceIsNotTheBase)
{
  AntiStokesSet set;
  std::string error;
  ASSERT_TRUE(
      MakeAntiStokesSet(ThermoData("single-mode.link"), Profile("hot-section.profile"), 0.0135, 1700000000, set, error))
      << error;
  // The template's file name, without its folder, is expected as the comment of the result further
  // down.
  main->ThermoTemplate()->Assign(RefOf(*set.rayleigh, u"C:\\templates\\line_tpl.sor").get());
  auto at1625 = std::make_unique<TSorData>();
  at1625->Assign(set.thermo.get());
  // Drops the embedded trace from the copy, so the anti-Stokes data has to come from the window's
  // separate trace. The group index and time set next differ from those of the other traces, which
  // shows where the result took its values from.
  at1625->EmbData = std::make_unique<TSorBlockEmbData>();
  at1625->FixedParameters->GI = 146800;
  at1625->FixedParameters->DTS = 1700000123;
  auto at1550 = std::make_unique<TSorData>();
  at1550->Assign(set.rayleigh.get());
  at1550->FixedParameters->GI = 147000;
  // A reference into set.thermo, valid as long as set lives. Replacing the block of the copy above
  // does not touch it.
  const TSorData& antiStokes = *EmbeddedTrace(*set.thermo);
  ASSERT_EQ(Kind(antiStokes), "AS");

  // The same traces in two orders. With the anti-Stokes trace first the window holds AS, 1550,
  // 1625; otherwise 1550, 1625, AS. Index 0 is the current trace in both.
  for (const bool antiStokesFirst : {true, false}) {
    std::vector<std::unique_ptr<TRef>> traces;
    if (antiStokesFirst)
      traces.push_back(RefOf(antiStokes, u"C:\\sm\\line_as.sor"));
    traces.push_back(RefOf(*at1550, u"C:\\sm\\line_1550.sor"));
    traces.push_back(RefOf(*at1625, u"C:\\sm\\line_1625.sor"));
    if (!antiStokesFirst)
      traces.push_back(RefOf(antiStokes, u"C:\\sm\\line_as.sor"));
    TfrmChild* source = WindowOf(std::move(traces), 0);
    const int before = main->MDIChildCount();
    main->ThermoSensorTrace(main->FindAction("actModeTSensor"));
    ASSERT_EQ(main->MDIChildCount(), before + 1) << antiStokesFirst;
    TfrmChild* made = NewestWindow(before);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->RefList()->Items(0)->FileName, u"C:\\sm\\line_thermo.sor");
    const TSorData& result = *made->RefList()->Items(0)->Data;
    EXPECT_EQ(Kind(result), "TC");
    EXPECT_EQ(std::string(result.GeneralParameters->CMT.c_str()), "line_tpl.sor");
    // The time is the one given to the 1625 nm trace, so the result carries that trace's
    // measurement time.
    EXPECT_EQ(result.FixedParameters->DTS, 1700000123u);
    ASSERT_NE(EmbeddedTrace(result), nullptr);
    // The mean of the temperature trace's and the 1550 nm trace's.
    const auto mean = static_cast<int32_t>(
        std::trunc((result.FixedParameters->GI * 0.00001 + 147000 * 0.00001) * 0.5 * 99999.99999999999 + 0.5));
    // If the mean equalled the starting value, the check below could not tell an averaged index
    // from an untouched one. For example, 146800 and 147000 give 1.469 as half their sum, which
    // scales back to 146900.
    ASSERT_NE(mean, 146800);
    // Position of the 1625 nm trace, the one whose index may be replaced: last when the
    // anti-Stokes trace leads, in the middle otherwise.
    const int nameIndex = antiStokesFirst ? 2 : 1;
    EXPECT_EQ(source->RefList()->Items(nameIndex)->Data->FixedParameters->GI, antiStokesFirst ? 146800 : mean)
        << antiStokesFirst;
    EXPECT_TRUE(source->IsModified());
  }
}

// A temperature trace made from a filtered measurement (its measured points
// kept for writing), saved and opened again: the same curve and the same
// hottest point in the tip.
TEST_F(MainThermo, ATemperatureTraceSavedAndOpenedAgainKeepsItsCurveAndTip)
{
  AntiStokesSet set;
  std::string error;
  ASSERT_TRUE(
      MakeAntiStokesSet(ThermoData("single-mode.link"), Profile("hot-section.profile"), 0.0135, 1700000000, set, error))
      << error;
  // The kept points are a copy of the trace's own, taken before the computation. If they were
  // still written after it, the file would hold the measured curve instead of the temperatures,
  // and the comparison after reopening would fail.
  set.thermo->AltDataPoints = std::make_unique<TSorBlockDataPoints>();
  set.thermo->AltDataPoints->Assign(set.thermo->DataPoints.get());
  set.thermo->ZRVParameters->Flags |= 0x0002;
  main->ThermoTemplate()->Assign(RefOf(*set.rayleigh, u"C:\\templates\\line_tpl.sor").get());
  std::vector<std::unique_ptr<TRef>> traces;
  traces.push_back(RefOf(*set.rayleigh, u"C:\\sm\\line_1550.sor"));
  traces.push_back(RefOf(*set.thermo, u"C:\\sm\\line_1625.sor"));
  WindowOf(std::move(traces), 1);
  const int before = main->MDIChildCount();
  main->ThermoSensorTrace(main->FindAction("actModeTSensor"));
  ASSERT_EQ(main->MDIChildCount(), before + 1);
  TfrmChild* made = NewestWindow(before);
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->MaxTemperatureTip(), nullptr);
  TRef* computed = made->RefList()->Items(0);
  // Kept as a value of its own, to compare with the tip of the reopened window later.
  const UnicodeString tip = made->MaxTemperatureTip()->lblTemperature->Caption();
  EXPECT_EQ(tip, u"60.2 \u00B0C");
  // The simulated machine keeps drive C: in the folder "C" below its root. The target folder is
  // made here, before saving.
  std::filesystem::create_directories(machine.Root() / "C" / "sm");
  // SaveRef is given only the ref, so the file name set here decides where the trace goes.
  computed->FileName = u"C:\\sm\\saved_thermo.sor";
  ASSERT_TRUE(TTraceFiles::SaveRef(computed));

  main->OpenTraceFile(u"C:\\sm\\saved_thermo.sor");
  Application->ProcessMessages();
  // One window from the command and one from opening the file; the computed trace stays open for
  // the comparison.
  ASSERT_EQ(main->MDIChildCount(), before + 2);
  TfrmChild* opened = NewestWindow(before + 1);
  ASSERT_NE(opened, nullptr);
  ASSERT_NE(opened, made);
  ASSERT_TRUE(opened->IsTemperatureMode());
  // The computed trace is read from its still open window, the other one from the file, so
  // differences come from writing and reading.
  const TSorData& c = *computed->Data;
  const TSorData& o = *opened->RefList()->Items(0)->Data;
  ASSERT_EQ(o.DataPoints->GetPointsCount(), c.DataPoints->GetPointsCount());
  // Stops at the first differing point and names its index, instead of reporting every point of a
  // shifted curve.
  for (int32_t i = 0; i < c.DataPoints->GetPointsCount(); ++i)
    ASSERT_FLOAT_EQ(o.DataPoints->GetLevel(i), c.DataPoints->GetLevel(i)) << i;
  ASSERT_NE(opened->MaxTemperatureTip(), nullptr);
  EXPECT_EQ(opened->MaxTemperatureTip()->lblTemperature->Caption(), tip);
}

// A temperature file made by hand the way temperature traces are stored,
// each point the level -T (its raw value -T in hundredths, signed 16 bits):
// 25 deg C along the fibre of the set's measurement, 60 deg C from 4.0 to
// 4.5 km. Opened, it reads 60 deg C in the tip, and the hot zone stands up
// in the box: its view value lies above the cool fibre's.
TEST_F(MainThermo, AHandMadeTemperatureFileReadsItsHotZoneRightSideUp)
{
  AntiStokesSet set;
  std::string error;
  ASSERT_TRUE(
      MakeAntiStokesSet(ThermoData("single-mode.link"), Profile("hot-section.profile"), 0.0135, 1700000000, set, error))
      << error;
  TSorData hand;
  // The measured trace lends its point spacing and blocks; the type, the flag, the scale and the
  // points are then replaced to make it a temperature trace.
  hand.Assign(set.rayleigh.get());
  hand.ZRVParameters->TYP = "TC";
  hand.ZRVParameters->SetTemperatureTraceFlag(true);
  TSorBlockDataPoints1SF& g = *hand.DataPoints->FirstGroup();
  g.SF = 10000;
  for (int32_t i = 0; i < g.Count(); ++i) {
    const double km = hand.PointToDistance(i);
    // The sign is turned because levels are stored as -T: 60.00 deg C is -6000 and 25.00 deg C is
    // -2500. Both ends of the hot zone are included.
    const int16_t raw = km >= 4.0 && km <= 4.5 ? -6000 : -2500;
    // The points are unsigned 16-bit values, so the negative number is stored by its bit pattern:
    // -6000 becomes 59536 and -2500 becomes 63036.
    g.Points[static_cast<size_t>(i)] = static_cast<uint16_t>(raw);
  }
  WriteTrace(hand, "share/hand_thermo.sor");
  const int before = main->MDIChildCount();
  main->OpenTraceFile(u"C:\\Lumivex\\share\\hand_thermo.sor");
  Application->ProcessMessages();
  ASSERT_EQ(main->MDIChildCount(), before + 1);
  TfrmChild* opened = NewestWindow(before);
  ASSERT_NE(opened, nullptr);
  ASSERT_TRUE(opened->IsTemperatureMode());
  ASSERT_NE(opened->MaxTemperatureTip(), nullptr);
  EXPECT_EQ(opened->MaxTemperatureTip()->lblTemperature->Caption(), u"60.0 \u00B0C");
  // The box shows view values upside down: a higher reading is a lower value.
  const int hot = opened->RefBoxNeedValueForPosition(425000);
  // Positions count in hundred-thousandths of a kilometre: 425000 is 4.25 km, inside the hot zone,
  // and 200000 is 2 km, on the cool fibre.
  const int cool = opened->RefBoxNeedValueForPosition(200000);
  // View values are in thousandths of a degree: 60 - 25 = 35 degrees gives 35000. The difference
  // is positive because the hotter point has the lower value.
  EXPECT_EQ(cool - hot, 35000);
}

// The repeated measurement on the program's windows ------------------------------

const char16_t* const EnglishMonths[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                           u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// Fixture for the repeated measurement. It fixes what file names depend on and collects the
// requests the automation posts, so that a test can count them without the main window acting on
// them.
class ThermoAutomation : public MainThermo {
protected:
  void SetUp() override
  {
    MainThermo::SetUp();
    // The format settings are global, so the old ones are kept and put back in TearDown. The month
    // names go into file names and must not depend on the machine's language.
    saved = FormatSettings;
    for (int i = 0; i < 12; ++i)
      FormatSettings.ShortMonthNames[i] = EnglishMonths[i];
    main->Preferences().FileNameTemplate = u"line";
    main->Preferences().AutoSaveDir = u"C:\\meas";
    // Belongs to the main window; the fixture only borrows it, so the changed handler must be
    // undone before the window goes away.
    automation = main->ThermoAutomation();
    mainWindowPost = automation->PostRequest;
    // Records each request instead of sending it to the main window. The original handler is kept,
    // both for TearDown and for the test that needs the series to run on by itself.
    automation->PostRequest = [this](UINT m) { posted.push_back(m); };
  }
  void TearDown() override
  {
    // Restored before the base class tears down, because the recording handler refers to this
    // fixture. The clock and format settings are global to the process and would otherwise leak
    // into later tests.
    automation->PostRequest = mainWindowPost;
    win::SetClock(nullptr);
    FormatSettings = saved;
    MainThermo::TearDown();
  }
  // 14 December 2026, 09:30 UTC (the machine's local time is UTC).
  void FixClock()
  {
    // The simulated unit's line reader waits on the process's clock, and
    // each of its waits would move a held clock on: these tests need no unit.
    instrument.reset();
    // The number is the Windows file time of that moment, in steps of 100 ns since 1601:
    // 13441714200 seconds.
    clock = std::make_shared<win::ManualClock>(134417142000000000ull);
    win::SetClock(clock);
  }
  // Only the name of the file matters for the numbering, so a single byte is enough as content.
  void Touch(const char* name)
  {
    std::filesystem::create_directories(machine.Root() / "C" / "meas");
    std::ofstream(machine.Root() / "C" / "meas" / name, std::ios::binary) << "x";
  }
  // Needs FixClock first, as there is no clock to advance otherwise. The queue is pumped several
  // times, so that a message posted while handling another is also dealt with. Tick(0) only pumps.
  void Tick(uint64_t ms)
  {
    clock->Advance(ms);
    for (int i = 0; i < 5; ++i)
      Application->ProcessMessages();
  }
  // The least a trace needs for these tests: wavelength, type and one pulse width, but no measured
  // points. The blocks are created first because the assignments below write into them.
  static std::unique_ptr<TRef> Trace(int nw, const char* kind, const char16_t* name)
  {
    auto r = std::make_unique<TRef>(UnicodeString(name));
    r->Data->CreateBlocks();
    r->Data->GeneralParameters->NW = static_cast<int16_t>(nw);
    r->Data->ZRVParameters->TYP = kind;
    r->Data->FixedParameters->SetPulseWidthsCount(1);
    r->Data->FixedParameters->PWU[0] = 100;
    return r;
  }

  TFormatSettings saved;
  std::shared_ptr<win::ManualClock> clock;
  TThermoMeasAutomation* automation = nullptr;
  // Messages the automation asked to post, in order. Tests clear it between cases, since it
  // otherwise adds up.
  std::vector<UINT> posted;
  std::function<void(UINT)> mainWindowPost;
};

TEST_F(ThermoAutomation, FileNamesAndTheLastNumberOfTheFolder)
{
  FixClock();
  // The stem is the name template, then year, day and month name, joined by underscores.
  EXPECT_EQ(automation->MakeFileStem(), u"line_2026_14_Dec");
  EXPECT_EQ(automation->MakeFilePath(), u"C:\\meas\\line_2026_14_Dec_01");
  // An empty or missing folder holds no number.
  EXPECT_EQ(automation->FindLastNumber(), 0);
  // Files in the folder and the highest number FindLastNumber should see in them; 0 stands for
  // none, which makes the next series number 01.
  struct NumberCase {
    std::vector<const char*> files;
    int expected;
  };
  // Numbers compare by value and not by position: 99 wins over 03 although it is listed first, and
  // 07 counts as 7.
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
    // Emptied before each case, so that a high number from an earlier case cannot hide a wrong
    // result.
    std::filesystem::remove_all(machine.Root() / "C" / "meas");
    for (const char* f : c.files)
      Touch(f);
    EXPECT_EQ(automation->FindLastNumber(), c.expected) << c.files[0];
  }
}

TEST_F(ThermoAutomation, SavesOneCycleOfTheProgramsWindowsUnderOneNumber)
{
  FixClock();
  // With 99 already taken the next number is 100, which shows that the two digits of the name are
  // a minimum width and not a limit.
  Touch("line_2026_14_Dec_99_1550.sor");
  std::vector<std::unique_ptr<TRef>> measured;
  measured.push_back(Trace(1550, "RL", u"meas01_1550.sor"));
  measured.push_back(Trace(1625, "AS", u"meas01_1625.sor"));
  measured.push_back(Trace(1310, "RL", u"other.sor"));
  // Marks the trace as a copy. It is not part of the measurement and must get no file, as the
  // check for 1310 below confirms.
  measured.back()->IsCopy = 1;
  TfrmChild* traces = WindowOf(std::move(measured), 0);
  std::vector<std::unique_ptr<TRef>> thermo;
  thermo.push_back(Trace(1625, "TC", u"meas01_thermo.sor"));
  TfrmChild* temperature = WindowOf(std::move(thermo), 0);
  // Set before the measurement starts, because the start decides whether there is a series at all;
  // without saving or plotting it stays inactive.
  main->Preferences().AutoSave = 1;
  automation->AveragedMeasurementStarting(traces);
  ASSERT_TRUE(automation->IsActive());
  automation->SetTemperatureWindow(temperature);
  automation->SaveResults();
  const auto dir = machine.Root() / "C" / "meas";
  // All files of one cycle share the number 100. Traces end in their wavelength, the temperature
  // trace in T.
  EXPECT_TRUE(std::filesystem::exists(dir / "line_2026_14_Dec_100_1550.sor"));
  EXPECT_TRUE(std::filesystem::exists(dir / "line_2026_14_Dec_100_1625.sor"));
  EXPECT_FALSE(std::filesystem::exists(dir / "line_2026_14_Dec_100_1310.sor"));
  EXPECT_TRUE(std::filesystem::exists(dir / "line_2026_14_Dec_100_T.sor"));
  EXPECT_EQ(temperature->Caption(), u"line_2026_14_Dec_100_T");
  EXPECT_FALSE(traces->IsModified());
  // Saving ends the cycle: both windows are let go, so the next cycle cannot save them a second
  // time.
  EXPECT_EQ(automation->GetTraceWindow(), nullptr);
  EXPECT_EQ(automation->GetTemperatureWindow(), nullptr);
  // Inactive: nothing is saved.
  automation->Stop();
  automation->SetTemperatureWindow(temperature);
  automation->SaveResults();
  // 101 is the number a further save would take, since 100 is now in the folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "line_2026_14_Dec_101_T.sor"));
}

TEST_F(ThermoAutomation, SeriesBeginsOnlyWithSomethingToDoAndClosedWindowsAreForgotten)
{
  std::vector<std::unique_ptr<TRef>> one;
  one.push_back(Trace(1550, "RL", u"a.sor"));
  TfrmChild* w = WindowOf(std::move(one), 0);
  // Neither saving nor plotting is switched on, so the start is ignored and the window is not
  // remembered.
  automation->AveragedMeasurementStarting(w);
  EXPECT_FALSE(automation->IsActive());
  EXPECT_EQ(automation->GetTraceWindow(), nullptr);
  main->Preferences().AutoPlot = 1;
  // Changing the preference alone does not begin a series; the next start of a measurement does.
  EXPECT_FALSE(automation->IsPlotting());
  automation->AveragedMeasurementStarting(w);
  EXPECT_TRUE(automation->IsPlotting());
  EXPECT_EQ(automation->GetTraceWindow(), w);
  // The same window takes both roles, so closing it must clear both pointers.
  automation->SetTemperatureWindow(w);
  // Closing the window: the automation points at nothing, the next
  // "Create Series" of the series takes the active window.
  w->Close();
  // Lets the window's closing run to its end before the test checks that it is gone.
  for (int i = 0; i < 5; ++i)
    Application->ProcessMessages();
  ASSERT_FALSE(main->IsChildOpen(w));
  EXPECT_EQ(automation->GetTraceWindow(), nullptr);
  EXPECT_EQ(automation->GetTemperatureWindow(), nullptr);
  main->Preferences().AutoSave = 1;
  automation->SaveResults();  // nothing left to save, nothing dangling
}

TEST_F(ThermoAutomation, NextMeasurementOnTheClockAndStop)
{
  FixClock();
  // One pause setting and the total number of requests expected right after the measurement and
  // after the clock has moved by tick.
  struct TimingCase {
    int mode, intervalMs;
    uint64_t tick;
    size_t immediately, afterTick;
  };
  // Mode 1 asks at once whatever the interval, mode 2 after the interval, mode 0 not at all. The
  // pair 299 and 300 tests the edge: one millisecond short posts nothing, the full 300 posts one
  // request.
  const TimingCase cases[] = {
      {1, 300, 0, 1, 1},    {2, 300, 299, 0, 0}, {2, 300, 300, 0, 1}, {2, 0, 0, 1, 1},  // no pause: at once, not never
      {0, 300, 1000, 0, 0},
  };
  std::vector<std::unique_ptr<TRef>> one;
  one.push_back(Trace(1550, "RL", u"a.sor"));
  TfrmChild* w = WindowOf(std::move(one), 0);
  TRefPreferences& prefs = main->Preferences();
  for (const TimingCase& c : cases) {
    posted.clear();
    prefs.AutoMeas = c.mode;
    prefs.AutoMeasInterval = c.intervalMs;
    prefs.AutoSave = 1;
    // Called after the preferences change and before the measurement ends, so that the timer works
    // with the interval of this case.
    automation->UpdateInterval();
    automation->AveragedMeasurementStarting(w);
    automation->OnMeasurementDone();
    EXPECT_EQ(posted.size(), c.immediately) << c.mode << "/" << c.intervalMs;
    Tick(c.tick);
    EXPECT_EQ(posted.size(), c.afterTick) << c.mode << "/" << c.intervalMs;
    // Each pause fires once.
    Tick(1000);
    // The total stays at one after another second, so the timer does not repeat. For the 299 case
    // this is where the one request arrives.
    EXPECT_EQ(posted.size(), c.mode == 0 ? 0u : 1u) << c.mode << "/" << c.intervalMs << " later";
    // Ends the series, so that no timer or state of this case reaches the next.
    automation->Stop();
  }
  for (UINT m : posted)
    EXPECT_EQ(m, WM_THERMO_NEXT_MEASUREMENT);

  // The Stop command cancels a pause.
  posted.clear();
  prefs.AutoMeas = 2;
  prefs.AutoMeasInterval = 500;
  automation->UpdateInterval();
  automation->AveragedMeasurementStarting(w);
  automation->OnMeasurementDone();
  // 200 of the 500 ms have passed, so the pause is still running when Stop comes. The second after
  // it goes well beyond the end of the pause and would show a timer left running.
  Tick(200);
  main->FindAction("actMeasStop")->OnExecute(nullptr);
  Tick(1000);
  EXPECT_TRUE(posted.empty());
  EXPECT_FALSE(automation->Timer()->Enabled());
  EXPECT_FALSE(automation->IsActive());
}

// Against the simulated instrument ------------------------------------------------

TEST_F(ThermoAutomation, TemplateRequestLoadsTheTemplateOnlyWhileConnected)
{
  Switches("steps=30\r\nstep_ms=20\r\n");
  main->Preferences().TemplateAutoLoad = 1;
  main->Preferences().TemplatePath = u"C:\\Lumivex\\share\\tpl\\line_1550.sor";
  // Not connected: nothing opens.
  int before = main->MDIChildCount();
  // SendMessageW returns only after the window has handled the message, so the result can be
  // checked straight away.
  SendMessageW(main->Handle(), WM_USER + 31, 0, 0);
  EXPECT_EQ(main->MDIChildCount(), before);
  EXPECT_EQ(main->ThermoTemplate()->Empty, 1);

  ConnectInstrument();
  // Connecting with TemplateAutoLoad asks for the templates once.
  EXPECT_EQ(posted, std::vector<UINT>{WM_THERMO_AUTOMATION_STEP});
  WriteTrace(*OfferedTrace(1550), "share/tpl/line_1550.sor");
  // Removed after connecting, so that a parameter file found later must have been written by the
  // template request.
  std::filesystem::remove(program_ / "etc/meas.ini");

  before = main->MDIChildCount();
  SendMessageW(main->Handle(), WM_USER + 31, 0, 0);
  EXPECT_EQ(main->MDIChildCount(), before + 1);
  ASSERT_EQ(main->ThermoTemplate()->Empty, 0);
  EXPECT_EQ(main->ThermoTemplate()->Data->GeneralParameters->NW, 1550);
  // Only the 1550 nm template exists in the folder, so the second one stays empty.
  ASSERT_NE(automation->GetTemplate1(), nullptr);
  EXPECT_EQ(automation->GetTemplate2(), nullptr);
  // The 1550 nm template's parameters are the module's parameter file.
  EXPECT_NE(Read("etc/meas.ini").find("WL=1550"), std::string::npos) << Read("etc/meas.ini");

  // A template whose settings the unit does not offer is not applied half:
  // the file keeps the 1625 nm template's parameters.
  automation->SetTemplate1(RefOf(*OfferedTrace(1550, 90), u"line_1550.sor").get());
  automation->SetTemplate2(RefOf(*OfferedTrace(1625), u"line_1625.sor").get());
  // The refused 1550 nm template must neither stop the 1625 nm one from being applied nor leave
  // its own values in the file.
  automation->ApplyTemplates();
  EXPECT_NE(Read("etc/meas.ini").find("WL=1625"), std::string::npos) << Read("etc/meas.ini");
  // Without templates nothing is written.
  std::filesystem::remove(program_ / "etc/meas.ini");
  // A new automation on the same instrument and preferences, but with no template. With the file
  // deleted just before, its mere existence would show an unwanted write.
  TThermoMeasAutomation fresh(main->Instrument(), &main->Preferences());
  fresh.ApplyTemplates();
  EXPECT_FALSE(std::filesystem::exists(program_ / "etc/meas.ini"));
}

// A series of two cycles: each measures both lasers into one window, then
// makes its temperature trace in a window of its own and asks for the next.
TEST_F(ThermoAutomation, SeriesAgainstTheSimulatedInstrumentMakesATemperatureTracePerCycle)
{
  Switches("steps=30\r\nstep_ms=20\r\n");
  ConnectInstrument();
  TfrmChild* first = nullptr;
  // A first single measurement supplies the 1550 nm trace for the template. It uses up the name
  // meas01, which is why the series below starts at meas02.
  const TSorData* measured = MeasureOnce(first);
  ASSERT_NE(measured, nullptr);
  ASSERT_EQ(measured->GeneralParameters->NW, 1550);
  auto templ = std::make_unique<TRef>(u"C:\\Lumivex\\share\\tpl.sor");
  // Assigned to a ref of its own, as the measured trace belongs to the measuring window.
  templ->Data->Assign(measured);
  main->ThermoTemplate()->Assign(templ.get());
  // The next measurement is asked for through the main window's queue.
  automation->PostRequest = mainWindowPost;
  TRefPreferences& prefs = main->Preferences();
  // Plotting makes a temperature trace after each cycle, and mode 1 asks for the next measurement
  // without a pause, so the series goes on until it is stopped.
  prefs.AutoPlot = 1;
  prefs.AutoMeas = 1;
  Execute("cbxLaser2");
  // A temperature trace needs both wavelengths; with one laser selected the wait below would run
  // into its time limit.
  ASSERT_EQ(main->MeasPrmPage()->SelectedCount(), 2);
  Execute("actMeasAverStart");
  // Collects the temperature windows afresh on each call, because the series opens new ones while
  // the test waits.
  auto temperatureWindows = [this] {
    std::vector<TfrmChild*> found;
    for (int i = 0; i < main->MDIChildCount(); ++i)
      if (auto* w = Window(i); w != nullptr && w->IsTemperatureMode())
        found.push_back(w);
    return found;
  };
  // Waits for two or more, with a limit of 120000 ms, since the series does not pause at two and
  // may be further on when the wait ends.
  ASSERT_TRUE(WaitUntil([&] { return temperatureWindows().size() >= 2; }, 120000));
  // Ends the series; waiting for idle afterwards lets the running measurement finish before the
  // windows are examined.
  main->FindAction("actMeasStop")->OnExecute(nullptr);
  ASSERT_TRUE(Idle());
  EXPECT_FALSE(automation->IsActive());
  // The stopped measurement made its one step: nothing is left to repeat.
  EXPECT_FALSE(automation->IsMeasured());

  std::vector<std::string> names;
  for (TfrmChild* w : temperatureWindows()) {
    ASSERT_EQ(w->RefList()->Count(), 1);
    const TSorData& t = *w->RefList()->Items(0)->Data;
    EXPECT_EQ(Kind(t), "TC");
    names.push_back(w->RefList()->Items(0)->FileName.ToUtf8());
  }
  // Sorted by name, so the check does not depend on the order of the windows; the two-digit
  // numbers put the earliest cycles first.
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "meas02_thermo.sor");
  EXPECT_EQ(names[1], "meas03_thermo.sor");
  // Each cycle's window holds both wavelengths, named by them.
  for (int i = 0; i < main->MDIChildCount(); ++i) {
    // Windows with other than two traces are passed over, such as one that holds a single measured
    // trace.
    TfrmChild* w = Window(i);
    if (w == nullptr || w->IsTemperatureMode() || w->RefList()->Count() != 2)
      continue;
    // The order matters as well: the 1550 nm laser comes first in the unit, so its trace has to be
    // the first in the window.
    const std::vector<std::string> traces = TraceNames(w);
    EXPECT_NE(traces[0].find("_1550.sor"), std::string::npos) << traces[0];
    EXPECT_NE(traces[1].find("_1625.sor"), std::string::npos) << traces[1];
  }
}

}  // namespace
