// The measurement flow on a scripted engine: the device manager's start-up,
// the worker's messages as the windows receive them, the payloads, the
// trace fields and names, the temporary files, the live-fibre detector and
// its bar, the VFL and the lock, the service record and the back-light.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "InstrumentTest.h"
#include "ToolkitTestSupport.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CDeviceException.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/ControlVFL.h"
#include "appcore/DisplayBrightness.h"
#include "appcore/DocumentFilePrompts.h"
#include "appcore/FbDetectMessage.h"
#include "appcore/InstrumentLock.h"
#include "appcore/LiveFBDetect.h"
#include "appcore/MeasurementModuleBinding.h"
#include "appcore/MeasurementPrompts.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/SorServiceInfoFiller.h"
#include "appcore/TMeasure.h"
#include "appcore/TMeasureMessagesData.h"
#include "board/BoardDrivers.h"
#include "devui/FileSystem.h"
#include "devui/Logging.h"
#include "devui/StringUtils.h"
#include "sor/TLenUnit.h"
#include "sor/TSorFile.h"
#include "utility/TLogFile.h"
#include "win/sysinfo.h"
#include "win/volumespace.h"

namespace fs = std::filesystem;

namespace {

// ---- The scripted engine ----------------------------------------------

struct Script {
  // Each name is a two-letter prefix followed by digits. MakeTrace cuts the first two letters and
  // converts the rest, so a name with no number after the prefix would throw there.
  std::vector<std::string> units = {"SM1310", "SM1550"};
  // Parallel to units and indexed by the selected unit, so a test that lists more units must
  // supply as many entries here; service 702 reads it without a bounds check.
  std::vector<bool> enabled = {true, true};
  // Per unit: the answers of MeasStep in order (0 data, kSameData the trace
  // of the step before handed out again unchanged, 10001 done, other an
  // error); after the list, 10001.
  std::map<int, std::vector<int32_t>> steps;
  // A value other than 0 makes the run end with that number in its error message, as the "prepare
  // error" case shows with 876.
  int32_t prepareResult = 0;
  int32_t stopResult = 0;
  int32_t powerResult = 1;  // 726: 0 fails, 2 none, 3 over range
  // Thousandths, so this is -60.0: below THP (-40000) and below the recorder's live threshold,
  // which means a default script shows no live fibre.
  int32_t powerMilli = -60000;
  // With the limits SetUp writes (MaxRef -38000 and MaxLoss 1000, both in thousandths) these two
  // defaults pass as a good connection and no question is asked.
  float reflectance = -45.0f;
  float loss = 0.2f;
  // Counted down by EngineInit, one for each refused call: 1 fails the first attempt and lets the
  // retry pass, 2 fails both.
  int initFailures = 0;
  bool withInit = true;
  int32_t laser741Answer = 1;
  std::vector<int32_t> laserCalls;
  std::vector<std::string> log;
  int current = 0;
  size_t stepIndex = 0;
  int stepCalls = 0;
  // Holds the text whose address service 702 hands out, so the pointer stays valid after the call
  // returns, until the list is built again.
  std::string unitList;
  // "/" as the engine writes its lists ("/a/b").
  std::string listPrefix;
  std::string answerText;
  // Owns the trace last handed to the program. Making the next one frees it, so a pointer given
  // out by a step is good only until the following new trace.
  std::unique_ptr<TSorData> trace;
  int analysed = 0;
};

// The engine entries are plain function pointers without a context argument, so they reach their
// answers through this pointer. Each of them dereferences it unchecked: it must be set before the
// program can call the engine.
Script* script = nullptr;

// A marker inside the step lists, not an engine answer: EngineStep turns it into 0 with the old
// trace, provided a trace exists.
constexpr int32_t kSameData = -10;

// Replaces the script's trace by a fresh one for the given unit, freeing the one before. The
// number in the unit's name ends up in the trace, which lets a test tell which unit it came from:
// "SM1550" gives 1550.
void MakeTrace(int unit)
{
  script->trace = std::make_unique<TSorData>();
  script->trace->CreateBlocks();
  script->trace->GeneralParameters->NW = static_cast<int16_t>(std::stoi(script->units[unit].substr(2)));
  script->trace->FixedParameters->GI = 146800;
  auto* event = new TSorBlockKeyEvents1E();
  event->EPT = 1000;
  script->trace->KeyEvents->Events.Add(event);
  auto* end = new TSorBlockKeyEvents1E();
  // The last event's position; the span-begin test finds this 50000 again when the configured
  // event number is too high.
  end->EPT = 50000;
  script->trace->KeyEvents->Events.Add(end);
  // The count is kept beside the list and has to match the two events added above.
  script->trace->KeyEvents->TNKE = 2;
}

// Stands in for the engine's single service entry. The meaning of in and out changes with the
// code: out may be a place for a text pointer, an input number or a pointer to a float array, and
// some codes write their answer back through in.
int32_t EngineService(int32_t code, void* in, void* out)
{
  Script& s = *script;
  // Taken before the switch because codes 726 and 749 overwrite the number behind in.
  const int32_t first = in != nullptr ? *static_cast<int32_t*>(in) : 0;
  switch (code) {
  case 702: {
    const char** text = static_cast<const char**>(out);
    if (first == 1) {
      // With the prefix "/" the two default units read "/SM1310/SM1550", without it
      // "SM1310/SM1550"; the program must find the same two units in both.
      s.unitList = s.listPrefix;
      for (size_t i = 0; i < s.units.size(); ++i)
        s.unitList += (i ? "/" : "") + s.units[i];
      *text = s.unitList.c_str();
    } else if (first == 15) {
      *text = s.enabled[static_cast<size_t>(s.current)] ? "1" : "0";
    } else if (first == 20) {
      *text = "";
      // Here the answer is the return value, the index of the selected unit, while the text stays
      // empty.
      return s.current;
    }
    return 0;
  }
  // Selects the unit for the calls that follow. The number comes in through out, and the enabled
  // query, the steps and the stop then work on that unit.
  case 705:
    if (first == 1)
      s.current = *static_cast<int32_t*>(out);
    return 0;
  case 715:
    *static_cast<const char**>(out) = "OR+720+SIM+0";
    return 0;
  // The reading goes back through in, in thousandths, and the return value tells how to take it,
  // so a test can script a reading and its status separately.
  case 726:
    *static_cast<int32_t*>(in) = s.powerMilli;
    return s.powerResult;
  case 741:
    // Recorded before the answer is given, so a refused switch-on appears in the list as well.
    s.laserCalls.push_back(first);
    return s.laser741Answer;
  case 746:
    return 1;
  // The connection check: reflectance and loss go into the caller's float array, which is reached
  // through one more pointer, so the array must have room for two values.
  case 749: {
    *static_cast<int32_t*>(in) = 20000 + first;
    float* words = *static_cast<float**>(out);
    words[0] = s.reflectance;
    words[1] = s.loss;
    return 1;
  }
  case 714:
    // Counting the calls lets a test prove how often a trace was analysed: two units with one data
    // step each give 2.
    ++s.analysed;
    return 0;
  default:
    return 0;
  }
}

// Answers 1 while failures are left and 0 afterwards. Every attempt is logged, so the log shows
// the number of tries.
int32_t EngineInit(int32_t, const char*, int32_t)
{
  script->log.push_back("init");
  if (script->initFailures > 0) {
    --script->initFailures;
    return 1;
  }
  return 0;
}

int32_t EnginePrepare(int32_t kind)
{
  script->log.push_back("prepare " + std::to_string(kind));
  // Starts the selected unit's answer list from its first entry. Without this the second unit
  // would begin at the index where the first one stopped and skip its data.
  script->stepIndex = 0;
  return script->prepareResult;
}

// Plays the next scripted answer of the selected unit. With {0, 817}, the first call makes a trace
// and returns 0, the second returns 817 and leaves the caller's pointer alone, and a third would
// return 10001.
int32_t EngineStep(TSorData** trace)
{
  Script& s = *script;
  ++s.stepCalls;
  // Indexing the map creates an empty list for a unit without a script, and an empty list means
  // 10001 at the first step.
  const std::vector<int32_t>& answers = s.steps[s.current];
  const int32_t answer = s.stepIndex < answers.size() ? answers[s.stepIndex++] : 10001;
  // The index moves on only while entries are left. A repeat marker with no trace made yet falls
  // through and is returned as -10.
  if (answer == kSameData && s.trace) {
    *trace = s.trace.get();
    return 0;
  }
  if (answer == 0) {
    MakeTrace(s.current);
    *trace = s.trace.get();
  }
  return answer;
}

// Hands out a newly made trace whatever stopResult says; the trace of the last step is freed by
// this, so the caller may not go on using it.
int32_t EngineStop(TSorData** trace, int32_t)
{
  script->log.push_back("stop");
  MakeTrace(script->current);
  *trace = script->trace.get();
  return script->stopResult;
}

// ---- The receiving window ---------------------------------------------

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Plays the windows that listen to a measurement: it records the messages in order, takes over the
// payloads and returns the scripted answers that decide how the run goes on. The handler runs on
// the thread that pumps, so a test must pump while the worker is busy.
class Recorder {
public:
  Recorder()
  {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Recorder::Proc;
    wc.lpszClassName = u"MeasureRecorder";
    // The class is registered again for each recorder. A repeated registration fails without harm,
    // since the class from the first one stays usable, and so the result is not looked at.
    RegisterClassW(&wc);
    window = CreateWindowExW(0, u"MeasureRecorder", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Set after the creation, so the messages sent while the window is being created find a null
    // pointer and go to the default handler.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Recorder() { DestroyWindow(window); }

  // Waits (pumping) until the run's thread has returned: a refused run
  // sends no last message, so the thread's end is what counts.
  bool PumpUntilEnd(TMeasure& measure)
  {
    // Bounds the wait: at most 200000 rounds of up to 5 ms, so a run that never ends fails the
    // test instead of hanging it.
    for (int i = 0; i < 200000; ++i) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
      if (measure.HasThreadEnded() && !measure.IsRunning()) {
        measure.JoinThread();
        // Posted messages may still be queued when the thread has ended; they are delivered now,
        // or they would turn up in the next run's record.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
          DispatchMessageW(&msg);
        return true;
      }
      // Wakes early when a message arrives. The pumping above is also what lets messages sent from
      // the worker thread through, so the worker cannot proceed without this loop.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return false;
  }
  // The sent messages in order, by short names (the posted step state left out).
  std::string Sequence() const
  {
    std::string text;
    for (const Received& r : received) {
      if (r.message == WM_MEAS_STEP_STATE)
        continue;
      static const std::map<UINT, const char*> names = {
          {WM_MEAS_STARTED, "started"}, {WM_MEAS_ERROR, "error"},      {WM_MEAS_FINISHED, "finished"},
          {WM_MEAS_NEW_TRACE, "new"},   {WM_MEAS_TRACE_UPDATE, "upd"}, {WM_MEAS_COMPLETED, "completed"},
          {WM_MEAS_RAW_DATA, "raw"},    {WM_MEAS_LIVE_FIBER, "live"}};
      // at() throws for a message in the recorded range that has no short name, so an unexpected
      // one fails the test rather than vanishing from the sequence.
      text += (text.empty() ? "" : " ") + std::string(names.at(r.message));
      if (r.message == WM_MEAS_ERROR)
        text += "(" + std::to_string(r.lParam) + ")";
    }
    return text;
  }

  HWND window = nullptr;
  // Grows until a test clears it; a sequence therefore covers every run since the last clear, not
  // just the latest.
  std::vector<Received> received;
  std::vector<std::unique_ptr<CRef>> traces;
  std::vector<std::unique_ptr<TSorData>> updates;
  // The answer to the finished message. Tests that expect the automatic saving set it to 1; with 0
  // the flow cases use the run's messages alone.
  LRESULT finishedAnswer = 0;
  // Tenths, the unit in which the power arrives with the message: -400 is -40.0, the same level as
  // THP=-40000 in the thresholds file.
  double liveThresholdTenths = -400;
  bool ended = false;
  // Runs inside the handling of the new-trace message, after the trace was stored, so a test can
  // stop the run at an exact point: the size of traces tells which unit has just begun to deliver.
  std::function<void()> onNewTrace;

private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
  {
    auto* self = reinterpret_cast<Recorder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr || message < WM_USER + 24 || message > WM_USER + 37)
      return DefWindowProcW(hwnd, message, wParam, lParam);
    self->received.push_back({message, wParam, lParam});
    switch (message) {
    case WM_MEAS_NEW_TRACE: {
      // The receiver owns the payload that arrives as a bare address. The wrapper is freed at the
      // end of this case, while the trace taken out of it lives on in the list.
      std::unique_ptr<TMeasureMessagesData> data(reinterpret_cast<TMeasureMessagesData*>(wParam));
      self->traces.push_back(data->TakeRef());
      if (self->onNewTrace)
        self->onNewTrace();
      return 0;
    }
    case WM_MEAS_TRACE_UPDATE: {
      std::unique_ptr<TMeasureMessagesData> data(reinterpret_cast<TMeasureMessagesData*>(wParam));
      self->updates.push_back(data->TakeSorData());
      return 0;
    }
    case WM_MEAS_FINISHED:
      return self->finishedAnswer;
    case WM_MEAS_LIVE_FIBER:
      // The cast brings back the sign that wParam loses. A reading of -20000 arrives as -200,
      // which is above -400, so the answer is 1 and the run ends; -60000 arrives as -600 and the
      // run goes on.
      return static_cast<int32_t>(wParam) > self->liveThresholdTenths ? 1 : 0;
    case WM_MEAS_COMPLETED:
    case WM_MEAS_ERROR:
      self->ended = true;
      return 0;
    default:
      return 0;
    }
  }
};

class FixtureView : public CMeasurementView {
public:
  void GetVisibleDistanceWindow(int32_t& left, int32_t& right) override
  {
    left = 0;
    right = 1000000;
  }
  void SaveView() override { ++saved; }
  void AutoSaveMeasuredTraces() override { ++autoSaved; }
  int saved = 0;
  int autoSaved = 0;
};

// ---- The fixture ------------------------------------------------------

class Measure : public InstrumentTest {
protected:
  // Builds the whole instrument around the script. The settings files and the engine entries come
  // before the manager, and the prompts are replaced before a test initialises it, so that a
  // failure message is recorded instead of opening a dialog.
  void SetUp() override
  {
    InstrumentTest::SetUp();
    script = &script_;
    WriteProgramFile(
        "etc/ThresH.ini",
        "[MINIMAL]\nTHLoss=0.2\nTHRef=-60\nTHEnd=20\nTHEndPON=30\ndBkm=0.25\n[Power]\nTHP=-40000\nTHE=-10000\n"
        "[ConQuality]\nMaxLoss=1000\nMaxRef=-38000\n");
    WriteProgramFile("etc_gui/opm.ini",
                     "[LightSource]\nLsLasersNum=2\nLsLaserId0=1\nLsLaserWaveLength0=1310\nLsLaserId1=5\n"
                     "LsLaserWaveLength1=650\n");
    // The Russian texts are needed by the trace names and the warning button that the tests
    // compare.
    ASSERT_NO_FATAL_FAILURE(LoadLanguage(UI_LIBRARY_RU));
    OpenLog();

    binding_ = std::make_unique<MeasurementModuleBinding>("\\Hard Disk\\Software\\reflect\\");
    binding_->ServiceFunction = &EngineService;
    binding_->InitOTDR = &EngineInit;
    binding_->MeasPrepare = &EnginePrepare;
    binding_->MeasStep = &EngineStep;
    binding_->MeasStop = &EngineStop;
    ModuleDll = binding_.get();

    ShareFileSystem();
    SetApplicationMeasurementView(&view_);
    SetApplicationVersionString(u"2.0.1");
    CreateManager();
    WireMeasurer(recorder_.window);
    // A hook rather than a direct subscription, because the detector does not exist yet and a
    // repeated initialisation makes the wiring necessary again.
    manager_->wireDetector = [this](LiveFBDetect& detector) { detector.readingSource.AddReceiver(recorder_.window); };
    GetMeasurementPrompts().askYesNo = [this](const CString& question) {
      questions_.push_back(question);
      return answerYes_;
    };
    GetMeasurementPrompts().showMessage = [this](UINT id) { messages_.push_back(id); };
    GetMeasurementPrompts().showText = [this](const CString& text) { texts_.push_back(text); };
    // 8 GiB in all and 5 GiB free: plenty for a measurement, and more than a 32-bit byte count can
    // hold, which the service record test relies on.
    win::SetVolumeSpace(u"\\Hard Disk", 8ull << 30, 5ull << 30);
    catcher_.emplace();
  }
  // Takes things down from the callers to the called: first the detector's thread, which reads
  // through the engine, then the manager, then the binding. The script goes last, since an engine
  // entry called during the teardown would still need it.
  void TearDown() override
  {
    catcher_.reset();
    StopDetector();
    manager_.reset();
    SetApplicationDeviceManager(nullptr);
    ModuleDll = nullptr;
    binding_.reset();
    InstrumentTest::TearDown();
    script = nullptr;
  }
  static void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  // Initialises with the detector stopped at once (its readings are tested
  // on their own), then runs one measurement to its end.
  void InitialiseQuietly()
  {
    // "No reading" keeps the detector from sending anything before it is stopped. The value stays
    // in force afterwards, so the runs of these tests show no "live" in their sequences until a
    // test installs a fresh Script.
    script_.powerResult = 2;
    manager_->Initialize();
    ASSERT_TRUE(manager_->initialized);
    manager_->GetLiveFiberDetector()->StopAndJoin();
  }
  // Starts a run, pumps to its end and returns the recorded sequence. The record is not emptied
  // here; a test that makes a second run and compares its sequence has to clear it first.
  std::string RunOnce()
  {
    TMeasure& measure = *manager_->GetMeasurer();
    recorder_.ended = false;
    measure.Start();
    EXPECT_TRUE(recorder_.PumpUntilEnd(measure));
    return recorder_.Sequence();
  }

