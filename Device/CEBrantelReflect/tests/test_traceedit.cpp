// Editing traces on the instrument: the document's event commands over a
// plot and events table of the instrument's screen, the trace list with its
// keys, visibility limits, deletion and summary, the trace information
// pages, and the thresholds list.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "SampleTrace.h"
#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "analysis/LinkTotals.h"
#include "appcore/AppColors.h"
#include "appcore/AppResources.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/EventRecalculate.h"
#include "appcore/EventsView.h"
#include "appcore/EventsViewFactory.h"
#include "appcore/InstrumentLock.h"
#include "appcore/MeasurementModuleBinding.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/Ref.h"
#include "appcore/SchemePens.h"
#include "appcore/THDialog.h"
#include "appcore/TraceEditPrompts.h"
#include "appcore/TraceThresholdSetters.h"
#include "appcore/TraceViewResources.h"
#include "devui/FileSystem.h"
#include "devui/FontCreator.h"
#include "devui/Logging.h"
#include "devui/StringUtils.h"
#include "devui/UnicodeUtils.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "traceview/EventCommands.h"
#include "traceview/EventEditingView.h"
#include "traceview/EventMarks.h"
#include "traceview/EventsTable.h"
#include "traceview/Marker.h"
#include "traceview/MarkersInfoBar.h"
#include "traceview/MarkersSet.h"
#include "traceview/MeasStatusBar.h"
#include "traceview/MoveEventDialog.h"
#include "traceview/MoveEventPlot.h"
#include "traceview/PrevDialog.h"
#include "traceview/TraceInfoDialog.h"
#include "traceview/TraceListDialog.h"
#include "traceview/TracePlotCtrl.h"
#include "traceview/TracePlotHost.h"
#include "utility/TLogFile.h"

extern const char UI_LIBRARY_RU[];

namespace {

namespace fs = std::filesystem;

// What the plot asks of the trace view window: nothing it needs here.
class QuietPlotHost : public CTracePlotHost {
public:
  CWnd* GetHostWindow() override { return window; }
  bool IsEventsTableShown() override { return true; }
  void ShowEventsTable(bool) override {}
  void SetRegimeKeyState(bool) override {}
  void SetTableKeysState(bool) override {}
  void ClearTableKeysState() override {}
  void SetNextTraceKeyState(bool) override {}
  void ShowScrollHint() override {}
  void ShowZoomHint() override {}
  void ShowZoomKeysHint() override {}
  bool IsMoveEventDialogShown() override { return false; }
  void FocusMoveEventDialog() override {}
  void MoveEventDialogRefreshDistance(const double[5]) override {}
  void MoveEventDialogShowActiveMarker(int) override {}
  void SetMarkersActivityText(const CString&) override {}
  void ShowStylusMenu(bool) override {}
  CSize GetStylusMenuSize() override { return CSize(0, 0); }
  CWnd* window = nullptr;
};

// The trace view as the event commands see it, over the test's plot.
class TestEditingView : public CEventEditingView {
public:
  CTracePlotCtrl* FindTracePlot() override { return plot; }
  CEventsTable* FindEventsPanel() override { return table; }
  CMoveEventDialog* FindMoveEventDialog() override { return move; }
  void UpdateModeKeys() override { calls.push_back("mode keys"); }
  void EnableEventMoveLockedKeys(bool enable) override { calls.push_back(enable ? "keys on" : "keys off"); }
  void RefillEventsPanel() override { calls.push_back("refill"); }
  CTracePlotCtrl* plot = nullptr;
  CEventsTable* table = nullptr;
  CMoveEventDialog* move = nullptr;
  std::vector<std::string> calls;
};

// What the move-event dialog asks of the plot, answered over the test's
// plot as the trace view does.
class ForwardingMovePlot : public CMoveEventPlot {
public:
  ForwardingMovePlot(CCEMorvikReflectDoc& document, CEventEditingView& view) : document(document), view(view) {}
  int OnArrowLeft() override { return 1; }
  int OnArrowUp() override { return 1; }
  int OnArrowRight() override { return 1; }
  int OnArrowDown() override { return 1; }
  int GetArrowRegime() const override { return 0; }
  void SelectMoveDialogMarker(int marker) override { selected.push_back(marker); }
  void UpdateMarkersInfoBar(int) override {}
  bool HasActiveMarker() const override { return false; }
  void MoveActiveMarkerTo(int32_t) override {}
  int32_t GetMarkerPosition(int marker) const override { return plot->Markers().GetMarker(marker)->position; }
  void RefreshEventsPanel() override { CEventCommands(document, view).RefreshEventsPanel(); }
  CWnd* GetPlotWindow() override { return plot; }
  CCEMorvikReflectDoc& document;
  CEventEditingView& view;
  CTracePlotCtrl* plot = nullptr;
  std::vector<int> selected;
};

class CountingObserver : public CDocumentObserver {
public:
  void OnDocumentChanged(CCEMorvikReflectDoc&, int32_t change) override { changes.push_back(change); }
  std::vector<int32_t> changes;
};

// A trace list whose measurement state the test decides.
class CTestTraceList : public CTraceListDialog {
public:
  using CTraceListDialog::CTraceListDialog;
  bool measuring = false;

protected:
  bool IsMeasurementRunning() const override { return measuring; }
};

class TraceEdit : public CoreMachineTest {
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
    fileSystem_.emplace(*appStore_);
    SetApplicationFileSystem(&*fileSystem_);
    document_.AddObserver(&observer_);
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
    document_.RemoveObserver(&observer_);
    while (document_.refsList.GetRefCount() > 0)
      document_.refsList.DeleteRef(0);
    ResetTraceEditPrompts();
    CTraceListDialog::ResetTraceTemplate();
    SetApplicationFileSystem(nullptr);
    fileSystem_.reset();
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

