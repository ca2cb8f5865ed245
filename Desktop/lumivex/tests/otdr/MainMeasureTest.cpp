// The main window's measurement and device commands against the simulated
// instrument behind "COM3" and the simulated measurement module: connect,
// starts and stops, the switch from live to averaging, the laser sequence,
// disconnecting while measuring, the automatic choice of settings, and the
// temperature switches.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "MainMeasureFixture.h"
#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Prgrsbar/TQProgressBar.h"
#include "Refbox/TRefBox.h"
#include "Sd_child/TfrmChild.h"
#include "Sd_main/TfrmMain.h"
#include "Sd_otdr/TMeasPrmSetup.h"
#include "Sd_otdr/TfrmConnection.h"
#include "SerialInstrument.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TModuleDll.h"
#include "Vcl_util/TModules.h"
#include "Vcl_util/TOTDR.h"
#include "analysis/TTH.h"
#include "otdr_unit/TArrayParameters.h"
#include "sor/SorDistance.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "standin/path.h"
#include "thermomon/ThermoIni.h"
#include "vcl/RxCtrls.h"
#include "vcl/TApplication.h"
#include "vcl/TThread.h"
#include "win/TempMachine.h"
#include "win/objbase.h"
#include "win/registry.h"
#include "win/serial.h"
#include "win/user.h"

extern const char STAGED_DESKTOP_HIVE[];

using namespace vcl;

