// The main trace view over the real measurement worker: the worker runs on
// its own thread over a scripted engine and talks to the view window only by
// its messages, as in the program. What a run leaves in the document (the
// full list, the hidden older traces), the end-of-run question and its
// answers, the view kept while the data keep coming, the live-fibre level at
// its threshold, and the markers on the screen after each run.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "InstrumentTest.h"
#include "SyntheticTrace.h"
#include "ToolkitTestSupport.h"
#include "appcore/AppColors.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/EventsViewFactory.h"
#include "appcore/FbDetectMessage.h"
#include "appcore/KeyEventRecord.h"
#include "appcore/LiveFBDetect.h"
#include "appcore/MeasurementModuleBinding.h"
#include "appcore/MeasurementPrompts.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/Ref.h"
#include "appcore/SchemePens.h"
#include "appcore/TMeasure.h"
#include "devui/FileSystem.h"
#include "devui/FontCreator.h"
#include "devui/Logging.h"
#include "devui/QuestionDialog.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "standin/InputInjector.h"
#include "traceview/EventsTable.h"
#include "traceview/MeasStatusBar.h"
#include "traceview/TracePlotCtrl.h"
#include "traceview/TraceViewDialog.h"
#include "traceview/TraceViewRules.h"
#include "utility/TLogFile.h"
#include "win/volumespace.h"

extern const char UI_LIBRARY_RU[];

namespace {

namespace fs = std::filesystem;
using win::user::InputInjector;

// ---- The scripted engine ----------------------------------------------

// A measured trace of 10 km with a start and an event where the analysis
// found the end (10 km, or short of it as on a first noisy step), made once.
std::unique_ptr<TSorData> MakeTraceTemplate(double endKm)
{
  const std::string link =
      "link name=run\nacquisition wavelength=1550 pulse=100 spacing=2 range=12000 averages=16 launch=-4 "
      "noise=0.001 seed=5\nfibre length=10000\nend reflectance=-14\n";
  LinkDescription description;
  std::string error;
  EXPECT_TRUE(ParseLinkDescription(link, description, error)) << error;
  auto data = std::make_unique<TSorData>();
  FillSorData(AcquireSyntheticTrace(description), 1700000000u, 0, *data);
  data->ComputeLevelRange();
  for (const double km : {0.0, endKm}) {
    KeyEventRecord record;
    record.position = km;
    record.code = km == 0.0 ? "1F9999" : "1E9999";
    record.loss = 0.2;
    for (int i = 0; i < 5; ++i)
      record.ML[i] = std::max(0.0, km + (i - 2) * 0.2);
    auto* event = new TSorBlockKeyEvents1E();
    WriteKeyEventRecord(*data, record, *event);
    data->KeyEvents->Events.Add(event);
  }
  data->KeyEvents->TNKE = static_cast<int16_t>(data->KeyEvents->Events.Count());
  return data;
}

const TSorData& TraceTemplate()
{
  static const std::unique_ptr<TSorData> trace = MakeTraceTemplate(10.0);
  return *trace;
}

const TSorData& ShortEndTraceTemplate()
{
  static const std::unique_ptr<TSorData> trace = MakeTraceTemplate(1.0);
  return *trace;
}

struct Engine {
  std::vector<std::string> units = {"SM1550"};
  std::vector<bool> enabled = {true};
  // Data steps per unit before the engine reports the end.
  std::map<int, int> dataSteps = {{0, 2}};
  // The first data step of a run finds the end short of the fibre's.
  bool shortFirstStep = false;
  int32_t powerResult = 2;  // 726: 1 valid, 2 none
  int32_t powerMilli = -60000;
  // Per run (in order), the data step that the engine answers with an
  // error instead (0: none); later runs do not fail.
  std::vector<int> failAtStep;
  int runs = 0;
  int current = 0;
  int stepsDone = 0;
  std::string unitList;
  std::unique_ptr<TSorData> trace;
  // With the gate closed every step waits for a permit from the test.
  std::mutex mutex;
  std::condition_variable changed;
  bool gated = false;
  bool waiting = false;
  int permits = 0;
};

Engine* engine = nullptr;

int32_t EngineService(int32_t code, void* in, void* out)
{
  Engine& e = *engine;
  const int32_t first = in != nullptr ? *static_cast<int32_t*>(in) : 0;
  switch (code) {
  case 702: {
    const char** text = static_cast<const char**>(out);
    if (first == 1) {
      e.unitList.clear();
      for (size_t i = 0; i < e.units.size(); ++i)
        e.unitList += (i ? "/" : "") + e.units[i];
      *text = e.unitList.c_str();
    } else if (first == 15) {
      *text = e.enabled[static_cast<size_t>(e.current)] ? "1" : "0";
    } else if (first == 20) {
      *text = "";
      return e.current;
    }
    return 0;
  }
  case 705:
    if (first == 1)
      e.current = *static_cast<int32_t*>(out);
    return 0;
  case 715:
    *static_cast<const char**>(out) = "OR+720+SIM+0";
    return 0;
  case 726:
    *static_cast<int32_t*>(in) = e.powerMilli;
    return e.powerResult;
  case 746:
    return 1;
  case 749: {
    *static_cast<int32_t*>(in) = 20000 + first;
    float* words = *static_cast<float**>(out);
    words[0] = -45.0f;
    words[1] = 0.2f;
    return 1;
  }
  default:
    return 0;
  }
}

int32_t EngineInit(int32_t, const char*, int32_t) { return 0; }

int32_t EnginePrepare(int32_t)
{
  engine->stepsDone = 0;
  ++engine->runs;
  return 0;
}

void WaitAtTheGate()
{
  Engine& e = *engine;
  std::unique_lock<std::mutex> lock(e.mutex);
  if (!e.gated)
    return;
  e.waiting = true;
  e.changed.notify_all();
  e.changed.wait(lock, [&] { return e.permits > 0 || !e.gated; });
  if (e.permits > 0)
    --e.permits;
  e.waiting = false;
}

void MakeTrace()
{
  Engine& e = *engine;
  e.trace = std::make_unique<TSorData>();
  e.trace->Assign(e.shortFirstStep && e.stepsDone == 1 ? &ShortEndTraceTemplate() : &TraceTemplate());
  e.trace->GeneralParameters->NW = static_cast<int16_t>(std::stoi(e.units[static_cast<size_t>(e.current)].substr(2)));
}

int32_t EngineStep(TSorData** trace)
{
  WaitAtTheGate();
  Engine& e = *engine;
  if (e.stepsDone >= e.dataSteps[e.current])
    return 10001;
  ++e.stepsDone;
  const size_t run = static_cast<size_t>(e.runs - 1);
  if (run < e.failAtStep.size() && e.failAtStep[run] == e.stepsDone)
    return 817;
  MakeTrace();
  *trace = e.trace.get();
  return 0;
}

int32_t EngineStop(TSorData** trace, int32_t)
{
  MakeTrace();
  *trace = engine->trace.get();
  return 0;
}

// ---- Answers to the end-of-run question -------------------------------

// Answers each question box that comes up with its keys, as a person at the
// instrument would, and keeps what it asked.
class QuestionAnswerer {
public:
  explicit QuestionAnswerer(std::vector<BYTE> keys) : keys_(std::move(keys))
  {
    current = this;
    timer_ = SetTimer(nullptr, 0, 10, &QuestionAnswerer::Tick);
  }
  ~QuestionAnswerer()
  {
    KillTimer(nullptr, timer_);
    current = nullptr;
  }
  QuestionAnswerer(const QuestionAnswerer&) = delete;
  QuestionAnswerer& operator=(const QuestionAnswerer&) = delete;