  CRef& AddTrace(const char16_t* name, std::unique_ptr<TSorData> data, bool show = true)
  {
    auto ref = std::make_unique<CRef>(CString(name));
    ref->Data = std::move(data);
    ref->eventsViewFactory = std::make_unique<CEventsViewFactory>(*ref->Data, *appConfig_, appPassFail_);
    if (show)
      EXPECT_TRUE(document_.refsList.AppendRef(ref));
    else
      EXPECT_TRUE(document_.refsList.AddRef(ref));
    return document_.refsList.GetRef(document_.refsList.GetRefCount() - 1);
  }
  CRef& AddSample(const char16_t* name = u"\\Hard Disk\\Data\\route-7.sor")
  {
    return AddTrace(name, MakeSampleTrace());
  }

  // The plot and the events table on a frame of the instrument's screen,
  // seen by the event commands as the trace view.
  void MakePlot()
  {
    ASSERT_TRUE(
        frame_.CreateEx(0, AfxRegisterWndClass(0), u"plot", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0));
    host_.window = &frame_;
    eventsTable_ = std::make_unique<CEventsTable>(&lenUnit_, &appPassFail_, &*appConfig_);
    ASSERT_TRUE(eventsTable_->Create(&frame_, CEventsTable::IDD, CBRS_NOALIGN, CEventsTable::IDD));
    ASSERT_TRUE(eventsTable_->Init(&frame_));
    infoBar_ = std::make_unique<CMarkersInfoBar>(&lenUnit_);
    statusBar_ = std::make_unique<CMeasStatusBar>(&frame_);
    preview_ = std::make_unique<CPrevDialog>(&frame_);
    ASSERT_TRUE(preview_->Create(IDD_PREVIEW, &frame_));
    preview_->ShowWindow(SW_HIDE);
    ASSERT_TRUE(hBar_.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 200, 300, 210), &frame_, 100));
    ASSERT_TRUE(vBar_.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(300, 0, 310, 200), &frame_, 101));
    plot_ = std::make_unique<CTracePlotCtrl>(
        document_, &host_, eventsTable_.get(), reinterpret_cast<CMoveEventDialog*>(&placeholder_), statusBar_.get(),
        reinterpret_cast<CPopModeDialog*>(&placeholder_), infoBar_.get(), preview_.get(), nullptr, &hBar_, &vBar_);
    ASSERT_TRUE(plot_->Create(CRect(0, 0, 300, 200), &frame_, 1072));
    plot_->OnDocumentChanged(DocChangeContents);
    view_.plot = plot_.get();
    view_.table = eventsTable_.get();
  }

  // The trace view's event commands, over the test's view.
  CEventCommands Commands() { return CEventCommands(document_, view_); }

  CEventsView& Events() { return document_.refsList.GetActiveRef().GetEventsView(); }
  void SelectRow(int row)
  {
    CEventsTableListCtrl& list = eventsTable_->List();
    for (int i = 0; i < list.GetItemCount(); ++i)
      list.SetItemState(i, i == row ? LVIS_SELECTED : 0, LVIS_SELECTED);
  }
  void SetMarker(int i, int32_t position) { plot_->Markers().GetMarker(i)->SetPosition(position); }

  HMODULE language_ = nullptr;
  CCEMorvikReflectDoc document_;
  TLenUnit lenUnit_;
  std::unique_ptr<SchemePens> pens_;
  std::optional<CFileSystem> fileSystem_;
  std::unique_ptr<TLogFile> log_;
  std::unique_ptr<MeasurementModuleBinding> binding_;
  std::unique_ptr<OtdrDeviceManager> manager_;
  std::optional<ScopedFatalAssertionCatcher> catcher_;
  CountingObserver observer_;
  CWnd frame_;
  QuietPlotHost host_;
  TestEditingView view_;
  std::unique_ptr<CEventsTable> eventsTable_;
  std::unique_ptr<CMarkersInfoBar> infoBar_;
  std::unique_ptr<CMeasStatusBar> statusBar_;
  std::unique_ptr<CPrevDialog> preview_;
  CScrollBar hBar_;
  CScrollBar vBar_;
  int placeholder_ = 0;
  std::unique_ptr<CTracePlotCtrl> plot_;
};

// ---- event commands ---------------------------------------------------------

TEST_F(TraceEdit, DeleteKeepsTheFirstEventTheEndAndANoSelection)
{
  AddSample();
  MakePlot();
  const int count = Events().GetEventsNum();
  ASSERT_GE(count, 5);
  ASSERT_TRUE(Events().IsTerminalEvent(count - 1));
  ASSERT_EQ(eventsTable_->List().GetItemCount(), count);
  for (int row : {0, -1, count - 1}) {
    SelectRow(row);
    Commands().DeleteSelectedEvent();
    EXPECT_EQ(Events().GetEventsNum(), count) << row;
  }
  EXPECT_TRUE(observer_.changes.empty());

  // Event 3 goes, and the mark before it is the highlighted one.
  const double fourth = Events().GetEvent(4).position;
  SelectRow(3);
  Commands().DeleteSelectedEvent();
  EXPECT_EQ(Events().GetEventsNum(), count - 1);
  EXPECT_DOUBLE_EQ(Events().GetEvent(3).position, fourth);
  EXPECT_EQ(observer_.changes, (std::vector<int32_t>{DocChangeEvents}));
  EXPECT_EQ(plot_->EventMarks().activeIndex, 2);
}

