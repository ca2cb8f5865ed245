// The trace plot on a small screen of its own: coordinates, normalising,
// zoom, the zoom limit, scrolling, keeping the view across new data, the
// markers, the regime values, captions, the zoom frame, the keys and
// timers, event navigation, the curve and its picture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "SampleTrace.h"
#include "SyntheticTrace.h"
#include "ToolkitTestSupport.h"
#include "analysis/EventParameters.h"
#include "analysis/LinkTotals.h"
#include "appcore/AppColors.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/KeyEventRecord.h"
#include "appcore/MeasurementModuleBinding.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/SchemePens.h"
#include "appcore/TraceViewResources.h"
#include "devui/FontCreator.h"
#include "devui/Logging.h"
#include "devui/SelectionFrame.h"
#include "devui/StringUtils.h"
#include "devui/UnicodeUtils.h"
#include "sor/TLenUnit.h"
#include "traceview/DistanceText.h"
#include "traceview/EventMarks.h"
#include "traceview/EventsTable.h"
#include "traceview/MarkersInfoBar.h"
#include "traceview/MeasStatusBar.h"
#include "traceview/PrevDialog.h"
#include "traceview/TraceDrawer.h"
#include "traceview/TracePlotCtrl.h"
#include "traceview/TracePlotHost.h"
#include "utility/TLogFile.h"
#include "win/gdi.h"
#include "win/user.h"

extern const char UI_LIBRARY_RU[];

namespace {

namespace fs = std::filesystem;

constexpr int kPlotWidth = 300;
constexpr int kPlotHeight = 200;
constexpr int kScrollUnits = 1000;

// What the plot asks of the trace view window, recorded.
class RecordingPlotHost : public CTracePlotHost {
public:
  CWnd* GetHostWindow() override { return window; }
  bool IsEventsTableShown() override { return tableShown; }
  void ShowEventsTable(bool show) override
  {
    tableShown = show;
    calls.push_back(show ? "ShowEventsTable(1)" : "ShowEventsTable(0)");
  }
  void SetRegimeKeyState(bool pressed) override { calls.push_back(pressed ? "Regime(1)" : "Regime(0)"); }
  void SetTableKeysState(bool pressed) override { calls.push_back(pressed ? "Table(1)" : "Table(0)"); }
  void ClearTableKeysState() override { calls.push_back("ClearTable"); }
  void SetNextTraceKeyState(bool pressed) override { calls.push_back(pressed ? "Next(1)" : "Next(0)"); }
  void ShowScrollHint() override { calls.push_back("ScrollHint"); }
  void ShowZoomHint() override { calls.push_back("ZoomHint"); }
  void ShowZoomKeysHint() override { calls.push_back("ZoomKeysHint"); }
  bool IsMoveEventDialogShown() override { return moveShown; }
  void FocusMoveEventDialog() override {}
  void MoveEventDialogRefreshDistance(const double distances[5]) override
  {
    moveDistances.assign(distances, distances + 5);
  }
  void MoveEventDialogShowActiveMarker(int marker) override { moveMarker = marker; }
  void SetMarkersActivityText(const CString& text) override { activityText = text; }
  void ShowStylusMenu(bool) override {}
  CSize GetStylusMenuSize() override { return CSize(0, 0); }

  CWnd* window = nullptr;
  bool tableShown = false;
  bool moveShown = false;
  std::vector<std::string> calls;
  std::vector<double> moveDistances;
  int moveMarker = -1;
  CString activityText;
};

// A trace of rangeM metres with the levels the function gives each km.
std::unique_ptr<TSorData> ShapedTrace(double rangeM, double spacingM, const std::function<double(double)>& level)
{
  const std::string link = "link name=plot\nacquisition wavelength=1550 pulse=100 spacing=" + std::to_string(spacingM) +
                           " range=" + std::to_string(rangeM) +
                           " averages=16 launch=-4 noise=0.001 seed=3\nfibre length=" + std::to_string(rangeM) +
                           "\nend reflectance=-14\n";
  LinkDescription description;
  std::string error;
  EXPECT_TRUE(ParseLinkDescription(link, description, error)) << error;
  auto data = std::make_unique<TSorData>();
  FillSorData(AcquireSyntheticTrace(description), 1700000000u, 0, *data);
  const int32_t count = data->DataPoints->GetPointsCount();
  for (int32_t i = 0; i < count; ++i)
    data->DataPoints->SetLevel(i, level(data->PointToDistance(i)));
  data->ComputeLevelRange();
  return data;
}

// -10 dB at 1 km, 0.35 dB/km down the fibre.
double Slope(double km) { return -10.0 - 0.35 * (km - 1.0); }

void AddKeyEvent(TSorData& data, double km, const char* code, double loss)
{
  KeyEventRecord record;
  record.position = km;
  record.code = code;
  record.loss = loss;
  for (int i = 0; i < 5; ++i)
    record.ML[i] = km + (i - 2) * 0.05;
  auto* event = new TSorBlockKeyEvents1E();
  WriteKeyEventRecord(data, record, *event);
  data.KeyEvents->Events.Add(event);
  data.KeyEvents->TNKE = static_cast<int16_t>(data.KeyEvents->Events.Count());
}

class TracePlot : public CoreMachineTest {
protected:
  void SetUp() override
  {
    CoreMachineTest::SetUp();
    fs::copy_file(UI_LIBRARY_RU, machine_->Root() / "uistrings_ru.so", fs::copy_options::overwrite_existing);
    language_ = LoadLibraryW(u"\\uistrings_ru.dll");
    ASSERT_NE(language_, nullptr);
    AfxSetResourceHandle(language_);
    ResetFontSettings();
    LenUnit = &lenUnit_;
    CAppColors colours(nullptr);
    colours.Load(false);
    pens_ = std::make_unique<SchemePens>(colours);
    SetApplicationSchemePens(pens_.get());
    log_ = std::make_unique<TLogFile>("\\Hard Disk\\Software\\reflect\\reflect.log", true, 0);
    LogFile = log_.get();
    binding_ = std::make_unique<MeasurementModuleBinding>("\\Hard Disk\\Software\\reflect\\");
    ModuleDll = binding_.get();
    manager_ = std::make_unique<OtdrDeviceManager>("\\Hard Disk\\Software\\reflect\\", document_);
    manager_->CreateMeasurer();
    SetApplicationDeviceManager(manager_.get());
    catcher_.emplace();
  }

  void TearDown() override
  {
    plot_.reset();
    eventsTable_.reset();
    preview_.reset();
    statusBar_.reset();
    infoBar_.reset();
    if (frame_.m_hWnd != nullptr)
      frame_.DestroyWindow();
    catcher_.reset();
    while (document_.refsList.GetRefCount() > 0)
      document_.refsList.DeleteRef(0);
    SetApplicationDeviceManager(nullptr);
    manager_.reset();
    ModuleDll = nullptr;
    binding_.reset();
    LogFile = nullptr;
    log_.reset();
    SetApplicationSchemePens(nullptr);
    LenUnit = nullptr;
    ResetFontSettings();
    AfxSetResourceHandle(nullptr);
    if (language_ != nullptr)
      FreeLibrary(language_);
    CoreMachineTest::TearDown();
  }