  std::vector<CString> asked;

private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
  {
    QuestionAnswerer* self = current;
    if (self == nullptr)
      return;
    HWND top = ::GetActiveWindow();
    auto* question = dynamic_cast<CQuestionDialog*>(CWnd::FromHandlePermanent(top));
    if (question == nullptr || top == self->answered_ || !question->IsWindowVisible())
      return;
    self->answered_ = top;
    CString text;
    question->GetDlgItemText(IDC_MESSAGE_TEXT, text);
    self->asked.push_back(text);
    InputInjector input;
    for (BYTE key : self->keys_)
      input.Key(key);
  }

  static inline QuestionAnswerer* current = nullptr;
  std::vector<BYTE> keys_;
  UINT_PTR timer_ = 0;
  HWND answered_ = nullptr;
};

// The view's part in a run, passed on to the view; the autosaving the
// worker asks for after a yes is counted.
class CountingMeasurementView : public CMeasurementView {
public:
  void GetVisibleDistanceWindow(int32_t& left, int32_t& right) override { view->GetVisibleDistanceWindow(left, right); }
  void SaveView() override { view->SaveView(); }
  void AutoSaveMeasuredTraces() override
  {
    ++autoSaved;
    view->AutoSaveMeasuredTraces();
  }
  CTraceViewDialog* view = nullptr;
  int autoSaved = 0;
};

// ---- The fixture ------------------------------------------------------

class ViewRun : public InstrumentTest {
protected:
  void SetUp() override
  {
    InstrumentTest::SetUp();
    engine = &engine_;
    WriteProgramFile(
        "etc/ThresH.ini",
        "[MINIMAL]\nTHLoss=0.2\nTHRef=-60\nTHEnd=20\nTHEndPON=30\ndBkm=0.25\n[Power]\nTHP=-40000\nTHE=-10000\n"
        "[ConQuality]\nMaxLoss=1000\nMaxRef=-38000\n");
    WriteProgramFile("etc_gui/opm.ini", "[LightSource]\nLsLasersNum=0\n");
    ASSERT_NO_FATAL_FAILURE(LoadLanguage(UI_LIBRARY_RU));
    ResetFontSettings();
    OpenLog();
    CAppColors colours(nullptr);
    colours.Load(false);
    pens_ = std::make_unique<SchemePens>(colours);
    SetApplicationSchemePens(pens_.get());

    binding_ = std::make_unique<MeasurementModuleBinding>("\\Hard Disk\\Software\\reflect\\");
    binding_->ServiceFunction = &EngineService;
    binding_->InitOTDR = &EngineInit;
    binding_->MeasPrepare = &EnginePrepare;
    binding_->MeasStep = &EngineStep;
    binding_->MeasStop = &EngineStop;
    ModuleDll = binding_.get();

    ShareFileSystem();
    SetApplicationVersionString(u"2.0.1");
    win::SetVolumeSpace(u"\\Hard Disk", 8ull << 30, 5ull << 30);
    GetMeasurementPrompts().askYesNo = [](const CString&) { return true; };
    GetMeasurementPrompts().showMessage = [this](UINT id) { messages_.push_back(id); };
    catcher_.emplace();

    CreateManager();
    view_ = std::make_unique<CTraceViewDialog>(document_);
    ASSERT_TRUE(view_->Create(CTraceViewDialog::IDD, nullptr));
    view_->SetWindowPos(nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                        SWP_NOZORDER | SWP_NOACTIVATE);
    view_->ShowWindow(SW_SHOW);
    measurementView_.view = view_.get();
    SetApplicationMeasurementView(&measurementView_);
    document_.AddObserver(view_.get());
    WireMeasurer(view_->m_hWnd);
    manager_->Initialize();
    ASSERT_TRUE(manager_->initialized);
    // The detector's own readings are not part of these runs.
    manager_->GetLiveFiberDetector()->StopAndJoin();
    PumpUntilIdle();
  }
  void TearDown() override
  {
    OpenGate();
    if (manager_ && manager_->GetMeasurer() && manager_->GetMeasurer()->IsRunning()) {
      manager_->GetMeasurer()->RequestStop();
      PumpUntilEnd();
    }
    catcher_.reset();
    if (view_) {
      document_.RemoveObserver(view_.get());
      view_->DestroyWindow();
      view_.reset();
    }
    while (document_.refsList.GetRefCount() > 0)
      document_.refsList.DeleteRef(0);
    SetApplicationMeasurementView(nullptr);
    manager_.reset();
    SetApplicationDeviceManager(nullptr);
    ModuleDll = nullptr;
    binding_.reset();
    SetApplicationSchemePens(nullptr);
    ResetFontSettings();
    InstrumentTest::TearDown();
    engine = nullptr;
  }

