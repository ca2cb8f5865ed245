// The engine's measurement control against a module whose steps are
// scripted: which module states deliver a trace, the stop requests, the
// end of a measurement, preparation failures and the analysed complete
// measurement.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FakeControl.h"
#include "FakeCycleControl.h"
#include "TestSupport.h"
#include "link/TPort.h"
#include "otdrcore/MeasControl.h"
#include "otdrcore/OtdrEngine.h"
#include "otdrcore/TInstrument.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "utility/TLogFile.h"

using otdrcore_test::EngineMachine;
using otdrcore_test::kProgramFolder;

namespace {

// Records the measurement indicator.
class LedPort : public TPort {
public:
  // Keeps the values in call order, so a test can compare the whole switching sequence and not
  // just the last state.
  int SetLed(int on) override
  {
    led.push_back(on);
    return 1;
  }
  std::vector<int> led;
};

// Runs the engine over fake libraries. The fixture opens the same library files the engine is
// configured to use, so a script set through its handles steers the module the engine calls, and
// the reports show what the engine passed.
class MeasControl : public ::testing::Test {
protected:
  void SetUp() override
  {
    for (const char* name : {"settings.ini", "lasers.ini", "unit.ini"})
      machine.EtcFixture(name);
    std::string model = otdrcore_test::Fixture("Model.ini");
    // 13 is the length of "fake_meas.dll". The new name does not contain the old one, so searching
    // on from the same position finds the next entry and the loop ends.
    for (size_t at = model.find("fake_meas.dll"); at != std::string::npos; at = model.find("fake_meas.dll", at))
      model.replace(at, 13, "fake_meas_cycle.dll");
    machine.EtcText("Model.ini", model);
    // Names the analysis library that the complete measurement uses. A test that wants another one
    // has to rewrite this file before Connect.
    machine.EtcText("otdr_reflect.ini", "[modules]\nauto=fake_auto_record.dll\n");
    machine.Library(FAKE_LINK, "fake_link.so");
    machine.Library(FAKE_MEAS_CYCLE, "fake_meas_cycle.so");
    machine.Library(FAKE_AUTO_RECORD, "fake_auto_record.so");
    meas = LoadLibraryA("/Hard Disk/Software/reflect/lib/fake_meas_cycle.dll");
    analysis = LoadLibraryA("/Hard Disk/Software/reflect/lib/fake_auto_record.dll");
    ASSERT_NE(meas, nullptr);
    ASSERT_NE(analysis, nullptr);
    FakeMeasBehaviour init;
    // std::string::copy adds no terminator, so the limit of one less than the buffer leaves its
    // last byte free for it.
    otdrcore_test::Fixture("unit.ini").copy(init.unitText, sizeof init.unitText - 1);
    reinterpret_cast<FakeMeasControlProc>(GetProcAddress(meas, "FakeMeasControl"))(&init, nullptr);
    cycleControl = reinterpret_cast<FakeCycleControlProc>(GetProcAddress(meas, "FakeCycleControl"));
    analysisReport = reinterpret_cast<FakeAnalysisRecordProc>(GetProcAddress(analysis, "FakeAnalysisReport"));
    log = std::make_unique<TLogFile>("/Hard Disk/Software/reflect/share/log.txt", true, 0);
  }
  void TearDown() override
  {
    // The engine was given the raw log pointer, so it is torn down before the log is destroyed.
    // The library handles are released after that.
    EngineTearDown();
    log.reset();
    FreeLibrary(meas);
    FreeLibrary(analysis);
  }