  // The plot and its panels on a frame of the instrument's screen.
  void MakePlot()
  {
    ASSERT_TRUE(
        frame_.CreateEx(0, AfxRegisterWndClass(0), u"plot", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0));
    host_.window = &frame_;
    eventsTable_ = std::make_unique<CEventsTable>(&lenUnit_, &appPassFail_, &*appConfig_);
    ASSERT_TRUE(eventsTable_->Create(&frame_, CEventsTable::IDD, CBRS_NOALIGN, CEventsTable::IDD));
    ASSERT_TRUE(eventsTable_->Init(&frame_));
    eventsTable_->ShowWindow(SW_HIDE);
    infoBar_ = std::make_unique<CMarkersInfoBar>(&lenUnit_);
    statusBar_ = std::make_unique<CMeasStatusBar>(&frame_);
    preview_ = std::make_unique<CPrevDialog>(&frame_);
    ASSERT_TRUE(preview_->Create(IDD_PREVIEW, &frame_));
    preview_->ShowWindow(SW_HIDE);
    ASSERT_TRUE(hBar_.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 200, 300, 210), &frame_, 100));
    ASSERT_TRUE(vBar_.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(300, 0, 310, 200), &frame_, 101));
    hBar_.SetScrollRange(0, kScrollUnits, FALSE);
    vBar_.SetScrollRange(0, kScrollUnits, FALSE);
    // The move dialog and the pop-up are reached through the host only:
    // the plot keeps their pointers and never follows them.
    plot_ = std::make_unique<CTracePlotCtrl>(
        document_, &host_, eventsTable_.get(), reinterpret_cast<CMoveEventDialog*>(&placeholder_), statusBar_.get(),
        reinterpret_cast<CPopModeDialog*>(&placeholder_), infoBar_.get(), preview_.get(), nullptr, &hBar_, &vBar_);
    ASSERT_TRUE(plot_->Create(CRect(0, 0, kPlotWidth, kPlotHeight), &frame_, 1072));
  }

  CRef& AddTrace(std::unique_ptr<TSorData> data)
  {
    auto ref = std::make_unique<CRef>(CString(u"\\Hard Disk\\Data\\plot.sor"));
    ref->Data = std::move(data);
    ref->eventsViewFactory = std::make_unique<CEventsViewFactory>(*ref->Data, *appConfig_, appPassFail_);
    EXPECT_TRUE(document_.refsList.AppendRef(ref));
    return document_.refsList.GetActiveRef();
  }

  // A 10 km trace shown in the plot.
  CRef& ShowSlope()
  {
    CRef& ref = AddTrace(ShapedTrace(10000, 1, Slope));
    MakePlot();
    plot_->OnDocumentChanged(DocChangeContents);
    return ref;
  }

  void SetMarker(int i, int32_t position) { plot_->Markers().GetMarker(i)->SetPosition(position); }
  int32_t MarkerAt(int i) { return plot_->Markers().GetMarker(i)->position; }

  // A finished rubber-band frame from (sx, sy) to (ex, ey).
  LRESULT Frame(int sx, int sy, int ex, int ey)
  {
    plot_->SelectionFrame().result = CSelectionFrame::Result{sx, ex, sy, ey};
    return plot_->OnSelectionFinished();
  }

  HMODULE language_ = nullptr;
  CCEMorvikReflectDoc document_;
  TLenUnit lenUnit_;
  std::unique_ptr<SchemePens> pens_;
  std::unique_ptr<TLogFile> log_;
  std::unique_ptr<MeasurementModuleBinding> binding_;
  std::unique_ptr<OtdrDeviceManager> manager_;
  std::optional<ScopedFatalAssertionCatcher> catcher_;
  CWnd frame_;
  RecordingPlotHost host_;
  std::unique_ptr<CEventsTable> eventsTable_;
  std::unique_ptr<CMarkersInfoBar> infoBar_;
  std::unique_ptr<CMeasStatusBar> statusBar_;
  std::unique_ptr<CPrevDialog> preview_;
  CScrollBar hBar_;
  CScrollBar vBar_;
  int placeholder_ = 0;
  std::unique_ptr<CTracePlotCtrl> plot_;
};

// ---- construction -----------------------------------------------------------

TEST_F(TracePlot, EveryCollaboratorButTheStylusMenuMustBeGiven)
{
  MakePlot();
  const FatalAssertionFailure failure = ExpectFatal([&] {
    CTracePlotCtrl broken(document_, &host_, eventsTable_.get(), reinterpret_cast<CMoveEventDialog*>(&placeholder_),
                          statusBar_.get(), reinterpret_cast<CPopModeDialog*>(&placeholder_), infoBar_.get(),
                          preview_.get(), nullptr, &hBar_, nullptr);
  });
  EXPECT_NE(failure.expression.find("m_VScrollBar && \"This pointers shouldn't be null\" )"), std::string::npos);
  EXPECT_EQ(failure.file, "TracePlotCtrl");
  // Markers as the plot sets them up: a and b short, B's label one row down,
  // A the only active one.
  CMarkersSet& markers = plot_->Markers();
  EXPECT_EQ(markers.GetMarker(0)->shortLength, 50);
  EXPECT_EQ(markers.GetMarker(4)->shortLength, 50);
  EXPECT_EQ(markers.GetMarker(1)->shortLength, 0);
  EXPECT_EQ(markers.GetMarker(3)->labelRow, 1);
  EXPECT_EQ(markers.GetActiveMarker(), markers.GetMarker(1));
  EXPECT_EQ(plot_->hitTolerance, GetSystemMetrics(SM_CXSCREEN) > 700 ? 14 : 9);
}

TEST_F(TracePlot, DocumentChangesWaitForAVisibleTrace)
{
  MakePlot();
  plot_->OnDocumentChanged(DocChangeContents);
  EXPECT_FALSE(plot_->IsInitialised());
  EXPECT_EQ(plot_->GetZoomLimit(), 100);
  EXPECT_EQ(plot_->View().windowRight, 100);
  // The first change with a visible trace places A and B and applies the
  // document's regime.
  document_.storedRegime = 2;
  AddTrace(ShapedTrace(10000, 1, Slope));
  plot_->OnDocumentChanged(DocChangeRedraw);
  EXPECT_TRUE(plot_->IsInitialised());
  EXPECT_EQ(plot_->GetRegime(), 2);
  const int64_t span = static_cast<int64_t>(plot_->View().rangeLeft) + plot_->GetZoomLimit();
  EXPECT_EQ(MarkerAt(1), span / 4);
  EXPECT_EQ(MarkerAt(3), span / 2);
  EXPECT_EQ(plot_->Line(0).start, MarkerAt(1));
  EXPECT_EQ(plot_->Line(0).end, MarkerAt(3));
}

// ---- coordinates and normalising ---------------------------------------------

TEST_F(TracePlot, TransformsFollowTheWindowAndTheClient)
{
  CRef& ref = ShowSlope();
  plot_->SetDataRange(0, 1000, 0, 500, false);
  struct Row {
    const char* name;
    double value;
    double expected;
  };
  const Row rows[] = {
      {"SampleToClientX", plot_->SampleToClientX(500), 150.0},
      {"LevelToClientY", plot_->LevelToClientY(250), 100.0},
      {"ScaleXToSamples", plot_->ScaleXToSamples(3), 3 * 1000.0 / 300 + 1.0},
      {"ScaleYToLevels", plot_->ScaleYToLevels(2), 2 * 500.0 / 200 + 1.0},
      {"ClientXToSample", plot_->ClientXToSample(150), 500.5},
      {"ClientYToLevel", plot_->ClientYToLevel(100), 250.5},
  };
  for (const Row& row : rows)
    EXPECT_DOUBLE_EQ(row.value, row.expected) << row.name;
  // Plot levels: the list's range plus the active trace's offset, downward.
  const RefListExtent& extent = document_.refsList.GetExtent();
  const double base = static_cast<double>(extent.yBottom) + extent.yTop + ref.levelOffset;
  EXPECT_DOUBLE_EQ(plot_->LevelToPlotY(-10000.0), base + 10000.0);
  const double level = ref.Data->LevelAtTime(ref.Data->DistanceToTime(1.0), true);
  EXPECT_NEAR(level, -10.0, 1e-4);
  EXPECT_EQ(plot_->LevelAtPosition(100000), CTracePlotCtrl::ToPlotUnits(base - level * 1000));
  // A window without width or height maps everything to 1.
  plot_->SetDataRange(700, 700, 40, 40, false);
  EXPECT_EQ(plot_->View().windowLeft, 700);
  EXPECT_EQ(plot_->View().windowRight, 700);
  EXPECT_DOUBLE_EQ(plot_->SampleToClientX(123), 1.0);
  EXPECT_DOUBLE_EQ(plot_->LevelToClientY(55), 1.0);
}

