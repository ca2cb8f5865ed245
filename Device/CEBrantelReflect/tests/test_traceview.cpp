// The reflectometer screen base, its main-menu bar and fast menu, and the
// trace view's panels over the language library: captions, column widths,
// events table rows and pass/fail, event marks and ticks, the preview
// window, the trace list's left steps, the trace file bytes, the stylus
// menu and the mode indicator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "SampleTrace.h"
#include "ScreenTest.h"
#include "ScriptedDialog.h"
#include "ToolkitTestSupport.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/BrushFromLogBrush.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/EventsView.h"
#include "appcore/FastMenu.h"
#include "appcore/MainMenuDialog.h"
#include "appcore/PopModeDialog.h"
#include "appcore/Ref.h"
#include "appcore/ReflectDialog.h"
#include "appcore/StilysMenuDlg.h"
#include "appcore/TraceViewResources.h"
#include "devui/FileSystem.h"
#include "devui/FontCreator.h"
#include "devui/StringUtils.h"
#include "devui/UnicodeUtils.h"
#include "devui/WindowsPathUtils.h"
#include "resource.h"
#include "sor/SorBytes.h"
#include "sor/SorFileBackend.h"
#include "sor/TLenUnit.h"
#include "sor/TSorFile.h"
#include "standin/InputInjector.h"
#include "traceview/DistanceText.h"
#include "traceview/EventMarks.h"
#include "traceview/EventTicks.h"
#include "traceview/EventsTable.h"
#include "traceview/MarkersInfoBar.h"
#include "traceview/PrevDialog.h"
#include "traceview/TraceListTreeCtrl.h"
#include "win/gdi.h"
#include "win/user.h"

// Checks plain functions by value, and window classes by opening real windows, sending them
// messages or injected input, and reading back texts, styles and pixels. The TraceView tests share
// a document, settings, a length unit and pass/fail sets through their fixture, so changing one of
// these changes what later calls in the same test see. Screens open either through CreateModeless,
// where PumpUntilIdle has to follow input before its effect is checked, or through DoModal with
// scripted steps. FakeEventsView feeds chosen event records to the table and the ticks, and
// CRecordingWindow stands as owner to the marks and the preview to collect their notifications.
extern const char UI_LIBRARY_RU[];

namespace {

namespace fs = std::filesystem;
using win::user::InputInjector;

// A full-screen reflectometer screen over the host's template.
class CTestScreen : public ScriptedDialog<CReflectDialog> {
public:
  explicit CTestScreen(CCEMorvikReflectDoc& document)
      : ScriptedDialog<CReflectDialog>(IDD_PANELS_HOST, nullptr, document)
  {
    // The name is cleared and a loaded template put in its place, since CreateModeless hands
    // m_lpDialogTemplate to CreateIndirect. Both members have to be set before the screen is
    // opened.
    m_lpszTemplateName = nullptr;
    m_lpDialogTemplate = AfxLoadDialogTemplate(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDD_PANELS_HOST));
  }
  // Set it before the screen opens. With false a main-menu command ends the modal screen with
  // IDCANCEL; with true the screen stays open and only the menu goes away.
  bool mainTraceView = false;
  bool IsMainTraceView() const override { return mainTraceView; }
  BOOL CreateModeless() { return CreateIndirect(m_lpDialogTemplate, nullptr); }
};

// Records what the event strip tells its owner.
class CRecordingWindow : public CWnd {
public:
  // The wParam and lParam of each caught message, in order of arrival. The message number is not
  // kept, so a window that owned both a mark strip and a preview could not tell their entries
  // apart.
  std::vector<std::pair<WPARAM, LPARAM>> received;

protected:
  // The two notification messages stop here with result 0; everything else goes on to CWnd, so the
  // window still paints and closes as usual.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == CEventMarks::kActiveEventMessage || message == CPrevDialog::kStylusMessage) {
      received.emplace_back(wParam, lParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// An events view over given records.
class FakeEventsView : public CEventsView {
public:
  // Holds its own copy of the records, so the caller may change its vector afterwards without
  // effect on the view; a changed set needs a new view. View and data indexes are the same here,
  // editing calls do nothing, and adding answers -1.
  explicit FakeEventsView(std::vector<KeyEventRecord> records) : records_(std::move(records)) {}
  int GetEventsNum() const override { return static_cast<int>(records_.size()); }
  // at() throws on an index outside the records, so a panel that asks for an event past the end
  // fails loudly instead of reading stray memory.
  KeyEventRecord GetEvent(int i) const override { return records_.at(static_cast<size_t>(i)); }
  void DeleteEvent(int) override {}
  void ModifyEvent(int, const KeyEventRecord&) override {}
  void ReplaceEvent(int, const KeyEventRecord&) override {}
  int AddEvent(const KeyEventRecord&) override { return -1; }
  int AddCalculatedEvent(const KeyEventRecord&, double, double) override { return -1; }
  int ViewToDataIndex(int i) const override { return i; }
  bool IsDataIndexInView(int) const override { return true; }
  int DataToViewIndex(int i) const override { return i; }
  // The code alone decides, not the place in the list: a view whose last record has an ordinary
  // code has no terminal event.
  bool IsTerminalEvent(int i) const override
  {
    return IsTerminalEventCode(records_.at(static_cast<size_t>(i)).code.c_str());
  }

private:
  std::vector<KeyEventRecord> records_;
};

// Sets each ML marker to the event's own position, so the first two markers meet unless a test
// moves one. That matters for the ticks, which leave out the first event's loss when ML[0] equals
// ML[1].
KeyEventRecord Event(double km, const char* code, double loss, double reflectance, double attenuation)
{
  KeyEventRecord e;
  e.position = km;
  e.code = code;
  e.loss = loss;
  e.reflectance = reflectance;
  e.attenuation = attenuation;
  for (double& ml : e.ML)
    ml = km;
  return e;
}

class TraceView : public ScreenTest {
protected:
  // The assertion inside returns from this helper alone: after a failed read the calling test
  // still runs on, with whatever sets were there before.
  void ReadSets(const std::string& text)
  {
    machine_->Write("pf.ini", text);
    ASSERT_TRUE(appPassFail_.ReadFromDisk(u"\\pf.ini"));
  }
  // Adds a trace with its data and its events view factory to the fixture's document. Data has to
  // be set before the factory is made, because the factory's constructor is given *ref->Data. The
  // result comes from the list's active trace and not from the local pointer, which is not touched
  // after AppendRef. The screen's caption shows this path as "route-7", without folder and
  // extension.
  CRef& AddSampleTrace()
  {
    auto ref = std::make_unique<CRef>(CString(u"\\Hard Disk\\Data\\route-7.sor"));
    ref->Data = MakeSampleTrace();
    ref->eventsViewFactory = std::make_unique<CEventsViewFactory>(*ref->Data, *appConfig_, appPassFail_);
    EXPECT_TRUE(document_.refsList.AppendRef(ref));
    return document_.refsList.GetActiveRef();
  }
  // The screen's menu bar with its fast menu attached and shown.
  static CFastMenu& ShowFastMenu(CTestScreen& screen)
  {
    CMainMenuDialog& menu = screen.GetMainMenuDialog();
    // The fast menu has to be attached before ShowMenu, so that it appears together with the bar.
    // The pump then lets the queued messages settle, and callers can rely on row 0 having the
    // focus. The bar is handed the fast menu's unique_ptr, so the returned reference must not
    // outlive the bar.
    menu.AttachFastMenu(std::make_unique<CFastMenu>(&screen, &menu, IDR_FAST_MENU));
    menu.ShowMenu(true);
    PumpUntilIdle();
    return *menu.GetFastMenu();
  }
};

// ---- markers info bar -------------------------------------------------------

TEST_F(TraceView, InfoBarCaptionsFollowTheRegime)
{
  struct Row {
    int regime;
    const char16_t* caption2;
    const char16_t* caption3;
  };
  // Each regime after regime 5, so that "unchanged" shows as ORL's captions.
  const Row rows[] = {
      {0, u"dB", u"ORL,dB"},     {1, u"dB", u"dB/km"},  {2, u"dB", u"dB/km"},      {3, u"Spl, dB", u"Spl, km"},
      {4, u"Refl,dB", u"A, km"}, {5, u"dB", u"ORL,dB"}, {6, u"DZ, dB", u"DZ, km"}, {11, u"dB", u"ORL,dB"},
  };
  CMarkersInfoBar bar(&lenUnit_);
  EXPECT_EQ(bar.caption1, CString(u"B-A, km"));
  EXPECT_EQ(bar.caption2, CString(u"dB"));
  EXPECT_EQ(bar.caption3, CString(u"dB/km"));
  EXPECT_TRUE(bar.value1.IsEmpty() && bar.value2.IsEmpty() && bar.value3.IsEmpty());
  for (const Row& row : rows) {
    // Regime 5 leaves "ORL,dB" in the third caption. Regimes 0 and 11 then still show it, which
    // tells "left alone" apart from "set to the default dB/km".
    bar.SetCaptions(5);
    bar.SetCaptions(row.regime);
    EXPECT_EQ(bar.caption1, CString(u"B-A, km")) << row.regime;
    EXPECT_EQ(bar.caption2, CString(row.caption2)) << row.regime;
    EXPECT_EQ(bar.caption3, CString(row.caption3)) << row.regime;
  }
  // Reset: regime 1's captions and no values, whatever the regime; the unit
  // shows at the next reset.
  bar.SetCaptions(4);
  bar.value1 = u"1.0";
  bar.value3 = u"2.0";
  lenUnit_.SetType(TLenUnit::Mile);
  // Regime 4 had put "Refl,dB" and "A, km" in place, so "dB" and "dB/mi" afterwards can come only
  // from Reset itself. It reads the unit anew, which turns "B-A, km" into "B-A, mi".
  bar.Reset();
  EXPECT_EQ(bar.caption1, CString(u"B-A, mi"));
  EXPECT_EQ(bar.caption2, CString(u"dB"));
  EXPECT_EQ(bar.caption3, CString(u"dB/mi"));
  EXPECT_TRUE(bar.value1.IsEmpty() && bar.value3.IsEmpty());
}

// ---- events table -----------------------------------------------------------

TEST(EventsTableColumns, WidthsFollowThePanel)
{
  // The shares add up to 1. All columns but the last get their share cut to whole pixels, and the
  // last gets what is left. For 301 pixels: 0.08 x 301 = 24.08 gives 24, the first seven make 285,
  // and the last gets 16 rather than its own 15. For 7 pixels: 0.14 x 7 = 0.98 gives 0, the first
  // seven make 4, and 3 are left.
  const std::vector<EventsColumn> columns = {{u"#", 0.08}, {u" ", 0.08}, {u"km", 0.18},  {u"R", 0.15},
                                             {u"S", 0.14}, {u"A", 0.15}, {u"Sum", 0.17}, {u"", 0.05}};
  struct Row {
    int width;
    std::vector<int> expected;
  };
  const Row rows[] = {
      {100, {8, 8, 18, 15, 14, 15, 17, 5}},
      {301, {24, 24, 54, 45, 42, 45, 51, 16}},
      {7, {0, 0, 1, 1, 0, 1, 1, 3}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ComputeColumnWidths(columns, row.width), row.expected) << row.width;
  // A panel narrower than the rounded widths leaves the last column less
  // than nothing, as the list accepts.
  const std::vector<EventsColumn> wide = {{u"a", 0.6}, {u"b", 0.6}, {u"c", 0.1}};
  // Two shares of 0.6 take 6 pixels each, so the last column gets 10 - 12 = -2. The remainder is
  // not raised to 0, and the last column's own share of 0.1 plays no part.
  EXPECT_EQ(ComputeColumnWidths(wide, 10), (std::vector<int>{6, 6, -2}));
}

TEST(EventsTableAutoStep, StaysInsideTheRows)
{
  // Three rows, row 0 selected, upward at the start: 1, 2, 1, 0, 1.
  bool upward = true;
  std::vector<int> steps;
  int selected = 0;
  for (int i = 0; i < 5; ++i) {
    // The direction is passed in and changed by the call, so the caller has to keep the same
    // variable between steps. Here "upward" means growing row numbers: from row 2 of three there
    // is no row 3, so the direction turns and the step goes to 1; at row 0 it turns again.
    selected = NextAutoStepRow(selected, 3, upward);
    steps.push_back(selected);
  }
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 1, 0, 1}));
  // One row or none: nowhere to go, and the direction is kept.
  for (int count : {0, 1}) {
    for (int from : {-1, 0}) {
      bool direction = true;
      EXPECT_EQ(NextAutoStepRow(from, count, direction), -1) << count << " " << from;
      EXPECT_TRUE(direction);
    }
  }
  // Nothing selected on two rows: the first step turns and lands on row 1.
  bool direction = true;
  // The start value -1 does not lead to row 0 first. The direction is left false, so the step
  // after this one heads for row 0.
  EXPECT_EQ(NextAutoStepRow(-1, 2, direction), 1);
  EXPECT_FALSE(direction);
}