  // Connects through the fake link and puts a recording port in its place.
  void Connect()
  {
    EngineSetUp(kProgramFolder, log.get(), &lenUnit);
    // A failing ASSERT returns from the function it stands in, which is why this helper is void.
    ASSERT_EQ(EngineInitOTDR(109, "fake_link.dll", 0), 0);
    // The raw pointer stays here for reading the recorded values. It is valid as long as the
    // instrument keeps this port.
    port = new LedPort;
    Instrument().Port = port;  // the instrument deletes it
  }
  // Replaces the whole behaviour of the module: results left out go back to 0, and the call counts
  // in the report start again. The engine's own state word is not touched, so a script can be
  // changed in the middle of a measurement.
  void Script(std::initializer_list<FakeCycleStep> steps, int32_t initResult = 0, int32_t fullStatus = 0)
  {
    FakeCycleBehaviour b;
    b.initMeasureResult = initResult;
    b.fullStatus = fullStatus;
    for (const FakeCycleStep& s : steps)
      b.steps[b.stepCount++] = s;
    // A null report sets the behaviour without reading back. Report() does the reverse and leaves
    // the script as it is.
    cycleControl(&b, nullptr);
  }
  FakeCycleReport Report()
  {
    FakeCycleReport r;
    cycleControl(nullptr, &r);
    return r;
  }
  // The state word the module found at the start of its successive steps. Without a stop request,
  // that is the word the step before it left behind.
  std::vector<int32_t> Words()
  {
    const FakeCycleReport r = Report();
    return std::vector<int32_t>(r.wordsSeen, r.wordsSeen + r.stepCalls);
  }
  TInstrument& Instrument() { return *Engine().Instrument; }