TEST(TracePlotNormalise, WindowsAreHeldInsideTheRangeAtTheAllowedZoom)
{
  struct Row {
    int32_t lo, hi, centre, min, max;
    double maxZoom;
    int32_t wantLo, wantHi;
  };
  const Row rows[] = {
      {0, 100, 50, 0, 1000, 100, 0, 100},         // inside, allowed
      {400, 410, 405, 0, 1000, 20, 380, 430},     // too deep: widened to range / maxZoom
      {-500, 1500, 500, 0, 1000, 10, 0, 1000},    // wider than the range: the whole range
      {900, 1100, 1000, 0, 1000, 10, 800, 1000},  // past the right end: moved back
      {-100, 100, 0, 0, 1000, 10, 0, 200},        // past the left end: moved on
      {500, 500, 500, 0, 1000, 10, 450, 550},     // a window without width: the deepest zoom
      {0, 100, 50, 500, 500, 10, 500, 500},       // a range without width: that range
      {0, 0, 0, 0, 0, 1, 0, 0},                   // both without width
      {-2000000000, 2000000000, 0, -2147483647, 2147483647, 1, -2147483647, 2147483647},
  };
  for (const Row& row : rows) {
    int32_t lo = row.lo;
    int32_t hi = row.hi;
    CTracePlotCtrl::NormaliseWindow(lo, hi, row.centre, row.min, row.max, row.maxZoom);
    EXPECT_EQ(lo, row.wantLo) << row.lo << ".." << row.hi;
    EXPECT_EQ(hi, row.wantHi) << row.lo << ".." << row.hi;
  }
}