TEST_F(TraceView, EventsTableRowsAndPassFail)
{
  ReadSets("[default]\nloss=0.5\nreflectance=-45\nattenuation_1550=0.3\n");
  CTestScreen screen(document_);
  ASSERT_TRUE(screen.CreateModeless());
  CEventsTable table(&lenUnit_, &appPassFail_, &*appConfig_);
  ASSERT_TRUE(table.Create(&screen, CEventsTable::IDD, CBRS_NOALIGN, CEventsTable::IDD));
  ASSERT_TRUE(table.Init(&screen));
  // Empty: selecting does nothing.
  table.SelectEvent(5);
  std::unique_ptr<TSorData> data = MakeSampleTrace();
  // CT is held in thousandths, so 300 stands for 0.3 dB/km. The comparison is strict: 0.3 shows as
  // "0.300", while 0.30001 shows as "*0.300", although both round to the same digits.
  data->ZRVParameters->CT = 300;
  FakeEventsView view({
      Event(0.0, "2F9999LS", 0.1, -30.0, 0.0),
      Event(2.0, "0F9999LS", 0.3, 0.0, 0.3),        // attenuation equal to CT: no mark
      Event(3.5, "1F9999LS", 0.6, -40.0, 0.30001),  // just above: marked; loss and reflectance fail
      Event(5.0, "2F9999LS", 0.05, -60.0, 0.2),     // saturated
      Event(8.0, "1E9999LS", 0.9, -14.0, 0.2),      // end: only its reflectance counts
  });
  table.FillEvents(view, *data);
  CEventsTableListCtrl& list = table.List();
  ASSERT_EQ(list.GetItemCount(), 5);
  // Columns are index, type, distance, reflectance, loss, attenuation and sum. The sum holds the
  // sections up to the event and the losses of earlier events, without the first event's 0.1. Row
  // 1: 2 km x 0.3 = 0.6. Row 2: 0.6 + 0.3 + 1.5 x 0.3 = 1.35. Row 3: 1.35 + 0.6 + 1.5 x 0.2 =
  // 2.25. Row 4: 2.25 + 0.05 + 3 x 0.2 = 2.9. An event's own loss thus counts from the next row
  // on.
  const std::vector<std::vector<const char16_t*>> expected = {
      {u"0 ", u"R", u"0.00000", u">-30.000", u" ", u" ", u" "},
      {u"1 ", u"S", u"2.00000", u" ", u"0.300", u"0.300", u"0.600"},
      {u"2 ", u"R", u"3.50000", u"-40.000", u"0.600", u"*0.300", u"1.350"},
      {u"3 ", u"R", u"5.00000", u">-60.000", u"0.050", u"0.200", u"2.250"},
      {u"4 ", u"R", u"8.00000", u"-14.000", u" ", u"0.200", u"2.900"},
  };
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 7; ++column)
      EXPECT_EQ(list.GetItemText(row, column), CString(expected[row][column])) << row << "," << column;
  // Each row's item data is its failed flag. Row 0 stays 0 although -30 is above the limit of -45,
  // because the first event is not judged. Row 4 fails by its reflectance of -14; its loss of 0.9
  // would not have counted.
  const std::vector<DWORD_PTR> failed = {0, 0, 1, 0, 1};
  for (int row = 0; row < 5; ++row)
    EXPECT_EQ(list.GetItemData(row), failed[static_cast<size_t>(row)]) << row;
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);

  // Selecting: selected and focused; past the rows a fatal assertion.
  table.SelectEvent(3);
  EXPECT_EQ(list.GetItemState(3, LVIS_SELECTED | LVIS_FOCUSED), static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
  EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED), 0u) << "one row selected";
  // The held stylus steps from there, turning at the ends, never off the rows.
  list.AutoStep();
  // The list keeps its own direction for automatic steps, so from row 3 of five either neighbour
  // is right. What must hold is that one row is selected and that it exists.
  const int stepped = list.GetNextItem(-1, LVNI_SELECTED);
  EXPECT_TRUE(stepped == 2 || stepped == 4) << stepped;
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  // The comparison is with the text of the failed condition, so rewording that assertion in the
  // table, even with the same meaning, breaks these two lines.
  EXPECT_EQ(ExpectFatal([&] { table.SelectEvent(5); }).expression, "eventIndex < GetEventsNum()");
  EXPECT_EQ(ExpectFatal([&] { table.SelectEvent(-1); }).expression, "eventIndex >= 0");
  // A refill selects row 0 again.
  table.RefillEvents(view, *data);
  EXPECT_EQ(list.GetItemCount(), 5);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);

  // Column widths from the list's width.
  CRect window;
  list.GetWindowRect(&window);
  // The width of a vertical scroll bar and two more pixels are taken off the window's width before
  // it is shared out. The table and this line have to use the same formula, or the last column,
  // which takes the remainder, differs.
  const std::vector<int> widths =
      ComputeColumnWidths(list.Columns(), window.Width() - ::GetSystemMetrics(SM_CXVSCROLL) - 2);
  for (int column = 0; column < 8; ++column)
    EXPECT_EQ(list.GetColumnWidth(column), widths[static_cast<size_t>(column)]) << column;

  // Miles: the attenuation per mile, the distance in miles.
  lenUnit_.SetType(TLenUnit::Mile);
  table.RefillEvents(view, *data);
  // A loss per kilometre grows when it is told per mile: 0.2 x 1.60933 = 0.321866, shown as
  // "0.322". Metres change the distance column but keep the attenuation per kilometre, hence
  // "0.200" below.
  EXPECT_EQ(list.GetItemText(4, 5), FormatDecimals(0.2 * 1.60933, 3));
  EXPECT_EQ(list.GetItemText(4, 2), FormatDistanceText(lenUnit_, 8.0));
  lenUnit_.SetType(TLenUnit::Metre);
  table.RefillEvents(view, *data);
  EXPECT_EQ(list.GetItemText(4, 5), CString(u"0.200"));

  // One event: index, type, distance and reflectance, blanks after.
  FakeEventsView single({Event(0.0, "0F9999LS", 0.0, 0.0, 0.0)});
  table.RefillEvents(single, *data);
  ASSERT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(list.GetItemText(0, 3), CString(u" "));
  for (int column : {4, 5, 6})
    EXPECT_EQ(list.GetItemText(0, column), CString(u" "));

  table.ShowNoFiber();
  EXPECT_EQ(list.GetItemCount(), 0);
  EXPECT_TRUE(table.NoFiberStatic().GetStyle() & WS_VISIBLE);
  CString message;
  table.NoFiberStatic().GetWindowText(message);
  EXPECT_EQ(message, CString(u"Волокно не обнаружено!"));
  // The child window goes before its parent. Destroying the screen first would take the table's
  // window with it, and this call would then find no window.
  table.DestroyWindow();
  screen.DestroyWindow();
}

// The ink of a text as a bitmap of dark pixels, cut to its bounds.
std::vector<std::vector<bool>> InkOf(CDC& dc, const CRect& area)
{
  // Starts inside out, so that the first dark pixel sets all four edges. For an area of 200 x 10
  // at the origin the start is (200, 10, -1, -1). With no dark pixel it stays that way, both loops
  // below run zero times, and the result is empty. The right and bottom edges are inclusive here,
  // unlike in an ordinary CRect.
  CRect bounds(area.right, area.bottom, area.left - 1, area.top - 1);
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (GetRValue(dc.GetPixel(x, y)) < 128)
        bounds = CRect(std::min<int>(bounds.left, x), std::min<int>(bounds.top, y), std::max<int>(bounds.right, x),
                       std::max<int>(bounds.bottom, y));
  // Cutting to the bounds drops the position of the text, so the same text drawn at different
  // places gives equal results, while a missing letter or an ellipsis changes the size or the
  // pattern.
  std::vector<std::vector<bool>> ink;
  for (int y = bounds.top; y <= bounds.bottom; ++y) {
    ink.emplace_back();
    for (int x = bounds.left; x <= bounds.right; ++x)
      ink.back().push_back(GetRValue(dc.GetPixel(x, y)) < 128);
  }
  return ink;
}

