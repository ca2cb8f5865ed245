// The application's own screens over the language library: the move-event
// dialog against a recording plot, the start screen's identity and its
// turns with the trace view, and the trace view's rules (the save
// question's base name, the next trace, the no-fibre test, live mode's
// restarts after errors).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "SampleTrace.h"
#include "ScreenTest.h"
#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "appcore/AppResources.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/EventsView.h"
#include "appcore/EventsViewFactory.h"
#include "appcore/InitScreenDialog.h"
#include "appcore/LanguageSelect.h"
#include "appcore/MainMenuDialog.h"
#include "appcore/MeasParamResources.h"
#include "appcore/Ref.h"
#include "devui/BitmapUtils.h"
#include "devui/FontCreator.h"
#include "devui/Message.h"
#include "devui/ToolkitResources.h"
#include "devui/UnicodeUtils.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "standin/InputInjector.h"
#include "traceview/MoveEventDialog.h"
#include "traceview/MoveEventPlot.h"
#include "traceview/TraceViewRules.h"

extern const char UI_LIBRARY_RU[];

namespace {

namespace fs = std::filesystem;

// Records what the move dialog asks of the plot; markers at given places.
class RecordingPlot : public CMoveEventPlot {
public:
  int OnArrowLeft() override { return Log("left"); }
  int OnArrowUp() override { return Log("up"); }
  int OnArrowRight() override { return Log("right"); }
  int OnArrowDown() override { return Log("down"); }
  int GetArrowRegime() const override { return arrowRegime; }
  void SelectMoveDialogMarker(int marker) override { selected.push_back(marker); }
  void UpdateMarkersInfoBar(int regime) override { Log("info bar " + std::to_string(regime)); }
  bool HasActiveMarker() const override { return true; }
  void MoveActiveMarkerTo(int32_t position) override { movedTo = position; }
  int32_t GetMarkerPosition(int marker) const override { return positions.at(static_cast<size_t>(marker)); }
  void RefreshEventsPanel() override { Log("refresh"); }
  CWnd* GetPlotWindow() override { return nullptr; }

