// A run on the simulated OTDR: the device manager binds the real engine of
// the staged program folder, the engine reaches the simulated hardware
// through its link library, and the worker measures both units of a
// two-laser unit. The simulator lives in a module of its own, as the
// instrument's drivers do. The received messages and traces are recorded
// in artifacts/brantel_core/two_unit_run.txt. Foreign light on the
// simulated port reaches the live-fibre detector through the same engine.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "InstrumentTest.h"
#include "ToolkitTestSupport.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/ControlVFL.h"
#include "appcore/FbDetectMessage.h"
#include "appcore/LiveFBDetect.h"
#include "appcore/MeasurementModuleBinding.h"
#include "appcore/MeasurementPrompts.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/Ref.h"
#include "appcore/TMeasure.h"
#include "appcore/TMeasureMessagesData.h"
#include "devui/FileSystem.h"
#include "devui/Logging.h"
#include "devui/UnicodeUtils.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "utility/TLogFile.h"
#include "win/volumespace.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTwoLaserUnit =
    "vfl=5\n"
    "laser=1310,-1.5\n"
    "laser=1550,-2\n"
    "unit=MFID=OR-720\nunit=MN=720\nunit=[Unit]\nunit=SN=SIM\nunit=ID=SM/1310/1550\nunit=OMSN=0042\nunit=TL=2\n"
    "unit=[SM1310]\nunit=NW=1310\nunit=AW=1310\nunit=P1=2.0\nunit=Tmax=20000\n"
    "unit=[SM1550]\nunit=NW=1550\nunit=AW=1550\nunit=P1=2.0\nunit=Tmax=20000\n";

// The same unit whose port-light channel reads light in dBm: the reference
// count oPW is eight times the channel's dark reading, and the level offset
// stays at the module's default, the simulator's full scale.
std::string LiveFibreUnit()
{
  std::string text = std::string("channel22=1\n") + kTwoLaserUnit;
  const std::string unitLine = "unit=TL=2\n";
  text.insert(text.find(unitLine) + unitLine.size(), "unit=oPW=8\n");
  return text;
}

const std::map<UINT, const char*>& MessageNames()
{
  static const std::map<UINT, const char*> names = {
      {WM_MEAS_STARTED, "started"}, {WM_MEAS_ERROR, "error"},      {WM_MEAS_FINISHED, "finished"},
      {WM_MEAS_NEW_TRACE, "new"},   {WM_MEAS_TRACE_UPDATE, "upd"}, {WM_MEAS_COMPLETED, "completed"},
      {WM_MEAS_RAW_DATA, "raw"},    {WM_MEAS_LIVE_FIBER, "live"},  {WM_MEAS_STEP_STATE, "step"}};
  return names;
}