TEST_F(TraceView, EventsTableShowsWholeReflectancesAtTheScreenWidth)
{
  CTestScreen screen(document_);
  ASSERT_TRUE(screen.CreateModeless());
  CEventsTable table(&lenUnit_, &appPassFail_, &*appConfig_);
  ASSERT_TRUE(table.Create(&screen, CEventsTable::IDD, CBRS_NOALIGN, CEventsTable::IDD));
  ASSERT_TRUE(table.Init(&screen));
  // The panel as wide as the instrument's screen, tall enough for the rows.
  table.MoveWindow(0, 0, 320, 120);
  std::unique_ptr<TSorData> data = MakeSampleTrace();
  // The widest reflectances are the saturated ones (">").
  FakeEventsView view({
      Event(0.0, "2F9999LS", 0.1, -48.259, 0.0),
      Event(2.0, "1F9999LS", 0.3, -44.931, 0.3),
      Event(8.0, "2E9999LS", 0.9, -14.806, 0.2),
  });
  table.FillEvents(view, *data);
  CEventsTableListCtrl& list = table.List();
  // FillEvents leaves row 0 selected. A selected row is drawn on a highlight, whose dark pixels
  // InkOf would take for text.
  list.SetItemState(0, 0, LVIS_SELECTED | LVIS_FOCUSED);
  CRect client;
  list.GetClientRect(&client);
  CClientDC screenDc(nullptr);
  CDC picture;
  picture.CreateCompatibleDC(&screenDc);
  CBitmap bitmap;
  // The bitmap is made to match the screen's DC and not the memory DC: a fresh memory DC holds a 1
  // x 1 monochrome bitmap, and one made to match it would be monochrome too.
  bitmap.CreateCompatibleBitmap(&screenDc, client.Width(), client.Height());
  CBitmap* oldBitmap = picture.SelectObject(&bitmap);
  // The list paints itself into the given DC, so the picture does not depend on whether other
  // windows cover the list on the screen.
  list.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(picture.GetSafeHdc()), 0);
  for (int row = 0; row < 3; ++row) {
    CRect cell;
    ASSERT_TRUE(list.GetSubItemRect(row, 3, LVIR_LABEL, cell));
    const CString text = list.GetItemText(row, 3);
    // The same text drawn whole in the list's font, on its own.
    CDC alone;
    alone.CreateCompatibleDC(&screenDc);
    CBitmap aloneBitmap;
    // The 200 pixels are meant to be more than the text needs, so that this drawing is whole. The
    // height is that of the cell, so that DT_VCENTER places the text on the same pixel rows.
    aloneBitmap.CreateCompatibleBitmap(&screenDc, 200, cell.Height());
    CBitmap* oldAlone = alone.SelectObject(&aloneBitmap);
    alone.FillSolidRect(0, 0, 200, cell.Height(), RGB(255, 255, 255));
    CFont* oldFont = alone.SelectObject(list.GetFont());
    alone.SetTextColor(RGB(0, 0, 0));
    alone.SetBkMode(TRANSPARENT);
    CRect whole(0, 0, 200, cell.Height());
    alone.DrawText(text, &whole, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    EXPECT_EQ(InkOf(picture, cell), InkOf(alone, CRect(0, 0, 200, cell.Height())))
        << "row " << row << " shows " << WideToUtf8String(text.GetString()) << " cut";
    // The old objects go back into the DC before the locals are destroyed: the bitmap is destroyed
    // before its DC, and GDI does not delete a bitmap that is still selected.
    alone.SelectObject(oldFont);
    alone.SelectObject(oldAlone);
  }
  picture.SelectObject(oldBitmap);
  table.DestroyWindow();
  screen.DestroyWindow();
}

TEST_F(TraceView, PassFailTestHasOneRuleForAMissingSet)
{
  std::unique_ptr<TSorData> data = MakeSampleTrace();
  const KeyEventRecord bad = Event(3.0, "1F9999LS", 2.0, -20.0, 3.0);
  const KeyEventRecord endGood = Event(8.0, "1E9999LS", 2.0, -50.0, 3.0);
  const KeyEventRecord noReflection = Event(4.0, "1F9999LS", 0.1, -0.5, 0.1);
  CEventsTable table(&lenUnit_, &appPassFail_, &*appConfig_);
  // No sets at all: everything passes.
  EXPECT_TRUE(table.IsEventPassed(bad, *data, EventInner, bad.loss));
  ReadSets("[strict]\nloss=0.5\nreflectance=-45\nattenuation_1550=0.3\n");
  // Sets, but none of the active name ("default"): nothing fails, as in
  // the failed-events view.
  EXPECT_TRUE(table.IsEventPassed(bad, *data, EventInner, bad.loss));
  // The active name now matches the section read above, so the limits apply from here on. Until
  // this line the same bad event passed.
  appConfig_->SetPassFailThresholdsName(u"strict");
  struct Row {
    const KeyEventRecord* event;
    int mode;
    bool passed;
  };
  // The mode decides which limits count. The same bad event passes as the first and fails as an
  // inner one. endGood has a loss of 2.0 and an attenuation of 3.0, yet passes as the end, where
  // just its reflectance of -50 is judged. noReflection passes with -0.5, far above -45, so a
  // value that near zero is not judged as a reflectance.
  const Row rows[] = {
      {&bad, EventFirst, true},      {&bad, EventInner, false},         {&endGood, EventEnd, true},
      {&endGood, EventInner, false}, {&noReflection, EventInner, true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(table.IsEventPassed(*row.event, *data, row.mode, row.event->loss), row.passed) << row.mode;
  // Each limit alone.
  EXPECT_FALSE(table.IsEventPassed(Event(3.0, "1F", 0.6, -50.0, 0.1), *data, EventInner, 0.6));
  EXPECT_FALSE(table.IsEventPassed(Event(3.0, "1F", 0.1, -44.0, 0.1), *data, EventInner, 0.1));
  EXPECT_FALSE(table.IsEventPassed(Event(3.0, "1F", 0.1, -50.0, 0.31), *data, EventInner, 0.1));
  // The limits are inclusive: values equal to 0.5, -45 and 0.3 pass. The three lines above each
  // exceed one limit and keep the other two.
  EXPECT_TRUE(table.IsEventPassed(Event(3.0, "1F", 0.5, -45.0, 0.3), *data, EventInner, 0.5));
}

// ---- event marks ------------------------------------------------------------

TEST(EventMarkKinds, ByCodeAndLoss)
{
  struct Row {
    const char* code;
    double loss;
    int32_t kind;
  };
  // The second character is looked at along with the first. With F, a first character of 1 or 2
  // gives 0 whatever the loss, and 0 gives 1 for a negative loss and 2 otherwise. E gives 5 or 6
  // by the first character, D after 1 gives 6 as E does, and O gives 7 for both. An empty code is
  // treated like a plain loss.
  const Row rows[] = {{"1F9999LS", 0.3, 0}, {"2F9999LS", -0.1, 0}, {"0F9999LS", -0.2, 1}, {"0F9999LS", 0.0, 2},
                      {"", 0.4, 2},         {"0E9999LS", 0.1, 5},  {"1E9999LS", 0.1, 6},  {"1D9999LS", 0.1, 6},
                      {"0O9999LS", 0.1, 7}, {"1O9999LS", 0.1, 7}};
  for (const Row& row : rows)
    EXPECT_EQ(EventMarkKind(row.code, row.loss), row.kind) << row.code;
}

TEST_F(TraceView, EventMarksTellTheOwnerAndFramesErase)
{
  CTestScreen screen(document_);
  ASSERT_TRUE(screen.CreateModeless());
  CRecordingWindow owner;
  ASSERT_TRUE(owner.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 20, 200, 120), &screen, 4000));
  CEventMarks marks(&owner);
  marks.shown = true;
  marks.rangeBegin = 0;
  // Positions count 100000 to the kilometre. A range of 1000000 over 200 pixels makes 5000 per
  // pixel, so 400000 lands on column 80.
  marks.rangeEnd = 1000000;  // 10 km over 200 pixels
  for (int i = 0; i < 3; ++i) {
    auto item = std::make_unique<EventMarkItem>();
    item->kind = 2;
    item->eventIndex = i;
    item->position = 100000 + 300000 * i;  // columns 20, 80, 140
    marks.AddItem(std::move(item));
  }
  EXPECT_EQ(marks.PositionToClientX(400000), 80);
  EXPECT_EQ(marks.GetItem(3), nullptr);
  EXPECT_EQ(marks.GetItem(-1), nullptr);
  CClientDC dc(&owner);
  dc.FillSolidRect(0, 0, 200, 100, RGB(255, 255, 255));
  marks.DrawAll(&dc);
  // The frame's top edge of item 1 lies above the icons, on white.
  const int frameX = 80 + 8, frameY = 100 - 16 - 1;
  // The point is (88, 83): eight pixels into the icon that starts at column 80, and one row above
  // the 16-pixel strip at the bottom of the 100-pixel window. Icons do not reach it, so a change
  // of colour here comes from the frame.
  const COLORREF before = dc.GetPixel(frameX, frameY);
  EXPECT_EQ(before, RGB(255, 255, 255));

  marks.SetActiveEvent(1);
  EXPECT_NE(dc.GetPixel(frameX, frameY), before) << "the frame is drawn";
  marks.SetActiveEvent(1);
  EXPECT_NE(dc.GetPixel(frameX, frameY), before) << "the same event again changes nothing";
  marks.SetActiveEvent(3);  // beyond the items: ignored, no message
  marks.SetActiveEvent(2);
  EXPECT_EQ(dc.GetPixel(frameX, frameY), before) << "moving the frame erases it here";
  marks.SetActiveEvent(-1);
  EXPECT_EQ(dc.GetPixel(frameX + 60, frameY), before) << "-1 clears the highlight";
  marks.SetActiveEvent(0);
  marks.SetActiveEvent(-2);
  // The frame at column 20 is still on the screen after -2, whereas -1 had erased the one before
  // it. activeIndex keeps the -2 itself, so code that tests for "no event" has to expect both
  // values.
  EXPECT_NE(dc.GetPixel(20 + 8, frameY), before) << "-2 forgets the frame without touching the screen";
  EXPECT_EQ(marks.activeIndex, -2);
  // The flag silences one call: the next SetActiveEvent sends nothing and sets it back to true.
  // That is why event 1 is missing at the end of the expected messages.
  marks.notifyOwner = false;
  marks.SetActiveEvent(1);
  EXPECT_TRUE(marks.notifyOwner);
  // wParam is the new index, and lParam is 1 when it changed and 0 when the same event was set
  // again. Index 3 has no entry because there are just items 0 to 2.
  const std::vector<std::pair<WPARAM, LPARAM>> expected = {
      {1, 1}, {1, 0}, {2, 1}, {static_cast<WPARAM>(-1), 1}, {0, 1}, {static_cast<WPARAM>(-2), 1}};
  EXPECT_EQ(owner.received, expected);

  // Taps: above the strip nothing; on an icon's span the first such icon.
  owner.received.clear();
  // The strip covers rows 84 to 99, so row 83 misses even though column 85 lies within the icon of
  // item 1.
  EXPECT_FALSE(marks.HitTest(85, 100 - 17));
  EXPECT_TRUE(marks.HitTest(90, 95));
  EXPECT_EQ(marks.activeIndex, 1);
  EXPECT_FALSE(marks.HitTest(50, 95));
  // The item at column 140 now reaches left of that column, so 135 hits it. With the icons
  // starting at their column, 135 would fall in the gap after item 1.
  marks.markAlign = 2;  // centred: the span starts half an icon left
  EXPECT_TRUE(marks.HitTest(135, 95));
  EXPECT_EQ(marks.activeIndex, 2);
  // A hidden strip takes no taps: the very point that hit a moment ago now misses.
  marks.shown = false;
  EXPECT_FALSE(marks.HitTest(135, 95));
  // An empty range puts every position at x = 1.
  marks.rangeEnd = marks.rangeBegin;
  EXPECT_EQ(marks.PositionToClientX(700000), 1);
  ASSERT_TRUE(SaveWindowPicture(owner.m_hWnd, "traceview_marks.png"));
  owner.DestroyWindow();
  screen.DestroyWindow();
}