  Script script_;
  std::unique_ptr<MeasurementModuleBinding> binding_;
  FixtureView view_;
  Recorder recorder_;
  std::vector<CString> questions_;
  std::vector<UINT> messages_;
  std::vector<CString> texts_;
  bool answerYes_ = true;
  std::optional<ScopedFatalAssertionCatcher> catcher_;
};

// ---- Start-up ---------------------------------------------------------

TEST_F(Measure, InitialisationRetriesOnceAndBuildsEverything)
{
  script_.initFailures = 1;
  InitialiseQuietly();
  EXPECT_EQ(script_.log, (std::vector<std::string>{"init", "init"}));
  const std::string log = Log();
  EXPECT_NE(log.find("Second Attemp of OTDR initialization sucessfull"), std::string::npos);
  EXPECT_NE(log.find("OTDR initialization sucessfull"), std::string::npos);
  ASSERT_NE(manager_->GetAnalysisThresholds(), nullptr);
  // One threshold set for each unit the engine lists, which are two by default.
  EXPECT_EQ(manager_->GetAnalysisThresholds()->Size(), 2u);
  ASSERT_NE(manager_->GetLightSourceControl(), nullptr);
  // The index in the file, not the laser's id: LsLaserWaveLength1=650 is entry 1, although its id
  // is 5.
  EXPECT_EQ(manager_->GetLightSourceControl()->GetVflIndex(), 1);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(Measure, FailedOrMissingInitialisationLeavesAMeasurerAndNoDetector)
{
  for (const bool withEntry : {true, false}) {
    // Two failures use up the first attempt and the retry. In the second pass the entry is missing
    // altogether, and the outcome has to be the same.
    script_.initFailures = 2;
    binding_->InitOTDR = withEntry ? &EngineInit : nullptr;
    messages_.clear();
    manager_->Initialize();
    EXPECT_FALSE(manager_->initialized);
    EXPECT_EQ(messages_, std::vector<UINT>{34961u});
    EXPECT_NE(manager_->GetMeasurer(), nullptr);
    EXPECT_EQ(manager_->GetLiveFiberDetector(), nullptr);
    EXPECT_EQ(manager_->GetLightSourceControl(), nullptr);
    EXPECT_NE(Log().find("OTDR initialization failure"), std::string::npos);
  }
}

TEST_F(Measure, RepeatedInitialisationKeepsOneWiredMeasurerAndJoinsTheDetector)
{
  // The first start uses up both failures, so the later ones succeed without further scripting.
  script_.initFailures = 2;
  manager_->Initialize();
  TMeasure* first = manager_->GetMeasurer();
  // A later good start: same measurer (still wired), thresholds from the
  // units the engine lists now, a detector whose thread runs.
  script_.powerResult = 2;
  manager_->Initialize();
  ASSERT_TRUE(manager_->initialized);
  EXPECT_EQ(manager_->GetMeasurer(), first);
  EXPECT_TRUE(first->liveFiberSource.IsSubscribed(recorder_.window));
  LiveFBDetect* detector = manager_->GetLiveFiberDetector();
  ASSERT_NE(detector, nullptr);
  // Done while the detector's thread from the previous start is running: that thread must be
  // ended, and the new detector wired again through the hook.
  manager_->Initialize();
  EXPECT_NE(manager_->GetLiveFiberDetector(), nullptr);
  EXPECT_TRUE(manager_->GetLiveFiberDetector()->readingSource.IsSubscribed(recorder_.window));
  manager_->GetLiveFiberDetector()->StopAndJoin();
  // No steps are scripted, so both units answer 10001 at once and the run completes without a
  // trace.
  EXPECT_EQ(RunOnce(), "started finished completed");
}

// ---- Message sequences -----------------------------------------------

struct FlowCase {
  const char* name;
  // Receives a fresh script, the recorder and the yes/no answer, and changes what the case needs;
  // the rest keeps its defaults.
  std::function<void(Script&, Recorder&, bool&)> arrange;
  const char* sequence;
  size_t traces;
};

// Runs each case on the same measurer and compares the whole message order. In these sequences a
// unit's first data step gives "raw new" and a later one "raw upd", and a unit that delivered data
// closes with one more "upd".
TEST_F(Measure, MessageSequences)
{
  const FlowCase cases[] = {
      // Refused as an error, not reported as a completed run that measured
      // nothing.
      {"no enabled unit",
       [](Script& s, Recorder&, bool&) {
         s.enabled = {false, false};
       },
       "live error(-100)", 0},
      {"one unit",
       [](Script& s, Recorder&, bool&) {
         s.enabled = {false, true};
         s.steps[1] = {0, 0};
       },
       "live live started live raw new raw upd upd finished completed", 1},
      {"data handed out again is not analysed again",
       [](Script& s, Recorder&, bool&) {
         s.enabled = {false, true};
         // The second step returns the trace already seen, so the sequence has an update without a
         // "raw" before it.
         s.steps[1] = {0, kSameData};
       },
       "live live started live raw new upd upd finished completed", 1},
      {"two units, listed in the engine's form",
       [](Script& s, Recorder&, bool&) {
         // The leading slash must not count as an empty first unit, which would shift the indices
         // of the two real ones.
         s.listPrefix = "/";
         s.steps[0] = {0};
         s.steps[1] = {0};
       },
       "live live started live raw new upd live raw new upd finished completed", 2},
      {"four units, a fifth never measured",
       [](Script& s, Recorder&, bool&) {
         s.units = {"SM1310", "SM1550", "SM1625", "MM850", "SM1490"};
         s.enabled = {true, true, true, true, true};
         for (int u = 0; u < 5; ++u)
           s.steps[u] = {0};
       },
       "live live started live raw new upd live raw new upd live raw new upd live raw new upd finished completed", 4},
      {"10001 before data",
       [](Script& s, Recorder&, bool&) {
         // The unit is done before it delivered anything: its "live" is followed at once by that
         // of the next unit, and there is no trace for it.
         s.steps[0] = {10001};
         s.steps[1] = {0};
       },
       "live live started live live raw new upd finished completed", 1},
      {"engine error",
       [](Script& s, Recorder&, bool&) {
         // Data first, then the error: the trace already announced stays with the receiver, and
         // the run ends without "finished" or "completed".
         s.steps[0] = {0, 814 + 3};
       },
       "live live started live raw new error(817)", 1},
      {"prepare error", [](Script& s, Recorder&, bool&) { s.prepareResult = 876; }, "live live started live error(876)",
       0},
      {"live fibre before the run", [](Script& s, Recorder&, bool&) { s.powerMilli = -20000; }, "live finished", 0},
      {"bad connection answered no",
       [](Script& s, Recorder&, bool& yes) {
         // -30.0 is -30000 in thousandths, above MaxRef=-38000, so the connection is questioned
         // and the answer no ends the run before it starts.
         s.reflectance = -30.0f;
         yes = false;
       },
       "live live finished", 0},
      {"bad connection answered yes",
       [](Script& s, Recorder&, bool& yes) {
         // 1.5 is 1500 in thousandths, above MaxLoss=1000; the question comes up, and the answer
         // yes lets the run go on as usual.
         s.loss = 1.5f;
         s.enabled = {true, false};
         s.steps[0] = {0};
         yes = true;
       },
       "live live started live raw new upd finished completed", 1},
      {"MaxRef equality is good",
       [](Script& s, Recorder&, bool&) {
         // Exactly MaxRef: the limit itself still passes, so the run starts without a question.
         s.reflectance = -38.0f;
         s.enabled = {true, false};
         s.steps[0] = {0};
       },
       "live live started live raw new upd finished completed", 1},
      {"over range power counts as THE", [](Script& s, Recorder&, bool&) { s.powerResult = 3; }, "live finished", 0},
      {"failed power query asks as a bad connection",
       [](Script& s, Recorder&, bool& yes) {
         // Without a power reading there is no first "live" message; the question is asked
         // straight away, and the answer no leaves "finished" alone.
         s.powerResult = 0;
         yes = false;
       },
       "finished", 0},
  };
  // The thresholds follow the units listed at the start: all five here.
  script_.units = {"SM1310", "SM1550", "SM1625", "MM850", "SM1490"};
  script_.enabled = {true, true, true, true, true};
  InitialiseQuietly();
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigned in place, so the global pointer still refers to it. It also undoes the quiet power
    // answer of InitialiseQuietly, which is why these sequences contain "live".
    script_ = Script();
    answerYes_ = true;
    c.arrange(script_, recorder_, answerYes_);
    recorder_.received.clear();
    recorder_.traces.clear();
    questions_.clear();
    EXPECT_EQ(RunOnce(), c.sequence);
    EXPECT_EQ(recorder_.traces.size(), c.traces);
    EXPECT_FALSE(manager_->GetMeasurer()->IsRunning());
  }
}

TEST_F(Measure, StopInTheSecondOfThreeUnits)
{
  InitialiseQuietly();
  script_.units = {"SM1310", "SM1550", "SM1625"};
  script_.enabled = {true, true, true};
  script_.steps[0] = {0};
  // More answers than the run can use before the stop takes hold, so the unit ends through the
  // stop and not because its list ran out.
  script_.steps[1] = {0, 0, 0, 0, 0, 0};
  script_.steps[2] = {0};
  recorder_.finishedAnswer = 1;
  TMeasure& measure = *manager_->GetMeasurer();
  // The stop is asked for while the second unit's first trace is being handled; the unit still
  // closes with its updates, and the third is never begun.
  recorder_.onNewTrace = [&] {
    if (recorder_.traces.size() == 2)
      document_.StopMeasurement();
  };
  EXPECT_EQ(RunOnce(), "started raw new upd raw new raw upd upd finished completed");
  EXPECT_EQ(script_.log.back(), "stop");
  EXPECT_TRUE(measure.IsStoppedByUser());
  // The interrupted unit counts as done because it delivered data.
  EXPECT_TRUE(measure.IsUnitDone(1));
  EXPECT_FALSE(measure.IsUnitDone(2));
  EXPECT_EQ(view_.autoSaved, 0) << "a stopped run is not saved automatically";
  EXPECT_EQ(measure.GetMeasuringCount(), 2);
}

// The conditional stop asks the running thread to stop, as the full stop
// does, but the run is not counted as stopped by the user: it ends as a
// complete one. With nothing running it does nothing at all (the full stop
// runs the end of a run, with its beep).
TEST_F(Measure, TheConditionalStopLeavesTheUserStopAloneAndIgnoresAnIdleMeasurer)
{
  InitialiseQuietly();
  script_.enabled = {false, true};
  script_.steps[1] = {0, 0, 0, 0, 0, 0};
  recorder_.finishedAnswer = 1;
  TMeasure& measure = *manager_->GetMeasurer();
  // Asked from within the new-trace message, when the measurer is certainly running.
  recorder_.onNewTrace = [&] { measure.RequestStopIfRunning(); };
  EXPECT_EQ(RunOnce(), "started raw new raw upd upd finished completed");
  EXPECT_EQ(script_.log.back(), "stop");
  EXPECT_FALSE(measure.IsStoppedByUser());
  EXPECT_TRUE(measure.IsUnitDone(1));
  EXPECT_EQ(view_.autoSaved, 1) << "a run not stopped by the user keeps its result handling";

  ASSERT_TRUE(RegisterBoardDrivers() || true);
  appConfig_->SetBeepAfterMeas(true);
  BeeperDriver probe;
  const int before = probe.State().Get("beeps", 0);
  // Cleared so that the check below would notice a request that wrongly took effect on an idle
  // measurer.
  measure.stopRequested = false;
  measure.RequestStopIfRunning();
  EXPECT_FALSE(measure.stopRequested);
  EXPECT_EQ(probe.State().Get("beeps", 0), before);
}

TEST_F(Measure, TraceFieldsNamesAndTemporaryFiles)
{
  InitialiseQuietly();
  script_.steps[0] = {0};
  script_.steps[1] = {0};
  // Beyond the two key events of the scripted trace, so the choice falls back to the last one:
  // index 1, at 50000.
  appConfig_->SetSpanBegin(7);
  recorder_.finishedAnswer = 1;
  EXPECT_EQ(RunOnce(), "started raw new upd raw new upd finished completed");
  ASSERT_EQ(recorder_.traces.size(), 2u);
  // The run's ordinal as it appears in the names. It is computed, since the counter need not start
  // at the same value for every test in the process.
  const int run = manager_->GetMeasurer()->GetMeasurementNumber() - TMeasure::kRunCounterStart;
  char expected[32];
  std::snprintf(expected, sizeof expected, "%02d", run);
  EXPECT_EQ(recorder_.traces[0]->GetName(), CString(expected) + CString(u"_Изм_1310"));
  EXPECT_EQ(recorder_.traces[1]->groupId, manager_->GetMeasurer()->GetMeasurementNumber());
  const TSorData& data = *recorder_.traces[0]->Data;
  // These come from the thresholds file in thousandths: THLoss 0.2 gives 200, THRef -60 gives
  // 60000 without its sign, THEnd 20 gives 20000 and dBkm 0.25 gives 250.
  EXPECT_EQ(data.FixedParameters->LT, 200);
  EXPECT_EQ(data.FixedParameters->RT, 60000);
  EXPECT_EQ(data.FixedParameters->ET, 20000);
  EXPECT_EQ(data.ZRVParameters->CT, 250);
  EXPECT_EQ(data.ZRVParameters->VLFL, 8);
  EXPECT_EQ(std::string(data.SupplierParameters->SR.c_str()), "2.0.1");
  EXPECT_EQ(data.ZRVParameters->Service.Valid, 1u);
  // The span begin: the last key event when the choice is beyond them.
  ASSERT_EQ(recorder_.updates.size(), 2u);
  EXPECT_EQ(recorder_.updates[0]->ZRVParameters->SpanBegin.Value, 1);
  EXPECT_EQ(recorder_.updates[0]->GeneralParameters->UO, 50000);
  EXPECT_EQ(script_.analysed, 2);
  // The temporary copies lie on the instrument's disk; the analysed one is
  // the last unit's trace as prepared.
  EXPECT_TRUE(fs::exists(machine_->Root() / "Hard Disk" / "Software" / "measB.sor"));
  ASSERT_TRUE(fs::exists(machine_->Root() / "Hard Disk" / "Software" / "measA.sor"));
  {
    // The file is opened in a scope of its own, so it is closed again before the next run writes
    // its temporary copies.
    TSorFile file("rb", u"\\Hard Disk\\Software\\measA.sor");
    TSorData analysed;
    analysed.Read(file);
    EXPECT_EQ(file.GetStatus(), SorStatusOk);
    EXPECT_EQ(analysed.GeneralParameters->NW, 1550);
    EXPECT_EQ(analysed.FixedParameters->LT, 200);
  }
  EXPECT_EQ(view_.autoSaved, 1);

  // An empty delimiter and a negative span begin.
  appConfig_->SetTemplateDelimeterNum(2);
  // A negative choice is raised to the first event, index 0, just as one that is too high is
  // lowered to the last.
  appConfig_->SetSpanBegin(-3);
  script_ = Script();
  script_.enabled = {false, true};
  script_.steps[1] = {0};
  recorder_.traces.clear();
  recorder_.updates.clear();
  RunOnce();
  ASSERT_EQ(recorder_.traces.size(), 1u);
  std::snprintf(expected, sizeof expected, "%02d", run + 1);
  // With the empty delimiter the parts join directly: run 2 would be named "02Изм1550" instead of
  // "02_Изм_1550".
  EXPECT_EQ(recorder_.traces[0]->GetName(), CString(expected) + CString(u"Изм1550"));
  ASSERT_EQ(recorder_.updates.size(), 1u);
  EXPECT_EQ(recorder_.updates[0]->ZRVParameters->SpanBegin.Value, 0);
}

TEST_F(Measure, PayloadsNobodyReceivesAreFreedAndAMissingStepEntryRefuses)
{
  InitialiseQuietly();
  TMeasure& measure = *manager_->GetMeasurer();
  // The recorder normally frees these payloads. With no receiver left the sender has to do it,
  // while the raw-data messages still arrive.
  measure.newTraceSource.RemoveReceiver(recorder_.window);
  measure.traceUpdateSource.RemoveReceiver(recorder_.window);
  script_.steps[0] = {0, 0};
  EXPECT_EQ(RunOnce(), "started raw raw finished completed");
  binding_->MeasStep = nullptr;
  recorder_.received.clear();
  // The missing entry is noticed before the run is announced, so the error comes without a
  // "started".
  EXPECT_EQ(RunOnce(), "error(1)");
}

TEST_F(Measure, ThresholdWordsClampAndPowerTravelsInTenths)
{
  EXPECT_EQ(ThresholdWord(0.2), 200);
  // 70.0 would be 70000 in thousandths, too much for 16 bits, so it stops at 65535; a negative
  // value becomes 0 instead of wrapping round to a large one.
  EXPECT_EQ(ThresholdWord(70.0), 65535);
  EXPECT_EQ(ThresholdWord(-1.0), 0);
  // -19.96 is -199.6 tenths and is cut towards zero, not rounded to -200.
  EXPECT_EQ(PowerInTenths(-19.96), -199);
  EXPECT_EQ(PowerInTenths(3.5), 35);
}

TEST_F(Measure, BeepAfterTheRunOnTheVirtualClock)
{
  InitialiseQuietly();
  ASSERT_TRUE(RegisterBoardDrivers() || true);
  appConfig_->SetBeepAfterMeas(true);
  BeeperDriver probe;
  const int before = probe.State().Get("beeps", 0);
  const ULONGLONG start = GetTickCount64();
  manager_->GetMeasurer()->RequestStop();  // nothing runs: the end-of-run handling alone
  EXPECT_EQ(probe.State().Get("beeps", 0), before + 1);
  EXPECT_EQ(probe.State().Get("tone", 0), 2000);
  // The beep's length is measured on the clock the program itself sees, which has to move on by at
  // least 1000 ms.
  EXPECT_GE(GetTickCount64() - start, 1000u);
}

// ---- Document -----------------------------------------------------------

TEST_F(Measure, StartConditionsFollowTheFreeSpace)
{
  InitialiseQuietly();
  // 300 KiB free is too little: a message is shown and no run starts. The 600 KiB further down lie
  // in the middle range, where the user is asked.
  win::SetVolumeSpace(u"\\Hard Disk", 8ull << 30, 300 * 1024);
  document_.OnMeasureKey();
  EXPECT_EQ(messages_, std::vector<UINT>{35157u});
  EXPECT_FALSE(manager_->GetMeasurer()->IsRunning());
  win::SetVolumeSpace(u"\\Hard Disk", 8ull << 30, 600 * 1024);
  answerYes_ = false;
  document_.OnMeasureKey();
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_EQ(view_.saved, 0);
  answerYes_ = true;
  // With no unit enabled the run ends at once with an error, which is enough here: the view must
  // have been saved before the start.
  script_.enabled = {false, false};
  recorder_.ended = false;
  document_.OnMeasureKey();
  EXPECT_EQ(view_.saved, 1);
  EXPECT_TRUE(recorder_.PumpUntilEnd(*manager_->GetMeasurer()));
}

// ---- Lock interplay -----------------------------------------------------

TEST_F(Measure, TheVflHoldsTheLockAndAStopNeverTakesItAway)
{
  InitialiseQuietly();
  ControlVFL& vfl = *manager_->GetLightSourceControl();
  vfl.VflOn();
  ASSERT_TRUE(vfl.IsVflOn());
  // The engine is given the id of the 650 laser from opm.ini, which is 5, not its index 1.
  EXPECT_EQ(script_.laserCalls, std::vector<int32_t>{5});
  // Nothing is being measured, so this goes through the end-of-run handling alone, and that must
  // not release a lock the VFL holds.
  manager_->GetMeasurer()->RequestStop();
  EXPECT_TRUE(vfl.HoldsLock());
  // Another thread cannot have the lock meanwhile.
  bool taken = true;
  std::thread other([&] {
    // Zero means no waiting: the attempt fails at once if the lock is held, so the join below
    // cannot block.
    taken = InstrumentLock().Lock(0);
    if (taken)
      InstrumentLock().Unlock();
  });
  other.join();
  EXPECT_FALSE(taken);
  // Starting a run switches the VFL off first.
  script_.enabled = {false, false};
  recorder_.ended = false;
  document_.StartMeasurement();
  EXPECT_FALSE(vfl.IsVflOn());
  EXPECT_TRUE(recorder_.PumpUntilEnd(*manager_->GetMeasurer()));
  // 5 switched the laser on and 0 switched it off; the start of the run added exactly one call.
  EXPECT_EQ(script_.laserCalls, (std::vector<int32_t>{5, 0}));
}

TEST_F(Measure, VflRefusedByTheEngineOrWithoutLockStaysOff)
{
  InitialiseQuietly();
  ControlVFL& vfl = *manager_->GetLightSourceControl();
  // The engine refuses after the lock was taken, so the VFL has to give the lock back as well as
  // stay off.
  script_.laser741Answer = 0;
  vfl.VflOn();
  EXPECT_FALSE(vfl.IsVflOn());
  EXPECT_FALSE(vfl.HoldsLock());
  script_.laser741Answer = 1;
  // Held by another thread: the bounded try gives up.
  std::atomic<bool> release{false};
  std::atomic<bool> holding{false};
  std::thread holder([&] {
    InstrumentLock().Lock(INFINITE);
    holding = true;
    while (!release)
      std::this_thread::yield();
    InstrumentLock().Unlock();
  });
  // Waits until the other thread really has the lock; without this the VFL could get there first.
  while (!holding)
    std::this_thread::yield();
  // Returns although the lock is not released until later, which shows that the attempt has a time
  // limit.
  vfl.VflOn();
  EXPECT_FALSE(vfl.IsVflOn());
  release = true;
  holder.join();
}

TEST_F(Measure, LightSourceFilesWithBadEntriesAreRejected)
{
  // An id of 0 and a negative wavelength are each enough to reject the whole file, and the index
  // then stays at -1.
  for (const char* text : {"[LightSource]\nLsLasersNum=1\nLsLaserId0=0\nLsLaserWaveLength0=650\n",
                           "[LightSource]\nLsLasersNum=1\nLsLaserId0=2\nLsLaserWaveLength0=-650\n"}) {
    WriteFile(program_ / "etc_gui" / "opm.ini", text);
    ControlVFL vfl;
    vfl.Init(u"0");
    EXPECT_EQ(vfl.GetVflIndex(), -1);
    EXPECT_NE(Log().find("Can't initialize light source... "), std::string::npos);
  }
  WriteFile(
      program_ / "etc_gui" / "opm.ini",
      "[LightSource]\nLsLasersNum=3\nLsLaserId0=1\nLsLaserWaveLength0=1310\nLsLaserId1=2\nLsLaserWaveLength1=650\n"
      "LsLaserId2=3\nLsLaserWaveLength2=650\n[LightSource_9]\nNoVFL=0\n");
  {
    ControlVFL vfl;
    vfl.Init(u"9");
    // Entries 1 and 2 both have the wavelength 650; the later one is taken.
    EXPECT_EQ(vfl.GetVflIndex(), 2);
    vfl.VflOn();
    EXPECT_TRUE(vfl.IsVflOn());
    // Emptied just before the scope ends, so that what is recorded afterwards comes from the
    // destructor.
    script_.laserCalls.clear();
  }
  // Destroyed while on: the lasers go off and the lock is free again.
  EXPECT_EQ(script_.laserCalls, std::vector<int32_t>{0});
  bool taken = false;
  std::thread other([&] {
    taken = InstrumentLock().Lock(0);
    if (taken)
      InstrumentLock().Unlock();
  });
  other.join();
  EXPECT_TRUE(taken);
}

// ---- Live-fibre detector ---------------------------------------------

TEST_F(Measure, DetectorReportsReadingsAndTheWarningBar)
{
  script_.powerMilli = -25000;
  manager_->Initialize();
  LiveFBDetect& detector = *manager_->GetLiveFiberDetector();
  // The detector's thread reports by itself, so the test pumps until the first reading arrives,
  // with the same bound as a run.
  for (int i = 0; i < 200000 && recorder_.received.empty(); ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  ASSERT_FALSE(recorder_.received.empty());
  EXPECT_EQ(recorder_.received[0].message, static_cast<UINT>(WM_LIVE_FIBER_READING));
  // The message carries the address of the value, so it has to be read while the detector that
  // sent it still exists.
  EXPECT_DOUBLE_EQ(*reinterpret_cast<double*>(recorder_.received[0].wParam), -25.0);
  // A stop wakes the detector from its wait between readings: stopping
  // after a reading does not wait out (most of) the reading period.
  const uint64_t stopAsked = GetTickCount64();
  detector.StopAndJoin();
  EXPECT_LT(GetTickCount64() - stopAsked, uint64_t{LiveFBDetect::kReadingPeriodMs / 2});
  EXPECT_FALSE(detector.IsThreadRunning());

  struct BarCase {
    double power, thp, the;
    int position;
  };
  // The bar runs from thp to the, given in thousandths: for -25 that is 15 of 30, or 50. Values
  // outside are held at 0 and 100, and limits that are equal or reversed give 100, which avoids
  // dividing by a range of zero.
  for (const BarCase& c :
       {BarCase{-39.9, -40000, -10000, 0}, BarCase{-25, -40000, -10000, 50}, BarCase{-10, -40000, -10000, 100},
        BarCase{-5, -40000, -10000, 100}, BarCase{-30, -20000, -20000, 100}, BarCase{-30, -10000, -20000, 100}})
    EXPECT_EQ(GFBDetectMessage::ProgressPosition(c.power, c.thp, c.the), c.position) << c.power << " " << c.thp;

  // The disconnected button's threshold is stored in the file.
  detector.SetWarningThreshold(GFBDetectMessage::ThresholdAbove(-30));
  // The new threshold lies a tenth of the reading's size above it: -30 gives -27, stored as
  // -27000, and 2 gives 2.2. Using the size keeps the step upward for negative readings too.
  EXPECT_DOUBLE_EQ(detector.warningThreshold, -27000);
  // A second detector takes its threshold from the file, which proves that the value was written
  // and not merely kept in the first object.
  LiveFBDetect reread;
  EXPECT_DOUBLE_EQ(reread.warningThreshold, -27000);
  EXPECT_DOUBLE_EQ(GFBDetectMessage::ThresholdAbove(2) * 1000, 2200);
}

// The detector reads the device it was made with: the program's device
// manager is not looked up from its thread (here there is none).
TEST_F(Measure, DetectorReadsTheDeviceItWasGiven)
{
  script_.powerMilli = -31000;
  manager_->Initialize();
  manager_->GetLiveFiberDetector()->StopAndJoin();
  OtdrDevice* device = manager_->GetOtdrDeviceOrNull();
  ASSERT_NE(device, nullptr);
  // From here on a lookup of the program's device manager finds nothing, so the reading can only
  // come through the device passed in.
  SetApplicationDeviceManager(nullptr);
  recorder_.received.clear();
  {
    LiveFBDetect detector(device);
    // Subscribed before the thread starts, so the first reading cannot be missed.
    detector.readingSource.AddReceiver(recorder_.window);
    detector.Start();
    for (int i = 0; i < 200000 && recorder_.received.empty(); ++i) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    detector.StopAndJoin();
    ASSERT_FALSE(recorder_.received.empty());
    EXPECT_EQ(recorder_.received[0].message, static_cast<UINT>(WM_LIVE_FIBER_READING));
    EXPECT_DOUBLE_EQ(*reinterpret_cast<double*>(recorder_.received[0].wParam), -31.0);
  }
  // Put back because the fixture's manager is still alive and the teardown expects the usual
  // state.
  SetApplicationDeviceManager(manager_.get());
}

TEST_F(Measure, WarningWindowPicture)
{
  LiveFBDetect detector;
  CWnd parent;
  parent.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0);
  GFBDetectMessage warning(&parent);
  warning.SetDetector(&detector);
  ASSERT_TRUE(warning.Create(IDD_FB_DETECT_MESSAGE, &parent));
  warning.ShowWindow(SW_SHOW);
  warning.UpdateProgress(-25.0);
  // -25 lies halfway between the THP of -40 and the THE of -10 from the thresholds file.
  EXPECT_EQ(warning.GetProgressPosition(), 50);
  CString text;
  warning.GetDlgItemText(IDC_FB_DETECT_DISCONNECTED, text);
  EXPECT_EQ(text, CString(u"Волокно отключено"));
  EXPECT_TRUE(SaveWindowPicture(warning.GetSafeHwnd(), "live_fibre_warning.png"));
  warning.DestroyWindow();
  parent.DestroyWindow();
}

// ---- Service record and back-light ------------------------------------

TEST_F(Measure, BacklightLevelOfTheDriverOrNoneWithout)
{
  win::UnregisterStreamDriver(u"PMR1:");
  EXPECT_EQ(GetDisplayBrightness(), 0.0);
  auto driver = std::make_shared<BacklightDriver>();
  ASSERT_TRUE(win::RegisterStreamDriver(u"PMR1:", driver));
  struct Case {
    int level;
    double fraction;
  };
  // Levels 0 to 3 give (level + 1) / 4, so level 2 is 0.75. A level outside that range gives 0,
  // the same answer as with no driver at all.
  for (const Case& c : {Case{0, 0.25}, Case{1, 0.5}, Case{2, 0.75}, Case{3, 1.0}, Case{7, 0.0}, Case{-1, 0.0}}) {
    driver->State().Set("level", c.level);
    EXPECT_EQ(GetDisplayBrightness(), c.fraction) << c.level;
  }
}

TEST_F(Measure, ServiceRecordOfANewTrace)
{
  ASSERT_TRUE(RegisterBoardDrivers() || true);
  // A second driver object used to set the level: the test counts on the state being shared with
  // the registered driver that the program reads.
  BacklightDriver probe;
  TSorData data;
  data.CreateBlocks();
  SYSTEM_POWER_STATUS_EX2 status = win::PowerStatus();
  status.ACLineStatus = AC_LINE_ONLINE;
  status.BatteryVoltage = 7400;
  win::SetPowerStatus(status);
  MEMORYSTATUS memory{};
  memory.dwTotalPhys = 64u << 20;
  memory.dwAvailPhys = 20u << 20;
  win::SetMemoryStatus(memory);
  struct Case {
    int level;
    uint32_t percent;
  };
  for (const Case& c : {Case{0, 25}, Case{1, 50}, Case{2, 75}, Case{3, 100}, Case{7, 0}}) {
    probe.State().Set("level", c.level);
    SorServiceInfoFiller::Fill(data, 0);
    EXPECT_EQ(data.ZRVParameters->Service.DisplayBrightness, c.percent) << c.level;
  }
  EXPECT_EQ(data.ZRVParameters->Service.ChargerConnected, 1u);
  EXPECT_EQ(data.ZRVParameters->Service.BatteryVoltage, 7400u);
  EXPECT_EQ(data.ZRVParameters->Service.TotalRam, 64u << 20);
  EXPECT_EQ(data.ZRVParameters->Service.FreeRam, 20u << 20);
  // 5 GiB does not fit into the 32-bit field, so the largest value is stored; the 3 GiB set below
  // fit and are stored exactly.
  EXPECT_EQ(data.ZRVParameters->Service.FreeFlashSpace, 0xFFFFFFFFu) << "5 GiB free";
  win::SetVolumeSpace(u"\\Hard Disk", 8ull << 30, 3ull << 30);
  // An unknown line state counts as no charger; the field becomes 1 for a line reported as online.
  status.ACLineStatus = AC_LINE_UNKNOWN;
  win::SetPowerStatus(status);
  SorServiceInfoFiller::Fill(data, 3);
  EXPECT_EQ(data.ZRVParameters->Service.FreeFlashSpace, 3ull << 30);
  EXPECT_EQ(data.ZRVParameters->Service.ChargerConnected, 0u);
  EXPECT_EQ(data.ZRVParameters->Service.TracesInBuffer, 3u);
  // The memory figures are set outside the fixture and would otherwise carry over into later
  // tests.
  win::ClearMemoryStatus();
}

// ---- Saving the measured traces ---------------------------------------

TEST_F(Measure, AutoSaveByTemplateIntoAMissingFolder)
{
  InitialiseQuietly();
  script_.steps[0] = {0};
  script_.steps[1] = {0};
  recorder_.finishedAnswer = 1;
  RunOnce();
  ASSERT_EQ(recorder_.traces.size(), 2u);
  // An older trace before the two measured ones: only the run's are saved.
  auto older = std::make_unique<CRef>();
  older->Data->CreateBlocks();
  // Differs from the number of the run just made, and that number is what marks the traces to be
  // saved.
  older->groupId = 1;
  ASSERT_TRUE(document_.refsList.AppendRef(older));
  for (std::unique_ptr<CRef>& ref : recorder_.traces)
    ASSERT_TRUE(document_.refsList.AppendRef(ref));
  appConfig_->SetTemplateNameEnabled(true);
  appConfig_->SetAutoSavingEnabled(true);
  appConfig_->SetAutoSavingPath(u"\\Hard Disk\\Auto\\Route");
  appConfig_->SetTemplatePartProperties(tpFiberID, TemplatePartProperties{0, 1});
  appConfig_->SetFiberCounter(4);
  std::vector<CString> asked;
  bool create = false;
  // The prompts set below capture local variables by reference. They are reset by a destructor so
  // that this also happens when a failed ASSERT leaves the test early.
  struct Restore {
    ~Restore() { ResetDocumentFilePrompts(); }
  } restore;
  GetDocumentFilePrompts().askWithButtons = [&](const CString& question, const CString& yes, const CString& no) {
    asked.push_back(question + u"|" + yes + u"|" + no);
    return create;
  };
  GetDocumentFilePrompts().showText = [this](const CString& text) { texts_.push_back(text); };

  // Switched off: nothing is saved and auto-saving stays off.
  EXPECT_FALSE(document_.AutoSaveMeasuredTraces());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], LoadResourceString(10) + u"|" + LoadResourceString(11) + u"|" + LoadResourceString(27));
  EXPECT_FALSE(appConfig_->GetAutoSavingEnabled());
  EXPECT_FALSE(document_.AutoSaveMeasuredTraces()) << "off: not even asked";
  EXPECT_EQ(asked.size(), 1u);