  TMeasure& Measurer() { return *manager_->GetMeasurer(); }
  CTracePlotCtrl& Plot() { return view_->GetPlot(); }
  CRefList& Refs() { return document_.refsList; }

  // Pumps the UI thread, as the program's loop does, until done() holds.
  bool PumpUntil(const std::function<bool()>& done)
  {
    for (int i = 0; i < 20000; ++i) {
      PumpUntilIdle();
      if (done())
        return true;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return false;
  }
  bool PumpUntilEnd()
  {
    const bool ended = PumpUntil([this] { return Measurer().HasThreadEnded() && !Measurer().IsRunning(); });
    if (ended)
      Measurer().JoinThread();
    PumpUntilIdle();
    return ended;
  }
  // One run by the measure key to its end.
  void RunToEnd()
  {
    document_.OnMeasureKey();
    ASSERT_TRUE(PumpUntilEnd());
  }

  // The gate: each step of the engine waits for one permit.
  void CloseGate()
  {
    std::lock_guard<std::mutex> lock(engine_.mutex);
    engine_.gated = true;
  }
  void OpenGate()
  {
    std::lock_guard<std::mutex> lock(engine_.mutex);
    engine_.gated = false;
    engine_.changed.notify_all();
  }
  bool EngineWaiting()
  {
    std::lock_guard<std::mutex> lock(engine_.mutex);
    return engine_.waiting && engine_.permits == 0;
  }
  void Permit()
  {
    std::lock_guard<std::mutex> lock(engine_.mutex);
    ++engine_.permits;
    engine_.changed.notify_all();
  }
  // Lets one step run and waits until its messages have been handled.
  void OneStep()
  {
    Permit();
    ASSERT_TRUE(PumpUntil([this] { return EngineWaiting(); }));
    PumpUntilIdle();
  }

  // Opened traces filling the list up to count, the first one shown.
  void OpenTraces(int count)
  {
    for (int i = Refs().GetRefCount(); i < count; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "\\Hard Disk\\Data\\old-%02d.sor", i);
      auto ref = std::make_unique<CRef>(CString(name));
      ref->Data->Assign(&TraceTemplate());
      ref->eventsViewFactory = std::make_unique<CEventsViewFactory>(*ref->Data, *appConfig_, appPassFail_);
      ASSERT_TRUE(i == 0 ? Refs().AppendRef(ref) : Refs().AddRef(ref));
    }
    document_.NotifyObservers(DocChangeContents);
    PumpUntilIdle();
  }
  std::vector<int> VisibleTraces()
  {
    std::vector<int> visible;
    for (int i = 0; i < Refs().GetRefCount(); ++i)
      if (Refs().GetRef(i).IsVisible())
        visible.push_back(i);
    return visible;
  }
  Engine engine_;
  std::unique_ptr<SchemePens> pens_;
  std::unique_ptr<MeasurementModuleBinding> binding_;
  std::unique_ptr<CTraceViewDialog> view_;
  CountingMeasurementView measurementView_;
  std::vector<UINT> messages_;
  std::optional<ScopedFatalAssertionCatcher> catcher_;
};

// ---- The full list and the question -------------------------------------

// With the list full, every measured trace takes the place of the oldest
// one; the question names the new trace without its wavelength, and only a
// yes lets the worker save automatically. No and Cancel leave the focus on
// the plot.
TEST_F(ViewRun, ThirteenthTraceTakesTheOldestPlaceAndTheQuestionDecidesTheSaving)
{
  appConfig_->SetQuerySave(true);
  appConfig_->SetTemplateNameEnabled(true);
  appConfig_->SetAutoSavingEnabled(true);
  OpenTraces(CRefList::kMaxRefs);
  ASSERT_EQ(Refs().GetRefCount(), 12);
  struct Case {
    const char* answer;
    std::vector<BYTE> keys;
    int autoSaved;
  };
  const Case cases[] = {
      {"yes", {VK_RETURN}, 1},
      {"no", {VK_RIGHT, VK_SPACE}, 0},
      {"cancel", {VK_ESCAPE}, 0},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    measurementView_.autoSaved = 0;
    QuestionAnswerer answerer(c.keys);
    RunToEnd();
    ++run;
    ASSERT_EQ(Refs().GetRefCount(), 12) << "the list never holds more than 12";
    // The opened traces moved up by one place per run.
    char oldest[32];
    std::snprintf(oldest, sizeof oldest, "old-%02d", run);
    EXPECT_EQ(Refs().GetRef(0).GetName(), CString(oldest));
    // The measured trace is the last, the active and the only one shown.
    const CRef& measured = Refs().GetRef(11);
    EXPECT_EQ(Refs().GetActiveIndex(), 11);
    EXPECT_EQ(VisibleTraces(), std::vector<int>{11});
    EXPECT_EQ(measured.groupId, Measurer().GetMeasurementNumber());
    ASSERT_EQ(answerer.asked.size(), 1u);
    const CString base = MeasurementBaseName(measured.GetName(), 1550);
    EXPECT_LT(base.GetLength(), measured.GetName().GetLength());
    CString expected;
    expected.Format(LoadResourceString(IDS_SAVE_MEASUREMENT), static_cast<LPCTSTR>(base));
    EXPECT_EQ(answerer.asked[0], expected);
    EXPECT_EQ(measurementView_.autoSaved, c.autoSaved);
    if (c.autoSaved == 0) {
      EXPECT_EQ(CWnd::GetFocus(), &Plot());
    }
    EXPECT_FALSE(document_.measuring);
    EXPECT_FALSE(document_.stopRequested);
    EXPECT_FALSE(view_->GetMeasStatusBar().IsWindowVisible());
    EXPECT_TRUE(view_->IsWindowEnabled()) << "the question gives the view back";
  }
  // The measured traces of the earlier runs are still there, hidden.
  for (int i = 9; i < 11; ++i)
    EXPECT_FALSE(Refs().GetRef(i).IsVisible()) << i;
  EXPECT_EQ(Refs().GetRef(9).groupId + 1, Refs().GetRef(10).groupId);
}

// Without the question the worker's answer is the autosaving setting alone;
// with it, it is asked only when autosaving is on; a stopped run is neither
// asked about nor saved.
TEST_F(ViewRun, TheQuestionComesOnlyWhenAskedForAndSavingIsOn)
{
  struct Case {
    const char* what;
    bool querySave, templateName, autoSaving, stop;
    size_t questions;
    int autoSaved;
  };
  const Case cases[] = {
      {"no question, saving on", false, true, true, false, 0, 1},
      {"no question, saving needs the template name", false, false, true, false, 0, 0},
      {"question, saving off", true, true, false, false, 0, 0},
      {"question, saving on", true, true, true, false, 1, 1},
      {"question, stopped by the user", true, true, true, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    appConfig_->SetQuerySave(c.querySave);
    appConfig_->SetTemplateNameEnabled(c.templateName);
    appConfig_->SetAutoSavingEnabled(c.autoSaving);
    measurementView_.autoSaved = 0;
    QuestionAnswerer answerer({VK_RETURN});
    if (c.stop) {
      CloseGate();
      document_.OnMeasureKey();
      ASSERT_TRUE(PumpUntil([this] { return EngineWaiting(); }));
      OneStep();
      document_.StopMeasurement();
      OpenGate();
      ASSERT_TRUE(PumpUntilEnd());
      EXPECT_TRUE(Measurer().IsStoppedByUser());
    } else {
      RunToEnd();
    }
    EXPECT_EQ(answerer.asked.size(), c.questions);
    EXPECT_EQ(measurementView_.autoSaved, c.autoSaved);
    EXPECT_FALSE(document_.stopRequested);
  }
}

// ---- Older traces -------------------------------------------------------

// The first trace of a run hides every trace shown before; the run's later
// traces stay beside it.
TEST_F(ViewRun, FirstResultOfARunHidesTheTracesShownBefore)
{
  engine_.units = {"SM1310", "SM1550"};
  engine_.enabled = {true, true};
  engine_.dataSteps = {{0, 1}, {1, 1}};
  manager_->Initialize();
  manager_->GetLiveFiberDetector()->StopAndJoin();
  RunToEnd();
  EXPECT_EQ(VisibleTraces(), (std::vector<int>{0, 1}));
  RunToEnd();
  ASSERT_EQ(Refs().GetRefCount(), 4);
  EXPECT_EQ(VisibleTraces(), (std::vector<int>{2, 3}));
  EXPECT_EQ(Refs().GetActiveIndex(), 3);
  EXPECT_EQ(Refs().GetRef(2).groupId, Refs().GetRef(3).groupId);
  EXPECT_NE(Refs().GetRef(1).groupId, Refs().GetRef(2).groupId);
  EXPECT_FALSE(view_->IsFirstResultPending());
}

// ---- The view while the data keep coming ---------------------------------

// A zoomed and scrolled view stays as it is while the running measurement
// refreshes its trace, after the run, and when the next run's traces come.
TEST_F(ViewRun, ZoomAndScrollSurviveTheRefreshesOfARunningMeasurement)
{
  engine_.dataSteps = {{0, 5}};
  CloseGate();
  document_.OnMeasureKey();
  ASSERT_TRUE(PumpUntil([this] { return EngineWaiting(); }));
  OneStep();  // the new trace
  ASSERT_EQ(Refs().GetRefCount(), 1);
  const PlotView whole = Plot().View();
  Plot().Zoom(3, 3);
  Plot().Zoom(3, 3);
  Plot().ScrollTo(1000, true);
  const PlotView zoomed = Plot().View();
  ASSERT_LT(zoomed.windowRight - zoomed.windowLeft, (whole.windowRight - whole.windowLeft) / 2);
  ASSERT_GT(zoomed.windowLeft, whole.windowLeft);
  const auto sameWindow = [&](const char* when) {
    const PlotView& now = Plot().View();
    EXPECT_EQ(now.windowLeft, zoomed.windowLeft) << when;
    EXPECT_EQ(now.windowRight, zoomed.windowRight) << when;
    EXPECT_EQ(now.windowTop, zoomed.windowTop) << when;
    EXPECT_EQ(now.windowBottom, zoomed.windowBottom) << when;
  };
  for (int step = 0; step < 3; ++step) {
    OneStep();
    sameWindow("a refresh");
  }
  OpenGate();
  ASSERT_TRUE(PumpUntilEnd());
  sameWindow("the end of the run");
  RunToEnd();
  ASSERT_EQ(Refs().GetRefCount(), 2);
  sameWindow("the next run");
}

// A view that showed everything keeps showing everything of the new data.
TEST_F(ViewRun, AWholeViewFollowsTheData)
{
  RunToEnd();
  const PlotView first = Plot().View();
  EXPECT_EQ(first.windowLeft, first.rangeLeft);
  EXPECT_EQ(first.windowRight, Plot().GetZoomLimit());
  RunToEnd();
  const PlotView second = Plot().View();
  EXPECT_EQ(second.windowLeft, second.rangeLeft);
  EXPECT_EQ(second.windowRight, Plot().GetZoomLimit());
  EXPECT_EQ(second.windowTop, second.rangeTop);
  EXPECT_EQ(second.windowBottom, second.rangeBottom);
}

// A view that showed everything of a first step that found the end short
// of the fibre shows the whole fibre once the later steps find its end.
TEST_F(ViewRun, AWholeViewFollowsTheEndFoundByLaterSteps)
{
  engine_.shortFirstStep = true;
  engine_.dataSteps = {{0, 3}};
  CloseGate();
  document_.OnMeasureKey();
  ASSERT_TRUE(PumpUntil([this] { return EngineWaiting(); }));
  OneStep();  // the new trace, ending at 1 km
  ASSERT_EQ(Refs().GetRefCount(), 1);
  const int32_t shortLimit = Plot().GetZoomLimit();
  EXPECT_EQ(Plot().View().windowRight, shortLimit);
  OneStep();  // the end at 10 km
  const PlotView& running = Plot().View();
  EXPECT_GT(Plot().GetZoomLimit(), shortLimit * 9);
  EXPECT_EQ(running.windowLeft, running.rangeLeft);
  EXPECT_EQ(running.windowRight, Plot().GetZoomLimit());
  OpenGate();
  ASSERT_TRUE(PumpUntilEnd());
  const PlotView& ended = Plot().View();
  EXPECT_EQ(ended.windowLeft, ended.rangeLeft);
  EXPECT_EQ(ended.windowRight, Plot().GetZoomLimit());
  // About 1.18 times the 10 km end, inside the range.
  EXPECT_NEAR(ended.windowRight, std::min(ended.rangeRight, 1180000), 5);
}

// ---- Light on the fibre ------------------------------------------------

// The worker asks the view about the power before the run: a level equal to
// the alarm threshold (-40 dBm) is no light and the run goes on; a tenth of a
// dB above it refuses the run and shows the warning, which the next dark
// reading takes away.
TEST_F(ViewRun, LevelAtTheAlarmThresholdCountsAsNoLight)
{
  struct Case {
    int32_t powerMilli;
    bool measured;
    bool warning;
  };
  engine_.powerResult = 1;
  int traces = 0;
  for (const Case& c : {Case{-40000, true, false}, Case{-39900, false, true}, Case{-60000, true, false}}) {
    SCOPED_TRACE(c.powerMilli);
    engine_.powerMilli = c.powerMilli;
    RunToEnd();
    traces += c.measured ? 1 : 0;
    EXPECT_EQ(Refs().GetRefCount(), traces);
    EXPECT_EQ(view_->GetFbDetectMessage().IsWindowVisible() != FALSE, c.warning);
    EXPECT_EQ(Measurer().IsStoppedByUser(), !c.measured);
  }
}

// ---- The markers on the screen ---------------------------------------------

// Rows of column x where the plot, as the screen shows it, differs from its
// picture under the overlays.
int OverlayRowsAt(CTracePlotCtrl& plot, int x)
{
  CClientDC window(&plot);
  CDC* picture = plot.PictureDC();
  if (picture == nullptr)
    return 0;
  CRect client;
  plot.GetClientRect(&client);
  int rows = 0;
  for (int y = 0; y < client.Height(); ++y)
    if (window.GetPixel(x, y) != picture->GetPixel(x, y))
      ++rows;
  return rows;
}

// Shows the trace view when the document has traces, before the view hears
// of the change, as the start screen does.
class StartScreenStandIn : public CDocumentObserver {
public:
  void OnDocumentChanged(CCEMorvikReflectDoc& document, int32_t) override
  {
    if (document.refsList.GetRefCount() > 0 && !view->IsWindowVisible())
      view->ShowWindow(SW_SHOWNOACTIVATE);
  }
  CWnd* view = nullptr;
};

// Run after run, the first one into a hidden view, with the engine stepping
// on its own: A and B stand over the plot's height each time.
TEST_F(ViewRun, MarkersStandOnTheScreenAfterEveryRun)
{
  StartScreenStandIn startScreen;
  startScreen.view = view_.get();
  document_.RemoveObserver(view_.get());
  document_.AddObserver(&startScreen);
  document_.AddObserver(view_.get());
  view_->ShowWindow(SW_HIDE);
  engine_.dataSteps = {{0, 3}};
  for (int run = 0; run < 6; ++run) {
    SCOPED_TRACE(run);
    RunToEnd();
    ASSERT_TRUE(view_->IsWindowVisible());
    Plot().UpdateWindow();
    CRect client;
    Plot().GetClientRect(&client);
    ASSERT_GT(client.Height(), 40);
    for (int marker : {CTracePlotCtrl::MarkerA, CTracePlotCtrl::MarkerB}) {
      const CMarker& m = *Plot().Markers().GetMarker(marker);
      ASSERT_TRUE(m.shown) << marker;
      ASSERT_GE(m.x, 0) << marker;
      // The label rows and the trace crossing aside, the line covers the column.
      EXPECT_GE(OverlayRowsAt(Plot(), m.x), client.Height() - 40) << marker;
    }
  }
  document_.RemoveObserver(&startScreen);
}

// ---- Zoom mode ----------------------------------------------------------------

// Space held for the hold timer's time in two-point loss with A active
// enters zoom mode; there Right narrows the distances and Up the levels,
// one axis each, and Escape goes back to the markers.
TEST_F(ViewRun, HeldSpaceEntersZoomModeWhereArrowsZoomOneAxis)
{
  RunToEnd();
  ASSERT_EQ(Plot().GetRegime(), 1);
  ASSERT_EQ(Plot().GetActiveMarkerIndex(), CTracePlotCtrl::MarkerA);
  view_->OnSpaceKey();
  ASSERT_TRUE(view_->IsSpaceHeld());
  view_->SendMessage(WM_TIMER, CTraceViewDialog::kSpaceHoldTimer, 0);
  view_->OnKeyUp(VK_SPACE);
  ASSERT_EQ(Plot().GetMarkersMode(), CTracePlotCtrl::ModeZoom);
  const PlotView before = Plot().View();
  view_->OnArrowKey(ArrowRight);
  view_->OnKeyUp(VK_RIGHT);
  const PlotView right = Plot().View();
  EXPECT_LT(right.windowRight - right.windowLeft, before.windowRight - before.windowLeft);
  EXPECT_EQ(right.windowBottom - right.windowTop, before.windowBottom - before.windowTop);
  view_->OnArrowKey(ArrowUp);
  view_->OnKeyUp(VK_UP);
  const PlotView up = Plot().View();
  EXPECT_EQ(up.windowRight - up.windowLeft, right.windowRight - right.windowLeft);
  EXPECT_LT(up.windowBottom - up.windowTop, right.windowBottom - right.windowTop);
  view_->OnEscapeKey();
  EXPECT_EQ(Plot().GetMarkersMode(), CTracePlotCtrl::ModeMarkers);

  // In least squares the same hold only cycles the marker at the release.
  Plot().SetRegime(2);
  const int active = Plot().GetActiveMarkerIndex();
  view_->OnSpaceKey();
  view_->SendMessage(WM_TIMER, CTraceViewDialog::kSpaceHoldTimer, 0);
  EXPECT_EQ(Plot().GetMarkersMode(), CTracePlotCtrl::ModeMarkers);
  view_->OnKeyUp(VK_SPACE);
  EXPECT_NE(Plot().GetActiveMarkerIndex(), active);
  EXPECT_EQ(Plot().GetMarkersMode(), CTracePlotCtrl::ModeMarkers);
}

// With every trace hidden the keys that need a visible trace do nothing; the
// traces key still works on the hidden ones.
TEST_F(ViewRun, SoftKeysWithOnlyHiddenTraces)
{
  RunToEnd();
  Refs().HideRef(0);
  ASSERT_FALSE(Refs().HasVisibleRefs());
  const int mode = Plot().GetMarkersMode();
  for (UINT command : {ID_TV_NEXT_TRACE, ID_TV_TABLE, ID_TV_MARKER_TABLE}) {
    view_->OnSoftKey(command);
    EXPECT_EQ(Plot().GetMarkersMode(), mode) << command;
    EXPECT_FALSE(view_->IsEventsTableShown()) << command;
  }
  // The trace list opens over the hidden trace; closed again at once.
  static HWND listWindow = nullptr;
  static HWND viewWindow = nullptr;
  listWindow = nullptr;
  viewWindow = view_->m_hWnd;
  ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    HWND active = ::GetActiveWindow();
    if (active != nullptr && active != viewWindow) {
      listWindow = active;
      ::PostMessageW(active, WM_COMMAND, IDCANCEL, 0);
    }
  });
  view_->OnSoftKey(ID_TV_TRACES);
  EXPECT_NE(listWindow, nullptr);
  EXPECT_EQ(Refs().GetRefCount(), 1);
  EXPECT_FALSE(Refs().HasVisibleRefs());
}