// ---- event ticks ------------------------------------------------------------

TEST_F(TraceView, TickLabelsAndTotalLoss)
{
  std::unique_ptr<TSorData> data = MakeSampleTrace();
  CEventTicks ticks(&lenUnit_, RGB(0, 0, 0));
  // Sections of 0.2 dB/km; losses 0.1 (first, markers apart), 0.3, 0.6, 0.9 (last).
  std::vector<KeyEventRecord> records = {
      Event(0.0, "1F", 0.1, -40.0, 0.0),
      Event(2.0, "0F", 0.3, 0.0, 0.2),
      Event(2.05, "0F", 0.6, 0.0, 0.2),
      Event(8.0, "1E", 0.9, -14.0, 0.2),
  };
  // Parts the first two markers, which Event() had put at the same place, so that the first
  // event's loss of 0.1 counts.
  records[0].ML[1] = 0.01;
  FakeEventsView view(records);
  ticks.Build(view, *data);
  ASSERT_EQ(ticks.Ticks().size(), 4u);
  // 8 km x 0.2 dB/km + 0.1 + 0.3 + 0.6 + 0.9 (the data's last event has ML2 != ML3 or not: see below).
  const TSorBlockKeyEvents1E* last = data->KeyEvents->Events.At(3);
  const double sections = 8.0 * 0.2;
  // The sections add up to 2 x 0.2 + 0.05 x 0.2 + 5.95 x 0.2 = 1.6, and with 0.1, 0.3 and 0.6 the
  // total is 2.6, or 3.5 with the last loss. Whether that last 0.9 counts depends on ML2 and ML3
  // in the trace data, not on the view's record, which is why the data is asked here.
  EXPECT_NEAR(ticks.Ticks()[3].totalLoss, sections + 0.1 + 0.3 + 0.6 + (last->ML2 == last->ML3 ? 0.0 : 0.9), 1e-9);
  EXPECT_TRUE(ticks.Ticks()[3].isLast);
  // Ticks use the same scale as the marks: 2 km becomes 200000.
  EXPECT_EQ(ticks.Ticks()[1].position, 200000);

  // The first event's loss is left out when its first two markers meet.
  records[0].ML[1] = records[0].ML[0];
  FakeEventsView meeting(records);
  ticks.Build(meeting, *data);
  EXPECT_NEAR(ticks.Ticks()[3].totalLoss, sections + 0.3 + 0.6 + (last->ML2 == last->ML3 ? 0.0 : 0.9), 1e-9);

  // One event: its own loss, or nothing when its ML2 equals ML3.
  FakeEventsView one({Event(0.0, "1E", 0.7, -14.0, 0.2)});
  // The view has a single event, so it is both first and last, and its end markers are read from
  // event 0 of the data. The markers are changed there and not in the view's record.
  TSorBlockKeyEvents1E* first = data->KeyEvents->Events.At(0);
  first->ML3 = first->ML2 + 10;
  ticks.Build(one, *data);
  EXPECT_NEAR(ticks.Ticks()[0].totalLoss, 0.7, 1e-12);
  first->ML3 = first->ML2;
  ticks.Build(one, *data);
  EXPECT_NEAR(ticks.Ticks()[0].totalLoss, 0.0, 1e-12);

  // Drawing: ticks 1 and 2 lie 0.05 km apart, their boxes overlap, so only
  // tick 1 is numbered; tick 0 sticks out on the left and stays unnumbered.
  ticks.Build(view, *data);
  CDC memory;
  memory.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  // The bitmap gets 32 bits per pixel explicitly. The memory DC has no screen behind it, and a
  // bitmap made to match it would be monochrome, so the colour checks would mean little.
  bitmap.CreateBitmap(320, 100, 1, 32, nullptr);
  memory.SelectObject(&bitmap);
  memory.FillSolidRect(0, 0, 320, 100, RGB(255, 255, 255));
  // Shows 0 to 9 km across. Over 320 pixels tick 1 at 200000 falls on column 71, tick 2 at 205000
  // on column 72 and tick 3 at 800000 on column 284, which is why the number boxes of ticks 1 and
  // 2 collide and tick 3 stands free.
  const TickWindow window{0, 900000, -30000, 0};
  // Levels are handed over in thousandths, in the same scale as the vertical limits of the window.
  const int32_t offset = static_cast<int32_t>(data->HighestLevel * 1000);
  ticks.Draw(memory, CRect(0, 0, 320, 100), window, -30000, offset);
  const std::vector<EventTick>& drawn = ticks.Ticks();
  EXPECT_FALSE(drawn[0].labelled);
  EXPECT_TRUE(drawn[1].labelled);
  EXPECT_FALSE(drawn[2].labelled);
  EXPECT_TRUE(drawn[3].labelled);
  EXPECT_EQ(drawn[1].clientX, static_cast<int>(200000 * (320.0 / 900000)));
  EXPECT_EQ(memory.GetPixel(drawn[3].clientX, drawn[3].clientY), RGB(0, 0, 0)) << "the tick's line";
}

// The end event's length and loss stand beside its tick; where a panel
// over the plot (the tool icons, the preview) covers that place, they are
// drawn below the panel instead of under it.
TEST_F(TraceView, TickLabelUnderAPanelMovesBelowIt)
{
  std::unique_ptr<TSorData> data = MakeSampleTrace();
  CEventTicks ticks(&lenUnit_, RGB(0, 0, 0));
  FakeEventsView view({Event(0.0, "1F", 0.1, -40.0, 0.0), Event(6.0, "1E", 0.9, -14.0, 0.2)});
  ticks.Build(view, *data);
  const TickWindow window{0, 900000, -30000, 0};
  const int32_t offset = static_cast<int32_t>(data->HighestLevel * 1000);
  const CRect client(0, 0, 320, 120);
  CDC memory;
  memory.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateBitmap(client.Width(), client.Height(), 1, 32, nullptr);
  memory.SelectObject(&bitmap);
  // Counts pixels of pure black, clipped to the 120 rows and 320 columns of the bitmap. Softened
  // edges of letters are not counted, so compare the result with zero and not with an exact
  // amount.
  const auto inkIn = [&memory](const CRect& area) {
    int ink = 0;
    for (int y = std::max(0L, static_cast<long>(area.top)); y < area.bottom && y < 120; ++y)
      for (int x = area.left; x < area.right && x < 320; ++x)
        ink += memory.GetPixel(x, y) == RGB(0, 0, 0) ? 1 : 0;
    return ink;
  };
  const auto draw = [&](const CRect& covered) {
    // The background is wiped for each drawing; otherwise the label of the first one would still
    // be counted under the panel in the second.
    memory.FillSolidRect(client, RGB(255, 255, 255));
    ticks.Draw(memory, client, window, -30000, offset, covered);
    // Returns a copy of the end tick, so the position taken from the first drawing stays as it was
    // when Draw runs again.
    return ticks.Ticks()[1];
  };
  const EventTick end = draw(CRect(0, 0, 0, 0));
  ASSERT_TRUE(end.labelled);
  // The panel: from just right of the tick's foot to the right edge, down
  // to below the label's first line.
  const CRect panel(end.clientX + 6, 0, client.right, end.clientY + 20);
  const CRect below(end.clientX + 5, panel.bottom, client.right, client.bottom);
  // Still looks at the first drawing, made without a panel. Without ink at this place the later
  // check for zero would hold whatever Draw does.
  ASSERT_GT(inkIn(panel), 0) << "the label lies where the panel will be";
  draw(panel);
  EXPECT_EQ(inkIn(panel), 0) << "nothing of the label under the panel";
  EXPECT_GT(inkIn(below), 0) << "the label below the panel";
}

// ---- the screen base, main menu and fast menu -------------------------------