namespace {

TEST_F(MainMeasure, ConnectFillsThePageWritesTheFirstLaserAndPollsPowerOnlyWhenTheModuleAnswers)
{
  EXPECT_FALSE(main->IsConnected());
  main->MeasStartUpdate(nullptr);
  EXPECT_FALSE(main->FindAction("actMeasAverStart")->Enabled());
  EXPECT_FALSE(main->FindAction("actMeasFastStart")->Enabled());

  struct Case {
    const char* switches;
    bool polling;
  };
  for (const Case c : {Case{"", true}, Case{"refuse=15\r\n", false}}) {
    Switches(c.switches);
    ASSERT_TRUE(main->ConnectDevice()) << c.switches;
    EXPECT_TRUE(main->IsConnected());
    EXPECT_EQ(main->PowerPolling(), c.polling) << c.switches;
    EXPECT_NE(Read("etc/meas.ini").find("WL=1310"), std::string::npos);
    ASSERT_NE(main->MeasPrmPage(), nullptr);
    EXPECT_EQ(main->MeasPrmPage()->LaserCount(), 2);
    EXPECT_FALSE(main->StatusBar()->Panels()->Items(0)->Text().IsEmpty());
    main->MeasStartUpdate(nullptr);
    EXPECT_TRUE(main->FindAction("actMeasAverStart")->Enabled());
    EXPECT_TRUE(main->FindAction("actMeasFastStart")->Enabled());
    // A preset that measures live only keeps "Start (Average)" off.
    main->MeasSettings()->flFast = 1;
    main->MeasStartUpdate(nullptr);
    EXPECT_FALSE(main->FindAction("actMeasAverStart")->Enabled());
    EXPECT_TRUE(main->FindAction("actMeasFastStart")->Enabled());
  }
  // The "-m" message connects only while not connected.
  const int shown = connectionWindows;
  SendMessageW(main->Handle(), WM_USER + 35, 0, 0);
  EXPECT_EQ(connectionWindows, shown);
  Execute("actConnectToDevice");
  EXPECT_FALSE(main->IsConnected());
  EXPECT_FALSE(main->PowerPolling());
  EXPECT_TRUE(main->StatusBar()->Panels()->Items(0)->Text().IsEmpty());
  SendMessageW(main->Handle(), WM_USER + 35, 0, 0);
  EXPECT_EQ(connectionWindows, shown + 1);
  EXPECT_TRUE(main->IsConnected());
}

TEST_F(MainMeasure, EnterStartsLiveEnterAgainSwitchesToAveragingOnTheSameTraceEscStops)
{
  Switches("steps=400\r\nstep_ms=20\r\n");
  ASSERT_TRUE(main->ConnectDevice());
  main->MeasProxyUpdate(nullptr);
  EXPECT_EQ(main->FindAction("actMeasFastStart")->ShortCut(), VK_RETURN);
  Execute("actMeasFastStart");
  ASSERT_TRUE(WaitUntil([this] { return main->IsMeasuring(); }));
  EXPECT_EQ(main->Instrument()->Averaging, 0);
  main->MeasProxyUpdate(nullptr);
  // While live: Enter belongs to "Start (Average)", which stays enabled.
  EXPECT_EQ(main->FindAction("actMeasAverStart")->ShortCut(), VK_RETURN);
  EXPECT_EQ(main->FindAction("actMeasFastStart")->ShortCut(), 0);
  EXPECT_TRUE(main->FindAction("actMeasAverStart")->Enabled());
  EXPECT_FALSE(main->FindAction("actMeasFastStart")->Enabled());
  ASSERT_EQ(main->MDIChildCount(), 1);
  TfrmChild* window = Window(0);
  ASSERT_EQ(window->RefList()->Count(), 1);

  Execute("actMeasAverStart");
  ASSERT_TRUE(WaitUntil([this] { return main->IsMeasuring(); }));
  EXPECT_EQ(main->Instrument()->Averaging, 1);
  EXPECT_EQ(main->MDIChildCount(), 1);
  EXPECT_EQ(window->RefList()->Count(), 1);
  EXPECT_EQ(window->RefList()->Items(0)->Data->KeyEvents->TNKE, 0);
  main->MeasProxyUpdate(nullptr);
  EXPECT_FALSE(main->FindAction("actMeasAverStart")->Enabled());
  EXPECT_TRUE(main->FindAction("actMeasStop")->Enabled());
  Execute("actMeasStop");
  EXPECT_TRUE(Idle());
  EXPECT_FALSE(main->IsMeasuring());
  EXPECT_EQ(TraceNames(window), std::vector<std::string>{"meas01.sor"});
}

TEST_F(MainMeasure, TwoLasersGoIntoOneWindowByWavelengthAndAStopInTheSecondEndsTheSequence)
{
  Switches("steps=30\r\nstep_ms=20\r\n");
  ASSERT_TRUE(main->ConnectDevice());
  Execute("cbxLaser2");
  ASSERT_EQ(main->MeasPrmPage()->SelectedCount(), 2);
  Execute("actMeasAverStart");
  EXPECT_TRUE(Idle());
  ASSERT_EQ(main->MDIChildCount(), 1);
  EXPECT_EQ(TraceNames(Window(0)), (std::vector<std::string>{"meas01_1310.sor", "meas01_1550.sor"}));
  EXPECT_EQ(main->WavelengthStepIndex(), 0);
  EXPECT_NE(Read("etc/meas.ini").find("WL=1310"), std::string::npos);

  // Stopped while the second laser measures: its trace ends there, both
  // take their names, nothing further starts, the first laser is chosen.
  Switches("steps=400\r\nstep_ms=20\r\n");
  Execute("actMeasAverStart");
  ASSERT_EQ(main->MDIChildCount(), 2);
  TfrmChild* second = main->MeasuringWindow();
  // The second laser's trace has had its first update (its wavelength).
  ASSERT_TRUE(WaitUntil([second] {
    return second->RefList()->Count() == 2 && second->RefList()->Items(1)->Data->GeneralParameters->NW == 1550;
  }));
  ASSERT_TRUE(WaitUntil([this] { return main->IsMeasuring(); }));
  Execute("actMeasStop");
  EXPECT_TRUE(Idle());
  EXPECT_EQ(TraceNames(second), (std::vector<std::string>{"meas02_1310.sor", "meas02_1550.sor"}));
  EXPECT_EQ(main->WavelengthStepIndex(), 0);
  EXPECT_FALSE(main->StopRequested());
  EXPECT_NE(Read("etc/meas.ini").find("WL=1310"), std::string::npos);
}

TEST_F(MainMeasure, AutoModeProbesChoosesTheSettingsWritesThemAndThenMeasures)
{
  ASSERT_NO_FATAL_FAILURE(ConnectInAutoMode(AUTO_MODULE));
  Execute("actMeasAverStart");
  EXPECT_TRUE(Idle());
  // The probe was analysed and kept; the simulated link ends at 6 km:
  // r 9.6 gives 10 km and 4 s, r/2 4.8 gives 30 ns.
  EXPECT_TRUE(std::filesystem::exists(program_ / "share/auto0.sor"));
  EXPECT_FALSE(std::filesystem::exists(program_ / "share/auto1.sor"));
  EXPECT_EQ(::Modules->AutoRange(), 10);
  EXPECT_EQ(::Modules->AutoPulse(), 30);
  EXPECT_EQ(::Modules->AutoAverTime(), 4);
  // The probe ran on the probe settings written for the long wavelength.
  TSorData probe;
  {
    TSorFile file("rb", (program_ / "share/auto0.sor").string().c_str());
    ASSERT_EQ(file.GetStatus(), SorStatusOk);
    probe.Read(file);
  }
  EXPECT_EQ(probe.GeneralParameters->NW, 1550);
  EXPECT_GE(probe.KeyEvents->Events.Count(), 2);
  // Then the real measurement, analysed, in one window.
  ASSERT_EQ(main->MDIChildCount(), 1);
  ASSERT_EQ(Window(0)->RefList()->Count(), 1);
  const TSorData* measured = Window(0)->RefList()->Items(0)->Data.get();
  EXPECT_GT(measured->DataPoints->GetPointsCount(), 0);
  EXPECT_GE(measured->KeyEvents->Events.Count(), 2);

  // Back in manual mode the choice is forgotten.
  main->FindAction("actMeasPrmAuto")->SetChecked(false);
  main->MeasPrmPage()->AutoChange();
  Execute("actMeasAverStart");
  EXPECT_TRUE(Idle());
  EXPECT_EQ(::Modules->AutoRange(), -1.0);

  // A live start in Auto mode measures at once, without a probe.
  main->FindAction("actMeasPrmAuto")->SetChecked(true);
  main->MeasPrmPage()->AutoChange();
  std::filesystem::remove(program_ / "share/auto0.sor");
  Switches("steps=400\r\nstep_ms=20\r\n");
  Execute("actMeasFastStart");
  ASSERT_TRUE(WaitUntil([this] { return main->IsMeasuring(); }));
  Execute("actMeasStop");
  EXPECT_TRUE(Idle());
  EXPECT_FALSE(std::filesystem::exists(program_ / "share/auto0.sor"));

  // The analysed traces hold the module's objects: they go before the
  // module does.
  for (int i = main->MDIChildCount() - 1; i >= 0; --i) {
    Window(i)->SetModified(false);
    Window(i)->Close();
  }
  EXPECT_TRUE(WaitUntil([this] { return main->MDIChildCount() == 0; }));
}

TEST_F(MainMeasure, AManualMeasurementShowsTheLinkAndWithAnalysisOnItsEvents)
{
  // The simulated link: a connector at 2 km, a splice at 4.5 km, the end at 6 km.
  std::filesystem::copy_file(AUTO_MODULE, program_ / "lib/auto.so");
  ASSERT_TRUE(::Modules->Loader()->LoadAuto(u"auto.dll"));
  Switches("steps=2\r\nstep_ms=5\r\n");
  ASSERT_TRUE(main->ConnectDevice());
  // The user's loss threshold of 0.050 dB makes the 0.15 dB splice an event.
  main->AnalysisThresholds()->THLoss = 0.05;
  struct Case {
    bool analysisToNew;  // Settings: "Apply analysis to new traces"
    std::vector<double> km;
  };
  const Case cases[] = {
      {false, {0.0, 6.0}},  // the link's start and end only
      {true, {0.0, 2.0, 4.5, 6.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.analysisToNew);
    TCustomAction* check = main->FindAction("actApplyAnalysisToNew");
    if (check->Checked() != c.analysisToNew)
      check->Execute();
    ASSERT_EQ(check->Checked(), c.analysisToNew);
    Execute("actMeasAverStart");
    EXPECT_TRUE(Idle());
    const TSorData& measured = *main->MeasuringWindow()->RefList()->Items(0)->Data;
    const auto& events = measured.KeyEvents->Events;
    ASSERT_EQ(events.Count(), static_cast<int>(c.km.size()));
    for (size_t i = 0; i < c.km.size(); ++i)
      EXPECT_NEAR(measured.TimeToDistance(events.At(static_cast<int>(i))->EPT), c.km[i], 0.02) << i;
  }
  // The preference is the user's: it is kept for the next start.
  EXPECT_NE(Read("etc_gui/ref_user.ini").find("DoAuto=1"), std::string::npos);
  for (int i = main->MDIChildCount() - 1; i >= 0; --i) {
    Window(i)->SetModified(false);
    Window(i)->Close();
  }
  EXPECT_TRUE(WaitUntil([this] { return main->MDIChildCount() == 0; }));
}

TEST_F(MainMeasure, DisconnectQuickStopsAndAClosedWindowIsNotMeasuredInto)
{
  Switches("steps=400\r\nstep_ms=20\r\n");
  ASSERT_TRUE(main->ConnectDevice());
  Execute("actMeasFastStart");
  ASSERT_TRUE(WaitUntil([this] { return main->IsMeasuring(); }));
  // The button is off while measuring; the command itself quick-stops first.
  main->actConnectToDeviceUpdate(nullptr);
  EXPECT_FALSE(main->FindAction("actConnectToDevice")->Enabled());
  main->ConnectToDevice(nullptr);
  EXPECT_FALSE(main->IsConnected());
  EXPECT_FALSE(main->IsMeasuring());
  EXPECT_FALSE(main->MeasurementRunning());

  ASSERT_TRUE(main->ConnectDevice());
  Switches("steps=5\r\nstep_ms=10\r\n");
  ASSERT_EQ(main->MDIChildCount(), 1);
  TfrmChild* first = Window(0);
  first->SetModified(false);
  first->Close();
  Application->ProcessMessages();
  ASSERT_TRUE(WaitUntil([this] { return main->MDIChildCount() == 0; }));
  EXPECT_EQ(main->MeasuringWindow(), nullptr);
  Execute("actMeasAverStart");
  EXPECT_TRUE(Idle());
  ASSERT_EQ(main->MDIChildCount(), 1);
  EXPECT_EQ(TraceNames(Window(0)), std::vector<std::string>{"meas02.sor"});
}

TEST_F(MainMeasure, ThresholdsShownOnlyWhenOnAndVisibleAndTheFilterSwitchIsWrittenAtOnce)
{
  Write("etc_gui/Thermo.ini",
        "[THRESHOLDS]\r\nisTH1=1\r\nisVisible1=1\r\nTH1=45500\r\nisTH2=1\r\nisVisible2=0\r\nTH2=60000\r\n"
        "isTH3=0\r\nisVisible3=1\r\nTH3=70000\r\n");
  main->ReadThermoThresholds();
  EXPECT_DOUBLE_EQ(main->ThermoThresholds[0], -45.5);
  EXPECT_DOUBLE_EQ(main->ThermoThresholds[1], -999.99);
  EXPECT_DOUBLE_EQ(main->ThermoThresholds[2], -999.99);

  TCustomAction* filter = main->FindAction("actThermoAutoFilter");
  ASSERT_NE(filter, nullptr);
  filter->Execute();
  EXPECT_NE(Read("etc_gui/Thermo.ini").find("Filter=1"), std::string::npos);
  filter->Execute();
  EXPECT_NE(Read("etc_gui/Thermo.ini").find("Filter=0"), std::string::npos);
  // The thresholds stay in the file beside it.
  EXPECT_NE(Read("etc_gui/Thermo.ini").find("TH1=45500"), std::string::npos);

  TCustomAction* tip = main->FindAction("actShowMaxTemperatureTip");
  ASSERT_TRUE(tip->Checked());
  tip->Execute();
  EXPECT_EQ(main->Preferences().ShowMaxTemperatureTip, 0);
  tip->Execute();
  SendMessageW(main->Handle(), WM_USER + 33, 0, 0);
  EXPECT_EQ(main->Preferences().ShowMaxTemperatureTip, 0);
}

// Every sign-in window that comes up is counted and closed at once: the
// cloud's sign-in is the first thing the upload offer shows.
class SignInWindows {
public:
  SignInWindows()
  {
    current_ = this;
    hook_ = SetWindowsHookExW(WH_CBT, &SignInWindows::Hook, nullptr, GetCurrentThreadId());
  }
  ~SignInWindows()
  {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  SignInWindows(const SignInWindows&) = delete;
  SignInWindows& operator=(const SignInWindows&) = delete;
  int Count() const { return static_cast<int>(seen_.size()); }

private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
  {
    if (code == HCBT_ACTIVATE && current_ != nullptr) {
      auto* window = reinterpret_cast<HWND>(wParam);
      WCHAR caption[128] = {};
      GetWindowTextW(window, caption, 128);
      if (std::u16string_view(caption) == u"Log in to Lumivex Cloud" && current_->seen_.insert(window).second)
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    return CallNextHookEx(current_ != nullptr ? current_->hook_ : nullptr, code, wParam, lParam);
  }

  static SignInWindows* current_;
  HHOOK hook_ = nullptr;
  std::set<HWND> seen_;
};

SignInWindows* SignInWindows::current_ = nullptr;

TEST_F(MainMeasure, UploadIsOfferedForEachLaserOnlyWithThePreference)
{
  Registry(true);
  Switches("steps=5\r\nstep_ms=10\r\n");
  ASSERT_TRUE(main->ConnectDevice());
  Execute("cbxLaser2");
  ASSERT_EQ(main->MeasPrmPage()->SelectedCount(), 2);
  struct Case {
    int preference;
    int offers;
  };
  for (const Case c : {Case{0, 0}, Case{1, 2}}) {
    SCOPED_TRACE(c.preference);
    main->Preferences().UploadAfterMeasurement = c.preference;
    SignInWindows signIn;
    Execute("actMeasAverStart");
    EXPECT_TRUE(Idle());
    EXPECT_EQ(signIn.Count(), c.offers);
  }
  // Both sequences measured both lasers.
  ASSERT_EQ(main->MDIChildCount(), 2);
  EXPECT_EQ(TraceNames(main->MeasuringWindow()), (std::vector<std::string>{"meas02_1310.sor", "meas02_1550.sor"}));
}

// The trace's range (km) and pulse (ns) as its file states them.
double RangeKm(const TSorData& trace)
{
  return SorDistance::KmOfTimeLightAfter(trace.FixedParameters->AR - trace.GeneralParameters->UO,
                                         SorDistance::GroupIndex(trace.FixedParameters->GI));
}

double MeasKey(const std::string& ini, const std::string& key)
{
  const size_t at = ini.find("\n" + key + "=");
  return at == std::string::npos ? -1 : std::atof(ini.c_str() + at + key.size() + 2);
}

TEST_F(MainMeasure, TheTraceHasTheRangeAndPulseThePageChose)
{
  Switches("steps=2\r\nstep_ms=5\r\n");
  ASSERT_TRUE(main->ConnectDevice());
  auto* lmax = dynamic_cast<TComboBox*>(main->ValueControl("cbxLmax"));
  auto* pulse = dynamic_cast<TComboBox*>(main->ValueControl("cbxPulse"));
  ASSERT_NE(lmax, nullptr);
  ASSERT_NE(pulse, nullptr);
  ASSERT_GE(lmax->Items()->Count(), 3);
  ASSERT_GE(pulse->Items()->Count(), 3);
  for (int i : {0, 2}) {
    SCOPED_TRACE(i);
    lmax->SetItemIndex(i);
    if (lmax->OnChange)
      lmax->OnChange(lmax);
    pulse->SetItemIndex(i);
    if (pulse->OnChange)
      pulse->OnChange(pulse);
    Execute("actMeasAverStart");
    EXPECT_TRUE(Idle());
    const std::string parameters = Read("etc/meas.ini");
    const double km = MeasKey(parameters, "Lmax");
    const double ns = MeasKey(parameters, "Pulse(nS)");
    ASSERT_GT(km, 0);
    ASSERT_GT(ns, 0);
    const TSorData& measured = *main->MeasuringWindow()->RefList()->Items(0)->Data;
    EXPECT_NEAR(RangeKm(measured), km, km * 0.01);
    EXPECT_EQ(measured.FixedParameters->TPW > 0 ? measured.FixedParameters->PWU[0] : 0, static_cast<int>(ns));
  }
}

TEST_F(MainMeasure, TheIndexAndBackscatterBoxesHoldTheirDecimalsAndSteps)
{
  ASSERT_TRUE(main->ConnectDevice());
  auto* ri = dynamic_cast<TRxSpinEdit*>(main->ValueControl("EditGI"));
  auto* bc = dynamic_cast<TRxSpinEdit*>(main->ValueControl("EditBC"));
  ASSERT_NE(ri, nullptr);
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(ri->Text(), u"1.46800");
  EXPECT_DOUBLE_EQ(ri->Value(), 1.468);
  EXPECT_EQ(bc->Text(), u"-80.0");
  ri->UpClick();
  bc->DownClick();
  EXPECT_EQ(ri->Text(), u"1.46801");
  EXPECT_EQ(bc->Text(), u"-80.1");
  // What the boxes show is what the measurement's parameter file gets.
  Switches("steps=1\r\nstep_ms=5\r\n");
  Execute("actMeasAverStart");
  EXPECT_TRUE(Idle());
  const std::string parameters = Read("etc/meas.ini");
  EXPECT_NEAR(MeasKey(parameters, "GI"), 1.46801, 1e-9);
  EXPECT_NEAR(MeasKey(parameters, "BC"), -80.1, 1e-9);
}

TEST_F(MainMeasure, TheStatusBarShowsTheMeasurementsBarWhileItRuns)
{
  Switches("steps=400\r\nstep_ms=20\r\n");
  ASSERT_TRUE(main->ConnectDevice());
  // The connection state, the picture, the bar and the hints.
  ASSERT_EQ(main->StatusBar()->Panels()->Count(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(main->StatusBar()->Panels()->Items(i)->Width(), (std::array<int, 4>{300, 21, 75, 50}[i])) << i;
  TQProgressBar* bar = main->StatusProgressBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->Visible());
  // The measuring picture: image 37 of the form's list, over the second
  // panel, hidden until a measurement runs.
  TImage* picture = main->StatusImage();
  ASSERT_NE(picture, nullptr);
  EXPECT_FALSE(picture->Visible());
  EXPECT_TRUE(picture->Transparent());
  ASSERT_NE(main->ImageList, nullptr);
  ASSERT_EQ(main->ImageList->Count(), 38);
  TBitmap expected;
  ASSERT_TRUE(main->ImageList->GetBitmap(37, &expected));
  TBitmap* shown = picture->Picture()->Bitmap();
  ASSERT_EQ(shown->Width(), 16);
  int drawn = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(shown->Canvas()->Pixels(x, y), expected.Canvas()->Pixels(x, y)) << x << "," << y;
      drawn += expected.Canvas()->Pixels(x, y) == clNavy ? 1 : 0;
    }
  EXPECT_GT(drawn, 10);
  const TRect picturePanel = main->StatusBar()->PanelRect(1);
  EXPECT_EQ(picture->Left(), 302);
  EXPECT_EQ(picture->Top(), 2);
  EXPECT_EQ(picture->Width(), 17);
  EXPECT_EQ(picture->Height(), main->StatusBar()->ClientHeight());
  EXPECT_LE(picture->Left() + picture->Width(), picturePanel.Right);
  Execute("actMeasAverStart");
  ASSERT_TRUE(WaitUntil([bar] { return bar->Visible() && bar->Position() >= 2; }));
  EXPECT_TRUE(picture->Visible());
  // A counted measurement: its steps, the count written on the bar.
  EXPECT_EQ(bar->Max(), 400);
  EXPECT_TRUE(bar->ShowText());
  // Over the third panel of the status bar.
  const TRect panel = main->StatusBar()->PanelRect(2);
  EXPECT_GE(bar->Left(), panel.Left);
  EXPECT_LE(bar->Left() + bar->Width(), panel.Right);
  Execute("actMeasStop");
  EXPECT_TRUE(Idle());
  EXPECT_FALSE(bar->Visible());
  EXPECT_FALSE(picture->Visible());
}

TEST_F(MainMeasure, ANewMeasurementTakesOverThePreviousWindowsViewAndAContinuedOneKeepsItsOwn)
{
  Switches("steps=3\r\nstep_ms=5\r\n");
  ASSERT_TRUE(main->ConnectDevice());
  Execute("actMeasAverStart");
  EXPECT_TRUE(Idle());
  TfrmChild* first = main->MeasuringWindow();
  ASSERT_NE(first, nullptr);
  TRefBox& before = *first->RefBox;
  const long span = before.GetXValueMax() - before.GetXValueMin();
  ASSERT_GT(span, 0);
  before.SetXBorderMin(before.GetXValueMin() + span / 4);
  before.SetXBorderMax(before.GetXValueMin() + span / 2);
  const long from = before.GetXBorderMin();
  const long to = before.GetXBorderMax();

  Execute("actMeasAverStart");
  EXPECT_TRUE(Idle());
  TfrmChild* second = main->MeasuringWindow();
  ASSERT_NE(second, first);
  EXPECT_EQ(second->RefBox->GetXBorderMin(), from);
  EXPECT_EQ(second->RefBox->GetXBorderMax(), to);

  // Live, zoomed by the user, then switched to averaging: the view stays.
  Switches("steps=400\r\nstep_ms=20\r\n");
  Execute("actMeasFastStart");
  ASSERT_TRUE(WaitUntil([this] {
    TfrmChild* live = main->MeasuringWindow();
    return live != nullptr && live->RefList()->Count() > 0 &&
           live->RefList()->Items(0)->Data->DataPoints->GetPointsCount() > 0 && live->RefBox->GetXValueMax() > 0;
  }));
  TfrmChild* live = main->MeasuringWindow();
  TRefBox& box = *live->RefBox;
  const long liveSpan = box.GetXValueMax() - box.GetXValueMin();
  box.SetXBorderMin(box.GetXValueMin() + liveSpan / 3);
  box.SetXBorderMax(box.GetXValueMin() + liveSpan / 2);
  const long liveFrom = box.GetXBorderMin();
  const long liveTo = box.GetXBorderMax();
  Execute("actMeasAverStart");
  ASSERT_TRUE(WaitUntil([this] { return main->IsMeasuring() && main->Instrument()->Averaging == 1; }));
  Execute("actMeasStop");
  EXPECT_TRUE(Idle());
  EXPECT_EQ(main->MeasuringWindow(), live);
  EXPECT_EQ(box.GetXBorderMin(), liveFrom);
  EXPECT_EQ(box.GetXBorderMax(), liveTo);
}

TEST_F(MainMeasure, AFurtherLasersTraceIsThatLasersFromItsStart)
{
  Switches("steps=2\r\nstep_ms=1500\r\n");
  ASSERT_TRUE(main->ConnectDevice());
  Execute("cbxLaser2");
  Execute("actMeasAverStart");
  // The second trace appears when its laser starts, before any update.
  ASSERT_TRUE(WaitUntil([this] {
    TfrmChild* w = main->MeasuringWindow();
    return w != nullptr && w->RefList()->Count() == 2;
  }));
  const TSorData& second = *main->MeasuringWindow()->RefList()->Items(1)->Data;
  EXPECT_EQ(second.GeneralParameters->NW, 1550);
  EXPECT_TRUE(Idle());
}

// A loaded machine: the measurement's thread is held back before it reports
// that it measures, so a further press of a Start button comes while the run
// is started but has not begun on the thread. Nothing may start a second run
// on the instrument.
TEST_F(MainMeasure, AStartPressedAgainBeforeTheRunsThreadHasBegunStartsNoSecondRun)
{
  Switches("steps=40\r\nstep_ms=5\r\n");
  ASSERT_TRUE(main->ConnectDevice());
  // A null second start is the message that asks for an averaged one.
  struct Case {
    const char* first;
    const char* again;
  };
  for (const Case c : {Case{"actMeasFastStart", "actMeasFastStart"}, Case{"actMeasAverStart", "actMeasAverStart"},
                       Case{"actMeasAverStart", "actMeasFastStart"}, Case{"actMeasAverStart", nullptr}}) {
    SCOPED_TRACE(std::string(c.first) + " then " + (c.again != nullptr ? c.again : "the message"));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> begun{0};
    main->OnMeasuringReport = [released, &begun](bool measuring) {
      if (measuring && begun.fetch_add(1) == 0)
        released.wait();
    };
    const int windows = main->MDIChildCount();
    const int counter = main->MeasurementCounter();
    ASSERT_TRUE(main->FindAction(c.first)->Execute());
    EXPECT_TRUE(main->IsMeasuring());
    main->MeasProxyUpdate(nullptr);
    EXPECT_TRUE(main->FindAction("actMeasStop")->Enabled());
    if (c.again != nullptr)
      EXPECT_FALSE(main->FindAction(c.again)->Execute());
    else
      SendMessageW(main->Handle(), WM_USER + 30, 0, 0);
    release.set_value();
    TfrmChild* window = main->MeasuringWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntil([window] {
      return window->RefList()->Count() > 0 && window->RefList()->Items(0)->Data->DataPoints->GetPointsCount() > 0;
    }));
    if (std::string(c.first) == "actMeasFastStart")
      Execute("actMeasStop");
    ASSERT_TRUE(Idle());
    main->OnMeasuringReport = nullptr;
    EXPECT_EQ(begun.load(), 1);
    EXPECT_EQ(main->MDIChildCount(), windows + 1);
    EXPECT_EQ(main->MeasurementCounter(), counter + 1);
    EXPECT_EQ(main->MeasuringWindow(), window);
    EXPECT_EQ(window->RefList()->Count(), 1);
  }
}

// The same between the automatic set-up's probe and the measurement it
// chose: the thread is held back as it begins the measurement's pass.
TEST_F(MainMeasure, AStartPressedBetweenTheProbeAndTheMeasurementStartsNoSecondRun)
{
  ASSERT_NO_FATAL_FAILURE(ConnectInAutoMode(AUTO_MODULE));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> begun{0};
  std::atomic<bool> held{false};
  main->OnMeasuringReport = [released, &begun, &held](bool measuring) {
    if (measuring && begun.fetch_add(1) == 1) {
      held.store(true);
      released.wait();
    }
  };
  Execute("actMeasAverStart");
  ASSERT_TRUE(WaitUntil([&held] { return held.load(); }));
  EXPECT_TRUE(main->IsMeasuring());
  for (const char* again : {"actMeasAverStart", "actMeasFastStart"}) {
    SCOPED_TRACE(again);
    EXPECT_FALSE(main->FindAction(again)->Execute());
  }
  release.set_value();
  EXPECT_TRUE(Idle());
  main->OnMeasuringReport = nullptr;
  EXPECT_EQ(begun.load(), 2);
  EXPECT_EQ(main->MDIChildCount(), 1);
  EXPECT_EQ(main->MeasurementCounter(), 1);
  ASSERT_EQ(Window(0)->RefList()->Count(), 1);
  EXPECT_GT(Window(0)->RefList()->Items(0)->Data->DataPoints->GetPointsCount(), 0);
  // The analysed traces hold the module's objects: they go before the module.
  for (int i = main->MDIChildCount() - 1; i >= 0; --i) {
    Window(i)->SetModified(false);
    Window(i)->Close();
  }
  EXPECT_TRUE(WaitUntil([this] { return main->MDIChildCount() == 0; }));
}

// A machine whose windows are slower than the measurement: while one runs,
// each message they take from the queue costs four of its steps, so the
// next update is handed over before the queue has emptied.
class MainMeasureSlowWindows : public MainMeasure {
protected:
  static constexpr int StepMs = 5;
  void SetUp() override
  {
    MainMeasure::SetUp();
    current_ = this;
    hook_ = SetWindowsHookExW(WH_GETMESSAGE, &MainMeasureSlowWindows::Taken, nullptr, GetCurrentThreadId());
  }
  void TearDown() override
  {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
    MainMeasure::TearDown();
  }

private:
  static LRESULT CALLBACK Taken(int code, WPARAM wParam, LPARAM lParam)
  {
    if (code == HC_ACTION && wParam == PM_REMOVE && current_ != nullptr && current_->main->IsMeasuring())
      Sleep(4 * StepMs);
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static MainMeasureSlowWindows* current_;
  HHOOK hook_ = nullptr;
};

MainMeasureSlowWindows* MainMeasureSlowWindows::current_ = nullptr;

TEST_F(MainMeasureSlowWindows, TheSwitchToAveragingAndTheBarsStepsAreSeenWhileUpdatesComeFasterThanTheWindowsHandleThem)
{
  Switches("steps=60\r\nstep_ms=" + std::to_string(StepMs) + "\r\n");
  ASSERT_TRUE(main->ConnectDevice());
  Execute("actMeasFastStart");
  ASSERT_TRUE(WaitUntil([this] {
    TfrmChild* live = main->MeasuringWindow();
    return live != nullptr && live->RefList()->Count() > 0 &&
           live->RefList()->Items(0)->Data->DataPoints->GetPointsCount() > 0;
  }));
  // Seen at its first update, long before its last step.
  ASSERT_TRUE(main->IsMeasuring());
  TfrmChild* live = main->MeasuringWindow();
  Execute("actMeasAverStart");
  ASSERT_TRUE(WaitUntil([this] { return main->IsMeasuring() && main->Instrument()->Averaging == 1; }));
  EXPECT_EQ(main->MeasuringWindow(), live);
  EXPECT_EQ(main->MDIChildCount(), 1);
  TQProgressBar* bar = main->StatusProgressBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(WaitUntil([bar] { return bar->Visible() && bar->Position() >= 2; }));
  EXPECT_TRUE(main->IsMeasuring());
  Execute("actMeasStop");
  EXPECT_TRUE(Idle());
  EXPECT_FALSE(bar->Visible());
  EXPECT_EQ(TraceNames(live), std::vector<std::string>{"meas01.sor"});
}

class MainMeasureSpreadsheet : public MainMeasure {
protected:
  MainMeasureSpreadsheet() { reflectIni_ = "[common]\r\nexcel=1\r\n"; }
};

TEST_F(MainMeasureSpreadsheet, TheMeasuredTraceGoesToShareAsAWorkbookWhenTheProgramIsThere)
{
  Switches("steps=5\r\nstep_ms=10\r\n");
  ASSERT_TRUE(main->SpreadsheetExportAllowed());
  ASSERT_TRUE(main->ConnectDevice());
  struct Case {
    const char* what;
    bool server;
    const char* status;  // the status bar's text afterwards
  };
  for (const Case c : {Case{"without the spreadsheet program", false, "Error while opening Excel application"},
                       Case{"with it", true, ""}}) {
    SCOPED_TRACE(c.what);
    Registry(c.server);
    std::filesystem::remove(program_ / "share/meas.xls");
    main->StatusBar()->SetSimpleText(u"");
    Execute("actMeasAverStart");
    EXPECT_TRUE(Idle());
    EXPECT_EQ(main->StatusBar()->SimpleText().ToUtf8(), c.status);
    if (c.server) {
      // The table of the window's first trace, made a workbook.
      EXPECT_EQ(Read("share/meas.xls").substr(0, 2), "PK");
    } else {
      EXPECT_FALSE(std::filesystem::exists(program_ / "share/meas.xls"));
    }
    for (const auto& entry : std::filesystem::directory_iterator(program_))
      EXPECT_FALSE(entry.path().filename().string().starts_with("ttemp")) << entry.path();
  }
}

}  // namespace