TEST_F(TraceEdit, AddMarksTheSpliceFromTheFiveMarkers)
{
  AddSample();
  MakePlot();
  const int count = Events().GetEventsNum();
  plot_->SetRegime(3);
  // Between the first two events of the sample link.
  const double at = (Events().GetEvent(0).position + Events().GetEvent(1).position) / 2;
  const int32_t c = static_cast<int32_t>(at * 100000);
  const int32_t positions[5] = {c - 30000, c - 10000, c, c + 10000, c + 30000};
  for (int i : {4, 3, 2, 1, 0})
    SetMarker(i, positions[i]);
  const int index = Commands().AddEvent();
  ASSERT_EQ(index, 1);
  EXPECT_EQ(Events().GetEventsNum(), count + 1);
  const KeyEventRecord added = Events().GetEvent(index);
  EXPECT_NEAR(added.position, c * 1e-5, 1e-4);
  const int locationOf[4] = {0, 1, 3, 4};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(added.ML[i], positions[locationOf[i]] * 1e-5, 1e-4) << "ML" << i;
  EXPECT_EQ(observer_.changes, (std::vector<int32_t>{DocChangeEvents}));
}

TEST_F(TraceEdit, AddInTheTableSearchesOnlyInsideTheWindow)
{
  AddSample();
  MakePlot();
  plot_->SetRegime(11);
  const double left = plot_->View().windowLeft * 1e-5;
  // The active marker just right of the window's left edge, before the
  // first splice.
  const int active = plot_->GetActiveMarkerIndex();
  ASSERT_NE(plot_->Markers().GetActiveMarker(), nullptr);
  SetMarker(active, static_cast<int32_t>((left + 0.15) * 100000));
  const int index = Commands().AddEvent();
  ASSERT_GE(index, 0);
  const KeyEventRecord added = Events().GetEvent(index);
  EXPECT_NEAR(added.position, left + 0.15, 1e-4);
  // The fit before the event starts no nearer the edge than 0.1 km.
  EXPECT_GE(added.ML[0], left + 0.1 - 1e-4);
  EXPECT_EQ(observer_.changes, (std::vector<int32_t>{DocChangeEvents}));
}

// A mark made in the table and deleted again leaves the table as the
// instrument computes it: the mark's fits stay off its neighbours' events,
// and when it goes the neighbours' sections grow back, so the next event's
// attenuation, the losses and the totals come from the whole section again,
// not from the piece the mark had cut off.
TEST_F(TraceEdit, AMarkAddedAndDeletedLeavesTheTableAsItWas)
{
  AddSample();
  MakePlot();
  TSorData& data = *document_.refsList.GetActiveRef().Data;
  ASSERT_EQ(RefEventRecalculate(&data, data.KeyEvents.get()), 0);
  const int count = Events().GetEventsNum();
  CEventsTableListCtrl& list = eventsTable_->List();
  const auto rows = [&] {
    eventsTable_->RefillEvents(Events(), data);
    std::vector<std::string> texts;
    for (int row = 0; row < list.GetItemCount(); ++row) {
      std::string line;
      for (int column = 1; column <= 6; ++column)
        line += WideToUtf8String(std::u16string(list.GetItemText(row, column).GetString())) + "|";
      texts.push_back(line);
    }
    return texts;
  };
  const std::vector<std::string> before = rows();
  ASSERT_EQ(static_cast<int>(before.size()), count);
  for (int section = 1; section < count; ++section) {
    SCOPED_TRACE(section);
    const KeyEventRecord prev = Events().GetEvent(section - 1);
    const KeyEventRecord next = Events().GetEvent(section);
    plot_->SetRegime(11);
    const int active = plot_->GetActiveMarkerIndex();
    ASSERT_NE(plot_->Markers().GetActiveMarker(), nullptr);
    SetMarker(active, static_cast<int32_t>((prev.position + 0.7 * (next.position - prev.position)) * 100000));
    const int index = Commands().AddEvent();
    ASSERT_EQ(index, section);
    // The mark's fits lie between the neighbours' own fits, which keep
    // their outer ends.
    const KeyEventRecord mark = Events().GetEvent(index);
    EXPECT_GE(mark.ML[0], prev.ML[2] - 1e-4);
    EXPECT_LE(mark.ML[3], next.ML[1] + 1e-4);
    EXPECT_NEAR(Events().GetEvent(section - 1).ML[2], prev.ML[2], 1e-4);
    EXPECT_NEAR(Events().GetEvent(section + 1).ML[1], next.ML[1], 1e-4);
    rows();
    SelectRow(index);
    Commands().DeleteSelectedEvent();
    ASSERT_EQ(Events().GetEventsNum(), count);
    EXPECT_EQ(rows(), before);
  }
}

// The file's link totals are those of the events it holds after every edit:
// deleting the first splice left the end-to-end loss of the events before
// (2.870 dB saved where the table's sum read 2.960).
TEST_F(TraceEdit, EveryEditLeavesTheLinkTotalsOfTheEditedEvents)
{
  AddSample();
  MakePlot();
  TSorData& data = *document_.refsList.GetActiveRef().Data;
  const auto expectTotalsOfTheEvents = [&](const char* edit) {
    TSorData recomputed;
    recomputed.Assign(&data);
    CalcEndToEndLoss(recomputed);
    UpdateLinkOrl(recomputed);
    EXPECT_EQ(data.KeyEvents->EEL, recomputed.KeyEvents->EEL) << edit;
    EXPECT_EQ(data.KeyEvents->ORL, recomputed.KeyEvents->ORL) << edit;
  };
  ASSERT_GE(Events().GetEventsNum(), 4);
  const KeyEventRecord prev = Events().GetEvent(1);
  const KeyEventRecord next = Events().GetEvent(2);
  plot_->SetRegime(11);
  SetMarker(plot_->GetActiveMarkerIndex(),
            static_cast<int32_t>((prev.position + 0.5 * (next.position - prev.position)) * 100000));
  const int index = Commands().AddEvent();
  ASSERT_EQ(index, 2);
  expectTotalsOfTheEvents("mark added");
  SelectRow(index);
  Commands().DeleteSelectedEvent();
  expectTotalsOfTheEvents("mark deleted");
  KeyEventRecord moved = Events().GetEvent(2);
  moved.position += 0.01;
  Events().ModifyEvent(2, moved);
  expectTotalsOfTheEvents("splice moved");
  SelectRow(1);
  Commands().DeleteSelectedEvent();
  expectTotalsOfTheEvents("first splice deleted");
}