TEST(TracePlotUnits, DamagedValuesSaturateAndAveragesKeepTheirCountWithoutAScale)
{
  EXPECT_EQ(CTracePlotCtrl::ToPlotUnits(1e12), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(CTracePlotCtrl::ToPlotUnits(-1e12), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(CTracePlotCtrl::ToPlotUnits(std::nan("")), 0);
  EXPECT_EQ(CTracePlotCtrl::ToPlotUnits(-12.9), -12);
  struct Row {
    int32_t nav, nasf, done;
  };
  for (const Row& row : {Row{4096, 16, 256}, Row{4096, 1, 4096}, Row{4096, 0, 4096}, Row{0, 0, 0}})
    EXPECT_EQ(CTracePlotCtrl::AveragesDone(row.nav, row.nasf), row.done) << row.nav << "/" << row.nasf;
}

// ---- zoom -------------------------------------------------------------------

TEST_F(TracePlot, ZoomInHalvesTheWindowAboutTheActiveMarker)
{
  ShowSlope();
  struct Row {
    int32_t marker;
    int32_t windows[3][2];
  };
  const Row rows[] = {
      {3000, {{1000, 5000}, {2000, 4000}, {2500, 3500}}},
      // Near the end: each window is kept inside [left, zoom limit].
      {7900, {{4000, 8000}, {6000, 8000}, {7000, 8000}}},
  };
  for (const Row& row : rows) {
    plot_->SetDataRange(0, 8000, document_.refsList.GetExtent().yBottom, document_.refsList.GetExtent().yTop, false);
    ASSERT_EQ(plot_->GetZoomLimit(), 8000);
    SetMarker(1, row.marker);
    for (const auto& window : row.windows) {
      plot_->OnArrowUp();
      EXPECT_EQ(plot_->View().windowLeft, window[0]) << row.marker;
      EXPECT_EQ(plot_->View().windowRight, window[1]) << row.marker;
    }
  }
  // Deeper and deeper stops at the maximum zoom.
  for (int i = 0; i < 20; ++i)
    plot_->Zoom(3, 0);
  const int32_t narrowest = CTracePlotCtrl::ToPlotUnits(8000 / plot_->GetMaxZoomX());
  EXPECT_EQ(plot_->View().windowRight - plot_->View().windowLeft, narrowest);
  plot_->Zoom(3, 0);
  EXPECT_EQ(plot_->View().windowRight - plot_->View().windowLeft, narrowest);
  // Whole range shows [left, zoom limit]; Escape brings the window back.
  const PlotView before = plot_->View();
  plot_->Zoom(1, 1);
  EXPECT_EQ(plot_->View().windowLeft, 0);
  EXPECT_EQ(plot_->View().windowRight, 8000);
  plot_->OnEscape();
  EXPECT_EQ(plot_->View().windowLeft, before.windowLeft);
  EXPECT_EQ(plot_->View().windowRight, before.windowRight);
  // A second Escape shows everything.
  plot_->OnEscape();
  EXPECT_EQ(plot_->View().windowLeft, 0);
  EXPECT_EQ(plot_->View().windowRight, 8000);
}

TEST_F(TracePlot, ZoomLimitLiesBeyondTheLastEvent)
{
  struct Row {
    bool toEndEvent;
    double lastEventKm;
    bool zoomed;
    int32_t limit;  // plus the window's left edge when zoomed
  };
  const Row rows[] = {
      {true, 20.0, false, 2360000},   // about 1.18 times the end: 23.6 km
      {true, 0.1, true, 300000},      // too close to the start: a tenth of the range from the window
      {false, 20.0, false, 3000000},  // switched off: the range's end
  };
  auto data = ShapedTrace(30000, 2, Slope);
  AddKeyEvent(*data, 0.0, "1F9999", 0.0);
  CRef& ref = AddTrace(std::move(data));
  MakePlot();
  plot_->OnDocumentChanged(DocChangeContents);
  for (const Row& row : rows) {
    appConfig_->SetZoomToEndEvent(row.toEndEvent);
    TSorBlockKeyEvents& events = *ref.Data->KeyEvents;
    while (events.Events.Count() > 1)
      events.Events.Delete(events.Events.Count() - 1);
    AddKeyEvent(*ref.Data, row.lastEventKm, "0E9999", 0.0);
    plot_->SetDataRange(0, 3000000, 0, 30000, false);
    EXPECT_EQ(plot_->View().windowRight, std::min(plot_->GetZoomLimit(), 3000000)) << row.lastEventKm;
    if (row.zoomed) {
      ASSERT_EQ(Frame(30, 10, 250, 150), 1);
    }
    const int32_t left = plot_->View().windowLeft;
    ASSERT_EQ(left > 0, row.zoomed);
    plot_->ComputeZoomLimit(false);
    // The event's distance comes back from its time a unit or two short.
    const CEventsView& view = ref.GetEventsView();
    const int32_t last = CTracePlotCtrl::ToPlotUnits(view.GetEvent(view.GetEventsNum() - 1).position * 100000.0);
    EXPECT_NEAR(last, row.lastEventKm * 100000, 2);
    const int32_t exact = row.toEndEvent && !row.zoomed ? last - CTracePlotCtrl::ToPlotUnits(last * -0.18) : row.limit;
    EXPECT_NEAR(exact, row.limit, 3);
    EXPECT_EQ(plot_->GetZoomLimit(), exact + (row.zoomed ? left : 0)) << row.lastEventKm;
  }
}

// ---- scrolling --------------------------------------------------------------

TEST_F(TracePlot, ScrollModeStepsAQuarterRightAndLessToTheLeft)
{
  ShowSlope();
  const int32_t top = plot_->View().rangeTop;
  const int32_t bottom = plot_->View().rangeBottom;
  plot_->SetDataRange(0, 1000000, top, bottom, false);
  // A frame from 400000 to 500000 (client 120 to 150).
  ASSERT_EQ(Frame(120, 10, 150, 190), 1);
  ASSERT_EQ(plot_->View().windowLeft, 400000);
  ASSERT_EQ(plot_->View().windowRight, 500000);
  EXPECT_EQ(hBar_.GetScrollPos(), 400);
  plot_->SetMarkersMode(CTracePlotCtrl::ModeScroll);
  struct Step {
    bool right;
    int position;
    int32_t left;
  };
  // Right: 1000 x 100000 x 0.25 / 1000000 = 25 units; left: 0.15 gives 15.
  for (const Step& step : {Step{true, 425, 425000}, Step{false, 410, 410000}, Step{false, 395, 395000}}) {
    if (step.right)
      plot_->OnArrowRight();
    else
      plot_->OnArrowLeft();
    EXPECT_EQ(hBar_.GetScrollPos(), step.position);
    EXPECT_EQ(plot_->View().windowLeft, step.left);
    EXPECT_EQ(plot_->View().windowRight - plot_->View().windowLeft, 100000);
  }
  // The scroll bar's own codes: page steps are two quarters; the end holds.
  plot_->OnHScroll(SB_PAGERIGHT, 0, &hBar_);
  EXPECT_EQ(hBar_.GetScrollPos(), 445);
  plot_->OnHScroll(SB_THUMBTRACK, 990, &hBar_);
  EXPECT_EQ(plot_->View().windowRight, 1000000);
  EXPECT_EQ(plot_->View().windowLeft, 900000);
  plot_->OnHScroll(SB_ENDSCROLL, 0, &hBar_);
  EXPECT_EQ(plot_->View().windowLeft, 900000);
  // A tiny window still steps one unit; a vertical step may be nothing.
  EXPECT_EQ(plot_->ScrollStep(true, 0.15), 15);
  for (int i = 0; i < 12; ++i)
    plot_->Zoom(3, 0);
  EXPECT_EQ(plot_->ScrollStep(true, 0.15), 1);
}

TEST_F(TracePlot, ANewMeasurementKeepsTheDistancesOnScreen)
{
  ShowSlope();
  struct Row {
    const char* name;
    bool zoomed;
    int32_t newRight;
    int32_t wantLeft, wantRight;
  };
  const Row rows[] = {
      {"zoomed, inside the longer range", true, 1200000, 400000, 500000},
      {"everything stays everything", false, 1200000, 0, 1200000},
      {"zoomed past the shorter range", true, 300000, 0, 300000},
  };
  for (const Row& row : rows) {
    plot_->SetDataRange(0, 1000000, 0, 30000, false);
    if (row.zoomed) {
      ASSERT_EQ(Frame(120, 10, 150, 190), 1);
    }
    plot_->SaveView();
    EXPECT_EQ(plot_->SavedView().windowLeft, row.zoomed ? 400000 : 0) << row.name;
    plot_->SetDataRange(0, row.newRight, 0, 30000, false);
    plot_->RestoreView();
    EXPECT_EQ(plot_->View().windowLeft, row.wantLeft) << row.name;
    EXPECT_EQ(plot_->View().windowRight, row.wantRight) << row.name;
    // Markers outside the new range come back to a quarter and a half.
    EXPECT_LE(MarkerAt(3), row.newRight) << row.name;
  }
  SetMarker(1, 1100000);
  SetMarker(3, 1150000);
  plot_->SetDataRange(0, 800000, 0, 30000, false);
  plot_->RestoreView();
  EXPECT_EQ(MarkerAt(1), 200000);
  EXPECT_EQ(MarkerAt(3), 400000);
}

// ---- markers ----------------------------------------------------------------

TEST_F(TracePlot, MarkersPushTheirNeighboursAndStopAtTheRange)
{
  ShowSlope();
  plot_->SetDataRange(0, 1000000, 0, 30000, false);
  plot_->SetRegime(0);
  CMarkersSet& markers = plot_->Markers();
  const int32_t g = markers.MinimumSpacing();
  ASSERT_EQ(g, CTracePlotCtrl::ToPlotUnits(3.0 * 1000000 / kPlotWidth + 1.0));
  struct Row {
    const char* name;
    int32_t a, b;
    int moved;
    int32_t target;
    int32_t wantA, wantB;
  };
  const Row rows[] = {
      {"A pushes B", 100000, 200000, 1, 250000, 250000, 250000 + g},
      {"B pushes A back", 100000, 200000, 3, 50000, 50000 - g, 50000},
      {"no contact", 100000, 500000, 1, 300000, 300000, 500000},
      {"beyond the end", 100000, 200000, 3, 5000000, 100000, 1000000},
      {"pushed against the end", 100000, 200000, 1, 1000000, 1000000, 1000000},
      {"before the start", 100000, 200000, 1, -50, 0, 200000},
  };
  for (const Row& row : rows) {
    SetMarker(1, row.a);
    SetMarker(3, row.b);
    markers.MoveMarker(row.moved, row.target);
    EXPECT_EQ(MarkerAt(1), row.wantA) << row.name;
    EXPECT_EQ(MarkerAt(3), row.wantB) << row.name;
  }
  // With B out of view and A inside, A stops before B instead.
  ASSERT_EQ(Frame(0, 10, 60, 190), 1);  // window 0 .. 200000
  SetMarker(1, 100000);
  SetMarker(3, 250000);
  const int32_t gz = markers.MinimumSpacing();
  markers.MoveMarker(1, 260000);
  EXPECT_EQ(MarkerAt(3), 250000);
  EXPECT_EQ(MarkerAt(1), 250000 - gz);
  // Moving all together keeps everyone inside with room for the others.
  plot_->SetDataRange(0, 1000000, 0, 30000, false);
  SetMarker(1, 100000);
  SetMarker(3, 200000);
  markers.MoveAllBy(-500000);
  EXPECT_EQ(MarkerAt(1), 0);
  // B keeps room for A and c before it.
  EXPECT_EQ(MarkerAt(3), 2 * g);
}

TEST_F(TracePlot, HitTestsFindMarkersByDistanceAndTheOuterOnesNearTheTrace)
{
  ShowSlope();
  plot_->SetRegime(3);
  SetMarker(0, 150000);
  SetMarker(4, 700000);
  CMarkersSet& markers = plot_->Markers();
  const int32_t tolerance = CTracePlotCtrl::ToPlotUnits(plot_->ScaleXToSamples(plot_->hitTolerance));
  const int32_t a = MarkerAt(0);
  const int32_t c = MarkerAt(2);
  const int traceYAtA = CTracePlotCtrl::ToPlotUnits(plot_->LevelToClientY(plot_->LevelAtPosition(a)));
  struct Row {
    const char* name;
    int32_t position;
    int y;
    int want;
  };
  const Row rows[] = {
      {"c at any height", c + tolerance / 2, 0, 2},
      {"c beyond the tolerance", c + tolerance + 5, 0, -1},
      {"a on the trace", a, traceYAtA, 0},
      {"a 25 px off the trace", a, traceYAtA + 25, 0},
      {"a 26 px off the trace", a, traceYAtA + 26, -1},
  };
  for (const Row& row : rows) {
    CMarker* hit = markers.FindMarkerAt(row.position, tolerance, row.y);
    EXPECT_EQ(hit != nullptr ? hit->id : -1, row.want) << row.name;
  }
  // A tap walks from the active marker to the one it reaches.
  plot_->SetRegime(0);
  SetMarker(1, 300000);
  SetMarker(3, 600000);
  int reached = -2;
  EXPECT_EQ(markers.FindReachedMarker(1, 600000, reached), 0);
  EXPECT_EQ(reached, 3);
  EXPECT_EQ(markers.FindReachedMarker(1, 450000, reached), 0);
  EXPECT_EQ(reached, 1);
  // Left of A the walk back reaches A itself.
  EXPECT_EQ(markers.FindReachedMarker(1, 100000, reached), 0);
  EXPECT_EQ(reached, 1);
  // A hidden active marker reaches nothing.
  EXPECT_EQ(markers.FindReachedMarker(0, 100000, reached), 1);
  EXPECT_EQ(reached, -1);
  EXPECT_EQ(markers.FindReachedMarker(1, 2000000, reached), 0);
  EXPECT_EQ(reached, -1);
}

// ---- regimes and values -----------------------------------------------------

TEST_F(TracePlot, RegimeValuesComeFromTheActiveTrace)
{
  CRef& ref = AddTrace(ShapedTrace(10000, 1, [](double km) { return Slope(km) - (km > 5.0 ? 0.3 : 0.0); }));
  MakePlot();
  plot_->OnDocumentChanged(DocChangeContents);
  struct Row {
    const char* name;
    int regime;
    int lengthUnit;
    int32_t a, b;
    CString value2;
    CString value3;
  };
  const Row rows[] = {
      {"two points", 1, TLenUnit::Kilometre, 100000, 300000, u"0.700", u"0.350"},
      {"two points in metres", 1, TLenUnit::Metre, 100000, 300000, u"0.700", u"0.000"},
      {"two points at one place", 1, TLenUnit::Kilometre, 200000, 200000, u"0.000", u""},
      {"least squares", 2, TLenUnit::Kilometre, 100000, 300000, u"0.700", u"0.350"},
      {"reflectance of a fall", 4, TLenUnit::Kilometre, 100000, 300000, u"---",
       FormatDistanceText(lenUnit_, 1.0).Left(8)},
  };
  for (const Row& row : rows) {
    lenUnit_.SetType(row.lengthUnit);
    plot_->SetRegime(row.regime);
    SetMarker(1, row.a);
    SetMarker(3, row.b);
    plot_->OnMarkerMoved(999);
    EXPECT_EQ(infoBar_->value1, FormatDistanceText(lenUnit_, (row.b - row.a) * 1e-5)) << row.name;
    EXPECT_EQ(infoBar_->value2, row.value2) << row.name;
    EXPECT_EQ(infoBar_->value3, row.value3) << row.name;
  }
  lenUnit_.SetType(TLenUnit::Kilometre);
  // Splice: the two fitted lines meet with the step at c.
  plot_->SetRegime(0);
  SetMarker(1, 480000);
  SetMarker(3, 520000);
  plot_->SetRegime(3);
  SetMarker(0, 300000);
  SetMarker(2, 500000);
  SetMarker(4, 700000);
  plot_->OnMarkerMoved(999);
  EXPECT_EQ(infoBar_->value2, CString(u"0.300"));
  EXPECT_EQ(infoBar_->value3, FormatDistanceText(lenUnit_, 5.0).Left(8));
  // Reflectance of a rise at B, and the return loss between A and B.
  TSorData& data = *ref.Data;
  plot_->SetRegime(4);
  SetMarker(1, 100000);
  SetMarker(3, 300000);
  data.DataPoints->SetLevel(static_cast<int32_t>(data.TimeToPoint(data.DistanceToTime(3.0))), -5.0);
  data.DataPoints->SetLevel(static_cast<int32_t>(data.TimeToPoint(data.DistanceToTime(3.0))) + 1, -5.0);
  plot_->OnMarkerMoved(999);
  const double height =
      data.LevelAtTime(data.DistanceToTime(3.0), true) - data.LevelAtTime(data.DistanceToTime(1.0), true);
  ASSERT_GT(height, 0);
  EXPECT_EQ(infoBar_->value2, FormatDecimals(ReflectanceAt(data, data.DistanceToTime(3.0), height), 3));
  EXPECT_FALSE(infoBar_->value2.IsEmpty());
  plot_->SetRegime(5);
  plot_->OnMarkerMoved(999);
  EXPECT_EQ(infoBar_->value3, FormatDecimals(CalcOrl(data, data.DistanceToTime(1.0), data.DistanceToTime(3.0)), 3));
  // Dead zone: level at a against the A-B line carried back to a.
  plot_->SetRegime(6);
  SetMarker(0, 50000);
  plot_->OnMarkerMoved(999);
  EXPECT_EQ(infoBar_->value3, FormatDistanceText(lenUnit_, 0.5));
  EXPECT_FALSE(infoBar_->value2.IsEmpty());
  EXPECT_EQ(plot_->Line(2).slope, plot_->Line(0).slope);
}

// A marker taken to an event stands just before the event's point (its
// position is the event's distance truncated): the level there is that of
// the data point of its distance. Interpolated, a marker on a reflection's
// start read the edge, and the loss to a marker 1 km away came out as a
// fraction of the fibre's (0.127 for 0.189 dB/km on the 8 km link).
TEST_F(TracePlot, AMarkerOnAReflectionsStartReadsTheFibreBeforeIt)
{
  // 0.35 dB/km up to the point at 8 km, then a reflection 3 dB above it.
  auto data = ShapedTrace(12000, 2.6, Slope);
  int32_t edge = 0;
  while (data->PointToDistance(edge) < 8.0)
    ++edge;
  for (int32_t i = edge; i < edge + 8; ++i)
    data->DataPoints->SetLevel(i, Slope(8.0) + 3.0);
  for (int32_t i = edge + 8; i < data->DataPoints->GetPointsCount(); ++i)
    data->DataPoints->SetLevel(i, -48.0);
  data->ComputeLevelRange();
  const int32_t onEvent = static_cast<int32_t>(data->PointToDistance(edge) * 100000.0);
  AddTrace(std::move(data));
  MakePlot();
  plot_->OnDocumentChanged(DocChangeContents);
  plot_->SetRegime(1);
  struct Row {
    const char* name;
    int32_t a, b;
    double loss;
  };
  const Row rows[] = {
      {"B on the event", onEvent - 100000, onEvent, 0.35},
      {"A on the event", onEvent, onEvent - 100000, -0.35},
  };
  const auto number = [](const CString& text) { return std::stod(WideToUtf8String(std::u16string(text.GetString()))); };
  // Within a point's step of the fibre (2.6 m at 0.35 dB/km).
  for (const Row& row : rows) {
    SetMarker(1, row.a);
    SetMarker(3, row.b);
    plot_->OnMarkerMoved(999);
    EXPECT_NEAR(number(infoBar_->value2), row.loss, 0.002) << row.name;
    EXPECT_NEAR(number(infoBar_->value3), 0.35, 0.002) << row.name;
  }
}

// The fitted lines follow a change of regime and new data, not only marker
// moves: the dead-zone value right after the switch is measured against the
// A-B line, and the least-squares loss of a steeper trace is its own.
TEST_F(TracePlot, ApproximationLinesFollowTheRegimeAndNewData)
{
  CRef& ref = ShowSlope();
  plot_->SetRegime(1);
  SetMarker(0, 50000);
  SetMarker(1, 100000);
  SetMarker(3, 300000);
  plot_->SetRegime(6);
  EXPECT_NE(plot_->Line(0).slope, 0.0);
  EXPECT_EQ(plot_->Line(2).slope, plot_->Line(0).slope);
  // a lies on the straight trace, so on the line carried back to it.
  const std::string dz = WideToUtf8String(std::u16string(infoBar_->value2.GetString()));
  EXPECT_LT(std::fabs(std::stod(dz)), 0.002) << dz;

  plot_->SetRegime(2);
  plot_->OnMarkerMoved(999);
  EXPECT_EQ(infoBar_->value2, CString(u"0.700"));
  ref.Data->Assign(ShapedTrace(10000, 1, [](double km) { return -10.0 - 0.7 * (km - 1.0); }).get());
  plot_->OnDocumentChanged(DocChangeContents);
  EXPECT_EQ(infoBar_->value2, CString(u"1.400"));
}

TEST_F(TracePlot, SpliceRegimeKeepsItsSpreadAcrossRegimes)
{
  ShowSlope();
  plot_->SetRegime(0);
  SetMarker(1, 4000000 / 10);
  SetMarker(3, 6000000 / 10);
  // First time: a and b 10 km out, c halfway; on a 10 km trace that is
  // its first and last points.
  plot_->SetRegime(3);
  const TSorData& data = *document_.refsList.GetActiveRef().Data;
  EXPECT_EQ(MarkerAt(2), 500000);
  EXPECT_EQ(MarkerAt(0), static_cast<int32_t>(data.PointToDistance(0) * 100000.0));
  EXPECT_EQ(MarkerAt(4), static_cast<int32_t>(data.PointToDistance(data.DataPoints->GetPointsCount() - 1) * 100000.0));
  EXPECT_TRUE(plot_->Markers().GetMarker(0)->shown && plot_->Markers().GetMarker(4)->shown);
  EXPECT_EQ(plot_->Markers().GetMarker(1)->shortLength, 50);
  SetMarker(0, 350000);
  SetMarker(4, 700000);
  plot_->SetRegime(0);
  EXPECT_FALSE(plot_->Markers().GetMarker(0)->shown);
  EXPECT_EQ(plot_->SavedSplice(0), 50000);
  EXPECT_EQ(plot_->SavedSplice(1), 100000);
  plot_->SetRegime(3);
  EXPECT_EQ(MarkerAt(0), 350000);
  EXPECT_EQ(MarkerAt(4), 700000);
  // Event editing: A alone, active.
  plot_->SetRegime(11);
  EXPECT_EQ(plot_->GetActiveMarkerIndex(), 1);
  EXPECT_FALSE(plot_->Markers().GetMarker(3)->shown);
  EXPECT_TRUE(plot_->Markers().GetMarker(1)->tracePointFlag);
}

// A fibre without a splice that ends at 8 km, noise after it. Where the
// first entry of a regime puts markers off the trace or past the end, they
// are brought back to the backscatter, and a value the markers cannot
// measure reads "---" instead of a figure fitted into the noise.
TEST_F(TracePlot, RegimeValuesStayOnTheBackscatter)
{
  CRef& ref = AddTrace(
      ShapedTrace(12000, 1, [](double km) { return km < 8.0 ? Slope(km) : -48.0 + 6.0 * std::sin(km * 700.0); }));
  AddKeyEvent(*ref.Data, 0.0, "1F9999", 0.0);
  AddKeyEvent(*ref.Data, 8.0, "0E9999", 0.0);
  MakePlot();
  plot_->OnDocumentChanged(DocChangeContents);
  const auto value = [this] { return WideToUtf8String(std::u16string(infoBar_->value2.GetString())); };
  plot_->SetRegime(0);
  SetMarker(1, 400000);
  SetMarker(3, 600000);
  plot_->SetRegime(3);
  EXPECT_EQ(MarkerAt(0), static_cast<int32_t>(ref.Data->PointToDistance(0) * 100000.0));
  EXPECT_NEAR(MarkerAt(4), 800000, 5);  // the end as stored, in time
  ASSERT_NE(value(), "---");
  EXPECT_LT(std::fabs(std::stod(value())), 0.01) << value();

  struct Row {
    const char* name;
    int regime;
    int32_t outerLeft, a, centre, b, outerRight;
    bool measurable;
  };
  const Row rows[] = {
      {"splice with b past the end", 3, 100000, 400000, 500000, 600000, 1100000, false},
      {"splice with a before the trace", 3, -300000, 400000, 500000, 600000, 700000, false},
      {"splice with its right line two points long", 3, 100000, 400000, 500000, 600000, 600150, true},
      {"splice with its right line one point long", 3, 100000, 400000, 500000, 600000, 600050, false},
      {"splice with c past the trace", 3, 100000, 400000, 1300000, 600000, 700000, false},
      {"reflectance of a rise past the trace", 4, 0, 700000, 0, 1300000, 0, false},
      {"dead zone with B past the end", 6, 100000, 400000, 0, 900000, 0, false},
      {"dead zone on the fibre", 6, 100000, 400000, 0, 600000, 0, true},
  };
  for (const Row& row : rows) {
    plot_->SetRegime(row.regime);
    for (const auto& [marker, position] : {std::pair{0, row.outerLeft}, std::pair{1, row.a}, std::pair{2, row.centre},
                                           std::pair{3, row.b}, std::pair{4, row.outerRight}})
      SetMarker(marker, position);
    plot_->RefitApproximationLines();
    plot_->OnMarkerMoved(999);
    EXPECT_EQ(value() != "---", row.measurable) << row.name << ": " << value();
  }

  // Dead zone after a splice whose a lay 10 km before A: a comes onto the
  // trace, its distance is not negative and the value is measured.
  plot_->SetRegime(0);
  SetMarker(1, 400000);
  SetMarker(3, 600000);
  plot_->SetRegime(3);
  SetMarker(0, 400000 - 1000000);
  plot_->SetRegime(6);
  EXPECT_GE(MarkerAt(0), static_cast<int32_t>(ref.Data->PointToDistance(0) * 100000.0));
  EXPECT_NE(value(), "---");
  EXPECT_EQ(infoBar_->value3.Find(u'-'), -1) << WideToUtf8String(std::u16string(infoBar_->value3.GetString()));
}

TEST_F(TracePlot, CaptionsNameTheActiveMarker)
{
  ShowSlope();
  const CString head = LoadResourceString(IDS_ACTIVE_MARKER);
  ASSERT_EQ(head, CString(u"Активный\nмаркер"));
  struct Row {
    int mode, regime, active;
    CString want;
  };
  const Row rows[] = {
      {0, 1, 1, head + u" - A\nHold to zoom"},
      {0, 2, 1, head + u" - A\n"},
      {0, 1, 3, head + u" - B\nHold to zoom"},
      {0, 1, -1, head + u" - AB"},
      {0, 3, 0, head + u" - a"},
      {0, 3, 2, head + u" - c"},
      {0, 3, 4, head + u" - b"},
      {4, 1, 1, head + u" - A\nZoom mode"},
      {4, 1, 3, head + u" - B\nZoom mode"},
  };
  for (const Row& row : rows) {
    plot_->SetRegime(row.regime);
    plot_->SetMarkersMode(row.mode);
    plot_->SetActiveMarkerIndex(row.active);
    host_.activityText = u"unchanged";
    plot_->UpdateMarkersCaption();
    EXPECT_EQ(host_.activityText, row.want) << row.mode << "/" << row.regime << "/" << row.active;
  }
  // Modes 2 and 3 and other markers in mode 4 leave the text alone.
  for (const int mode : {2, 3}) {
    plot_->SetMarkersMode(mode);
    host_.activityText = u"unchanged";
    plot_->UpdateMarkersCaption();
    EXPECT_EQ(host_.activityText, CString(u"unchanged"));
  }
  // The cycle with A and B: A, B, both, A.
  plot_->SetMarkersMode(0);
  plot_->SetRegime(1);
  plot_->SetActiveMarkerIndex(1);
  std::vector<int> cycle;
  for (int i = 0; i < 4; ++i) {
    plot_->NextActiveMarker();
    cycle.push_back(plot_->GetActiveMarkerIndex());
  }
  EXPECT_EQ(cycle, (std::vector<int>{3, -1, 1, 3}));
}

TEST_F(TracePlot, SoftKeysFollowTheMarkersMode)
{
  ShowSlope();
  struct Row {
    int mode;
    std::vector<std::string> calls;
  };
  const Row rows[] = {
      {0, {"Next(0)", "ClearTable", "Regime(1)", "Table(0)", "ZoomKeysHint"}},
      {2, {"Next(0)", "ClearTable", "Regime(0)", "Table(1)", "ZoomKeysHint"}},
      {3, {"Next(1)", "ClearTable", "Regime(0)", "Table(0)", "ScrollHint"}},
      {4, {"ZoomHint"}},
  };
  for (const Row& row : rows) {
    host_.calls.clear();
    plot_->SetMarkersMode(row.mode);
    EXPECT_EQ(host_.calls, row.calls) << row.mode;
  }
}

// ---- the zoom frame ---------------------------------------------------------

TEST_F(TracePlot, FrameDirectionsChooseTheAxes)
{
  ShowSlope();
  const PlotView whole = plot_->View();
  struct Row {
    const char* name;
    int sx, sy, ex, ey;
    LRESULT result;
    bool xZoomed, yZoomed;
  };
  const Row rows[] = {
      {"down-right zooms into the frame", 30, 20, 150, 120, 1, true, true},
      {"right but upward: distance only", 30, 120, 150, 20, 1, true, false},
      {"down but leftward: levels only", 150, 20, 30, 120, 1, false, true},
      {"nine pixels wide: nothing", 30, 20, 39, 120, 0, false, false},
  };
  for (const Row& row : rows) {
    plot_->SetDataRange(whole.rangeLeft, whole.rangeRight, whole.rangeTop, whole.rangeBottom, false);
    const PlotView before = plot_->View();
    EXPECT_EQ(Frame(row.sx, row.sy, row.ex, row.ey), row.result) << row.name;
    const PlotView& after = plot_->View();
    EXPECT_EQ(after.windowLeft != before.windowLeft || after.windowRight != before.windowRight, row.xZoomed)
        << row.name;
    EXPECT_EQ(after.windowTop != before.windowTop || after.windowBottom != before.windowBottom, row.yZoomed)
        << row.name;
  }
  // Up and left from a zoomed view shows the whole range; on the whole range
  // it only repaints.
  ASSERT_EQ(Frame(30, 20, 150, 120), 1);
  EXPECT_EQ(Frame(150, 120, 30, 20), 1);
  EXPECT_EQ(plot_->View().windowLeft, whole.rangeLeft);
  EXPECT_EQ(plot_->View().windowRight, plot_->GetZoomLimit());
  EXPECT_EQ(plot_->View().windowTop, whole.rangeTop);
  EXPECT_EQ(plot_->View().windowBottom, whole.rangeBottom);
  EXPECT_EQ(Frame(150, 120, 30, 20), 0);
}

// ---- keys, timers and the stylus ----------------------------------------------

TEST_F(TracePlot, HoldingAnArrowSpeedsTheMarkerUpAfterTheTimersTick)
{
  ShowSlope();
  plot_->SetRegime(1);
  plot_->SetActiveMarkerIndex(1);
  SetMarker(1, 300000);
  const int32_t slow = CTracePlotCtrl::ToPlotUnits(plot_->ScaleXToSamples(1.0));
  const int32_t fast = CTracePlotCtrl::ToPlotUnits(plot_->ScaleXToSamples(5.0));
  plot_->OnArrowRight();
  EXPECT_EQ(MarkerAt(1), 300000 + slow);
  EXPECT_FALSE(plot_->IsSpeedUp());
  // The moving speed-up timer's tick (one second after the first press).
  plot_->SendMessage(WM_TIMER, CTracePlotCtrl::kMovingSpeedupTimer, 0);
  EXPECT_TRUE(plot_->IsSpeedUp());
  plot_->OnArrowRight();
  EXPECT_EQ(MarkerAt(1), 300000 + slow + fast);
  plot_->OnArrowLeft();
  EXPECT_EQ(MarkerAt(1), 300000 + slow);
  // Releasing the key slows it down again.
  plot_->StopMovingSpeedup();
  EXPECT_FALSE(plot_->IsSpeedUp());
  plot_->OnArrowRight();
  EXPECT_EQ(MarkerAt(1), 300000 + 2 * slow);
  plot_->StopMovingSpeedup();
  // Far left of a zoomed window: first a quarter in; at the right edge the
  // view scrolls a quarter and the marker stays on the edge.
  ASSERT_EQ(Frame(150, 10, 180, 190), 1);
  const PlotView zoomed = plot_->View();
  SetMarker(3, 900000);
  SetMarker(1, 100000);
  plot_->OnArrowRight();
  EXPECT_EQ(MarkerAt(1), zoomed.windowLeft + (zoomed.windowRight - zoomed.windowLeft) / 4);
  SetMarker(1, zoomed.windowRight - 1);
  plot_->OnArrowRight();
  EXPECT_GT(plot_->View().windowLeft, zoomed.windowLeft);
  EXPECT_EQ(MarkerAt(1), plot_->View().windowRight);
  plot_->StopMovingSpeedup();
}

TEST_F(TracePlot, StylusDragEndsWhenTheStylusLeavesThePlot)
{
  ShowSlope();
  plot_->SetRegime(1);
  plot_->SetActiveMarkerIndex(1);
  SetMarker(1, 300000);
  const int x = CTracePlotCtrl::ToPlotUnits(plot_->SampleToClientX(300000));
  plot_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 100));
  ASSERT_TRUE(plot_->Markers().dragging);
  plot_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 100));
  EXPECT_EQ(MarkerAt(1), CTracePlotCtrl::ToPlotUnits(plot_->ClientXToSample(150)));
  // Still inside: the hold timer does nothing.
  CPoint inside(150, 100);
  plot_->ClientToScreen(&inside);
  SetCursorPos(inside.x, inside.y);
  plot_->SendMessage(WM_TIMER, CTracePlotCtrl::kHoldTimer, 0);
  EXPECT_TRUE(plot_->Markers().dragging);
  // Outside: released at the point held inside the plot.
  CPoint outside(400, 100);
  plot_->ClientToScreen(&outside);
  SetCursorPos(outside.x, outside.y);
  plot_->SendMessage(WM_TIMER, CTracePlotCtrl::kHoldTimer, 0);
  EXPECT_FALSE(plot_->Markers().dragging);
  // A tap moves the active marker; a tap near B makes B active.
  plot_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 100));
  plot_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, 100));
  EXPECT_EQ(MarkerAt(1), CTracePlotCtrl::ToPlotUnits(plot_->ClientXToSample(30)));
  const int xB = CTracePlotCtrl::ToPlotUnits(plot_->SampleToClientX(MarkerAt(3)));
  plot_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(xB + 1, 100));
  EXPECT_EQ(plot_->GetActiveMarkerIndex(), 3);
}