  // Declared first and therefore destroyed last, after the log that was opened on it.
  EngineMachine machine;
  std::unique_ptr<TLogFile> log;
  TLenUnit lenUnit;
  HMODULE meas = nullptr;
  HMODULE analysis = nullptr;
  FakeCycleControlProc cycleControl = nullptr;
  FakeAnalysisRecordProc analysisReport = nullptr;
  LedPort* port = nullptr;
};

// A portion with data, one without, and the states in between.
constexpr FakeCycleStep kRun{4, 0, 0, 0};
// The first value is the state word the step leaves and the second its status. The last two are 0
// for a step that brings no trace data.
constexpr FakeCycleStep kRead{2, 0, 0, 0};
constexpr FakeCycleStep kEmpty{3, 0, 0, 0};
constexpr FakeCycleStep kTrace{3, 0, 16, 100};
constexpr FakeCycleStep kDone{7, 0, 0, 0};

TEST_F(MeasControl, EveryExportAnswersNotConnectedBeforeInitOTDR)
{
  // The engine is set up here but no module is connected, which is the state that answers 876.
  EngineSetUp(kProgramFolder, log.get(), &lenUnit);
  TSorData* out = nullptr;
  EXPECT_EQ(EngineMeasPrepare(601), 876);
  EXPECT_EQ(EngineMeasStep(&out), 876);
  EXPECT_EQ(EngineMeasStop(&out, 0), 876);
  EXPECT_EQ(EngineMeasFull(&out), 876);
  EXPECT_EQ(out, nullptr);
}

TEST_F(MeasControl, PrepareChoosesTheKindAndSwitchesTheIndicatorOn)
{
  Connect();
  // Kind 600 gives the module flag 0 and 601 gives 1. 599 keeps the kind set before, so it is
  // tried with both values.
  struct Case {
    int32_t kind;
    int32_t before;
    int32_t moduleFlag;
  } cases[] = {{600, 1, 0}, {601, 0, 1}, {599, 1, 1}, {599, 0, 0}};
  for (const Case& c : cases) {
    Script({});
    Instrument().MeasureKind = c.before;
    // Set beforehand to show that preparing a measurement drops a view window left from an earlier
    // one.
    Engine().ViewSet = true;
    EXPECT_EQ(EngineMeasPrepare(c.kind), 0) << c.kind;
    EXPECT_EQ(Report().lastKind, c.moduleFlag) << c.kind;
    EXPECT_EQ(Engine().StateWord, 1);
    EXPECT_FALSE(Engine().ViewSet);
  }
  EXPECT_EQ(port->led, (std::vector<int>{1, 1, 1, 1}));
  const TSorData& trace = *Instrument().Trace;
  EXPECT_STREQ(trace.SupplierParameters->SR.c_str(), "v1.01T ");
  EXPECT_EQ(trace.GeneralParameters->FT, 652);
  EXPECT_EQ(trace.HighestLevel, 0.0);
}

TEST_F(MeasControl, StepDeliversOnlyAnAssembledTraceWithData)
{
  Connect();
  ASSERT_EQ(EngineMeasPrepare(601), 0);
  // The empty portion also leaves the word 3 but has no data, so one engine call has to run
  // through six module steps before it returns.
  Script({kRun, kRead, kEmpty, kRun, kRead, kTrace});
  TSorData* out = nullptr;
  ASSERT_EQ(EngineMeasStep(&out), 0);
  EXPECT_EQ(out, Instrument().Trace.get());
  EXPECT_EQ(Words(), (std::vector<int32_t>{1, 4, 2, 3, 4, 2}));
  const FakeCycleReport r = Report();
  // Without an own view window the module is handed mode 2 and 800 points on every step, not just
  // on the one that delivers.
  for (int32_t i = 0; i < r.stepCalls; ++i) {
    EXPECT_EQ(r.viewModes[i], 2);
    EXPECT_EQ(r.viewPoints[i], 800);
  }
  EXPECT_STREQ(out->SupplierParameters->SN.c_str(), "Brantel");
  EXPECT_STREQ(out->SupplierParameters->MFID.c_str(), "VEQ-100");
  EXPECT_STREQ(out->SupplierParameters->SR.c_str(), "v1.01T ");
  EXPECT_EQ(port->led, (std::vector<int>{1}));

  // The module finishes: end of measurement, indicator off; then 873 / 875.
  Script({kRun, kRead, kDone});
  // The last step leaves the word 7, which the caller sees as 10001.
  EXPECT_EQ(EngineMeasStep(&out), 10001);
  EXPECT_EQ(port->led, (std::vector<int>{1, 0}));
  EXPECT_EQ(EngineMeasStep(&out), 873);
  EXPECT_EQ(EngineMeasStop(&out, 0), 875);
  EXPECT_EQ(EngineMeasStop(&out, 1), 875);
  // The three calls are those of the finishing step. The refused step and the two refused stops
  // after it did not reach the module.
  EXPECT_EQ(Report().stepCalls, 3);
}

TEST_F(MeasControl, AnOwnViewWindowIsHandedWithMode3)
{
  Connect();
  ASSERT_EQ(EngineMeasPrepare(601), 0);
  // Has to come after the preparation, which clears ViewSet.
  Engine().ViewSet = true;
  Engine().ViewStart = 1000.0;
  Engine().ViewEnd = 5000.0;
  Script({kTrace});
  TSorData* out = nullptr;
  ASSERT_EQ(EngineMeasStep(&out), 0);
  const FakeCycleReport r = Report();
  EXPECT_EQ(r.viewModes[0], 3);
  EXPECT_EQ(r.viewPoints[0], 800);
  EXPECT_EQ(r.viewStart, 1000.0);
  EXPECT_EQ(r.viewEnd, 5000.0);
}

TEST_F(MeasControl, StepFailures)
{
  Connect();
  TSorData* out = nullptr;
  // A failing step without a trace: 814 + status, and the state is kept so
  // that the next call steps on.
  ASSERT_EQ(EngineMeasPrepare(601), 0);
  // Status 3 gives 814 + 3 = 817. The step leaves the word 4, and the next call goes on from there
  // instead of starting over with 1.
  Script({{4, 3, 0, 0}, kRead, kTrace});
  EXPECT_EQ(EngineMeasStep(&out), 817);
  EXPECT_EQ(Engine().StateWord, 4);
  EXPECT_EQ(EngineMeasStep(&out), 0);
  EXPECT_EQ(Words(), (std::vector<int32_t>{1, 4, 2}));
  // A failing step that ends the measurement: the end wins.
  ASSERT_EQ(EngineMeasPrepare(601), 0);
  // The status alone would give 814 + 5 = 819, but the word 7 takes precedence.
  Script({{7, 5, 0, 0}});
  EXPECT_EQ(EngineMeasStep(&out), 10001);
  // A failing step that assembled a trace still delivers it.
  ASSERT_EQ(EngineMeasPrepare(601), 0);
  // Status 9 would give 823. The data that came with the step counts for more, so the caller gets
  // 0.
  Script({{3, 9, 16, 100}});
  EXPECT_EQ(EngineMeasStep(&out), 0);
  // The module leaving the word at 5 ends the call without the indicator.
  ASSERT_EQ(EngineMeasPrepare(601), 0);
  // The preparation has just switched the indicator on. Clearing the record leaves just what the
  // step does.
  port->led.clear();
  Script({{5, 0, 0, 0}});
  EXPECT_EQ(EngineMeasStep(&out), 10001);
  EXPECT_TRUE(port->led.empty());
}

TEST_F(MeasControl, StopAsksForOneMoreTraceOrAbortsAtOnce)
{
  Connect();
  TSorData* out = nullptr;
  ASSERT_EQ(EngineMeasPrepare(601), 0);
  // The first engine step uses up three entries. The other three are left for the stop request.
  Script({kRun, kRead, kTrace, kRead, kTrace, kDone});
  ASSERT_EQ(EngineMeasStep(&out), 0);
  port->led.clear();
  // Finish: the word 5 reaches the module first; the last trace is
  // delivered, then the module ends and the indicator goes off.
  EXPECT_EQ(EngineMeasStop(&out, 0), 0);
  // The fourth word is 5 and not the 3 the trace step left, because the stop request overwrites
  // it. The module then reads, delivers a trace (3) and finishes.
  EXPECT_EQ(Words(), (std::vector<int32_t>{1, 4, 2, 5, 2, 3}));
  EXPECT_EQ(Engine().StateWord, 7);
  EXPECT_EQ(port->led, (std::vector<int>{0, 0}));

  // Abort: the word 6 reaches the module, which ends at once.
  ASSERT_EQ(EngineMeasPrepare(601), 0);
  Script({kRun, kRead, kTrace, kDone});
  ASSERT_EQ(EngineMeasStep(&out), 0);
  EXPECT_EQ(EngineMeasStop(&out, 1), 10001);
  // The trace step left 3, but the next module step finds 6. No further trace is collected.
  EXPECT_EQ(Words(), (std::vector<int32_t>{1, 4, 2, 6}));
}

TEST_F(MeasControl, PreparationFailures)
{
  Connect();
  TSorData* out = nullptr;
  // A trace of an earlier measurement is reset before the set-up.
  Instrument().Trace->FixedParameters->NAV = 99;
  // A module result is added to 814, so 5 gives 819 and 1 gives 815. Result 11 is the exception:
  // it gives 872, not 825.
  struct Case {
    int32_t moduleResult;
    int32_t result;
  } cases[] = {{11, 872}, {5, 819}, {1, 815}};
  for (const Case& c : cases) {
    Script({}, c.moduleResult);
    EXPECT_EQ(EngineMeasPrepare(601), c.result) << c.moduleResult;
    // The complete measurement goes through the same preparation and returns its code without
    // starting to measure.
    EXPECT_EQ(EngineMeasFull(&out), c.result) << c.moduleResult;
    EXPECT_EQ(Instrument().Trace->FixedParameters->NAV, 0);
  }
  EXPECT_EQ(Report().fullCalls, 0);
  EXPECT_TRUE(port->led.empty());
  // A stored engine error stops the preparation before the module.
  Script({});
  // Stored errors are translated like module results: 11 gives 872 and 3 gives 814 + 3 = 817.
  Instrument().ErrorCode = 11;
  EXPECT_EQ(EngineMeasPrepare(601), 872);
  Instrument().ErrorCode = 3;
  EXPECT_EQ(EngineMeasPrepare(601), 817);
  EXPECT_EQ(Report().initMeasureCalls, 0);
}

TEST_F(MeasControl, FullMeasuresOnceAndAnalysesWithItsOwnThresholds)
{
  Connect();
  for (int32_t status : {0, 3}) {
    // The second round lets the measurement fail with 3. The caller gets 817, yet the trace is
    // still handed out and analysed.
    Script({}, 0, status);
    TSorData* out = nullptr;
    EXPECT_EQ(EngineMeasFull(&out), status == 0 ? 0 : 814 + status);
    EXPECT_EQ(out, Instrument().Trace.get());
    const FakeCycleReport r = Report();
    EXPECT_EQ(r.lastKind, 1);
    EXPECT_EQ(r.fullMode, 1);
    EXPECT_STREQ(r.fullFile, "zrv.sor");
    // The complete measurement is a single call into the module, not a loop over steps.
    EXPECT_EQ(r.stepCalls, 0);
    FakeAnalysisRecord a;
    analysisReport(&a);
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.trace, Instrument().Trace.get());
    EXPECT_EQ(a.thresholdsInRequest, 1);
    EXPECT_EQ(a.THLoss, 0.05);
    EXPECT_EQ(a.THRef, -65.0);
    EXPECT_EQ(a.THEnd, 20.0);
    EXPECT_EQ(a.dBkm, 0.3);
    EXPECT_EQ(a.Event, 0.02);
    EXPECT_EQ(a.FixedThresholds, 1);
    EXPECT_STREQ(a.fileName, "ThresH.ini");
    EXPECT_EQ(a.dTHLoss, 0.2);
    // Only the software revision comes from the engine.
    EXPECT_STREQ(out->SupplierParameters->SR.c_str(), "v1.01T ");
    EXPECT_STRNE(out->SupplierParameters->SN.c_str(), "Brantel");
  }
  FakeAnalysisRecord a;
  analysisReport(&a);
  // Script() restarts the counts of the measurement module but not those of the analysis library,
  // so both rounds add up here.
  EXPECT_EQ(a.calls, 2);
  EXPECT_EQ(Instrument().MeasureKind, 1);
  // One on and off pair per measurement. The failing one switches the indicator off as well.
  EXPECT_EQ(port->led, (std::vector<int>{1, 0, 1, 0}));
}

}  // namespace