// A mark is made only on the trace: before the fibre's start, past the
// trace's end or on an event the trace has already, the command says why
// and adds nothing, in both regimes that make marks.
TEST_F(TraceEdit, MarksOutsideTheTraceOrOnAnEventAreRefused)
{
  AddSample();
  MakePlot();
  std::vector<CString> messages;
  GetTraceEditPrompts().showMessage = [&](const CString& text, const CString&) { messages.push_back(text); };
  const TSorData& data = *document_.refsList.GetActiveRef().Data;
  const TSorBlockFixedParameters& fixed = *data.FixedParameters;
  const double end = data.TimeToDistance(fixed.PointToTime(fixed.GetPointsCount()));
  const double second = Events().GetEvent(1).position;
  const CString outside = LoadResourceString(IDS_MARK_OUTSIDE_TRACE);
  const CString there = LoadResourceString(IDS_MARK_ALREADY_THERE);
  ASSERT_FALSE(outside.IsEmpty());
  ASSERT_FALSE(there.IsEmpty());
  struct Case {
    const char* what;
    int regime;
    double km;
    const CString* message;
  };
  const Case cases[] = {
      {"before the start, table", 11, -0.0049, &outside}, {"before the start, splice", 3, -0.0049, &outside},
      {"past the end, table", 11, end + 0.01, &outside},  {"past the end, splice", 3, end + 0.01, &outside},
      {"on an event, table", 11, second, &there},         {"on an event, splice", 3, second, &there},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    observer_.changes.clear();
    const int count = Events().GetEventsNum();
    plot_->SetRegime(c.regime);
    const int32_t at = static_cast<int32_t>(std::lround(c.km * 100000));
    if (c.regime == 3) {
      for (int i : {4, 3, 2, 1, 0})
        SetMarker(i, at + (i - 2) * 1000);
    } else {
      ASSERT_NE(plot_->Markers().GetActiveMarker(), nullptr);
      SetMarker(plot_->GetActiveMarkerIndex(), at);
    }
    EXPECT_EQ(Commands().AddEvent(), -1);
    EXPECT_EQ(Events().GetEventsNum(), count);
    EXPECT_EQ(messages, std::vector<CString>{*c.message});
    EXPECT_TRUE(observer_.changes.empty());
  }
  // Inside the trace the same command marks; pressed again there it is
  // refused, so no second mark lies on the first.
  plot_->SetRegime(11);
  const double between = (Events().GetEvent(0).position + second) / 2;
  SetMarker(plot_->GetActiveMarkerIndex(), static_cast<int32_t>(between * 100000));
  messages.clear();
  const int count = Events().GetEventsNum();
  EXPECT_GE(Commands().AddEvent(), 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Commands().AddEvent(), -1);
  EXPECT_EQ(Events().GetEventsNum(), count + 1);
  EXPECT_EQ(messages, std::vector<CString>{there});
}

TEST_F(TraceEdit, CommandsWithoutAVisibleTraceDoNothing)
{
  AddTrace(u"\\Hard Disk\\Data\\hidden.sor", MakeSampleTrace(), false);
  MakePlot();
  plot_->SetRegime(3);
  EXPECT_EQ(Commands().AddEvent(), -1);
  Commands().DeleteSelectedEvent();
  Commands().EditActiveEvent();
  EXPECT_TRUE(observer_.changes.empty());
  EXPECT_TRUE(view_.calls.empty());
}

TEST_F(TraceEdit, TheEndOfAMoveGivesTheKeysBackAndShowsTheTable)
{
  AddSample();
  MakePlot();
  Commands().RefreshEventsPanel();
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"keys on", "refill"}));
  EXPECT_EQ(plot_->GetMarkersMode(), CTracePlotCtrl::ModeEvents);
}