// The same by the keys, as they come from the keyboard to the window that has
// the focus: after Space shows the active-marker pop-up the arrows still
// reach the view (the pop-up is only a display).
TEST_F(ViewRun, ArrowsStillReachTheViewAfterSpace)
{
  RunToEnd();
  view_->SetFocus();
  PumpUntilIdle();
  InputInjector input;
  input.Key(VK_SPACE);
  PumpUntilIdle();
  ASSERT_EQ(Plot().GetActiveMarkerIndex(), CTracePlotCtrl::MarkerB);
  HWND focus = ::GetFocus();
  EXPECT_TRUE(focus == view_->m_hWnd || focus == Plot().m_hWnd) << "the focus is elsewhere";
  const int32_t before = Plot().Markers().GetMarker(CTracePlotCtrl::MarkerB)->position;
  input.Key(VK_RIGHT);
  PumpUntilIdle();
  EXPECT_GT(Plot().Markers().GetMarker(CTracePlotCtrl::MarkerB)->position, before);

  // Held past the hold timer with A active (B, then A and B, then A):
  // zoom mode, and Right zooms.
  for (int press = 0; press < 2; ++press) {
    input.Key(VK_SPACE);
    PumpUntilIdle();
  }
  ASSERT_EQ(Plot().GetActiveMarkerIndex(), CTracePlotCtrl::MarkerA);
  input.KeyDown(VK_SPACE);
  PumpUntilIdle();
  const ULONGLONG start = GetTickCount64();
  ASSERT_TRUE(PumpUntil([&] { return Plot().GetMarkersMode() == CTracePlotCtrl::ModeZoom; }));
  EXPECT_GE(GetTickCount64() - start, 1900u);
  input.KeyUp(VK_SPACE);
  PumpUntilIdle();
  const int32_t width = Plot().View().windowRight - Plot().View().windowLeft;
  input.Key(VK_RIGHT);
  PumpUntilIdle();
  EXPECT_LT(Plot().View().windowRight - Plot().View().windowLeft, width);
}