  int Log(const std::string& call)
  {
    calls.push_back(call);
    return 1;
  }
  int arrowRegime = 0;
  std::vector<int> selected;
  std::vector<std::string> calls;
  std::vector<int32_t> positions = {100000, 150000, 200000, 250000, 300000};
  int32_t movedTo = -1;
};

class CountingObserver : public CDocumentObserver {
public:
  void OnDocumentChanged(CCEMorvikReflectDoc&, int32_t change) override { changes.push_back(change); }
  std::vector<int32_t> changes;
};

class AppScreens : public ScreenTest {
protected:
  CRef& AddSampleTrace(const char16_t* name = u"\\Hard Disk\\Data\\route-7.sor", bool show = true)
  {
    auto ref = std::make_unique<CRef>(CString(name));
    ref->Data = MakeSampleTrace();
    ref->eventsViewFactory = std::make_unique<CEventsViewFactory>(*ref->Data, *appConfig_, appPassFail_);
    if (show)
      EXPECT_TRUE(document_.refsList.AppendRef(ref));
    else
      EXPECT_TRUE(document_.refsList.AddRef(ref));
    return document_.refsList.GetRef(document_.refsList.GetRefCount() - 1);
  }
};

// ---- move-event dialog -------------------------------------------------------

TEST(MoveEventMarkers, EachKindOfEventOffersItsMarkers)
{
  struct Row {
    bool first;
    bool end;
    std::vector<int> from;
    std::vector<int> next;
  };
  const Row rows[] = {
      // Event 0: B and b alternate; anything else goes to B.
      {true, false, {3, 4, 0, 1, 2, 5}, {4, 3, 3, 3, 3, 3}},
      // An end event: a, A, c; B, b and all go to c.
      {false, true, {0, 1, 2, 3, 4, 5}, {1, 2, 0, 2, 2, 2}},
      // Any other: the five in turn; all markers together stay together.
      {false, false, {0, 1, 2, 3, 4, 5}, {1, 2, 3, 4, 0, 5}},
  };
  for (const Row& row : rows)
    for (size_t i = 0; i < row.from.size(); ++i)
      EXPECT_EQ(NextMoveEventMarker(row.from[i], row.first, row.end), row.next[i])
          << row.first << row.end << " from " << row.from[i];
}

TEST(MoveEventCode, TwoCharactersWrittenIntoASixCharacterCode)
{
  struct Row {
    const char* code;
    bool end;
    const char* moved;
  };
  const Row rows[] = {
      {"1F9999", false, "0M9999"},
      {"2E9999", true, "0D9999"},
      {"0FLS03", false, "0MLS03"},
      // Shorter codes of damaged files are filled up first; nothing is
      // written past the end.
      {"", false, "0M9999"},
      {"1", true, "0D9999"},
      {"1F", false, "0M9999"},
      {"1F99", false, "0M9999"},
      {"1F9999XY", false, "0M9999XY"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(MovedEventCode(row.code, row.end), row.moved) << row.code;
}

TEST_F(AppScreens, MoveDialogStartsOnItsMarkerAndWritesTheEventBack)
{
  CRef& ref = AddSampleTrace();
  CEventsView& view = ref.eventsViewFactory->GetEventsView();
  ASSERT_GE(view.GetEventsNum(), 3);
  CCEMorvikReflectDoc& document = document_;
  CountingObserver observer;
  document.AddObserver(&observer);
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0));
  RecordingPlot plot;
  CMoveEventDialog dialog(nullptr, &document, &lenUnit_);
  ASSERT_TRUE(dialog.Create(&plot, &parent));
  CMoveEventDialog::MarkerRecords records{};
  for (size_t i = 0; i < records.size(); ++i)
    records[i].distance = 1.0 + static_cast<double>(i);

  // Event 0 starts on B with the blue caption; only B and b take turns.
  dialog.Setup(records, false, true, 0);
  dialog.UpdateActiveMarker();
  EXPECT_EQ(dialog.GetActiveMarker(), 3);
  EXPECT_EQ(dialog.GetCaptionButton().textColor, CMoveEventDialog::kFirstEventColour);
  CString caption;
  dialog.GetCaptionButton().GetWindowText(caption);
  EXPECT_EQ(caption, CString(u"Активный\nмаркер - B"));
  EXPECT_EQ(dialog.GetDistanceText(), CString(u"4.00000"));
  dialog.OnSpaceKey();
  EXPECT_EQ(dialog.GetActiveMarker(), 4);
  plot.arrowRegime = 1;  // Space moves on only while the arrows move markers
  dialog.OnSpaceKey();
  EXPECT_EQ(dialog.GetActiveMarker(), 4);
  EXPECT_EQ(plot.selected, (std::vector<int>{3, 4}));

  // An inner event starts on c in black; all markers show no distance.
  dialog.Setup(records, false, false, 1);
  dialog.UpdateActiveMarker();
  EXPECT_EQ(dialog.GetActiveMarker(), 2);
  EXPECT_EQ(dialog.GetCaptionButton().textColor, RGB(0, 0, 0));
  dialog.GetRecords()[2].distance = 2.5;
  dialog.RefreshDistance();
  EXPECT_EQ(dialog.GetDistanceText(), CString(u"2.50000"));

  // Arrows go to the plot.
  dialog.OnArrowKey(ArrowLeft);
  dialog.OnArrowKey(ArrowDown);
  EXPECT_EQ(plot.calls, (std::vector<std::string>{"left", "down"}));
  plot.calls.clear();

  // Enter writes the markers: c is the position, a, A, B, b the four loss
  // markers (the view takes those and recalculates the rest); then back to
  // the info bar.
  dialog.ShowWindow(SW_SHOW);
  dialog.OnEnterKey();
  const KeyEventRecord written = view.GetEvent(1);
  EXPECT_NEAR(written.position, 2.0, 1e-4);
  EXPECT_NEAR(written.ML[0], 1.0, 1e-4);
  EXPECT_NEAR(written.ML[1], 1.5, 1e-4);
  EXPECT_NEAR(written.ML[2], 2.5, 1e-4);
  EXPECT_NEAR(written.ML[3], 3.0, 1e-4);
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_EQ(plot.calls, (std::vector<std::string>{"info bar 11", "refresh"}));
  EXPECT_EQ(plot.movedTo, 200000);
  EXPECT_EQ(observer.changes, (std::vector<int32_t>{DocChangeEvents}));

  // Cancel leaves the event alone.
  const KeyEventRecord before = view.GetEvent(2);
  plot.calls.clear();
  plot.positions[2] = 290000;
  dialog.Setup(records, false, false, 2);
  dialog.OnCancel();
  EXPECT_EQ(view.GetEvent(2).position, before.position);
  EXPECT_EQ(plot.calls, (std::vector<std::string>{"info bar 11", "refresh"}));
  document.RemoveObserver(&observer);
  dialog.DestroyWindow();
  parent.DestroyWindow();
}

TEST_F(AppScreens, MoveDialogMendsAShortCodeOfADamagedTrace)
{
  CRef& ref = AddSampleTrace();
  ref.Data->KeyEvents->Events.At(1)->EC = "1";
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, u"STATIC", u"", WS_POPUP, CRect(0, 0, 320, 240), nullptr, 0));
  RecordingPlot plot;
  CMoveEventDialog dialog(nullptr, &document_, &lenUnit_);
  ASSERT_TRUE(dialog.Create(&plot, &parent));
  dialog.Setup(CMoveEventDialog::MarkerRecords{}, false, false, 1);
  dialog.OnOK();
  const KeyEventRecord written = ref.eventsViewFactory->GetEventsView().GetEvent(1);
  EXPECT_NEAR(written.position, 2.0, 1e-4);
  EXPECT_NEAR(written.ML[2], 2.5, 1e-4);
  dialog.DestroyWindow();
  parent.DestroyWindow();
}