namespace {

TEST_F(MeasControl, AFailingAnalysisDoesNotChangeTheResult)
{
  // Rewritten before Connect sets the engine up, so that the engine takes this analysis library
  // instead of the fixture's.
  machine.EtcText("otdr_reflect.ini", "[modules]\nauto=fake_auto.dll\n");
  machine.Library(FAKE_AUTO, "fake_auto.so");
  HMODULE thrower = LoadLibraryA("/Hard Disk/Software/reflect/lib/fake_auto.dll");
  ASSERT_NE(thrower, nullptr);
  reinterpret_cast<FakeAnalysisControlProc>(GetProcAddress(thrower, "FakeAnalysisControl"))(1, nullptr);
  Connect();
  for (int32_t status : {0, 2}) {
    Script({}, 0, status);
    TSorData* out = nullptr;
    EXPECT_EQ(EngineMeasFull(&out), status == 0 ? 0 : 816);
    EXPECT_EQ(out, Instrument().Trace.get());
  }
  int32_t calls = 0;
  reinterpret_cast<FakeAnalysisControlProc>(GetProcAddress(thrower, "FakeAnalysisControl"))(1, &calls);
  // The analysis ran in both rounds, so its failure was ignored rather than avoided by skipping
  // the call.
  EXPECT_EQ(calls, 2);
  // The engine lets go of the library before the handle is freed. The fixture's TearDown calls
  // this again, so a second call has to be harmless.
  EngineTearDown();
  FreeLibrary(thrower);
}

// The exports of the engine library answer 1 before DllInit.
TEST(MeasExports, AnswerOneBeforeDllInit)
{
  EngineMachine machine;
  // The engine is loaded as a library of its own here, so its state is separate from the engine
  // functions the other tests call directly.
  std::filesystem::copy_file(OTDRCORE_MODULE, machine.Program() / "otdrcore.so");
  HMODULE engine = LoadLibraryA("/Hard Disk/Software/reflect/otdrcore.dll");
  ASSERT_NE(engine, nullptr);
  using PrepareProc = int32_t (*)(int32_t);
  using StepProc = int32_t (*)(TSorData**);
  using StopProc = int32_t (*)(TSorData**, int32_t);
  auto prepare = reinterpret_cast<PrepareProc>(GetProcAddress(engine, "MeasPrepare"));
  auto step = reinterpret_cast<StepProc>(GetProcAddress(engine, "MeasStep"));
  auto stop = reinterpret_cast<StopProc>(GetProcAddress(engine, "MeasStop"));
  auto full = reinterpret_cast<StepProc>(GetProcAddress(engine, "MeasFull"));
  ASSERT_TRUE(prepare && step && stop && full);
  TSorData* out = nullptr;
  EXPECT_EQ(prepare(601), 1);
  EXPECT_EQ(step(&out), 1);
  EXPECT_EQ(stop(&out, 1), 1);
  EXPECT_EQ(full(&out), 1);
  EXPECT_EQ(out, nullptr);
  FreeLibrary(engine);
}

}  // namespace