// The windows' side: every message in order, the traces kept.
class RunRecorder {
public:
  RunRecorder()
  {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &RunRecorder::Proc;
    wc.lpszClassName = u"SimulatedRunRecorder";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, u"SimulatedRunRecorder", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~RunRecorder() { DestroyWindow(window); }

  // Sent messages by short name, a unit's repeated steps and the step
  // states folded.
  std::string Sequence() const
  {
    std::string text;
    std::string last;
    for (const std::string& name : names) {
      // After a unit's first trace its further steps are "raw upd" again
      // and again: shown once.
      if (name == "step" || (name == "upd" && last == "upd") || (name == "raw" && (last == "new" || last == "upd")))
        continue;
      text += (text.empty() ? "" : " ") + name;
      last = name;
    }
    return text;
  }

  HWND window = nullptr;
  std::vector<std::string> names;
  std::vector<std::unique_ptr<CRef>> traces;
  std::vector<std::unique_ptr<TSorData>> updates;
  std::vector<LPARAM> errors;

private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
  {
    auto* self = reinterpret_cast<RunRecorder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    const auto name = MessageNames().find(message);
    if (self == nullptr || name == MessageNames().end())
      return DefWindowProcW(hwnd, message, wParam, lParam);
    self->names.push_back(name->second);
    switch (message) {
    case WM_MEAS_NEW_TRACE: {
      std::unique_ptr<TMeasureMessagesData> data(reinterpret_cast<TMeasureMessagesData*>(wParam));
      self->traces.push_back(data->TakeRef());
      return 0;
    }
    case WM_MEAS_TRACE_UPDATE: {
      std::unique_ptr<TMeasureMessagesData> data(reinterpret_cast<TMeasureMessagesData*>(wParam));
      self->updates.push_back(data->TakeSorData());
      return 0;
    }
    case WM_MEAS_ERROR:
      self->errors.push_back(lParam);
      return 0;
    case WM_MEAS_FINISHED:
      return 1;
    default:
      return 0;  // no live fibre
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
  void SaveView() override {}
  void AutoSaveMeasuredTraces() override { ++autoSaved; }
  int autoSaved = 0;
};

class SimulatedRun : public InstrumentTest {
protected:
  void SetUp() override
  {
    InstrumentTest::SetUp();
    StageEngine();
    WriteProgramFile("etc_gui/opm.ini",
                     "[LightSource]\nLsLasersNum=2\nLsLaserId0=1\nLsLaserWaveLength0="
                     "1310\nLsLaserId1=5\nLsLaserWaveLength1=650\n");
    ASSERT_NO_FATAL_FAILURE(LoadSimulator(SIMULATED_OTDR_MODULE, kTwoLaserUnit));
    registerDevice_ = reinterpret_cast<int32_t (*)(const char*)>(GetProcAddress(simulator_, "SimulatedOtdrRegister"));
    setForeignLight_ =
        reinterpret_cast<int32_t (*)(double)>(GetProcAddress(simulator_, "SimulatedOtdrSetForeignLight"));
    clearForeignLight_ = reinterpret_cast<void (*)()>(GetProcAddress(simulator_, "SimulatedOtdrClearForeignLight"));
    lightSource_ = reinterpret_cast<int32_t (*)()>(GetProcAddress(simulator_, "SimulatedOtdrLightSource"));
    vflOn_ = reinterpret_cast<int32_t (*)()>(GetProcAddress(simulator_, "SimulatedOtdrVflOn"));

    ASSERT_NO_FATAL_FAILURE(LoadLanguage(UI_LIBRARY_RU));
    // The engine reaches the port through the local link library.
    appStore_->SetString(u"ID_DLL", u"link_local.dll");
    OpenLog();
    ShareFileSystem();
    SetApplicationMeasurementView(&view_);
    SetApplicationVersionString(u"2.0.1");
    CreateManager();
    WireMeasurer(recorder_.window);
    GetMeasurementPrompts().askYesNo = [](const CString&) { return true; };
    GetMeasurementPrompts().showMessage = [this](UINT id) { messages_.push_back(id); };
    GetMeasurementPrompts().showText = [this](const CString& text) { texts_.push_back(text); };
    win::SetVolumeSpace(u"\\Hard Disk", 8ull << 30, 5ull << 30);
    catcher_.emplace();
  }
  void TearDown() override
  {
    catcher_.reset();
    InstrumentTest::TearDown();
  }
  bool PumpUntilEnd(TMeasure& measure)
  {
    const ULONGLONG start = GetTickCount64();
    while (GetTickCount64() - start < 240000) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
      if (measure.HasThreadEnded() && !measure.IsRunning()) {
        measure.JoinThread();
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
          DispatchMessageW(&msg);
        return true;
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return false;
  }
  void Record(const fs::path& file) const
  {
    std::ofstream out(file);
    out << "messages: " << recorder_.Sequence() << "\n";
    for (const auto& ref : recorder_.traces)
      out << "trace " << WideToUtf8String(ref->GetName().GetString()) << ": NW " << ref->Data->GeneralParameters->NW
          << ", " << ref->Data->KeyEvents->TNKE << " events\n";
    for (const auto& update : recorder_.updates)
      out << "update NW " << update->GeneralParameters->NW << ": " << update->KeyEvents->TNKE << " events, UO "
          << update->GeneralParameters->UO << "\n";
  }

  int32_t (*lightSource_)() = nullptr;
  int32_t (*vflOn_)() = nullptr;
  int32_t (*registerDevice_)(const char*) = nullptr;
  int32_t (*setForeignLight_)(double) = nullptr;
  void (*clearForeignLight_)() = nullptr;
  FixtureView view_;
  RunRecorder recorder_;
  std::vector<UINT> messages_;
  std::vector<CString> texts_;
  std::optional<ScopedFatalAssertionCatcher> catcher_;
};

TEST_F(SimulatedRun, BothUnitsAreMeasuredAndAnalysed)
{
  manager_->Initialize();
  ASSERT_TRUE(manager_->initialized) << Log();
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(texts_.empty());
  manager_->GetLiveFiberDetector()->StopAndJoin();
  TMeasure& measure = *manager_->GetMeasurer();
  ASSERT_EQ(measure.GetOnBoardUnitsNum(), 2);
  EXPECT_EQ(measure.GetOnBoardUnitName(0), CString(u"SM1310"));
  // Both lasers chosen, as the measurement parameters set them.
  for (int32_t unit = 0; unit < 2; ++unit) {
    measure.SelectUnit(unit);
    EXPECT_FALSE(measure.IsUnitEnabled()) << unit;
    int32_t parameter = 15;
    int32_t chosen = 1;
    ModuleDll->ServiceFunction(705, &parameter, &chosen);
    measure.ApplyParameters();
    EXPECT_TRUE(measure.IsUnitEnabled()) << unit;
  }
  measure.SelectUnit(0);
  EXPECT_TRUE(measure.IsUnitEnabled());

  measure.Start();
  ASSERT_TRUE(PumpUntilEnd(measure));
  const fs::path artifacts = ArtifactsDir().parent_path() / "brantel_core";
  fs::create_directories(artifacts);
  Record(artifacts / "two_unit_run.txt");
  EXPECT_TRUE(recorder_.errors.empty()) << recorder_.Sequence() << "\n" << Log();
  // The fibre is checked before the unit search and before each unit.
  EXPECT_EQ(recorder_.Sequence(), "live live started live raw new upd live raw new upd finished completed");
  ASSERT_EQ(recorder_.traces.size(), 2u);
  EXPECT_EQ(recorder_.traces[0]->Data->GeneralParameters->NW, 1310);
  EXPECT_EQ(recorder_.traces[1]->Data->GeneralParameters->NW, 1550);
  for (const auto& ref : recorder_.traces) {
    // Analysed by the engine: the fibre's start and end at least.
    EXPECT_GE(ref->Data->KeyEvents->TNKE, 2);
    // The program's version, followed by what the analysis adds.
    EXPECT_EQ(std::string(ref->Data->SupplierParameters->SR.c_str()).rfind("2.0.1", 0), 0u);
    EXPECT_EQ(ref->groupId, measure.GetMeasurementNumber());
  }
  EXPECT_EQ(view_.autoSaved, 1);
  EXPECT_TRUE(fs::exists(machine_->Root() / "Hard Disk" / "Software" / "measA.sor"));
}

TEST_F(SimulatedRun, TheVflSwitchesTheSimulatedVisibleLaser)
{
  manager_->Initialize();
  ASSERT_TRUE(manager_->initialized) << Log();
  manager_->GetLiveFiberDetector()->StopAndJoin();
  ControlVFL& vfl = *manager_->GetLightSourceControl();
  ASSERT_EQ(vfl.GetVflIndex(), 1);
  vfl.VflOn();
  EXPECT_TRUE(vfl.IsVflOn());
  EXPECT_EQ(lightSource_(), 5);
  EXPECT_EQ(vflOn_(), 1);
  vfl.VflOff();
  EXPECT_EQ(vflOn_(), 0);
  EXPECT_EQ(lightSource_(), 0);
}

// Stands in for the trace view's part: a reading above the warning
// threshold shows the warning with its bar, any other hides it. Each
// reading sets the light the next one is to see, while the detector waits
// for the answer.
class WarningWatcher : public CWnd {
public:
  struct Seen {
    double power;
    bool shown;
    int bar;
  };
  WarningWatcher(LiveFBDetect& detector, std::vector<std::optional<double>> next,
                 std::function<void(std::optional<double>)> setLight)
      : detector_(detector), next_(std::move(next)), setLight_(std::move(setLight))
  {
    CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0);
    warning.SetDetector(&detector);
    warning.Create(IDD_FB_DETECT_MESSAGE, this);
  }
  ~WarningWatcher() override
  {
    warning.DestroyWindow();
    DestroyWindow();
  }
  GFBDetectMessage warning{this};
  std::vector<Seen> seen;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message != WM_LIVE_FIBER_READING)
      return CWnd::WindowProc(message, wParam, lParam);
    const double power = *reinterpret_cast<const double*>(wParam);
    const bool live = power > detector_.warningThreshold * 0.001;
    if (live) {
      warning.ShowWindow(SW_SHOW);
      warning.UpdateProgress(power);
    } else {
      warning.ShowWindow(SW_HIDE);
    }
    seen.push_back({power, warning.IsWindowVisible() != FALSE, warning.GetProgressPosition()});
    if (seen.size() <= next_.size())
      setLight_(next_[seen.size() - 1]);
    return 0;
  }

private:
  LiveFBDetect& detector_;
  std::vector<std::optional<double>> next_;
  std::function<void(std::optional<double>)> setLight_;
};

TEST_F(SimulatedRun, ForeignLightOnThePortRaisesTheWarningUntilItGoes)
{
  ASSERT_NE(setForeignLight_, nullptr);
  ASSERT_NE(clearForeignLight_, nullptr);
  ASSERT_EQ(registerDevice_(LiveFibreUnit().c_str()), 1);
  ASSERT_EQ(setForeignLight_(-25.0), 1);
  std::unique_ptr<WarningWatcher> watcher;
  manager_->wireDetector = [&](LiveFBDetect& detector) {
    watcher = std::make_unique<WarningWatcher>(detector,
                                               std::vector<std::optional<double>>{-39.9, std::nullopt, std::nullopt},
                                               [this](std::optional<double> dBm) {
                                                 if (dBm)
                                                   setForeignLight_(*dBm);
                                                 else
                                                   clearForeignLight_();
                                               });
    detector.readingSource.AddReceiver(watcher->GetSafeHwnd());
  };
  manager_->Initialize();
  ASSERT_TRUE(manager_->initialized) << Log();
  ASSERT_TRUE(watcher);
  const ULONGLONG start = GetTickCount64();
  while (watcher->seen.size() < 3 && GetTickCount64() - start < 120000) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  manager_->GetLiveFiberDetector()->StopAndJoin();
  ASSERT_GE(watcher->seen.size(), 3u) << Log();
  // -25 dBm: half the scale from -40 to -10; just above -40: an empty bar.
  EXPECT_NEAR(watcher->seen[0].power, -25.0, 0.01);
  EXPECT_TRUE(watcher->seen[0].shown);
  EXPECT_EQ(watcher->seen[0].bar, 50);
  EXPECT_NEAR(watcher->seen[1].power, -39.9, 0.01);
  EXPECT_TRUE(watcher->seen[1].shown);
  EXPECT_EQ(watcher->seen[1].bar, 0);
  // The light gone: the dark channel reads far below the threshold.
  EXPECT_LT(watcher->seen[2].power, -60.0);
  EXPECT_FALSE(watcher->seen[2].shown);
  for (size_t i = 3; i < watcher->seen.size(); ++i)
    EXPECT_FALSE(watcher->seen[i].shown) << i;
}

}  // namespace