TEST_F(AppScreens, MoveDialogWithoutAPlotIsFatal)
{
  CMoveEventDialog dialog(nullptr, &document_, &lenUnit_);
  CWnd parent;
  EXPECT_EQ(ExpectFatal([&] { dialog.Create(nullptr, &parent); }).expression, "tracePlotCtrl");
  RecordingPlot plot;
  EXPECT_EQ(ExpectFatal([&] { dialog.Create(&plot, nullptr); }).expression, "parent");
}

// ---- start screen --------------------------------------------------------------

TEST(DeviceIdentity, FourFieldsNameTheDevice)
{
  struct Row {
    const char16_t* type;
    const char* engine;
    const char16_t* identity;
    const char16_t* name;
  };
  const Row rows[] = {
      {u"OTDR X 100", "a+b+c+d", u"OTDR X 100 # d (c)", u"X 100 # d"},
      {u"RFL-7", "OR+720+SIM+0", u"RFL-7 # 0 (SIM)", u"RFL-7 # 0"},
      {u"RFL-7", "", u"RFL-7(no device info)", u""},
      {u"RFL-7", "a+b+c", u"RFL-7(no device info)", u""},
      {u"RFL-7", "a+b+c+d+e", u"RFL-7(no device info)", u""},
  };
  for (const Row& row : rows) {
    const DeviceIdentity identity = MakeDeviceIdentity(row.type, row.engine);
    EXPECT_EQ(identity.identityText, CString(row.identity)) << row.engine;
    EXPECT_EQ(identity.deviceName, CString(row.name)) << row.engine;
  }
}

TEST_F(AppScreens, StartScreenStepsAsideWhileTracesAreOpen)
{
  CWnd traceView;
  ASSERT_TRUE(traceView.CreateEx(0, u"STATIC", u"", WS_POPUP, CRect(0, 0, 320, 240), nullptr, 0));
  CInitScreenDialog screen(document_, &traceView);
  ASSERT_TRUE(screen.Create(CInitScreenDialog::IDD, nullptr));
  screen.ShowWindow(SW_SHOW);
  document_.AddObserver(&screen);

  // Another change with an empty document leaves both as they are.
  document_.NotifyObservers(DocChangeEvents);
  EXPECT_TRUE(screen.IsWindowVisible());
  EXPECT_FALSE(traceView.IsWindowVisible());

  AddSampleTrace();
  document_.NotifyObservers(DocChangeContents);
  EXPECT_FALSE(screen.IsWindowVisible());
  EXPECT_TRUE(traceView.IsWindowVisible());

  // The last trace closed: back to the start screen.
  document_.refsList.DeleteRef(0);
  document_.NotifyObservers(DocChangeTraceDeleted);
  EXPECT_TRUE(screen.IsWindowVisible());
  EXPECT_FALSE(traceView.IsWindowVisible());
  EXPECT_TRUE(screen.GetMainMenuDialog().IsWindowVisible());
  document_.RemoveObserver(&screen);
  screen.DestroyWindow();
  traceView.DestroyWindow();
}