// ---- event navigation ---------------------------------------------------------

TEST_F(TracePlot, EventNavigationStaysInsideTheTable)
{
  AddTrace(MakeSampleTrace());
  MakePlot();
  plot_->OnDocumentChanged(DocChangeContents);
  const int rows = eventsTable_->GetEventsNum();
  ASSERT_GE(rows, 3);
  plot_->SetRegime(11);
  plot_->SetMarkersMode(CTracePlotCtrl::ModeEvents);
  host_.tableShown = true;
  eventsTable_->SelectEvent(0);
  const auto selected = [this] { return eventsTable_->List().GetNextItem(-1, LVNI_SELECTED); };
  CRef& ref = document_.refsList.GetActiveRef();
  plot_->OnArrowLeft();
  EXPECT_EQ(selected(), 0);
  for (int i = 1; i < rows + 2; ++i) {
    plot_->OnArrowRight();
    const int want = std::min(i, rows - 1);
    EXPECT_EQ(selected(), want);
    EXPECT_EQ(plot_->EventMarks().activeIndex, want);
    EXPECT_EQ(MarkerAt(plot_->GetActiveMarkerIndex()),
              CTracePlotCtrl::ToPlotUnits(ref.GetEventsView().GetEvent(want).position * 100000.0));
  }
  plot_->OnArrowLeft();
  EXPECT_EQ(selected(), rows - 2);
  // The nearest event follows a marker moved by a key.
  plot_->SetMarkersMode(CTracePlotCtrl::ModeMarkers);
  plot_->CenterOnEvent(1);
  SetMarker(plot_->GetActiveMarkerIndex(),
            CTracePlotCtrl::ToPlotUnits(ref.GetEventsView().GetEvent(1).position * 100000.0) + 500);
  plot_->OnArrowRight();
  EXPECT_EQ(plot_->EventMarks().activeIndex, 1);
  plot_->StopMovingSpeedup();
  // An event mark not in the table is refused.
  EXPECT_EQ(plot_->OnEventMarkSelected(rows + 3), 0);
  EXPECT_EQ(plot_->OnEventMarkSelected(1), 1);
}