// ---- Errors in live mode --------------------------------------------------

// An engine error in live mode: the view initialises the instrument again
// and measures again; the failed run's trace makes way for the new one, which
// draws in its colour. Errors that keep coming end the repetition.
TEST_F(ViewRun, LiveModeMeasuresAgainAfterAnErrorInTheFailedTracesColour)
{
  // The colour of each new trace as it arrives.
  struct ColourRecorder : CDocumentObserver {
    void OnDocumentChanged(CCEMorvikReflectDoc& document, int32_t change) override
    {
      if (change == DocChangeContents && document.refsList.GetRefCount() > 0)
        colours.push_back(document.refsList.GetRef(document.refsList.GetRefCount() - 1).colour);
    }
    std::vector<COLORREF> colours;
  } arrivals;
  document_.AddObserver(&arrivals);
  appConfig_->SetLiveModeMeasEnabled(true);
  engine_.dataSteps = {{0, 3}};
  engine_.failAtStep = {2};
  document_.OnMeasureKey();
  ASSERT_TRUE(
      PumpUntil([this] { return engine_.runs == 2 && Measurer().HasThreadEnded() && !Measurer().IsRunning(); }));
  Measurer().JoinThread();
  PumpUntilIdle();
  ASSERT_EQ(Refs().GetRefCount(), 1);
  const COLORREF colour = Refs().GetRef(0).colour;
  ASSERT_EQ(arrivals.colours.size(), 2u);
  EXPECT_EQ(arrivals.colours[0], colour) << "the repeated run draws in the failed trace's colour";
  EXPECT_EQ(arrivals.colours[1], colour);
  document_.RemoveObserver(&arrivals);
  EXPECT_EQ(Refs().GetRef(0).groupId, Measurer().GetMeasurementNumber());
  EXPECT_FALSE(document_.measuring);
  // A second failing series: after the first run three restarts, no more.
  engine_.runs = 0;
  engine_.failAtStep = {1, 1, 1, 1, 1, 1};
  document_.OnMeasureKey();
  ASSERT_TRUE(PumpUntil([this] {
    return Log().find("Live mode stopped after repeated measurement errors") != std::string::npos;
  })) << Log();
  PumpUntilIdle();
  EXPECT_EQ(engine_.runs, 1 + CLiveModeRestart::kMaxRestartsInRow);
  EXPECT_FALSE(Measurer().IsRunning());
  // The trace of the good run is kept; the failing runs brought none.
  ASSERT_EQ(Refs().GetRefCount(), 1);
  EXPECT_EQ(Refs().GetRef(0).colour, colour);
}

}  // namespace