  // Created: the folder with its parents, the two traces by the template.
  appConfig_->SetAutoSavingEnabled(true);
  create = true;
  ASSERT_TRUE(document_.AutoSaveMeasuredTraces());
  EXPECT_TRUE(appConfig_->GetAutoSavingEnabled());
  // Raised once for the whole run, not for each trace: both files carry 004 and the next run gets
  // 005.
  EXPECT_EQ(appConfig_->GetFiberCounter(), 5);
  const CString first = u"\\Hard Disk\\Auto\\Route\\004_1310.sor";
  const CString second = u"\\Hard Disk\\Auto\\Route\\004_1550.sor";
  EXPECT_EQ(document_.refsList.GetRef(1).fileName, first);
  EXPECT_EQ(document_.refsList.GetRef(2).fileName, second);
  EXPECT_TRUE(document_.refsList.GetRef(0).fileName.IsEmpty());
  CRef reread;
  ASSERT_TRUE(reread.LoadFromDisk(second));
  // The second file names the other trace of the same run, which ties the two files together on
  // the disk.
  ASSERT_EQ(reread.Data->ZRVParameters->WideNames.size(), 1u);
  EXPECT_EQ(CString(reread.Data->ZRVParameters->WideNames[0].c_str()), first);
  EXPECT_TRUE(texts_.empty());
  EXPECT_EQ(asked.size(), 2u) << "no overwrite question belongs to the auto-save";

  // A file that cannot be written is told and not counted as saved.
  fs::remove(machine_->Root() / "Hard Disk" / "Auto" / "Route" / "005_1550.sor");
  // A folder with the name of the next file, 005 after the counter moved on, makes opening that
  // file for writing fail.
  fs::create_directories(machine_->Root() / "Hard Disk" / "Auto" / "Route" / "005_1550.sor");
  EXPECT_FALSE(document_.AutoSaveMeasuredTraces());
  ASSERT_EQ(texts_.size(), 1u);
  EXPECT_EQ(document_.refsList.GetRef(2).fileName, second) << "the name of the file that is there";
}

}  // namespace