// ---- curve and picture --------------------------------------------------------

TEST_F(TracePlot, CurveClampsItsRowsAndInvertsItsColour)
{
  ShowSlope();
  plot_->SetDataRange(0, 1000, 0, 200, false);
  struct Row {
    float worldY;
    int want;
  };
  for (const Row& row :
       {Row{50.0f, 50}, Row{1e9f, 16383}, Row{-1e9f, -16382}, Row{16383.5f, 16383}, Row{-16384.5f, -16382}})
    EXPECT_EQ(CTraceDrawer::ClampClientY(row.worldY, *plot_), row.want) << row.worldY;
  EXPECT_EQ(CTraceDrawer::PenColour(0x800000, true), static_cast<COLORREF>(0x7FFFFF));
  EXPECT_EQ(CTraceDrawer::PenColour(0x800000, false), static_cast<COLORREF>(0x800000));
}

// The columns of the picture that hold the colour.
int ColumnsWithColour(CDC& dc, COLORREF colour)
{
  int columns = 0;
  for (int x = 0; x < kPlotWidth; ++x)
    for (int y = 0; y < kPlotHeight; ++y)
      if (dc.GetPixel(x, y) == colour) {
        ++columns;
        break;
      }
  return columns;
}

TEST_F(TracePlot, PictureIsRebuiltOnlyWhenTheWindowChanges)
{
  CRef& ref = ShowSlope();
  ref.colour = RGB(200, 0, 0);
  plot_->UpdateWindow();
  const int first = plot_->GetRebuildCount();
  ASSERT_GE(first, 1);
  CDC& picture = *plot_->PictureDC();
  // Dense: 10001 points over 300 columns, one stroke each.
  EXPECT_GE(ColumnsWithColour(picture, RGB(200, 0, 0)), kPlotWidth - 2);
  // A marker step repaints without drawing the curves again.
  plot_->OnArrowRight();
  plot_->StopMovingSpeedup();
  plot_->Invalidate(FALSE);
  plot_->UpdateWindow();
  EXPECT_EQ(plot_->GetRebuildCount(), first);
  // Zooming rebuilds once; sparse windows (25 points) join their points.
  ASSERT_EQ(Frame(150, 10, 165, 190), 1);
  plot_->UpdateWindow();
  EXPECT_EQ(plot_->GetRebuildCount(), first + 1);
  ASSERT_EQ(Frame(150, 0, 165, 199), 1);
  plot_->UpdateWindow();
  EXPECT_EQ(plot_->GetRebuildCount(), first + 2);
  EXPECT_LT(plot_->View().windowRight - plot_->View().windowLeft, 3000);
  EXPECT_GE(ColumnsWithColour(picture, RGB(200, 0, 0)), kPlotWidth - 2);
  // Overlays drawn twice into the picture leave it as it was.
  std::vector<COLORREF> before;
  for (int x = 0; x < kPlotWidth; x += 3)
    for (int y = 0; y < kPlotHeight; y += 3)
      before.push_back(picture.GetPixel(x, y));
  plot_->DrawOverlays(&picture);
  EXPECT_TRUE(plot_->GetOverlayToggle());
  bool changed = false;
  size_t k = 0;
  for (int x = 0; x < kPlotWidth; x += 3)
    for (int y = 0; y < kPlotHeight; y += 3)
      changed |= picture.GetPixel(x, y) != before[k++];
  EXPECT_TRUE(changed);
  plot_->DrawOverlays(&picture);
  EXPECT_FALSE(plot_->GetOverlayToggle());
  k = 0;
  for (int x = 0; x < kPlotWidth; x += 3)
    for (int y = 0; y < kPlotHeight; y += 3)
      EXPECT_EQ(picture.GetPixel(x, y), before[k++]) << x << "," << y;
  // The dark background: black picture, the curve in its inverted colour.
  appConfig_->SetInvertBackground(true);
  plot_->needsRebuild = true;
  plot_->Invalidate(FALSE);
  plot_->UpdateWindow();
  EXPECT_EQ(picture.GetPixel(290, 5), RGB(0, 0, 0));
  EXPECT_GE(ColumnsWithColour(picture, RGB(55, 255, 255)), kPlotWidth - 2);
  // The event labels follow the switched background, both ways: light on
  // the dark one, dark on the light one.
  EXPECT_EQ(plot_->GetEventTicks().GetTickColour(), RGB(255, 255, 255));
  appConfig_->SetInvertBackground(false);
  plot_->needsRebuild = true;
  plot_->Invalidate(FALSE);
  plot_->UpdateWindow();
  EXPECT_EQ(plot_->GetEventTicks().GetTickColour(), RGB(0, 0, 0));
}