TEST_F(TraceEdit, MovingAnEventStartsOnItsMarkersAndWritesItBack)
{
  AddSample();
  MakePlot();
  ForwardingMovePlot movePlot(document_, view_);
  movePlot.plot = plot_.get();
  CMoveEventDialog dialog(nullptr, &document_, &lenUnit_);
  ASSERT_TRUE(dialog.Create(&movePlot, &frame_));
  dialog.ShowWindow(SW_HIDE);
  view_.move = &dialog;
  const int count = Events().GetEventsNum();

  // Nothing without a selected row.
  SelectRow(-1);
  Commands().EditActiveEvent();
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_TRUE(view_.calls.empty());

  // The first event: the markers go to it, the dialog starts on B and only
  // B and b take turns; the two keys stay off until the move ends.
  SelectRow(0);
  Commands().EditActiveEvent();
  EXPECT_TRUE(dialog.IsWindowVisible());
  // The keys stay with the dialog: the read-only distance takes no focus,
  // so no caret stands over its first digit.
  EXPECT_EQ(::GetFocus(), dialog.m_hWnd);
  POINT caret{};
  EXPECT_FALSE(::GetCaretPos(&caret)) << "a caret at " << caret.x << "," << caret.y;
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"mode keys", "keys off"}));
  EXPECT_EQ(plot_->GetRegime(), 3);
  EXPECT_EQ(dialog.GetActiveMarker(), 3);
  for (int m = 0; m < 5; ++m)
    EXPECT_NEAR(dialog.GetRecords()[static_cast<size_t>(m)].distance, plot_->Markers().GetMarker(m)->position * 1e-5,
                1e-9)
        << m;
  dialog.OnSpaceKey();
  dialog.OnSpaceKey();
  dialog.OnSpaceKey();
  EXPECT_EQ(movePlot.selected, (std::vector<int>{3, 4, 3, 4}));
  view_.calls.clear();
  // The dialog hands the view its event as a moved one (0M, or 0D for an
  // end), and that kind is the one stored: a moved event saved with its
  // old kind would lose what the user did. The recomputation gives the
  // first character (the reflection) again.
  const std::string firstCode = Events().GetEvent(0).code;
  dialog.OnEnterKey();
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"keys on", "refill"}));
  ASSERT_NE(firstCode[1], 'M');
  EXPECT_EQ(Events().GetEvent(0).code.substr(1), MovedEventCode(firstCode, false).substr(1));
  EXPECT_EQ(Events().GetEvent(0).code[1], 'M');
  EXPECT_EQ(Events().GetEvent(0).ML[4], 0.0);
  EXPECT_EQ(Events().GetEventsNum(), count);

  // The fibre's end: B and b at the end of the trace, c first, then a, A,
  // c; written back as an end event.
  const TSorData& data = *document_.refsList.GetActiveRef().Data;
  const double endKm = data.TimeToDistance(data.FixedParameters->PointToTime(data.FixedParameters->GetPointsCount()));
  movePlot.selected.clear();
  view_.calls.clear();
  SelectRow(count - 1);
  Commands().EditActiveEvent();
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"mode keys", "keys off"}));
  EXPECT_EQ(plot_->Markers().GetMarker(3)->position, static_cast<int32_t>(endKm * 100000.0));
  EXPECT_EQ(plot_->Markers().GetMarker(4)->position, static_cast<int32_t>(endKm * 100000.0 - 1.0));
  EXPECT_EQ(dialog.GetActiveMarker(), 2);
  dialog.OnSpaceKey();
  dialog.OnSpaceKey();
  dialog.OnSpaceKey();
  EXPECT_EQ(movePlot.selected, (std::vector<int>{2, 0, 1, 2}));
  const std::string endCode = Events().GetEvent(count - 1).code;
  dialog.OnEnterKey();
  ASSERT_NE(endCode[1], 'D');
  EXPECT_EQ(Events().GetEvent(count - 1).code.substr(1), MovedEventCode(endCode, true).substr(1));
  EXPECT_EQ(Events().GetEvent(count - 1).code[1], 'D');
  EXPECT_TRUE(Events().IsTerminalEvent(count - 1));
  EXPECT_EQ(Events().GetEventsNum(), count);
  view_.move = nullptr;
  dialog.DestroyWindow();
}

// ---- trace list -------------------------------------------------------------

class TraceList : public TraceEdit {
protected:
  void Open(CTestTraceList& dialog) { ASSERT_TRUE(dialog.Create(IDD_TRACE_LIST, nullptr)); }
  CString ItemText(CTestTraceList& dialog, int index)
  {
    CTreeCtrl& tree = dialog.Tree();
    HTREEITEM item = tree.GetRootItem();
    for (int i = 0; i < index && item != nullptr; ++i)
      item = tree.GetNextSiblingItem(item);
    return item != nullptr ? tree.GetItemText(item) : CString(u"?");
  }
};

TEST_F(TraceList, UpAndDownWrapAndSkipTheTopItemWhileMeasuring)
{
  for (const char16_t* name : {u"\\Hard Disk\\Data\\a.sor", u"\\Hard Disk\\Data\\b.sor", u"\\Hard Disk\\Data\\c.sor"})
    AddSample(name);
  CTestTraceList dialog(document_, &lenUnit_, nullptr);
  Open(dialog);
  struct Step {
    bool measuring;
    int from;
    bool up;
    int to;
  };
  const Step steps[] = {
      {false, 0, true, 2},                                             // the first wraps to the last
      {false, 2, false, 0},                                            // the last wraps to the first
      {false, 1, true, 0},  {false, 1, false, 2}, {true, 1, true, 2},  // while measuring the top item is skipped
      {true, 2, false, 1},  {true, 0, false, 1},
  };
  for (const Step& s : steps) {
    dialog.measuring = s.measuring;
    dialog.SelectIndex(s.from);
    if (s.up)
      dialog.SelectPrevious();
    else
      dialog.SelectNext();
    EXPECT_EQ(dialog.GetSelectedIndex(), s.to) << s.measuring << " " << s.from << (s.up ? " up" : " down");
  }
  dialog.DestroyWindow();
}

TEST_F(TraceList, FourShownAtMostOneAtLeast)
{
  for (int i = 0; i < 5; ++i)
    AddSample((u"\\Hard Disk\\Data\\t" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".sor").c_str());
  // Five added, the first hidden again by the fifth.
  ASSERT_FALSE(document_.refsList.GetRef(0).IsVisible());
  CTestTraceList dialog(document_, &lenUnit_, nullptr);
  Open(dialog);
  dialog.SelectIndex(0);
  dialog.OnSpaceKey();
  EXPECT_FALSE(document_.refsList.GetRef(0).IsVisible());
  EXPECT_FALSE(dialog.GetResults().tracesModified);
  // Hiding three of the four leaves one, which stays.
  for (int i : {1, 2, 3}) {
    dialog.SelectIndex(i);
    dialog.OnSpaceKey();
    EXPECT_FALSE(document_.refsList.GetRef(i).IsVisible());
  }
  dialog.SelectIndex(4);
  dialog.OnSpaceKey();
  EXPECT_TRUE(document_.refsList.GetRef(4).IsVisible());
  EXPECT_TRUE(dialog.GetResults().tracesModified);
  EXPECT_TRUE(dialog.Tree().GetCheck(dialog.Tree().GetRootItem()) == FALSE);
  // The active trace is marked.
  EXPECT_EQ(ItemText(dialog, 4), CString(u"t4 ~ "));
  // One colour square per trace, in the trace's colour.
  ASSERT_EQ(dialog.Images().GetImageCount(), 5);
  CClientDC screen(&dialog);
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
  CBitmap canvas;
  ASSERT_TRUE(canvas.CreateCompatibleBitmap(&screen, 17, 17));
  CBitmap* old = dc.SelectObject(&canvas);
  dc.FillSolidRect(0, 0, 17, 17, RGB(255, 255, 255));
  dialog.Images().Draw(&dc, 1, CPoint(0, 0), ILD_NORMAL);
  EXPECT_EQ(dc.GetPixel(8, 8), document_.refsList.GetRef(1).colour);
  dc.SelectObject(old);
  dialog.DestroyWindow();
}