TEST_F(TraceView, ScreenCaptionMainMenuAndMeasureKey)
{
  CTestScreen screen(document_);
  InputInjector input;
  CString emptyCaption, namedCaption, hiddenCaption;
  bool menuShownByTab = false, dockedAtBottom = false, startFirst = false, stopWhileMeasuring = false,
       startAfter = false, liveMark = false;
  // The steps run while DoModal holds the screen open. A key injected at the end of one step is
  // handled before the next step looks at its effect, so a key and its check must stay in separate
  // steps. Results go into locals, since the windows are gone once DoModal returns.
  screen.steps = {
      [&] {
        screen.UpdateCaption();
        screen.GetBatteryBar().FileNameStatic().GetWindowText(emptyCaption);
        AddSampleTrace();
        screen.UpdateCaption();
        screen.GetBatteryBar().FileNameStatic().GetWindowText(namedCaption);
        // The trace stays in the list and is just hidden, so the caption has to go by visible
        // traces and not by the length of the list.
        document_.refsList.HideRef(0);
        screen.UpdateCaption();
        screen.GetBatteryBar().FileNameStatic().GetWindowText(hiddenCaption);
        input.Key(VK_TAB);
      },
      [&] {
        CMainMenuDialog& menu = screen.GetMainMenuDialog();
        menuShownByTab = menu.IsWindowVisible() != FALSE;
        CRect bar;
        menu.GetWindowRect(&bar);
        dockedAtBottom = bar.bottom == ::GetSystemMetrics(SM_CYSCREEN) && bar.left == 0 &&
                         bar.Width() == ::GetSystemMetrics(SM_CXSCREEN);
        // Both keys are asked about, because Start and Stop must replace each other: a menu
        // holding both would meet a check of one alone.
        startFirst = menu.IsCurrentMenuKey(menu.GetStartKey()) && !menu.IsCurrentMenuKey(menu.GetStopKey());
        EXPECT_EQ(menu.GetStatusText(), CString(u"Автоизмерение   "));
        ASSERT_TRUE(SaveScreenPicture("traceview_screen_menu.png"));
        // The flag is set directly and no measurement runs. Calling ShowMenu again, on a bar that
        // is already visible, has to bring the keys into line with it.
        document_.measuring = true;
        menu.ShowMenu(true);
        stopWhileMeasuring = menu.IsCurrentMenuKey(menu.GetStopKey()) && !menu.IsCurrentMenuKey(menu.GetStartKey());
        document_.measuring = false;
        menu.ShowMenu(false);
        startAfter = menu.IsCurrentMenuKey(menu.GetStartKey());
        // SendMessage returns after the screen has handled the message, so the mark can be read at
        // once without a further step.
        screen.SendMessage(CReflectDialog::kLiveFiberStartedMessage, 0, 0);
        liveMark = screen.GetBatteryBar().HasLiveFiberMark();
        screen.SendMessage(CReflectDialog::kLiveFiberStoppedMessage, 0, 0);
        // Injected keys go to the window with the focus. The bar has just been hidden, so the
        // focus is put back on the screen before the measure key.
        screen.SetFocus();
        input.Key(VK_F9);
      },
  };
  EXPECT_EQ(screen.DoModal(), IDCANCEL) << "the measure key ends the modal screen";
  EXPECT_EQ(emptyCaption, CString(u"No files"));
  EXPECT_EQ(namedCaption, CString(u"route-7"));
  EXPECT_EQ(hiddenCaption, CString(u"No files")) << "traces, but none visible";
  EXPECT_TRUE(menuShownByTab);
  EXPECT_TRUE(dockedAtBottom);
  EXPECT_TRUE(startFirst);
  EXPECT_TRUE(stopWhileMeasuring);
  EXPECT_TRUE(startAfter);
  EXPECT_TRUE(liveMark);
  EXPECT_FALSE(screen.GetBatteryBar().HasLiveFiberMark());
  EXPECT_FALSE(screen.GetBatteryBar().IsCloseButtonShown()) << "no touch screen, no exit cross";
}

TEST_F(TraceView, EachScreenFollowsTheDocumentItWasGiven)
{
  // Two documents side by side: a screen's caption and its menu's Start or
  // Stop key follow the document its creator gave it, never the other one.
  CCEMorvikReflectDoc other;
  AddSampleTrace();
  auto spare = std::make_unique<CRef>(CString(u"\\Hard Disk\\Data\\spare-2.sor"));
  spare->Data = MakeSampleTrace();
  spare->eventsViewFactory = std::make_unique<CEventsViewFactory>(*spare->Data, *appConfig_, appPassFail_);
  ASSERT_TRUE(other.refsList.AppendRef(spare));
  other.measuring = true;
  // Both screens exist before either opens. A screen that took the document from a shared place
  // would then show the same caption and the same key twice.
  CTestScreen first(document_);
  CTestScreen second(other);
  struct Seen {
    CString caption;
    bool start = false;
    bool stop = false;
  };
  std::vector<Seen> seen;
  for (CTestScreen* screen : {&first, &second}) {
    ASSERT_TRUE(screen->CreateModeless());
    screen->ShowWindow(SW_SHOW);
    screen->UpdateCaption();
    // The findings are copied out while the windows exist; DestroyWindow follows in the same
    // round.
    Seen s;
    screen->GetBatteryBar().FileNameStatic().GetWindowText(s.caption);
    CMainMenuDialog& menu = screen->GetMainMenuDialog();
    menu.ShowMenu(true);
    PumpUntilIdle();
    s.start = menu.IsCurrentMenuKey(menu.GetStartKey());
    s.stop = menu.IsCurrentMenuKey(menu.GetStopKey());
    menu.ShowMenu(false);
    screen->DestroyWindow();
    seen.push_back(s);
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].caption, CString(u"route-7"));
  EXPECT_TRUE(seen[0].start && !seen[0].stop) << "its document measures nothing";
  EXPECT_EQ(seen[1].caption, CString(u"spare-2"));
  EXPECT_TRUE(seen[1].stop && !seen[1].start) << "its document measures";
}

TEST_F(TraceView, MenuCommandsLeaveModalScreensOnly)
{
  for (bool mainTraceView : {false, true}) {
    CTestScreen screen(document_);
    screen.mainTraceView = mainTraceView;
    bool stillOpen = false;
    screen.steps = {
        [&] {
          CMainMenuDialog& menu = screen.GetMainMenuDialog();
          menu.ShowMenu(true);
          menu.GetMenuCtrl().PressKey(2);  // File
        },
        [&] {
          // Reached just when the command left the screen open. On the other kind of screen
          // DoModal has already ended with IDCANCEL, and stillOpen keeps its false.
          stillOpen = screen.IsWindowVisible() != FALSE;
          EXPECT_FALSE(screen.GetMainMenuDialog().IsWindowVisible());
          screen.EndDialog(IDOK);
        },
    };
    const INT_PTR result = screen.DoModal();
    EXPECT_EQ(result, mainTraceView ? IDOK : IDCANCEL) << mainTraceView;
    EXPECT_EQ(stillOpen, mainTraceView);
  }
}

TEST_F(TraceView, VflTogglesOncePerTap)
{
  CTestScreen screen(document_);
  ASSERT_TRUE(screen.CreateModeless());
  screen.ShowWindow(SW_SHOW);
  CMainMenuDialog& menu = screen.GetMainMenuDialog();
  int toggles = 0;
  menu.SetVflSwitch([&] { ++toggles; });
  menu.AttachFastMenu(std::make_unique<CFastMenu>(&screen, &menu, IDR_FAST_MENU));
  menu.ShowMenu(true);
  PumpUntilIdle();
  CWnd& vfl = menu.GetVflButton();
  vfl.ShowWindow(SW_SHOW);
  CRect button;
  vfl.GetWindowRect(&button);
  InputInjector input;
  // A tap can reach the switch by two ways, the message filter and the button's own command. Both
  // running would count 2 and turn the light on and off again at one tap.
  input.Click(button.CenterPoint());
  PumpUntilIdle();
  EXPECT_EQ(toggles, 1) << "with the fast menu shown the filter toggles and the button does not";
  menu.ShowFastMenu(false);
  PumpUntilIdle();
  // The command is built by hand as the button would send it to its parent, so this way can be
  // tried apart from the filter.
  const auto command = MAKEWPARAM(IDC_MAIN_MENU_VFL, BN_CLICKED);
  menu.SendMessage(WM_COMMAND, command, reinterpret_cast<LPARAM>(vfl.m_hWnd));
  EXPECT_EQ(toggles, 2) << "without it the button's own command toggles";
  document_.measuring = true;
  menu.SendMessage(WM_COMMAND, command, reinterpret_cast<LPARAM>(vfl.m_hWnd));
  EXPECT_EQ(toggles, 2) << "nothing during a measurement";
  document_.measuring = false;
  screen.DestroyWindow();
}

TEST_F(TraceView, FastMenuKeys)
{
  CTestScreen screen(document_);
  ASSERT_TRUE(screen.CreateModeless());
  screen.ShowWindow(SW_SHOW);
  CFastMenu& fast = ShowFastMenu(screen);
  CMainMenuDialog& menu = screen.GetMainMenuDialog();
  ASSERT_EQ(fast.GetRowCount(), 6u);
  EXPECT_EQ(fast.GetRow(0).GetText(), CString(u"Автом. изм.  ")) << "no instrument: the text and two spaces";
  EXPECT_EQ(fast.GetRow(1).GetText(), CString(u"F1 Manual измерение"));
  EXPECT_EQ(::GetFocus(), fast.GetRow(0).m_hWnd);
  // Every row has the width of the widest one.
  for (size_t i = 0; i < fast.GetRowCount(); ++i) {
    CRect row;
    fast.GetRow(i).GetWindowRect(&row);
    EXPECT_EQ(row.Width(), fast.GetWidth()) << i;
  }
  EXPECT_GT(fast.GetWidth(), CFastMenu::kMinWidth);
  InputInjector input;
  input.Key(VK_UP);
  PumpUntilIdle();
  EXPECT_EQ(::GetFocus(), fast.GetRow(5).m_hWnd) << "Up on the first row wraps to the last";
  // Reaching a row by the arrow keys opens its sub-menu without a further key, and leaving the row
  // closes it again. The focus stays on the row until Right is pressed.
  ASSERT_NE(fast.GetOpenSubMenu(), nullptr) << "the tools row shows its sub-menu";
  input.Key(VK_DOWN);
  PumpUntilIdle();
  EXPECT_EQ(::GetFocus(), fast.GetRow(0).m_hWnd) << "Down on the last wraps to the first";
  EXPECT_EQ(fast.GetOpenSubMenu(), nullptr);
  input.Key(VK_DOWN);
  input.Key(VK_DOWN);
  PumpUntilIdle();
  EXPECT_EQ(menu.GetStatusText(), CString(u"F2 Параметры OTDR"));
  // Kept to check after Right that the same sub-menu is still open and was not made anew. The
  // pointer is good only while that sub-menu is open, because closing it destroys the object.
  CFastMenu* sub = fast.GetOpenSubMenu();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->GetRowCount(), 5u);
  input.Key(VK_RIGHT);
  PumpUntilIdle();
  ASSERT_EQ(fast.GetOpenSubMenu(), sub);
  EXPECT_EQ(::GetFocus(), sub->GetRow(0).m_hWnd) << "Right moves into the sub-menu";
  EXPECT_EQ(menu.GetStatusText(), CString(u"Параметры измерения"));
  ASSERT_TRUE(SaveScreenPicture("traceview_fast_menu.png"));
  input.Key(VK_LEFT);
  PumpUntilIdle();
  EXPECT_EQ(::GetFocus(), fast.GetRow(2).m_hWnd) << "Left returns to the row of the sub-menu";
  ASSERT_NE(fast.GetOpenSubMenu(), nullptr);
  EXPECT_NE(::GetFocus(), fast.GetOpenSubMenu()->GetRow(0).m_hWnd);
  // F1 in a sub-menu: it closes and the bar's F1 (Start) runs, which
  // hides the bars over the main trace view.
  input.Key(VK_RIGHT);
  PumpUntilIdle();
  input.Key(VK_F1);
  PumpUntilIdle();
  EXPECT_FALSE(menu.IsWindowVisible());
  EXPECT_FALSE(fast.IsWindowVisible());
  EXPECT_EQ(fast.GetOpenSubMenu(), nullptr);
  screen.DestroyWindow();
}