// ---- trace view rules ----------------------------------------------------------

TEST(SaveQuestionName, OnlyTheWavelengthAndADelimiterThatIsThereGo)
{
  struct Row {
    const char16_t* name;
    int wavelength;
    const char16_t* base;
  };
  const Row rows[] = {
      {u"01_Изм_1550", 1550, u"01_Изм"},
      {u"route-7-1310", 1310, u"route-7"},
      {u"Trace1550", 1550, u"Trace"},
      {u"Изм1550", 1550, u"Изм"},
      {u"a b 1625", 1625, u"a b"},
      {u"1550", 1550, u""},
      // Names too short or without the wavelength keep every letter.
      {u"ab", 1550, u"ab"},
      {u"", 1550, u""},
      {u"line_1310", 1550, u"line_1310"},
      {u"_1550", 1550, u""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(MeasurementBaseName(row.name, row.wavelength), CString(row.base)) << WideToUtf8String(row.name);
}

TEST_F(AppScreens, NextTraceIsTheNextVisibleOneRoundTheList)
{
  for (int i = 0; i < 6; ++i)
    AddSampleTrace(u"\\t.sor", false);
  CRefList& list = document_.refsList;
  EXPECT_EQ(NextVisibleTrace(list), -1);
  list.ShowRef(0);
  list.SetActiveRef(0);
  EXPECT_EQ(NextVisibleTrace(list), -1);  // a single visible trace
  list.ShowRef(2);
  list.ShowRef(5);
  list.SetActiveRef(5);
  EXPECT_EQ(NextVisibleTrace(list), 0);
  list.SetActiveRef(0);
  EXPECT_EQ(NextVisibleTrace(list), 2);
  list.SetActiveRef(2);
  EXPECT_EQ(NextVisibleTrace(list), 5);
}

TEST(NoFibre, TwoEventsOnOnePointAreNoFibre)
{
  auto make = [](int count, bool collapsed) {
    auto data = std::make_unique<TSorData>();
    data->CreateBlocks();
    for (int i = 0; i < count; ++i) {
      auto* event = new TSorBlockKeyEvents1E();
      event->ML0 = event->ML1 = collapsed ? 500 : 100 * i;
      event->ML2 = event->ML3 = collapsed ? 500 : 100 * i + 50;
      data->KeyEvents->Events.Add(event);
    }
    return data;
  };
  EXPECT_FALSE(TraceHasRealEvents(*make(0, false)));
  EXPECT_FALSE(TraceHasRealEvents(*make(1, false)));
  EXPECT_FALSE(TraceHasRealEvents(*make(2, true)));
  EXPECT_TRUE(TraceHasRealEvents(*make(2, false)));
  EXPECT_TRUE(TraceHasRealEvents(*make(3, true)));
}

TEST_F(AppScreens, RegimeKeyPictures)
{
  const UINT pictures[] = {ID_TV_REGIME_2PT, ID_TV_REGIME_LSA, ID_TV_REGIME_SPLICE, ID_TV_REGIME_REFLECTION,
                           ID_TV_REGIME_ORL};
  for (int regime = 1; regime <= 5; ++regime)
    EXPECT_EQ(RegimeKeyBitmap(regime), pictures[regime - 1]);
  for (int regime : {0, 6, 11})
    EXPECT_EQ(ExpectFatal([&] { RegimeKeyBitmap(regime); }).expression,
              "map.find(tracePlotCtrl->GetRegime() ) != map.end()")
        << regime;
}

// The alpha of a 32-bit picture of the language library, row by row from
// the top; empty for a picture of another kind.
std::vector<std::vector<BYTE>> PictureAlpha(HMODULE module, UINT id, CSize size)
{
  HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id));
  BITMAP info{};
  std::vector<std::vector<BYTE>> alpha;
  if (bitmap != nullptr && GetObjectW(bitmap, sizeof(info), &info) == sizeof(info) && info.bmBitsPixel == 32 &&
      info.bmWidth == size.cx && info.bmHeight == size.cy) {
    BITMAPINFO header{};
    header.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> pixels(static_cast<size_t>(size.cx * size.cy));
    HDC dc = CreateCompatibleDC(nullptr);
    if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(size.cy), pixels.data(), &header, DIB_RGB_COLORS) == size.cy)
      for (int y = 0; y < size.cy; ++y) {
        alpha.emplace_back();
        for (int x = 0; x < size.cx; ++x)
          alpha.back().push_back(static_cast<BYTE>(pixels[static_cast<size_t>(y * size.cx + x)] >> 24));
      }
    DeleteDC(dc);
  }
  if (bitmap != nullptr)
    DeleteObject(bitmap);
  return alpha;
}