TEST_F(TraceList, DeletingAsksOnlyForUnsavedTracesAndTheLastLeavesAnEmptyTree)
{
  AddSample(u"\\Hard Disk\\Data\\saved.sor");
  AddTrace(u"", MakeSampleTrace());
  std::vector<UINT> asked;
  bool answer = false;
  GetTraceEditPrompts().askYesNo = [&](UINT id) {
    asked.push_back(id);
    return answer;
  };
  CTestTraceList dialog(document_, &lenUnit_, nullptr);
  Open(dialog);
  // The measured one, refused.
  dialog.SelectIndex(1);
  dialog.DeleteSelectedTrace();
  EXPECT_EQ(asked, (std::vector<UINT>{IDS_TL_DELETE_UNSAVED}));
  EXPECT_EQ(document_.refsList.GetRefCount(), 2);
  EXPECT_FALSE(dialog.GetResults().traceDeleted);
  // Agreed: it goes, and it was the active one.
  answer = true;
  dialog.DeleteSelectedTrace();
  EXPECT_EQ(document_.refsList.GetRefCount(), 1);
  EXPECT_TRUE(dialog.GetResults().traceDeleted);
  EXPECT_TRUE(dialog.GetResults().activeChanged);
  // The saved one: no question; then nothing is left, and the tree is
  // simply empty.
  asked.clear();
  dialog.SelectIndex(0);
  dialog.DeleteSelectedTrace();
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(document_.refsList.GetRefCount(), 0);
  EXPECT_EQ(dialog.Tree().GetCount(), 0u);
  EXPECT_EQ(dialog.Tree().GetImageList(TVSIL_NORMAL), nullptr);
  CString info;
  dialog.GetDlgItemText(IDC_TL_INFO, info);
  EXPECT_TRUE(info.IsEmpty());
  dialog.DestroyWindow();
}

TEST_F(TraceList, ApplyingTheTemplateBeforeOneExistsDoesNothing)
{
  AddSample();
  std::vector<CString> messages;
  GetTraceEditPrompts().showMessage = [&](const CString& text, const CString&) { messages.push_back(text); };
  CTestTraceList dialog(document_, &lenUnit_, nullptr);
  Open(dialog);
  dialog.ApplyTemplate();
  EXPECT_FALSE(dialog.GetResults().templateApplied);
  EXPECT_TRUE(messages.empty());
  dialog.CreateTemplate();
  ASSERT_NE(CTraceListDialog::GetTraceTemplate(), nullptr);
  dialog.ApplyTemplate();
  EXPECT_TRUE(dialog.GetResults().templateApplied);
  EXPECT_EQ(messages, (std::vector<CString>{CString(u"ШАБЛОН СОЗДАН!"), CString(u"ШАБЛОН ПРИМЕНЕН!")}));
  // A cancelled BC change leaves the flags as they were.
  GetTraceEditPrompts().changeValue = [](const CString&, double, int8_t, double, double) {
    return std::optional<double>();
  };
  dialog.ChangeBC();
  EXPECT_FALSE(dialog.GetResults().tracesModified);
  dialog.DestroyWindow();
}

// The analysis again: told only when it ran. Without the engine's service
// nothing is said to have been analysed.
TEST_F(TraceList, AnalysisIsToldOnlyWhenItRan)
{
  AddSample();
  std::vector<CString> messages;
  GetTraceEditPrompts().showMessage = [&](const CString& text, const CString&) { messages.push_back(text); };
  CTestTraceList dialog(document_, &lenUnit_, nullptr);
  Open(dialog);
  MeasurementModuleBinding* binding = ModuleDll;
  ModuleDll = nullptr;
  dialog.ApplyAnalysis();
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(dialog.GetResults().analysisRerun);
  // An engine that only counts the analyses asked of it, and those made
  // while another thread (the live-fibre detector) could reach the engine.
  ModuleDll = binding;
  static int analyses = 0;
  static int unlockedAnalyses = 0;
  analyses = 0;
  unlockedAnalyses = 0;
  ModuleDll->ServiceFunction = [](int32_t code, void*, void*) -> int32_t {
    if (code == 714) {
      ++analyses;
      bool takenElsewhere = false;
      std::thread other([&] {
        takenElsewhere = InstrumentLock().Lock(0) != FALSE;
        if (takenElsewhere)
          InstrumentLock().Unlock();
      });
      other.join();
      if (takenElsewhere)
        ++unlockedAnalyses;
    }
    return 1;
  };
  dialog.ApplyAnalysis();
  EXPECT_EQ(analyses, 1);
  EXPECT_EQ(unlockedAnalyses, 0);
  EXPECT_EQ(messages, (std::vector<CString>{CString(u"АВТОМАТИЧЕСКИЙ АНАЛИЗ ПРОИЗВЕДЕН!")}));
  EXPECT_TRUE(dialog.GetResults().analysisRerun);
  ModuleDll->ServiceFunction = nullptr;
  dialog.DestroyWindow();
}

std::vector<std::string> Lines(const CString& text)
{
  std::vector<std::string> lines;
  std::string current;
  for (const char16_t c : std::u16string(text.GetString())) {
    if (c == u'\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(c < 128 ? c : '?');
    }
  }
  lines.push_back(current);
  return lines;
}