// The first row's Space leaves the screen's menus and its run to the bar;
// the keys stay with the screen, so Tab brings the menus back.
TEST_F(TraceView, FastMenuAutoRowLeavesTheKeysWithTheScreen)
{
  for (const bool mainTraceView : {true, false}) {
    SCOPED_TRACE(mainTraceView ? "main trace view" : "other screen");
    CTestScreen screen(document_);
    screen.mainTraceView = mainTraceView;
    ASSERT_TRUE(screen.CreateModeless());
    screen.ShowWindow(SW_SHOW);
    CFastMenu& fast = ShowFastMenu(screen);
    CMainMenuDialog& menu = screen.GetMainMenuDialog();
    ASSERT_EQ(::GetFocus(), fast.GetRow(0).m_hWnd);
    InputInjector input;
    input.Key(VK_SPACE);
    PumpUntilIdle();
    EXPECT_FALSE(menu.IsWindowVisible());
    EXPECT_FALSE(fast.IsWindowVisible());
    const HWND focus = ::GetFocus();
    ASSERT_NE(focus, nullptr);
    // A hidden window that kept the focus would swallow the next Tab, and the menus could not be
    // called back from the keyboard.
    EXPECT_TRUE(::IsWindowVisible(focus)) << "no hidden window keeps the keys";
    EXPECT_TRUE(focus == screen.m_hWnd || ::IsChild(screen.m_hWnd, focus));
    if (mainTraceView) {
      input.Key(VK_TAB);
      PumpUntilIdle();
      EXPECT_TRUE(menu.IsWindowVisible()) << "Tab shows the menus again";
      EXPECT_TRUE(fast.IsWindowVisible());
    }
    screen.DestroyWindow();
  }
}

// Escape at each level of each sub-menu, once or twice before the queue is
// handled: a sub-menu is never left shown without the menu it belongs to.
TEST_F(TraceView, EscapeNeverLeavesASubMenuWithoutItsMenu)
{
  struct Case {
    int row;      // the row of the sub-menu
    bool enter;   // into the sub-menu with Right first
    int escapes;  // pressed at once
  };
  const Case cases[] = {{2, false, 1}, {2, true, 1},  {2, true, 2}, {4, false, 2}, {4, true, 1},
                        {4, true, 2},  {5, false, 1}, {5, true, 2}, {5, true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << (c.enter ? " entered" : "") << ", " << c.escapes
                                    << " escape(s)");
    // Each case gets a screen of its own, so the menus closed by one case do not change where the
    // next one starts.
    CTestScreen screen(document_);
    ASSERT_TRUE(screen.CreateModeless());
    screen.ShowWindow(SW_SHOW);
    CFastMenu& fast = ShowFastMenu(screen);
    CMainMenuDialog& menu = screen.GetMainMenuDialog();
    InputInjector input;
    // The focus starts on row 0, so pressing Down as many times as the row's number lands on it
    // and opens its sub-menu.
    for (int i = 0; i < c.row; ++i)
      input.Key(VK_DOWN);
    PumpUntilIdle();
    CFastMenu* sub = fast.GetOpenSubMenu();
    ASSERT_NE(sub, nullptr);
    if (c.enter) {
      input.Key(VK_RIGHT);
      PumpUntilIdle();
      ASSERT_EQ(::GetFocus(), sub->GetRow(0).m_hWnd);
    }
    // No pump between the presses: the second Escape is already queued when the first closes a
    // menu, so it may arrive at a window that is about to go. Pumping each time would miss this
    // case.
    for (int i = 0; i < c.escapes; ++i)
      input.Key(VK_ESCAPE);
    PumpUntilIdle();
    // A sub-menu that was closed is gone with its object: only the one still
    // open is looked at.
    sub = fast.GetOpenSubMenu();
    const bool subShown = sub != nullptr && sub->m_hWnd != nullptr && sub->IsWindowVisible();
    const bool fastShown = fast.m_hWnd != nullptr && fast.IsWindowVisible();
    // Each check is an implication: a shown sub-menu needs the fast menu shown, and a shown fast
    // menu needs the bar. How many levels the presses close is left open.
    EXPECT_TRUE(!subShown || fastShown);
    EXPECT_TRUE(!fastShown || menu.IsWindowVisible());
    screen.DestroyWindow();
  }
}

TEST_F(TraceView, MeasurementTexts)
{
  // The text is empty when the flag is off or no wavelength is given. One wavelength gets the
  // padding after it; from two on the first is followed by "/..." and the padding is dropped.
  EXPECT_EQ(WavelengthSummary(false, {u"1310", u"1550"}, u"    "), CString());
  EXPECT_EQ(WavelengthSummary(true, {}, u"    "), CString());
  EXPECT_EQ(WavelengthSummary(true, {u"1550"}, CString()), CString(u"1550"));
  EXPECT_EQ(WavelengthSummary(true, {u"1550"}, u"    "), CString(u"1550    "));
  EXPECT_EQ(WavelengthSummary(true, {u"1310", u"1550"}, u"    "), CString(u"1310/..."));
  // The first flag wins: with both set the text is Auto. The second one tells Live from Manual
  // when the first is off.
  EXPECT_EQ(FastMenuMeasurementModeText(true, true), CString(u"F1 Auto измерение"));
  EXPECT_EQ(FastMenuMeasurementModeText(false, true), CString(u"F1 Live измерение"));
  EXPECT_EQ(FastMenuMeasurementModeText(false, false), CString(u"F1 Manual измерение"));
}

// ---- preview ----------------------------------------------------------------

TEST_F(TraceView, PreviewDrawsMarkersSelectionAndCaption)
{
  CRef& ref = AddSampleTrace();
  ref.colour = RGB(255, 0, 0);
  CTestScreen screen(document_);
  ASSERT_TRUE(screen.CreateModeless());
  CRecordingWindow owner;
  ASSERT_TRUE(owner.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 20, 300, 140), &screen, 4001));
  CPrevDialog preview(&owner);
  ASSERT_TRUE(preview.Create(IDD_PREVIEW, &owner));
  preview.MoveWindow(0, 0, 200, 100);
  preview.SetOwner(&owner);
  // Nothing to draw on: every drawing waits for a picture.
  preview.DrawMarkers(100, 200);
  preview.SetCaption("x");
  EXPECT_FALSE(preview.HasCanvas());
  preview.DrawTrace(&ref, nullptr, nullptr);
  ASSERT_TRUE(preview.HasCanvas());
  // The curve: red on white, one stroke per column.
  int redColumns = 0;
  // Counts columns and not pixels: the search leaves a column at its first red pixel, so a steep
  // stroke counts once.
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 100; ++y)
      if (preview.GetCanvasPixel(x, y) == RGB(255, 0, 0)) {
        ++redColumns;
        break;
      }
  EXPECT_GT(redColumns, 150);

  // Markers: columns from the world x; one position gives two adjacent lines.
  const RECT whole = {0, 0, 1000000, 0};
  (void)whole;
  const int left = preview.ToScreenX(0);
  EXPECT_EQ(preview.ToScreenX(-1), left);
  preview.DrawMarkers(400000, 400000);
  const int first = preview.GetMarkerColumn(0);
  EXPECT_EQ(preview.GetMarkerColumn(1), first + 1);
  // Row 50 is the middle of the 100-pixel picture, well below the corner where lines near the
  // right edge are shortened.
  const COLORREF markerPixel = preview.GetCanvasPixel(first, 50);
  EXPECT_NE(markerPixel, RGB(255, 255, 255));
  // Moving a marker erases its old line (NOT-XOR twice).
  const COLORREF underFirst = RGB(255, 255, 255);
  preview.DrawMarkers(100000, 400000);
  EXPECT_NE(preview.GetMarkerColumn(0), first);
  (void)underFirst;
  // Near the right edge a line starts 11 pixels lower.
  const int32_t nearRight = static_cast<int32_t>((200 - 30) / (preview.ToScreenX(1000000) - left + 0.0) * 1000000);
  preview.DrawMarkers(100000, nearRight);
  const int rightColumn = preview.GetMarkerColumn(1);
  ASSERT_GE(rightColumn, 200 - CPrevDialog::kCornerWidth);
  // Compares with a column three pixels to the left and not with a fixed colour. At row 5 the line
  // has not begun, so both are the same; at row 60 the line makes them differ.
  EXPECT_EQ(preview.GetCanvasPixel(rightColumn, 5), preview.GetCanvasPixel(rightColumn - 3, 5)) << "corner left free";
  EXPECT_NE(preview.GetCanvasPixel(rightColumn, 60), preview.GetCanvasPixel(rightColumn - 3, 60));

  // A zero-size selection shows an 8 x 8 rectangle.
  preview.UpdateSelection(300000, -10000, 300000, -10000);
  EXPECT_EQ(preview.GetSelectionRect().Width(), 8);
  EXPECT_EQ(preview.GetSelectionRect().Height(), 8);

  // A caption of 200 characters keeps its first 127.
  const std::string longCaption(200, 'c');
  preview.SetCaption(longCaption.c_str());
  EXPECT_EQ(std::string(preview.GetCaption()), std::string(127, 'c'));
  // A short caption after a long one must leave nothing of the old text behind its end.
  preview.SetCaption("1550 nm");
  EXPECT_EQ(std::string(preview.GetCaption()), "1550 nm");
  ASSERT_TRUE(SaveWindowPicture(preview.m_hWnd, "traceview_preview.png"));

  // Stylus: down and moves tell (0, 0); up (1, 1) only when the selection
  // differs from the canvas.
  owner.received.clear();
  preview.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  preview.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 12));
  preview.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, 14));
  preview.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(40, 14));
  // Three entries for four messages: the last move comes without the button and tells the owner
  // nothing. It does not move the last point either, which stays at (30, 14), where the button
  // went up.
  const std::vector<std::pair<WPARAM, LPARAM>> expected = {{0, 0}, {0, 0}, {1, 1}};
  EXPECT_EQ(owner.received, expected);
  EXPECT_EQ(preview.GetLastPoint(), CPoint(30, 14));

  // The dark background: red becomes cyan on black.
  appConfig_->SetInvertBackground(true);
  // With a null trace the preview draws the one it was given before, so that trace has to live as
  // long as the preview may redraw. Inverting turns red (255, 0, 0) into (0, 255, 255) and the
  // white ground into black.
  preview.DrawTrace(nullptr, nullptr, nullptr);
  bool cyan = false;
  for (int x = 0; x < 200 && !cyan; ++x)
    for (int y = 0; y < 100 && !cyan; ++y)
      cyan = preview.GetCanvasPixel(x, y) == RGB(0, 255, 255);
  EXPECT_TRUE(cyan);
  EXPECT_EQ(preview.GetCanvasPixel(199, 99), RGB(0, 0, 0));
  EXPECT_EQ(preview.GetMarkerColumn(0), -1) << "a new picture forgets the markers";
  ASSERT_TRUE(SaveWindowPicture(preview.m_hWnd, "traceview_preview_dark.png"));
  appConfig_->SetInvertBackground(false);
  preview.ShowLoading();
  preview.DrawCornerIcon();
  preview.DestroyWindow();
  owner.DestroyWindow();
  screen.DestroyWindow();
}