// Every soft key's caption picture of the language library leaves the
// slot's F label free: no caption pixel lies on the label, in the row
// above or below it, or within two columns beside it.
TEST_F(AppScreens, KeyCaptionsLeaveTheSlotLabelFree)
{
  HBITMAP overlayF1 = LoadBitmapW(language_, MAKEINTRESOURCEW(IDB_SLOT_OVERLAY_F1));
  ASSERT_NE(overlayF1, nullptr);
  const CSize picture = GetBitmapSize(overlayF1);
  DeleteObject(overlayF1);
  // The labels' pixels and their margin, over all four slots.
  std::vector<std::vector<bool>> label(static_cast<size_t>(picture.cy), std::vector<bool>(picture.cx, false));
  for (const UINT overlay : {IDB_SLOT_OVERLAY_F1, IDB_SLOT_OVERLAY_F2, IDB_SLOT_OVERLAY_F3, IDB_SLOT_OVERLAY_F4}) {
    const auto alpha = PictureAlpha(language_, overlay, picture);
    ASSERT_EQ(alpha.size(), static_cast<size_t>(picture.cy)) << overlay;
    for (int y = 0; y < picture.cy; ++y)
      for (int x = 0; x < picture.cx; ++x)
        if (alpha[y][x] != 0)
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
              if (y + dy >= 0 && y + dy < picture.cy && x + dx >= 0 && x + dx < picture.cx)
                label[y + dy][x + dx] = true;
  }
  std::vector<UINT> ids;
  EnumResourceNamesW(
      language_, RT_BITMAP,
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) -> BOOL {
        if (IS_INTRESOURCE(name))
          reinterpret_cast<std::vector<UINT>*>(list)->push_back(static_cast<UINT>(reinterpret_cast<uintptr_t>(name)));
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&ids));
  std::vector<UINT> captions;
  for (const UINT id : ids) {
    if (id >= IDB_SLOT_OVERLAY_F1 && id <= IDB_SLOT_OVERLAY_F4)
      continue;
    const auto alpha = PictureAlpha(language_, id, picture);
    if (alpha.empty())
      continue;
    captions.push_back(id);
    int covered = 0;
    for (int y = 0; y < picture.cy; ++y)
      for (int x = 0; x < picture.cx; ++x)
        covered += (alpha[y][x] != 0 && label[y][x]) ? 1 : 0;
    EXPECT_EQ(covered, 0) << "picture " << id << " covers its F label";
  }
  // The captions of the toolkit's and the screens' keys are among them.
  for (const UINT key : {static_cast<UINT>(IDB_KEY_DELETE), static_cast<UINT>(ID_MP_DETERMINE)})
    EXPECT_NE(std::find(captions.begin(), captions.end(), key), captions.end()) << key;
}

TEST_F(AppScreens, LiveModeReplacesOnlyTheFailedRunsTraceAndGivesUp)
{
  CRefList& list = document_.refsList;
  CLiveModeRestart restart;
  // Run 5001 measured a trace; run 5002 failed before its first one: the
  // older trace stays.
  restart.RunStarted(5001);
  AddSampleTrace().groupId = 5001;
  restart.RunFinished();
  restart.RunStarted(5002);
  restart.RunFailed();
  EXPECT_EQ(restart.TraceToReplace(list), -1);
  // Run 5003 failed after its trace arrived: that one makes way.
  restart.RunStarted(5003);
  AddSampleTrace().groupId = 5003;
  restart.RunFailed();
  EXPECT_EQ(restart.TraceToReplace(list), 1);
  // Opened traces after it are never taken.
  AddSampleTrace().groupId = 10001;
  EXPECT_EQ(restart.TraceToReplace(list), -1);

  // Three restarts in a row, then the repetition ends; a good run counts
  // from the start again.
  EXPECT_TRUE(restart.TakeRestart());
  EXPECT_TRUE(restart.TakeRestart());
  EXPECT_TRUE(restart.TakeRestart());
  EXPECT_FALSE(restart.TakeRestart());
  EXPECT_TRUE(restart.TakeRestart());
  restart.RunFinished();
  EXPECT_EQ(restart.RestartsInRow(), 0);
}