TEST(TraceSummary, ModeWavelengthAndAveraging)
{
  struct Row {
    const char* omid;
    int nw;
    const char* line;
  };
  const Row rows[] = {
      {"SM-1550", 1550, "SM 1550 nm"},      // the three before the digits reduced to their last two
      {"OTDR MM1310", 1310, "SM 1310 nm"},  // " MM" is neither, nor is "OT"
      {"XY/MM1300", 1300, "MM 1300 nm"},   {"MMX1550", 1550, "MM 1550 nm"},  // "MMX" is neither: the first two are
      {"ABC1625", 1625, "SM 1625 nm"},                                       // neither either: SM
      {"SM-1.55", 1550, "1550 nm"},                                          // the digits are not there
  };
  for (const Row& row : rows) {
    std::unique_ptr<TSorData> data = MakeSampleTrace();
    data->SupplierParameters->OMID = row.omid;
    data->GeneralParameters->NW = static_cast<int16_t>(row.nw);
    EXPECT_EQ(Lines(TraceModeLine(*data)).at(0), row.line) << row.omid;
  }
  std::unique_ptr<TSorData> data = MakeSampleTrace();
  TLenUnit km;
  data->ZRVParameters->Flags |= 0x8000;
  data->AveragingOverride = 0;
  data->FixedParameters->AT = 125;
  std::vector<std::string> lines = Lines(TraceSummaryText(*data, km, km));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[6], "Time=00:12");
  EXPECT_EQ(lines[1].rfind("n = ", 0), 0u);
  EXPECT_EQ(lines[4].rfind("Tp = ", 0), 0u);
  // Averages: a NASF of 0 counts NAV as it is.
  data->ZRVParameters->Flags &= ~0x8000;
  data->FixedParameters->NAV = 4096;
  data->ZRVParameters->NASF = 0;
  EXPECT_EQ(Lines(TraceSummaryText(*data, km, km))[6], "Nav = 4096");
  data->ZRVParameters->NASF = 16;
  EXPECT_EQ(Lines(TraceSummaryText(*data, km, km))[6], "Nav = 256");
}

// ---- trace information ------------------------------------------------------

class TraceInfo : public TraceEdit {
protected:
  std::unique_ptr<CTraceInfoDialog> Open(std::vector<TSorData*> traces, bool readOnly = false)
  {
    auto dialog = std::make_unique<CTraceInfoDialog>(nullptr, document_, readOnly, std::move(traces));
    EXPECT_TRUE(dialog->Create(IDD_TRACE_INFO, nullptr));
    return dialog;
  }
};

TEST_F(TraceInfo, FibreTypeConditionAndTraceTypeLists)
{
  struct Row {
    int ft;
    const char* cdf;
    const char* tt;
    int fibreItem;
    int conditionItem;
    int typeItem;
  };
  const Row rows[] = {
      {655, "BC", "ST", 3, 0, 0},  {654, "rc", "rt", 3, 1, 1},   {651, "OT", "RF", 0, 2, 3},
      {650, "XX", "ZZ", -1, 0, 0}, {656, "Oc", "dt", -1, -1, 2},
  };
  for (const Row& row : rows) {
    std::unique_ptr<TSorData> data = MakeSampleTrace();
    data->GeneralParameters->FT = static_cast<int16_t>(row.ft);
    data->GeneralParameters->CDF = row.cdf;
    data->FixedParameters->TT = row.tt;
    auto dialog = Open({data.get()});
    EXPECT_EQ(dialog->GetComboSelection(IDC_TI_FIBRE_TYPE), row.fibreItem) << row.ft;
    // An unknown code shows the first item.
    EXPECT_EQ(dialog->GetComboSelection(IDC_TI_CONDITION), row.conditionItem < 0 ? 0 : row.conditionItem) << row.cdf;
    EXPECT_EQ(dialog->GetComboSelection(IDC_TI_TRACE_TYPE), row.typeItem) << row.tt;
    // Closed untouched: what the lists could not show stays as stored.
    dialog->OnOK();
    EXPECT_EQ(data->GeneralParameters->FT, row.ft);
    const std::string cdf = data->GeneralParameters->CDF.c_str();
    if (row.conditionItem < 0 || row.ft == 650) {
      EXPECT_EQ(cdf, row.cdf);
    }
    dialog->DestroyWindow();
  }
}

TEST_F(TraceInfo, DescriptionGoesBackToTheTraceAndOnRequestToItsCompanions)
{
  std::unique_ptr<TSorData> first = MakeSampleTrace();
  std::unique_ptr<TSorData> second = MakeSampleTrace();
  std::vector<UINT> asked;
  GetTraceEditPrompts().askYesNo = [&](UINT id) {
    asked.push_back(id);
    return true;
  };
  GetTraceEditPrompts().editText = [](const CString&, const CString&) { return std::optional<CString>(u"K-17"); };
  // Alone: nothing is asked.
  {
    auto dialog = Open({first.get()});
    dialog->EditFocusedField();
    dialog->OnOK();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(std::string(first->GeneralParameters->CID.c_str()), "K-17");
    dialog->DestroyWindow();
  }
  // With a companion: asked once, and both get the cable.
  {
    first->GeneralParameters->CID = "A";
    auto dialog = Open({first.get(), second.get()});
    EXPECT_EQ(dialog->GetFocusedFieldId(), IDC_TI_CABLE);
    dialog->EditFocusedField();
    EXPECT_TRUE(dialog->DescriptionChanged());
    dialog->OnOK();
    EXPECT_EQ(asked, (std::vector<UINT>{IDS_TI_COPY_TO_GROUP}));
    EXPECT_EQ(std::string(second->GeneralParameters->CID.c_str()), "K-17");
    dialog->DestroyWindow();
  }
  // View-only: closing writes nothing.
  {
    first->GeneralParameters->CID = "B";
    auto dialog = Open({first.get()}, true);
    dialog->EditFocusedField();
    dialog->OnOK();
    EXPECT_EQ(std::string(first->GeneralParameters->CID.c_str()), "B");
    EXPECT_TRUE(dialog->IsTabKeySelected(0));
    dialog->DestroyWindow();
  }
}