TEST_F(TracePlot, ATraceWithoutPointsShowsAnEmptyRangeWithoutFailing)
{
  auto data = std::make_unique<TSorData>();
  data->FixedParameters->GI = 146800;
  CRef& ref = AddTrace(std::move(data));
  ASSERT_EQ(ref.Data->DataPoints->GetPointsCount(), 0);
  MakePlot();
  plot_->OnDocumentChanged(DocChangeContents);
  const PlotView& view = plot_->View();
  EXPECT_EQ(view.windowLeft, view.rangeLeft);
  EXPECT_EQ(view.windowRight, view.rangeRight);
  EXPECT_EQ(plot_->GetMaxZoomX(), 1.0);
  // Scrolling and zooming change nothing and divide by nothing.
  plot_->SetDataRange(view.rangeLeft, view.rangeLeft, view.rangeTop, view.rangeTop, false);
  plot_->SetMarkersMode(CTracePlotCtrl::ModeScroll);
  plot_->OnArrowRight();
  plot_->OnArrowDown();
  plot_->OnHScroll(SB_THUMBTRACK, 500, &hBar_);
  plot_->Zoom(3, 3);
  plot_->Zoom(1, 1);
  EXPECT_EQ(view.windowLeft, view.rangeLeft);
  EXPECT_EQ(view.windowRight, view.rangeLeft);
  EXPECT_EQ(plot_->ScrollStep(false, 0.25), 0);
  EXPECT_EQ(plot_->ScrollStep(true, 0.25), 1);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  hBar_.GetScrollInfo(&info, SIF_ALL);
  EXPECT_EQ(info.nPage, static_cast<UINT>(kScrollUnits + 1));
  plot_->UpdateWindow();
  plot_->OnMarkerMoved(999);
  EXPECT_TRUE(infoBar_->value1.IsEmpty());
}