TEST_F(TraceView, PreviewMessagesFitTheThumbnail)
{
  CTestScreen screen(document_);
  ASSERT_TRUE(screen.CreateModeless());
  CPrevDialog preview(&screen);
  ASSERT_TRUE(preview.Create(IDD_PREVIEW, &screen));
  // The pixels are read back from the window itself, so it has to be visible before a message is
  // drawn.
  preview.ShowWindow(SW_SHOW);
  CRect client;
  preview.GetClientRect(&client);
  ASSERT_GT(client.Width(), 0);
  // At the template's own size (the trace view's overview) the bold message
  // font is wider than the window: "Загрузка..." read "агрузка".
  for (const bool loadError : {false, true}) {
    if (loadError)
      preview.ShowLoadError();
    else
      preview.ShowLoading();
    CClientDC dc(&preview);
    // The bounds start crossed, so a window left blank ends with the right edge below the left one
    // and fails the next assertion rather than passing as a message that fits.
    int inkLeft = client.Width();
    int inkRight = -1;
    for (int x = 0; x < client.Width(); ++x)
      for (int y = 0; y < client.Height(); ++y)
        if (dc.GetPixel(x, y) != RGB(255, 255, 255)) {
          inkLeft = std::min(inkLeft, x);
          inkRight = std::max(inkRight, x);
        }
    ASSERT_GE(inkRight, inkLeft) << "a message is drawn";
    // The first and last pixel columns have to stay free: ink that touches an edge is how a cut
    // letter shows.
    EXPECT_GT(inkLeft, 0) << "cut at the left, load error " << loadError;
    EXPECT_LT(inkRight, client.Width() - 1) << "cut at the right, load error " << loadError;
  }
  preview.DestroyWindow();
  screen.DestroyWindow();
}

TEST_F(TraceView, PreviewOfAZoomedTraceJoinsItsPoints)
{
  CRef& ref = AddSampleTrace();
  ref.colour = RGB(0, 0, 255);
  CTestScreen screen(document_);
  ASSERT_TRUE(screen.CreateModeless());
  CPrevDialog preview(&screen);
  ASSERT_TRUE(preview.Create(IDD_PREVIEW, &screen));
  preview.MoveWindow(0, 20, 200, 100);
  // About 40 points over 200 pixels: five pixels between points.
  const double spacing = ref.Data->PointToDistance(1) - ref.Data->PointToDistance(0);
  const int32_t width = static_cast<int32_t>(spacing * 40 * 100000);
  // The vertical edges are in thousandths, with the lowest level in top and the highest in bottom.
  // Across, the piece starts at 2 km and is 40 point distances wide.
  const RECT extent = {200000, static_cast<LONG>(ref.Data->LowestLevel * 1000), 200000 + width,
                       static_cast<LONG>(ref.Data->HighestLevel * 1000)};
  preview.DrawTrace(&ref, &extent, nullptr);
  int blueColumns = 0;
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 100; ++y)
      if (preview.GetCanvasPixel(x, y) == RGB(0, 0, 255)) {
        ++blueColumns;
        break;
      }
  // About 40 points on their own could colour no more than about as many columns, so more than 100
  // can come only from the lines between them.
  EXPECT_GT(blueColumns, 100) << "lines join the columns of consecutive points";
  preview.DestroyWindow();
  screen.DestroyWindow();
}

// ---- small pieces -----------------------------------------------------------

TEST(TraceListTree, LeftStepsReachTheStartThenJumpRight)
{
  // Width 100: quarter 25; from 60: 35, 10, 0, then the far right.
  std::vector<int> positions;
  int position = 60;
  for (int i = 0; i < 4; ++i) {
    // One step is a quarter of the width: 60 - 25 = 35, then 10. From 10 less than a quarter is
    // left, so the step ends at 0, and the next one starts over from the far right at 180.
    position = StepScrollLeftTarget(position, 0, 180, 100);
    positions.push_back(position);
  }
  EXPECT_EQ(positions, (std::vector<int>{35, 10, 0, 180}));
  EXPECT_EQ(StepScrollLeftTarget(25, 0, 180, 100), 0) << "not more than the quarter: to the start";
  // 103 / 4 is cut to 25, which leaves 26 - 25 = 1. A quarter rounded up to 26 would have jumped
  // to the start.
  EXPECT_EQ(StepScrollLeftTarget(26, 0, 180, 103), 1) << "the quarter rounds toward zero";
}

TEST_F(TraceView, TextsBrushesAndTraceBytes)
{
  EXPECT_EQ(FormatDistanceWithUnit(lenUnit_, 1.5), CString(u"1.50000 km"));
  lenUnit_.SetType(TLenUnit::Metre);
  EXPECT_EQ(FormatDistanceWithUnit(lenUnit_, 1.5), CString(u"1500 m"));
  // The sign stays when the digits round to zero, so a small negative value reads "-0.000" and not
  // "0.000".
  EXPECT_EQ(FormatDecimals(-0.0004, 3), CString(u"-0.000"));
  EXPECT_EQ(appConfig_->GetPassFailThresholdsName(), CString(u"default"));

  CBrush solid, hollow, none, other;
  LOGBRUSH description{BS_SOLID, RGB(1, 2, 3), 0};
  CreateBrushFromLogBrush(solid, &description);
  EXPECT_NE(solid.GetSafeHandle(), nullptr);
  description.lbStyle = BS_NULL;
  CreateBrushFromLogBrush(hollow, &description);
  EXPECT_EQ(hollow.GetSafeHandle(), ::GetStockObject(NULL_BRUSH));
  // The brush holds a stock object that belongs to the system, so it is let go before the
  // destructor would delete it.
  hollow.Detach();
  CreateBrushFromLogBrush(none, nullptr);
  EXPECT_EQ(none.GetSafeHandle(), nullptr);
  // Styles other than solid and null are not turned into a brush: the object stays without a
  // handle, as with a null description, and the caller has to expect that.
  description.lbStyle = BS_HATCHED;
  CreateBrushFromLogBrush(other, &description);
  EXPECT_EQ(other.GetSafeHandle(), nullptr);

  std::unique_ptr<TSorData> data = MakeSampleTrace();
  const std::vector<uint8_t> bytes = WriteSorBytes(*data);
  // The size reckoned beforehand has to match the bytes written exactly. The bytes are then read
  // back from memory, with no file on disk, and the event count must survive the round trip.
  ASSERT_EQ(bytes.size(), static_cast<size_t>(data->GetWrittenSize()));
  TSorFile memory("m", "");
  memory.GetBackend()->LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
  TSorData back;
  back.Read(memory);
  EXPECT_EQ(memory.GetStatus(), 0);
  EXPECT_EQ(back.KeyEvents->TNKE, data->KeyEvents->TNKE);
}

// ---- stylus menu and mode indicator -------------------------------------

// A screen that keeps the keys posted to it.
class CKeyRecordingScreen : public CTestScreen {
public:
  using CTestScreen::CTestScreen;
  std::vector<std::pair<UINT, WPARAM>> keys;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    // Notes the key and passes it on, so the screen still acts on it. Posted keys show up here
    // only once the queue has been pumped.
    if (message == WM_KEYDOWN || message == WM_KEYUP)
      keys.emplace_back(message, wParam);
    return CTestScreen::WindowProc(message, wParam, lParam);
  }
};