TEST_F(AppScreens, SwappedColourGoesToTheNextTrace)
{
  CRef& first = AddSampleTrace();
  const COLORREF colour = first.colour;
  CRefList& list = document_.refsList;
  list.SwapColourWithQueueFront(0);
  EXPECT_NE(first.colour, colour);
  list.DeleteRef(0);
  EXPECT_EQ(AddSampleTrace().colour, colour);
}

// ---- language selection ------------------------------------------------------

// Each box that comes up over the language list is read and closed with
// Enter, as a person would.
class BoxCloser {
public:
  BoxCloser()
  {
    current = this;
    timer_ = SetTimer(nullptr, 0, 10, &BoxCloser::Tick);
  }
  ~BoxCloser()
  {
    KillTimer(nullptr, timer_);
    current = nullptr;
  }
  BoxCloser(const BoxCloser&) = delete;
  BoxCloser& operator=(const BoxCloser&) = delete;
  std::vector<CString> shown;

private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
  {
    HWND active = ::GetActiveWindow();
    auto* box = dynamic_cast<CMessageBoxEx*>(CWnd::FromHandlePermanent(active));
    if (current == nullptr || box == nullptr || active == current->closed_ || !box->IsWindowVisible())
      return;
    current->closed_ = active;
    CString text;
    box->GetDlgItemText(IDC_MESSAGE_TEXT, text);
    current->shown.push_back(text);
    win::user::InputInjector().Key(VK_RETURN);
  }
  static inline BoxCloser* current = nullptr;
  UINT_PTR timer_ = 0;
  HWND closed_ = nullptr;
};

// With no library beside the program the choice cannot be confirmed: the
// box says why and the dialog stays until it is cancelled. With one, Space
// takes it; with two, the second in sorted order is preselected.
TEST_F(AppScreens, LanguageChoiceNeedsALibrary)
{
  struct Case {
    const char* what;
    std::vector<std::string> libraries;
    INT_PTR result;
    const char16_t* library;
    size_t boxes;
  };
  const Case cases[] = {
      {"none", {}, IDCANCEL, u"", 1},
      // The only entry stays chosen: there is no second to preselect.
      {"one", {"uistrings_ru.dll"}, IDOK, u"uistrings_ru.dll", 0},
      {"two", {"uistrings_ru.dll", "uistrings_en.dll"}, IDOK, u"uistrings_ru.dll", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedDialog<CLanguageSelect> dialog(nullptr);
    dialog.libraries = c.libraries;
    dialog.librariesGiven = true;
    BoxCloser closer;
    win::user::InputInjector input;
    // Escape only once the box has come and gone, so that it reaches the list.
    dialog.steps = {[&] { input.Key(VK_SPACE); },
                    [&] {
                      if (closer.shown.size() < c.boxes || !dialog.IsWindowEnabled())
                        --dialog.nextStep;
                      else
                        input.Key(VK_ESCAPE);
                    },
                    // Still open after Escape: the keys no longer reach it.
                    [&] {
                      ADD_FAILURE() << "Escape did not reach the dialog";
                      dialog.EndDialog(-1);
                    }};
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(dialog.GetLibrary(), CString(c.library));
    ASSERT_EQ(closer.shown.size(), c.boxes);
    if (c.boxes > 0) {
      CString expected;
      expected.LoadString(IDS_NO_LANGUAGE_LIBRARY);
      EXPECT_FALSE(expected.IsEmpty());
      EXPECT_EQ(closer.shown[0], expected);
    }
  }
}

// The language list names each library by its language, as the library
// gives it; a library that gives none, or cannot be read, keeps its file
// name.
TEST_F(AppScreens, LanguageListNamesTheLanguages)
{
  EXPECT_EQ(LanguageNameOfLibrary(u"\\", u"uistrings_ru.dll"), CString(u"Русский"));
  EXPECT_EQ(LanguageNameOfLibrary(u"\\", u"uistrings_xx.dll"), CString(u"uistrings_xx.dll"));
}

}  // namespace