// Rows of column x where the plot's window, as the screen shows it, differs
// from the picture under the overlays.
int OverlayRowsAt(CTracePlotCtrl& plot, int x)
{
  CClientDC window(&plot);
  CDC& picture = *plot.PictureDC();
  int rows = 0;
  for (int y = 0; y < kPlotHeight; ++y)
    if (window.GetPixel(x, y) != picture.GetPixel(x, y))
      ++rows;
  return rows;
}

// The first document change and the first paint, in each order and with the
// view hidden while the trace arrives (the first run after the start screen):
// A and B stand on the screen over the whole height, once.
TEST_F(TracePlot, FirstTraceShowsItsMarkersOnTheScreen)
{
  enum Order { NoticeThenPaint, NoticeWhileHidden, PaintThenNotice };
  for (Order order : {NoticeThenPaint, NoticeWhileHidden, PaintThenNotice}) {
    SCOPED_TRACE(order);
    AddTrace(ShapedTrace(10000, 1, Slope));
    MakePlot();
    if (order == NoticeWhileHidden)
      frame_.ShowWindow(SW_HIDE);
    if (order == PaintThenNotice)
      plot_->UpdateWindow();
    plot_->OnDocumentChanged(DocChangeContents);
    if (order == NoticeWhileHidden)
      frame_.ShowWindow(SW_SHOW);
    plot_->UpdateWindow();
    for (int marker : {CTracePlotCtrl::MarkerA, CTracePlotCtrl::MarkerB}) {
      const CMarker& m = *plot_->Markers().GetMarker(marker);
      ASSERT_TRUE(m.shown) << marker;
      // The label rows and the trace crossing aside, the line covers the column.
      EXPECT_GE(OverlayRowsAt(*plot_, m.x), kPlotHeight - 40) << marker;
    }
    plot_.reset();
    eventsTable_.reset();
    preview_.reset();
    statusBar_.reset();
    infoBar_.reset();
    frame_.DestroyWindow();
    document_.refsList.DeleteRef(0);
  }
}

}  // namespace