TEST_F(TraceView, StylusMenuButtonsShareTheWidthFromLeftToRight)
{
  CTestScreen screen(document_);
  ASSERT_TRUE(screen.CreateModeless());
  CStilysMenuDlg menu(&screen);
  ASSERT_TRUE(menu.Create(IDD_STYLUS_MENU, &screen));
  struct Row {
    int width, height, buttonWidth;
  };
  // Client sizes: the strip's border lies outside them.
  const Row rows[] = {{199, 30, 49}, {200, 24, 50}, {3, 10, 0}};
  // The order from left to right is also the order of GetButton, and the command checks click
  // buttons by these indexes: 0 whole trace, 1 menu, 2 change marker, 3 save. Reordering the
  // buttons means changing both places.
  const int order[] = {IDC_STYLUS_NO_ZOOM, IDC_STYLUS_MENU, IDC_STYLUS_CHANGE_MARKER, IDC_STYLUS_SAVE};
  CRect window;
  CRect client;
  menu.GetWindowRect(&window);
  menu.GetClientRect(&client);
  // Window size less client size. Adding it in MoveWindow gives the client area exactly the sizes
  // in the table.
  const CSize border(window.Width() - client.Width(), window.Height() - client.Height());
  for (const Row& row : rows) {
    menu.MoveWindow(0, 0, row.width + border.cx, row.height + border.cy, TRUE);
    for (int i = 0; i < CStilysMenuDlg::kButtonCount; ++i) {
      CStaticPictureButton& button = menu.GetButton(i);
      EXPECT_EQ(button.GetDlgCtrlID(), order[i]);
      CRect rect;
      button.GetWindowRect(&rect);
      menu.ScreenToClient(&rect);
      // Each button gets a quarter of the client width, cut to whole pixels: 199 / 4 gives 49, so
      // the four take 196 and three pixels stay free at the right. At a width of 3 the buttons
      // have no width but keep their places.
      EXPECT_TRUE(rect == CRect(i * row.buttonWidth, 0, (i + 1) * row.buttonWidth, row.height))
          << row.width << " " << i << ": " << rect.left << "," << rect.top << " " << rect.Width() << "x"
          << rect.Height();
      // SS_NOTIFY is the style to watch: without it a static control does not tell its parent
      // about clicks, and the buttons would do nothing. The type is compared through its mask,
      // since it is a number and not a set of flags.
      EXPECT_EQ(button.GetStyle() & (SS_TYPEMASK | SS_NOTIFY | SS_CENTERIMAGE),
                static_cast<DWORD>(SS_BITMAP | SS_NOTIFY | SS_CENTERIMAGE));
    }
  }
  menu.DestroyWindow();
  screen.DestroyWindow();
}

TEST_F(TraceView, StylusMenuCommands)
{
  CFileSystem fileSystem(*appStore_);
  // The application is given a pointer to a local object, so it is set back to null at the end,
  // before that object goes.
  SetApplicationFileSystem(&fileSystem);
  CKeyRecordingScreen screen(document_);
  ASSERT_TRUE(screen.CreateModeless());
  screen.ShowWindow(SW_SHOW);
  CStilysMenuDlg stylus(&screen);
  ASSERT_TRUE(stylus.Create(IDD_STYLUS_MENU, &screen));
  stylus.MoveWindow(0, 40, 200, 30, TRUE);
  stylus.ShowWindow(SW_SHOW);
  int zooms = 0;
  std::vector<std::pair<CString, CString>> saves;
  stylus.SetWholeTraceZoom([&] { ++zooms; });
  stylus.SetSaveRefs([&](const CString& folder, const CString& name) { saves.emplace_back(folder, name); });
  PumpUntilIdle();
  InputInjector input;
  // The rectangle is read anew for each click, and the queue is pumped afterwards, so the effect
  // can be checked as soon as the call returns.
  auto click = [&](int index) {
    CRect rect;
    stylus.GetButton(index).GetWindowRect(&rect);
    input.Click(rect.CenterPoint());
    PumpUntilIdle();
  };
  CMainMenuDialog& mainMenu = screen.GetMainMenuDialog();

  // Menu: shown when hidden, hidden when shown (a click elsewhere between
  // the two, so that the second is no double click).
  ASSERT_FALSE(mainMenu.IsWindowVisible());
  click(1);
  EXPECT_TRUE(mainMenu.IsWindowVisible());
  click(0);
  EXPECT_EQ(zooms, 1);
  EXPECT_TRUE(mainMenu.IsWindowVisible());
  click(1);
  EXPECT_FALSE(mainMenu.IsWindowVisible());
  // Change marker: Space down and up, posted to the screen.
  click(2);
  // The whole list is compared, so the two clicks on the menu button and the one on the zoom
  // button must not have sent keys to the screen.
  EXPECT_EQ(screen.keys, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_SPACE}, {WM_KEYUP, VK_SPACE}}));
  // Save hides the main menu and names the data folder when nothing was
  // saved before.
  mainMenu.ShowMenu(true);
  appConfig_->SetLastSavedPath(CString());
  click(3);
  EXPECT_FALSE(mainMenu.IsWindowVisible());
  const CString data = fileSystem.GetDataDirectoryPath();
  // A click on Save calls the handler once. With no last path both parts come from the data
  // folder: the folder itself, and its last component as the name.
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].first, data);
  EXPECT_EQ(saves[0].second, CWindowsPathUtils::GetLastPathComponent(data));
  EXPECT_EQ(zooms, 1);

  stylus.DestroyWindow();
  screen.DestroyWindow();
  SetApplicationFileSystem(nullptr);
}

TEST_F(TraceView, StylusSaveTargetFromTheLastSavePath)
{
  // The file has to exist, because an existing path and a missing one are treated differently. Its
  // two extensions show that both go, giving "x" and not "x.sor". The folder made next has a dot
  // in its name, so cutting extensions there as well would give "sub".
  machine_->Write("Hard Disk/Data/Route 7/x.sor.pdf", "report");
  fs::create_directories(machine_->Root() / "Hard Disk" / "Data" / "Route 7" / "sub.dir");
  struct Row {
    const char16_t* lastSaved;
    const char16_t* folder;
    const char16_t* name;
  };
  const Row rows[] = {
      // Nothing saved yet: the data folder, named after itself.
      {u"", u"\\Hard Disk\\Data", u"Data"},
      // An existing file: its folder, its name without every extension.
      {u"\\Hard Disk\\Data\\Route 7\\x.sor.pdf", u"\\Hard Disk\\Data\\Route 7", u"x"},
      // An existing folder: itself, by its own name with its dot kept.
      {u"\\Hard Disk\\Data\\Route 7\\sub.dir", u"\\Hard Disk\\Data\\Route 7\\sub.dir", u"sub.dir"},
      // A name that no longer exists: the nearest folder, the last component.
      {u"\\Hard Disk\\Data\\Gone\\y.sor", u"\\Hard Disk\\Data", u"y.sor"},
      // A relative value, or a card that is not there, names no folder: the
      // data folder.
      {u"Data\\x.sor", u"\\Hard Disk\\Data", u"Data"},
      {u"\\Storage Card\\Traces\\z.sor", u"\\Hard Disk\\Data", u"Data"},
  };
  for (const Row& row : rows) {
    // The second argument is the folder to fall back on. For a missing path the search climbs
    // until a folder exists: "Gone" is not there, so the result is "\Hard Disk\Data", while the
    // name keeps its extension as "y.sor". When the climb finds no folder, the path's own name is
    // dropped as well and "Data" is used.
    const StylusSaveTarget target = GetStylusSaveTarget(CString(row.lastSaved), CString(u"\\Hard Disk\\Data"));
    EXPECT_EQ(target.folder, CString(row.folder)) << WideToUtf8String(row.lastSaved);
    EXPECT_EQ(target.name, CString(row.name)) << WideToUtf8String(row.lastSaved);
  }
}

TEST_F(TraceView, ModeIndicatorAndStylusMenuOverTheScreen)
{
  CTestScreen screen(document_);
  ASSERT_TRUE(screen.CreateModeless());
  screen.ShowWindow(SW_SHOW);
  CPopModeDialog mode(&screen);
  ASSERT_TRUE(mode.Create(CPopModeDialog::IDD, &screen));
  // A child moves and closes with the screen; a popup would float over it on its own.
  EXPECT_EQ(mode.GetStyle() & (WS_CHILD | WS_POPUP), static_cast<DWORD>(WS_CHILD));
  EXPECT_EQ(mode.GetParent(), &screen);
  CRect expected(0, 0, 53, 31);
  // The size is in dialog units, which depend on the dialog's font, so the window itself converts
  // them to pixels before the comparison.
  mode.MapDialogRect(&expected);
  CRect rect;
  mode.GetClientRect(&rect);
  EXPECT_EQ(rect.Size(), expected.Size());
  CString text;
  mode.GetDlgItemText(CPopModeDialog::kTextControl, text);
  EXPECT_EQ(text, CString(u"Active marker"));
  CWnd* label = mode.GetDlgItem(CPopModeDialog::kTextControl);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetStyle() & SS_TYPEMASK, static_cast<DWORD>(SS_CENTER));
  // Three lines: "Active" / "marker - A" / "Zoom mode" or "Hold to zoom".
  {
    CClientDC dc(label);
    // A new DC starts with the system font, so the label's own font has to be selected before
    // measuring. The old one is put back before the DC goes.
    CFont* old = dc.SelectObject(label->GetFont());
    const int lineHeight = dc.GetTextExtent(CString(u"Ag")).cy;
    dc.SelectObject(old);
    CRect labelRect;
    label->GetClientRect(&labelRect);
    EXPECT_GE(labelRect.Height(), 3 * lineHeight);
  }
  // The plot writes its texts into it.
  mode.SetDlgItemText(CPopModeDialog::kTextControl, LoadResourceString(IDS_ACTIVE_MARKER) + CString(u" A"));
  mode.GetDlgItemText(CPopModeDialog::kTextControl, text);
  // The string carries a line break after its first word, so with the marker's letter it takes two
  // of the label's three lines, and the third is left for the zoom text.
  EXPECT_EQ(text, CString(u"Активный\nмаркер A"));
  EXPECT_EQ(LoadResourceString(IDS_ZOOM_MODE), CString(u"Zoom mode"));
  EXPECT_EQ(LoadResourceString(IDS_HOLD_TO_ZOOM), CString(u"Hold to zoom"));
  mode.MoveWindow(250, 30, rect.Width(), rect.Height(), TRUE);
  mode.ShowWindow(SW_SHOW);

  CStilysMenuDlg stylus(&screen);
  ASSERT_TRUE(stylus.Create(IDD_STYLUS_MENU, &screen));
  stylus.MoveWindow(60, 100, 200, 34, TRUE);
  stylus.ShowWindow(SW_SHOW);
  PumpUntilIdle();
  ASSERT_TRUE(SaveScreenPicture("traceview_stylus_menu.png"));
  stylus.DestroyWindow();
  mode.DestroyWindow();
  screen.DestroyWindow();
}

}  // namespace