TEST_F(TraceInfo, MeasurementPageAveragingTime)
{
  std::unique_ptr<TSorData> data = MakeSampleTrace();
  data->ZRVParameters->Flags |= 0x8000;
  data->AveragingOverride = 0;
  data->FixedParameters->AT = 1234;
  auto dialog = Open({data.get()});
  EXPECT_EQ(dialog->GetPageText(2, IDC_TI_AVERAGING), CString(u"02:03"));
  EXPECT_EQ(dialog->GetPageText(2, IDC_TI_AVERAGING_LABEL), CString(u"Время измерения:"));
  dialog->DestroyWindow();
}

TEST_F(TraceInfo, ChangingLcMovesTheOriginOfEveryTargetTrace)
{
  std::unique_ptr<TSorData> first = MakeSampleTrace();
  std::unique_ptr<TSorData> second = MakeSampleTrace();
  // The companion has only two events, so event 3 is past its last.
  while (second->KeyEvents->Events.Count() > 2)
    second->KeyEvents->Events.Delete(1);
  second->KeyEvents->TNKE = 2;
  GetTraceEditPrompts().askYesNo = [](UINT) { return true; };
  double maximum = 0;
  GetTraceEditPrompts().changeValue = [&](const CString&, double, int8_t, double, double max) {
    maximum = max;
    return std::optional<double>(3.0);
  };
  auto dialog = Open({first.get(), second.get()});
  dialog->OnChangeLc();
  EXPECT_EQ(maximum, first->KeyEvents->Events.Count() - 1);
  EXPECT_EQ(first->GeneralParameters->UO, first->KeyEvents->Events.At(3)->EPT);
  EXPECT_EQ(first->ZRVParameters->SpanBegin.Value, 3);
  EXPECT_EQ(first->ZRVParameters->SpanBegin.Type, 3u);
  EXPECT_EQ(second->GeneralParameters->UO, second->KeyEvents->Events.At(1)->EPT);
  EXPECT_EQ(second->ZRVParameters->SpanBegin.Value, 1);
  EXPECT_EQ(observer_.changes, (std::vector<int32_t>{DocChangeTraceInfo}));
  dialog->DestroyWindow();
}

TEST_F(TraceInfo, AttenuationThresholdShownPerUnitStoredPerKm)
{
  lenUnit_.SetType(TLenUnit::Kilofoot);
  std::unique_ptr<TSorData> data = MakeSampleTrace();
  data->ZRVParameters->CT = 1000;  // 1 dB/km
  std::vector<CString> offered;
  GetTraceEditPrompts().chooseLine = [&](const std::vector<CString>& lines) {
    offered = lines;
    return std::optional<int>(3);
  };
  double maximum = 0;
  double entered = 1.0;
  GetTraceEditPrompts().changeValue = [&](const CString&, double, int8_t, double, double max) {
    maximum = max;
    return std::optional<double>(entered);
  };
  auto dialog = Open({data.get()});
  EXPECT_EQ(dialog->GetPageText(3, IDC_TI_CT), CString(u"0.305"));
  dialog->OnAnalysisParameters();
  ASSERT_EQ(offered.size(), 4u);
  EXPECT_EQ(offered[3], CString(u"CT = 0.30"));
  // 1 dB/kft is 3.281 dB/km.
  EXPECT_EQ(data->ZRVParameters->CT, 3281);
  EXPECT_EQ(dialog->GetPageText(3, IDC_TI_CT), CString(u"1.000"));
  EXPECT_TRUE(dialog->AnalysisParamsChanged());
  // No more per kft than the field can hold per km.
  EXPECT_NEAR(maximum, 65.535 * 0.3048, 1e-9);
  dialog->DestroyWindow();
}

TEST(ThresholdSetters, RoundHalfUpAndHoldToTheField)
{
  TSorBlockFixedParameters fixed;
  TSorBlockZRVParameters maker;
  TraceThresholds::SetReflectanceThreshold(fixed, -65.0);
  EXPECT_EQ(fixed.RT, 65000);
  TraceThresholds::SetLossThreshold(fixed, 0.2);
  EXPECT_EQ(fixed.LT, 200);
  TraceThresholds::SetEndThreshold(fixed, 0.0004);
  EXPECT_EQ(fixed.ET, 0);
  TraceThresholds::SetEndThreshold(fixed, 0.0005);
  EXPECT_EQ(fixed.ET, 1);
  // 65 dB/kft is 213.25 dB/km: the largest value, not 213250 wrapped round.
  TraceThresholds::SetCtThreshold(maker, 65.0 / 0.3048);
  EXPECT_EQ(maker.CT, 65535);
  TraceThresholds::SetLossThreshold(fixed, -1.0);
  EXPECT_EQ(fixed.LT, 0);
}

// ---- thresholds list --------------------------------------------------------

TEST_F(TraceEdit, ThresholdsListSpaceAtOnceTakesTheReflectanceLine)
{
  ScriptedDialog<CTHDialog> dialog(nullptr, u"LT = 0.20", u"RT = -40.0", u"ET = 3.00", u"CT = 0.30");
  dialog.steps.push_back([&] { dialog.GetList().PostMessage(WM_KEYDOWN, VK_SPACE, 0); });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetResultIndex(), 1);
  // A tap anywhere cancels.
  ScriptedDialog<CTHDialog> tapped(nullptr, u"a", u"b", u"c", u"d");
  tapped.steps.push_back([&] { tapped.GetList().PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0); });
  EXPECT_EQ(tapped.DoModal(), IDCANCEL);
}

}  // namespace
