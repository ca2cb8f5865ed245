/*
 * Runs the trace screen: it creates and lays out the plot, the events table, the scroll bars and
 * the pop-up panels, and it passes keys, timers and document changes on to them. Measurement
 * results arrive as window messages, which change the document's trace list and then reach the
 * plot through NotifyObservers. The plot holds the markers mode and the regime, and most key
 * handling here depends on these two. The dialog owns its panels, while the plot works with plain
 * pointers to them, so the panels are made first. Every panel shown or hidden changes the heights,
 * so ArrangeChildren has to follow.
 */
#include "traceview/TraceViewDialog.h"

#include <algorithm>
#include <utility>

#include "appcore/AppColors.h"
#include "appcore/CoreResources.h"
#include "appcore/EventsView.h"
#include "appcore/EventsViewFactory.h"
#include "appcore/FastMenu.h"
#include "appcore/FbDetectMessage.h"
#include "appcore/InstrumentLock.h"
#include "appcore/LiveFBDetect.h"
#include "appcore/MainMenuDialog.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/PopModeDialog.h"
#include "appcore/SchemePens.h"
#include "appcore/StilysMenuDlg.h"
#include "appcore/TMeasure.h"
#include "appcore/TMeasureMessagesData.h"
#include "appcore/TraceViewResources.h"
#include "devui/BrantelLayouter.h"
#include "devui/CompositedBitmapMenuKey.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/Logging.h"
#include "devui/MenuKeyFactory.h"
#include "devui/Message.h"
#include "devui/QuestionDialog.h"
#include "devui/SubmenuDialog.h"
#include "mfc/CSingleLock.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "traceview/EventMarks.h"
#include "traceview/EventsTable.h"
#include "traceview/MarkersInfoBar.h"
#include "traceview/MeasStatusBar.h"
#include "traceview/MoveEventDialog.h"
#include "traceview/PrevDialog.h"
#include "traceview/TraceListDialog.h"
#include "traceview/TracePlotCtrl.h"
#include "traceview/TraceViewRules.h"

namespace {
constexpr const char* kAssertSource = "TraceViewDialog";
// The highest regime the regime menu offers. RunRegimeMenu asserts against it and counts its
// initial key down from it.
constexpr int activeRegimesNum = 5;
// The regime used while the events table is shown. It lies above activeRegimesNum, so the regime
// menu must not be opened in it.
constexpr int kRegimeTable = 11;
constexpr int kAllMarkersMoved = 999;

// Bits that can be combined. ShowTraceList and ShowNextTrace build the mask and ApplyTraceChanges
// acts on it.
enum TraceChange : uint32_t {
  ChangeTraceDeleted = 0x01,
  ChangeActive = 0x02,
  ChangeModified = 0x04,
  ChangeReserved = 0x08,
  ChangeTemplate = 0x10,
  ChangeAnalysis = 0x20,
  ChangeNextTrace = 0x40,
};

// The window's own visibility: the view arranges its panels while it is
// hidden itself too.
bool IsShown(const CWnd* window)
{
  return window != nullptr && window->m_hWnd != nullptr && (window->GetStyle() & WS_VISIBLE) != 0;
}

// A hidden or missing window counts as height 0, so the layout gives it no room.
int WindowHeight(CWnd* window)
{
  if (!IsShown(window))
    return 0;
  CRect rect;
  window->GetWindowRect(&rect);
  return rect.Height();
}
}  // namespace

IMPLEMENT_DYNAMIC(CTraceViewDialog, CReflectDialog)

BEGIN_MESSAGE_MAP(CTraceViewDialog, CReflectDialog)
ON_WM_TIMER()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_CLOSE()
ON_WM_WINDOWPOSCHANGED()
ON_MESSAGE(WM_MEAS_STARTED, &CTraceViewDialog::OnMeasurementStarted)
ON_MESSAGE(WM_MEAS_ERROR, &CTraceViewDialog::OnMeasurementError)
ON_MESSAGE(WM_MEAS_STEP_STATE, &CTraceViewDialog::OnMeasurementStepState)
ON_MESSAGE(WM_MEAS_FINISHED, &CTraceViewDialog::OnMeasurementFinished)
ON_MESSAGE(WM_MEAS_NEW_TRACE, &CTraceViewDialog::OnNewTrace)
ON_MESSAGE(WM_MEAS_TRACE_UPDATE, &CTraceViewDialog::OnTraceUpdate)
ON_MESSAGE(WM_MEAS_COMPLETED, &CTraceViewDialog::OnMeasurementCompleted)
ON_MESSAGE(WM_MEAS_RAW_DATA, &CTraceViewDialog::OnAnalysisStarted)
ON_MESSAGE(WM_MEAS_LIVE_FIBER, &CTraceViewDialog::OnLiveFibreQuestion)
ON_MESSAGE(CTraceViewDialog::kLiveFibreReadingMessage, &CTraceViewDialog::OnLiveFibreReading)
ON_MESSAGE(CTraceViewDialog::kTableSelectionMessage, &CTraceViewDialog::OnTableSelection)
ON_MESSAGE(CTraceViewDialog::kAutoSaveMessage, &CTraceViewDialog::OnAutoSave)
ON_MESSAGE(CTraceViewDialog::kVisibleWindowMessage, &CTraceViewDialog::OnVisibleWindow)
END_MESSAGE_MAP()

CTraceViewDialog::CTraceViewDialog(CCEMorvikReflectDoc& document) : CReflectDialog(IDD, nullptr, document)
{
  // The application puts the view back into the list when it shows it.
  StopKeyboardControl();
  // Checked before anything is built, because the table, the move dialog and the markers panel are
  // all given this pointer.
  FATAL_ASSERT_TEXT(LenUnit != nullptr, "LenUnit");
  eventsTable = std::make_unique<CEventsTable>(LenUnit, &GetAppPassFailThresholds(), &GetAppConfiguration());
  m_MeasStatusBar = std::make_unique<CMeasStatusBar>(this);
  FBDetectMessage = std::make_unique<GFBDetectMessage>(this);
  m_moveEvDlg = std::make_unique<CMoveEventDialog>(this, &document, LenUnit);
  markersInfoPanel = std::make_unique<CMarkersInfoBar>(LenUnit);
  markersActivityDialog = std::make_unique<CPopModeDialog>(this);
  m_PrevDlg = std::make_unique<CPrevDialog>(this);
  m_StilysMenuDlg = std::make_unique<CStilysMenuDlg>(this);
  // The callback holds the document by reference, so the document must outlive the menu.
  m_StilysMenuDlg->SetSaveRefs(
      [&document](const CString& folder, const CString& name) { document.SaveRefs(folder, name); });
  // Made after the panels, because it is handed a plain pointer to each of them. Ownership stays
  // with this dialog.
  tracePlotCtrl = std::make_unique<CTracePlotCtrl>(
      document, this, eventsTable.get(), m_moveEvDlg.get(), m_MeasStatusBar.get(), markersActivityDialog.get(),
      markersInfoPanel.get(), m_PrevDlg.get(), m_StilysMenuDlg.get(), &m_HScrollBar, &m_VScrollBar);
  SetKeysPlot(tracePlotCtrl.get());
  SetApplicationEventEditingView(this);
  SetApplicationTraceViewScreen(this);
}

CTraceViewDialog::~CTraceViewDialog()
{
  SetKeysPlot(nullptr);
  // Cleared only while this dialog is still the registered one, so that the registration of
  // another screen is not wiped.
  if (FindAppEventEditingView() == this)
    SetApplicationEventEditingView(nullptr);
  if (FindAppTraceViewScreen() == this)
    SetApplicationTraceViewScreen(nullptr);
  // The window goes before its object, so that messages sent during DestroyWindow still reach a
  // complete object.
  auto destroy = [](auto& child) {
    if (child && child->m_hWnd != nullptr)
      child->DestroyWindow();
    child.reset();
  };
  destroy(eventsTable);
  destroy(m_MeasStatusBar);
  destroy(FBDetectMessage);
  destroy(m_moveEvDlg);
  destroy(markersInfoPanel);
  destroy(markersActivityDialog);
  destroy(m_PrevDlg);
  destroy(m_StilysMenuDlg);
  destroy(tracePlotCtrl);
  regimeKey = nextTraceKey = tableKey = tracesKey = markerTraceKey = markerTableKey = otherKey = blankKey = nullptr;
  if (m_HScrollBar.m_hWnd != nullptr)
    m_HScrollBar.DestroyWindow();
  if (m_VScrollBar.m_hWnd != nullptr)
    m_VScrollBar.DestroyWindow();
  for (ProcessingDialogHolder* box : {&analysisBox, &startingBox}) {
    if (*box && (*box)->m_hWnd != nullptr)
      (*box)->DestroyWindow();
    // Delivers the messages still waiting while the box's object exists, and only then frees it.
    PumpWaitingMessages();
    box->reset();
  }
}

CTracePlotCtrl& CTraceViewDialog::GetPlot() const
{
  FATAL_ASSERT(tracePlotCtrl);
  return *tracePlotCtrl;
}

// ---- Construction of the windows ---------------------------------------

MenuKeys CTraceViewDialog::CreateMenuKeys()
{
  // All the keys are created here once. ShowMainKeys and ShowTableKeys later only choose which
  // four of them are on the screen, and nextTraceKey belongs to both sets.
  regimeKey = AddStandardMenuKey(ID_TV_REGIME_2PT, ID_TV_REGIME_2PT);
  nextTraceKey = AddStandardMenuKey(ID_TV_NEXT_TRACE, ID_TV_NEXT_TRACE);
  tableKey = AddStandardMenuKey(ID_TV_TABLE, ID_TV_TABLE);
  tracesKey = AddStandardMenuKey(ID_TV_TRACES, ID_TV_TRACES);
  markerTraceKey = AddStandardMenuKey(ID_TV_MARKER_TRACE, ID_TV_MARKER_TRACE);
  markerTableKey = AddStandardMenuKey(ID_TV_MARKER_TABLE, ID_TV_MARKER_TABLE);
  otherKey = AddStandardMenuKey(ID_TV_OTHER, ID_TV_OTHER);
  blankKey = AddStandardMenuKey(ID_TV_BLANK, ID_TV_BLANK);
  return {regimeKey, nextTraceKey, tableKey, tracesKey};
}

void CTraceViewDialog::ShowMainKeys() { SetMenuKeys({regimeKey, nextTraceKey, tableKey, tracesKey}); }

void CTraceViewDialog::ShowTableKeys() { SetMenuKeys({nextTraceKey, markerTraceKey, markerTableKey, otherKey}); }

BOOL CTraceViewDialog::OnInitDialog()
{
  CReflectDialog::OnInitDialog();
  // Not drawn (the screen has no caption bar); it names the window.
  SetWindowText(u"Trace view");
  // The order counts: ArrangeChildren measures and moves these windows, and returns without doing
  // anything while the plot or the horizontal bar is missing.
  CreateChildWindows();
  CreateScrollBars();
  ShowEventsTable(false);
  ShowMeasStatusBar(false);
  ArrangeChildren();
  ShowMainKeys();
  CMainMenuDialog& menu = GetMainMenuDialog();
  if (menu.GetFastMenu() == nullptr)
    menu.AttachFastMenu(std::make_unique<CFastMenu>(this, &menu, IDR_FAST_MENU));
  menu.fastMenuEnabled = true;
  ShowZoomKeysHint();
  // Remembered so that OnConfigChanged can tell whether a change concerns the events at all.
  shownHidePassed = GetAppConfiguration().GetHidePassedEvents();
  shownThresholdsName = GetAppConfiguration().GetPassFailThresholdsName();
  GetLayouter().FitToScreen();
  return TRUE;
}

void CTraceViewDialog::CreateChildWindows()
{
  // The windows are created inside the assertion's argument, so the macro has to evaluate it in
  // every build.
  FATAL_ASSERT(eventsTable->Create(this, CEventsTable::IDD, CBRS_NOALIGN, CEventsTable::IDD));
  eventsTable->Init(this);
  eventsTable->ShowWindow(SW_HIDE);
  FATAL_ASSERT(m_MeasStatusBar->Create(this, IDD_MEAS_STATUS_BAR, CBRS_NOALIGN, IDD_MEAS_STATUS_BAR));
  m_MeasStatusBar->Init();
  m_MeasStatusBar->ShowWindow(SW_HIDE);
  FATAL_ASSERT(FBDetectMessage->Create(IDD_FB_DETECT_MESSAGE, this));
  FBDetectMessage->ShowWindow(SW_HIDE);
  CWnd* placeholder = GetDlgItem(IDC_TRACE_PLOT_PLACEHOLDER);
  FATAL_ASSERT(placeholder);
  // The plot takes over the placeholder's rectangle. GetWindowRect gives screen coordinates, while
  // a child is placed in client coordinates, hence the conversion.
  CRect plotRect;
  placeholder->GetWindowRect(&plotRect);
  ScreenToClient(&plotRect);
  placeholder->ShowWindow(SW_HIDE);
  // The placeholder is only hidden and keeps its id, so the plot gets one of its own, 1000 higher.
  FATAL_ASSERT(tracePlotCtrl->Create(plotRect, this, IDC_TRACE_PLOT_PLACEHOLDER + 1000));
  FATAL_ASSERT_TEXT(m_moveEvDlg->Create(this, this), "m_moveEvDlg->Create( tracePlotCtrl, this )");
  m_moveEvDlg->ShowWindow(SW_HIDE);
  FATAL_ASSERT(markersInfoPanel->Create(this, IDD_MARKERS_INFO_BAR, CBRS_NOALIGN, IDD_MARKERS_INFO_BAR));
  markersInfoPanel->Init();
  markersInfoPanel->ShowWindow(SW_SHOW);
  FATAL_ASSERT(m_PrevDlg->Create(IDD_PREVIEW, this));
  m_PrevDlg->ShowWindow(SW_HIDE);
  // Without a touch screen this menu has no window. Code that uses it must therefore check m_hWnd
  // first, as ShowStylusMenu does.
  if (GetAppConfiguration().IsTouchPresent()) {
    FATAL_ASSERT(m_StilysMenuDlg->Create(IDD_STYLUS_MENU, this));
    m_StilysMenuDlg->ShowWindow(SW_HIDE);
  }
  FATAL_ASSERT(markersActivityDialog->Create(CPopModeDialog::IDD, this));
  markersActivityDialog->ShowWindow(SW_HIDE);
}

void CTraceViewDialog::CreateScrollBars()
{
  FATAL_ASSERT_TEXT(m_HScrollBar.Create(WS_VISIBLE | SBS_HORZ | WS_CHILD, CRect(), this, IDC_TRACE_HSCROLL),
                    "m_HScrollBar.Create(WS_VISIBLE | SBS_HORZ | WS_CHILD, CRect(), this, 100)");
  FATAL_ASSERT_TEXT(m_VScrollBar.Create(WS_VISIBLE | SBS_VERT | WS_CHILD, CRect(), this, IDC_TRACE_VSCROLL),
                    "m_VScrollBar.Create(WS_VISIBLE | SBS_VERT | WS_CHILD, CRect(), this, 101)");
  for (CScrollBar* bar : {&m_HScrollBar, &m_VScrollBar}) {
    bar->SetScrollRange(0, 5000, FALSE);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = 5000;
    // A page of 5001 covers the whole range 0 to 5000, so there is nothing to scroll at first.
    // SIF_DISABLENOSCROLL then shows the bar disabled instead of hiding it.
    info.nPage = 5001;
    info.nPos = 0;
    bar->SetScrollInfo(&info, TRUE);
    bar->ShowWindow(SW_SHOW);
    bar->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
}

// ---- Layout --------------------------------------------------------------

void CTraceViewDialog::ArrangeChildren()
{
  CWnd* menuPlaceholder = GetDlgItem(IDC_MENU_CTRL_PLACEHOLDER);
  FATAL_ASSERT(menuPlaceholder);
  // The layout can be asked for before the windows exist, for example when the dialog is shown
  // early.
  if (!tracePlotCtrl || tracePlotCtrl->m_hWnd == nullptr || m_HScrollBar.m_hWnd == nullptr)
    return;
  CRect client;
  GetClientRect(&client);
  const int menuHeight = WindowHeight(menuPlaceholder);
  CRect battery;
  GetBatteryBarRect(battery);
  const int batteryHeight = IsBatteryBarVisible() ? battery.Height() : 0;
  // The bars are made with an empty rectangle: their thickness is the
  // system's.
  const int scrollHeight =
      IsShown(&m_HScrollBar) ? std::max(WindowHeight(&m_HScrollBar), GetSystemMetrics(SM_CYHSCROLL)) : 0;
  const int tableHeight = WindowHeight(eventsTable.get());
  const int infoHeight = WindowHeight(markersInfoPanel.get());
  const int statusHeight = WindowHeight(m_MeasStatusBar.get());
  // The plot gets what the other parts leave. With a client height of 480, battery 20, scroll bar
  // 16, info panel 30, menu 40 and the rest hidden, that is 480 - 30 - 16 - 20 - 40 - 1 = 373.
  const int plotHeight =
      client.Height() - statusHeight - infoHeight - tableHeight - scrollHeight - batteryHeight - menuHeight - 1;
  int y = client.top + batteryHeight;
  // From top to bottom. The order of the entries is the order on the screen, since y grows by each
  // height in turn. A hidden panel has height 0 and so leaves no gap.
  const std::pair<CWnd*, int> stack[] = {{tracePlotCtrl.get(), plotHeight},
                                         {&m_HScrollBar, scrollHeight},
                                         {eventsTable.get(), tableHeight},
                                         {markersInfoPanel.get(), infoHeight},
                                         {m_MeasStatusBar.get(), statusHeight}};
  // A hidden panel keeps its own rectangle: squeezed to no height it would
  // come back empty when it is shown again.
  for (const auto& [window, height] : stack) {
    if (IsShown(window))
      window->MoveWindow(client.left, y, client.Width(), height, TRUE);
    y += height;
  }
  CRect table;
  eventsTable->GetWindowRect(&table);
  ScreenToClient(&table);
  // Runs for a hidden table too: the place and height stay, and the width becomes that of the
  // screen.
  eventsTable->MoveWindow(table.left, table.top, GetSystemMetrics(SM_CXSCREEN), table.Height(), TRUE);

  CRect vertical;
  m_VScrollBar.GetWindowRect(&vertical);
  const int w = std::max<int>(vertical.Width(), GetSystemMetrics(SM_CXVSCROLL));
  // Frees a strip on the right for the vertical bar. With w = 16 the deflation takes 8 from each
  // side and the shift moves the plot back by 8, so the left edge stays and the right edge moves
  // in by 16.
  CRect plot(client.left, client.top + batteryHeight, client.right, client.top + batteryHeight + plotHeight);
  plot.DeflateRect(w / 2, 0);
  plot.OffsetRect(-w / 2, 0);
  tracePlotCtrl->MoveWindow(plot.left, plot.top, plot.Width(), plot.Height(), TRUE);
  m_VScrollBar.MoveWindow(plot.right, plot.top, w, plot.Height(), TRUE);
  CRect horizontal;
  m_HScrollBar.GetWindowRect(&horizontal);
  ScreenToClient(&horizontal);
  // The horizontal bar ends where the plot ends, leaving the corner under the vertical bar free.
  m_HScrollBar.MoveWindow(horizontal.left, horizontal.top, plot.right - horizontal.left, horizontal.Height(), TRUE);

  const int previewWidth = static_cast<int>(client.Width() * 0.25);
  const int previewHeight = static_cast<int>(client.Height() * 0.25);
  m_PrevDlg->SetWindowPos(&CWnd::wndTop, client.right - previewWidth - w, batteryHeight, previewWidth, previewHeight,
                          SWP_NOACTIVATE);
  if (GetAppConfiguration().IsTouchPresent() && m_StilysMenuDlg->m_hWnd != nullptr) {
    // The menu takes its size from the preview's width q: with q = 60 it is 80 wide and 20 high.
    // Like the preview it stands at the top right, left of the vertical bar.
    const int q = previewWidth;
    const int width = (4 * q) / 3;
    m_StilysMenuDlg->SetWindowPos(&CWnd::wndTop, client.right - width - w, batteryHeight, width, q / 3, SWP_NOACTIVATE);
  }
  CRect popup;
  markersActivityDialog->GetWindowRect(&popup);
  // The pop-up sits in the plot's bottom right corner and keeps its size, so only its position is
  // worked out.
  markersActivityDialog->SetWindowPos(&CWnd::wndTop, plot.right - popup.Width(), plot.bottom - popup.Height(), 0, 0,
                                      SWP_NOSIZE | SWP_NOACTIVATE);
  CRect move;
  m_moveEvDlg->GetWindowRect(&move);
  // Measured again, because the table was moved and widened above. The move dialog is aligned with
  // its top right corner.
  eventsTable->GetWindowRect(&table);
  ScreenToClient(&table);
  m_moveEvDlg->SetWindowPos(&CWnd::wndTop, table.right - move.Width(), table.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);

  CWnd* progress = m_MeasStatusBar->GetDlgItem(IDC_MEAS_PROGRESS);
  FATAL_ASSERT_TEXT(progress, "pgsMeas");
  CWnd* text = m_MeasStatusBar->GetDlgItem(IDC_MEAS_TEXT);
  // The text keeps its width and goes to the right edge, and the progress bar takes the rest: a
  // client width of 240 and a text of 60 leave it 180.
  if (text != nullptr) {
    CRect textRect;
    text->GetWindowRect(&textRect);
    m_MeasStatusBar->ScreenToClient(&textRect);
    const int textWidth = textRect.Width();
    text->MoveWindow(client.Width() - textWidth, textRect.top, textWidth, textRect.Height(), TRUE);
    CRect progressRect;
    progress->GetWindowRect(&progressRect);
    m_MeasStatusBar->ScreenToClient(&progressRect);
    progress->MoveWindow(0, progressRect.top, client.Width() - textWidth, progressRect.Height(), TRUE);
    text->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
}

void CTraceViewDialog::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
  CReflectDialog::OnWindowPosChanged(lpwndpos);
  // Lays out only when the window is being shown, so a change made while it was hidden takes
  // effect then.
  if ((lpwndpos->flags & SWP_SHOWWINDOW) != 0)
    ArrangeChildren();
}

// ---- Soft keys -------------------------------------------------------------

BOOL CTraceViewDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // The soft keys report with the dialog's own handle as the sender and the command id as the
  // code. Everything else goes on to the base class.
  if (header != nullptr && header->hwndFrom == m_hWnd) {
    switch (header->code) {
    case ID_TV_REGIME_2PT:
    case ID_TV_NEXT_TRACE:
    case ID_TV_TABLE:
    case ID_TV_TRACES:
    case ID_TV_MARKER_TRACE:
    case ID_TV_MARKER_TABLE:
    case ID_TV_OTHER:
      OnSoftKey(header->code);
      *pResult = 0;
      return TRUE;
    default:
      break;
    }
  }
  return CReflectDialog::OnNotify(wParam, lParam, pResult);
}

bool CTraceViewDialog::HasVisibleTrace() const { return Document().refsList.HasVisibleRefs(); }

// The first two keys work in two stages: a press first switches the plot to the key's mode, and
// only a press in that mode runs its command, the regime menu or the next trace.
void CTraceViewDialog::OnSoftKey(UINT command)
{
  CTracePlotCtrl& plot = GetPlot();
  switch (command) {
  case ID_TV_REGIME_2PT:
    if (!HasVisibleTrace())
      return;
    if (plot.GetMarkersMode() == CTracePlotCtrl::ModeMarkers)
      RunRegimeMenu();
    else
      plot.SetMarkersMode(CTracePlotCtrl::ModeMarkers);
    break;
  case ID_TV_NEXT_TRACE:
    if (!HasVisibleTrace())
      return;
    if (plot.GetMarkersMode() != CTracePlotCtrl::ModeScroll)
      plot.SetMarkersMode(CTracePlotCtrl::ModeScroll);
    else if (!IsMoveEventDialogShown())
      ShowNextTrace();
    break;
  case ID_TV_TABLE:
    if (HasVisibleTrace())
      ShowEventsTable(true);
    break;
  case ID_TV_TRACES:
    if (Document().refsList.GetRefCount() > 0)
      ShowTraceList();
    break;
  case ID_TV_MARKER_TRACE:
    plot.SetMarkersMode(CTracePlotCtrl::ModeMarkers);
    // While an event is being moved the regime is left alone, since the move sets its own through
    // UpdateMarkersInfoBar.
    if (!IsMoveEventDialogShown())
      plot.SetRegime(kRegimeTable);
    break;
  case ID_TV_MARKER_TABLE:
    if (HasVisibleTrace())
      plot.SetMarkersMode(CTracePlotCtrl::ModeEvents);
    break;
  case ID_TV_OTHER:
    RunOtherFunctionsMenu();
    break;
  default:
    break;
  }
}

void CTraceViewDialog::RunRegimeMenu()
{
  CTracePlotCtrl& plot = GetPlot();
  FATAL_ASSERT(tracePlotCtrl->GetRegime() <= activeRegimesNum);
  CSubmenuDialog menu(regimeKey, VK_F1);
  for (UINT id : {ID_TV_REGIME_ORL, ID_TV_REGIME_REFLECTION, ID_TV_REGIME_SPLICE, ID_TV_REGIME_LSA, ID_TV_REGIME_2PT})
    menu.AddMenuKey(CreateStandardMenuKey(id, id), true);
  // The menu lists the regimes from 5 down to 1, so the index is 5 minus the regime: regime 3
  // gives 2, the splice entry. The lower bound keeps the cast to size_t from wrapping.
  menu.SetInitialKey(static_cast<size_t>(std::max(0, activeRegimesNum - plot.GetRegime())));
  if (menu.DoModal() != IDOK || !menu.IsAccepted())
    return;
  static const std::map<UINT, int> regimeOfKey = {{ID_TV_REGIME_ORL, 5},
                                                  {ID_TV_REGIME_REFLECTION, 4},
                                                  {ID_TV_REGIME_SPLICE, 3},
                                                  {ID_TV_REGIME_LSA, 2},
                                                  {ID_TV_REGIME_2PT, 1}};
  const auto chosen = regimeOfKey.find(menu.GetChosenCommandId());
  if (chosen == regimeOfKey.end())
    return;
  const int regime = chosen->second;
  // Splice chosen again marks an event at the splice.
  if (regime != plot.GetRegime())
    plot.SetRegime(regime);
  else if (regime == 3)
    EventCommands().AddEvent();
}

void CTraceViewDialog::RunOtherFunctionsMenu()
{
  CSubmenuDialog menu(otherKey, VK_F4);
  // One entry serves as a switch: it offers the opposite of what is set now.
  const UINT showId = GetAppConfiguration().GetHidePassedEvents() ? ID_TV_SHOW_ALL : ID_TV_SHOW_FAILED;
  for (UINT id : {showId, static_cast<UINT>(ID_TV_MOVE_EVENT), static_cast<UINT>(ID_TV_DELETE_EVENT),
                  static_cast<UINT>(ID_TV_CREATE_EVENT)})
    menu.AddMenuKey(CreateStandardMenuKey(id, id), true);
  menu.SetInitialKey(0);
  if (menu.DoModal() != IDOK || !menu.IsAccepted())
    return;
  switch (menu.GetChosenCommandId()) {
  case ID_TV_SHOW_FAILED:
    SetHidePassedEvents(true);
    break;
  case ID_TV_SHOW_ALL:
    SetHidePassedEvents(false);
    break;
  // Editing works on the complete, editable view.
  case ID_TV_MOVE_EVENT:
    SetHidePassedEvents(false);
    EventCommands().EditActiveEvent();
    break;
  case ID_TV_DELETE_EVENT:
    SetHidePassedEvents(false);
    EventCommands().DeleteSelectedEvent();
    break;
  case ID_TV_CREATE_EVENT: {
    SetHidePassedEvents(false);
    // AddEvent returns the index of the event, which is then made the active mark so that the user
    // sees it selected.
    const int index = EventCommands().AddEvent();
    GetPlot().EventMarks().SetActiveEvent(index);
    break;
  }
  default:
    break;
  }
}

void CTraceViewDialog::SetHidePassedEvents(bool hide)
{
  // Nothing is stored or repainted when the setting already has this value, so the menu commands
  // can call this without checking.
  if (GetAppConfiguration().GetHidePassedEvents() == hide)
    return;
  GetAppConfiguration().SetHidePassedEvents(hide);
  GetPlot().Invalidate(TRUE);
}

void CTraceViewDialog::SetRegimeKeyState(bool pressed)
{
  if (regimeKey == nullptr)
    return;
  // The regime is shown by a different key in each set: the main key also gets the picture of the
  // current regime, while the table set's key is only highlighted.
  if (!IsEventsTableShown()) {
    // Only a composited key can change its text picture. A key of another kind is just
    // highlighted.
    if (auto* key = dynamic_cast<CCompositedBitmapMenuKey*>(regimeKey))
      key->SetTextBitmap(RegimeKeyBitmap(GetPlot().GetRegime()));
    regimeKey->SetHighlighted(pressed);
    regimeKey->Invalidate(FALSE);
  } else if (markerTraceKey != nullptr) {
    markerTraceKey->SetHighlighted(pressed);
    markerTraceKey->Invalidate(FALSE);
  }
}

void CTraceViewDialog::UpdateModeKeys()
{
  ShowTableKeys();
  const int mode = GetPlot().GetMarkersMode();
  SetRegimeKeyState(mode == CTracePlotCtrl::ModeMarkers);
  SetNextTraceKeyState(mode == CTracePlotCtrl::ModeScroll);
}

void CTraceViewDialog::SetTableKeysState(bool pressed)
{
  // During a move the keys keep the look they had when it began.
  if (IsMoveEventDialogShown())
    return;
  for (CMenuKey* key : {tableKey, markerTableKey})
    if (key != nullptr) {
      key->SetHighlighted(pressed);
      key->Invalidate(FALSE);
    }
}

void CTraceViewDialog::ClearTableKeysState()
{
  // The opposite of SetTableKeysState, but ignored while the table is up, because its keys then
  // have to show its state.
  if (IsEventsTableShown())
    return;
  for (CMenuKey* key : {tableKey, markerTableKey})
    if (key != nullptr) {
      key->SetHighlighted(FALSE);
      key->Invalidate(FALSE);
    }
}

void CTraceViewDialog::SetNextTraceKeyState(bool pressed)
{
  if (nextTraceKey == nullptr)
    return;
  nextTraceKey->SetHighlighted(pressed);
  nextTraceKey->Invalidate(FALSE);
}

void CTraceViewDialog::ShowScrollHint()
{
  CString text;
  text.LoadString(IDS_HINT_SCROLL);
  GetBatteryBar().SetHint(IDB_HINT_ARROWS, text);
}

void CTraceViewDialog::ShowZoomHint()
{
  CString text;
  text.LoadString(IDS_HINT_ZOOM);
  GetBatteryBar().SetHint(IDB_HINT_ARROWS, text);
}

void CTraceViewDialog::ShowZoomKeysHint()
{
  CString text;
  text.LoadString(IDS_HINT_ZOOM);
  GetBatteryBar().SetHint(IDB_HINT_ZOOM_KEYS, text);
}

void CTraceViewDialog::ApplyBackgroundSetting()
{
  markersInfoPanel->Invalidate(TRUE);
  // The background is painted into the stored picture, so a plain repaint would bring back the old
  // colour.
  GetPlot().needsRebuild = true;
  GetPlot().Invalidate(TRUE);
}

// ---- Panels ------------------------------------------------------------------

bool CTraceViewDialog::IsEventsTableShown() { return eventsTable && IsShown(eventsTable.get()); }

void CTraceViewDialog::ShowEventsTable(bool show)
{
  // A call that changes nothing ends here, so focus, regime and markers mode are not reset by
  // showing a shown table.
  if (eventsTable->m_hWnd == nullptr || IsShown(eventsTable.get()) == show)
    return;
  CTracePlotCtrl& plot = GetPlot();
  if (show) {
    eventsTable->ShowWindow(SW_SHOW);
    markersInfoPanel->ShowWindow(SW_HIDE);
    plot.SetRegime(kRegimeTable);
    plot.needsRebuild = true;
    eventsTable->List().SetFocus();
    plot.SelectLastEvent();
    ShowTableKeys();
    SetRegimeKeyState(false);
    SetNextTraceKeyState(false);
    plot.SetMarkersMode(CTracePlotCtrl::ModeEvents);
  } else {
    // The keys were the table's: hidden, it would keep them from every screen.
    const HWND focus = ::GetFocus();
    // Worked out before the table is hidden, while the focus still tells where the keys were
    // going.
    const bool tableHadKeys =
        focus != nullptr && (focus == eventsTable->m_hWnd || ::IsChild(eventsTable->m_hWnd, focus));
    markersInfoPanel->ShowWindow(SW_SHOW);
    eventsTable->ShowWindow(SW_HIDE);
    if (tableHadKeys)
      plot.SetFocus();
    plot.SetRegime(1);
    plot.needsRebuild = true;
    ShowMainKeys();
    // Event mode belongs to the table, so the plot falls back to marker mode with regime 1. Any
    // other mode is kept, and only its key is highlighted again.
    if (plot.GetMarkersMode() == CTracePlotCtrl::ModeEvents) {
      plot.SetMarkersMode(CTracePlotCtrl::ModeMarkers);
      plot.SetRegime(1);
    } else {
      SetRegimeKeyState(plot.GetMarkersMode() == CTracePlotCtrl::ModeMarkers);
      SetNextTraceKeyState(plot.GetMarkersMode() == CTracePlotCtrl::ModeScroll);
    }
  }
  if (plot.IsPreviewShown()) {
    m_PrevDlg->ShowWindow(SW_SHOW);
    // Brought back to the top, so that the windows shown or hidden above do not cover the preview.
    m_PrevDlg->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // Comes last, since the heights are read from which panels are visible now.
  ArrangeChildren();
}

void CTraceViewDialog::ShowMeasStatusBar(bool show)
{
  if (m_MeasStatusBar->m_hWnd == nullptr || IsShown(m_MeasStatusBar.get()) == show)
    return;
  if (!show)
    m_MeasStatusBar->Progress().SetPos(0);
  m_MeasStatusBar->ShowWindow(show ? SW_SHOW : SW_HIDE);
  ArrangeChildren();
}

// ---- Traces ------------------------------------------------------------------

void CTraceViewDialog::ShowNextTrace()
{
  CRefList& list = Document().refsList;
  // A negative result means there is no other trace to go to.
  const int next = NextVisibleTrace(list);
  if (next < 0)
    return;
  list.SetActiveRef(next);
  // Must come before the change is sent, because the plot takes its data range from this extent.
  list.UpdateExtent();
  ApplyTraceChanges(ChangeNextTrace);
}

void CTraceViewDialog::ShowTraceList()
{
  FATAL_ASSERT_TEXT(LenUnit != nullptr, "LenUnit");
  CTraceListDialog dialog(Document(), LenUnit, this);
  dialog.DoModal();
  const CTraceListDialog::Results& results = dialog.GetResults();
  uint32_t mask = 0;
  // Each result of the dialog sets its own bit: a changed active trace together with a deleted one
  // gives 0x02 | 0x01 = 0x03.
  const std::pair<bool, TraceChange> bits[] = {
      {results.activeChanged, ChangeActive},   {results.tracesModified, ChangeModified},
      {results.reserved, ChangeReserved},      {results.templateApplied, ChangeTemplate},
      {results.analysisRerun, ChangeAnalysis}, {results.traceDeleted, ChangeTraceDeleted}};
  for (const auto& [set, bit] : bits)
    if (set)
      mask |= bit;
  ApplyTraceChanges(mask);
  // The closed list leaves the focus where it fell: the keys are the plot's.
  if (tracePlotCtrl && tracePlotCtrl->m_hWnd != nullptr && IsWindowVisible())
    tracePlotCtrl->SetFocus();
}

// Turns the mask into document notifications and plot updates. Several bits may be set, so each is
// tested on its own, and the shared refresh of lines, marks and table comes last, when the
// notifications are done.
void CTraceViewDialog::ApplyTraceChanges(uint32_t mask)
{
  CCEMorvikReflectDoc& document = Document();
  CTracePlotCtrl& plot = GetPlot();
  if (mask & ChangeTraceDeleted)
    document.NotifyObservers(DocChangeTraceDeleted);
  if (mask & ChangeActive) {
    plot.CenterLevelOnTrace();
    document.NotifyObservers(DocChangeActiveTrace);
    // Set after the notification and still in time, since Invalidate only asks for a paint that
    // comes later.
    plot.needsRebuild = true;
  }
  if (mask & ChangeNextTrace) {
    document.NotifyObservers(DocChangeNextTrace);
    plot.needsRebuild = true;
  }
  if (mask & (ChangeModified | ChangeReserved)) {
    // The picture is made anew, so what the toggle says about overlays in the old one no longer
    // holds.
    plot.ClearOverlayToggle();
    plot.needsRebuild = true;
  }
  if (mask & (ChangeTemplate | ChangeAnalysis))
    document.NotifyObservers(DocChangeEvents);
  if (mask & (ChangeModified | ChangeActive | ChangeNextTrace)) {
    plot.RefitApproximationLines();
    // Markers are read against a trace, so without a visible one their readouts are left alone.
    if (document.refsList.HasVisibleRefs())
      plot.OnMarkerMoved(kAllMarkersMoved);
    plot.RebuildEventMarks();
    plot.RefreshEventsTable();
    plot.Invalidate(FALSE);
  }
}

// ---- Keys ------------------------------------------------------------------

BOOL CTraceViewDialog::OnEnterKey()
{
  GetPlot().TogglePreview();
  return TRUE;
}

BOOL CTraceViewDialog::OnArrowKey(ArrowDirection direction)
{
  switch (direction) {
  case ArrowLeft:
    return static_cast<BOOL>(GetPlot().OnArrowLeft());
  case ArrowUp:
    return static_cast<BOOL>(GetPlot().OnArrowUp());
  case ArrowRight:
    return static_cast<BOOL>(GetPlot().OnArrowRight());
  case ArrowDown:
    return static_cast<BOOL>(GetPlot().OnArrowDown());
  }
  return TRUE;
}

void CTraceViewDialog::ShowMarkerActivity()
{
  CTracePlotCtrl& plot = GetPlot();
  plot.UpdateMarkersCaption();
  // Only the markers and their text change here, so OnPaint can copy the finished picture and draw
  // the overlays over it.
  plot.needsRebuild = false;
  plot.Invalidate(FALSE);
  if (!IsMoveEventDialogShown()) {
    markersActivityDialog->ShowWindow(SW_SHOWNOACTIVATE);
    // Setting a timer that is already running starts it again, so the pop-up stays until the
    // period has passed since the last key.
    popupTimer = SetTimer(kPopupTimer, kPopupPeriod, nullptr);
    SetFocus();
    KeepFocusOutOfThePopup();
  }
}

void CTraceViewDialog::KeepFocusOutOfThePopup()
{
  // The dialog's focus handling may hand the focus on to the pop-up's text;
  // the pop-up would then take the keys (the release of Space, the arrows)
  // that are the view's. The plot passes them on to the view.
  const HWND focus = ::GetFocus();
  if (focus != nullptr && (focus == markersActivityDialog->m_hWnd || ::IsChild(markersActivityDialog->m_hWnd, focus)))
    tracePlotCtrl->SetFocus();
}

// Entered by holding Space, from OnTimer. The mode is set first, because the caption written to
// the pop-up is made for the current mode.
void CTraceViewDialog::EnterZoomMode()
{
  CTracePlotCtrl& plot = GetPlot();
  plot.SetMarkersMode(CTracePlotCtrl::ModeZoom);
  ShowZoomHint();
  plot.UpdateMarkersCaption();
  plot.needsRebuild = false;
  plot.Invalidate(FALSE);
  if (!IsMoveEventDialogShown()) {
    markersActivityDialog->ShowWindow(SW_SHOWNOACTIVATE);
    popupTimer = SetTimer(kPopupTimer, kPopupPeriod, nullptr);
    KeepFocusOutOfThePopup();
  }
}

// What Space does depends on the markers mode: next trace, next event zoom, or back from zoom to
// the markers. In marker mode the press itself only starts a timer: a short press ends in OnKeyUp
// and a long one in OnTimer.
BOOL CTraceViewDialog::OnSpaceKey()
{
  if (Document().refsList.GetRefCount() == 0)
    return TRUE;
  CTracePlotCtrl& plot = GetPlot();
  switch (plot.GetMarkersMode()) {
  case CTracePlotCtrl::ModeScroll:
    ShowNextTrace();
    break;
  case CTracePlotCtrl::ModeEvents:
    plot.CycleEventZoom();
    break;
  case CTracePlotCtrl::ModeMarkers:
    // A held key repeats its message. The flag lets only the first one start the timer.
    if (!spaceHeld) {
      spaceHeld = true;
      spaceHoldTimer = SetTimer(kSpaceHoldTimer, kSpaceHoldPeriod, nullptr);
      ShowMarkerActivity();
    }
    break;
  case CTracePlotCtrl::ModeZoom:
    if (!spaceHeld) {
      plot.SetMarkersMode(CTracePlotCtrl::ModeMarkers);
      ShowMarkerActivity();
    }
    break;
  default:
    break;
  }
  return TRUE;
}

BOOL CTraceViewDialog::OnEscapeKey()
{
  if (IsMoveEventDialogShown()) {
    // While an event is being moved, Escape belongs to the move dialog, so it is posted there and
    // the plot does not see it.
    m_moveEvDlg->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    return TRUE;
  }
  // Leaving zoom mode is the same step as Space in that mode, so the pop-up and the caption are
  // handled in one place.
  if (GetPlot().GetMarkersMode() == CTracePlotCtrl::ModeZoom)
    return OnSpaceKey();
  GetPlot().OnEscape();
  return TRUE;
}

BOOL CTraceViewDialog::OnKeyUp(UINT)
{
  CTracePlotCtrl& plot = GetPlot();
  // Still true only if the key was let go before the hold turned into zoom mode. That short press
  // moves on to the next marker.
  if (spaceHeld && plot.GetMarkersMode() == CTracePlotCtrl::ModeMarkers) {
    plot.NextActiveMarker();
    ShowMarkerActivity();
  }
  spaceHeld = false;
  plot.StopMovingSpeedup();
  return FALSE;
}

void CTraceViewDialog::OnTimer(UINT_PTR nIDEvent)
{
  switch (nIDEvent) {
  case kPopupTimer:
    // Windows timers repeat, so the timer is ended at its first tick to act once.
    KillTimer(kPopupTimer);
    popupTimer = 0;
    markersActivityDialog->ShowWindow(SW_HIDE);
    break;
  case kSpaceHoldTimer: {
    CTracePlotCtrl& plot = GetPlot();
    const int active = plot.GetActiveMarkerIndex();
    // Zoom is entered only in regime 1 with marker A or B active. In any other case the flag stays
    // set, and letting the key go still changes the marker.
    if (spaceHeld && plot.GetRegime() == 1 &&
        (active == CTracePlotCtrl::MarkerA || active == CTracePlotCtrl::MarkerB)) {
      spaceHeld = false;
      EnterZoomMode();
    }
    break;
  }
  case kReinitTimer:
    ReinitialiseAfterError();
    break;
  default:
    break;
  }
  CReflectDialog::OnTimer(nIDEvent);
}

void CTraceViewDialog::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
  // The bars are children of this dialog, so Windows sends their messages here, while the
  // scrolling itself is done by the plot.
  GetPlot().SendMessage(WM_HSCROLL, MAKEWPARAM(nSBCode, nPos),
                        reinterpret_cast<LPARAM>(pScrollBar != nullptr ? pScrollBar->m_hWnd : nullptr));
}

void CTraceViewDialog::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
  GetPlot().SendMessage(WM_VSCROLL, MAKEWPARAM(nSBCode, nPos),
                        reinterpret_cast<LPARAM>(pScrollBar != nullptr ? pScrollBar->m_hWnd : nullptr));
}

void CTraceViewDialog::OnClose()
{
  for (ProcessingDialogHolder* box : {&startingBox, &analysisBox}) {
    if (*box && (*box)->m_hWnd != nullptr)
      (*box)->DestroyWindow();
    box->reset();
  }
  CReflectDialog::OnClose();
  // The main window closed ends the program, as the menu's quit does.
  if (AfxGetMainWnd() == this)
    ::PostQuitMessage(0);
}

// ---- The measurement ---------------------------------------------------------

void CTraceViewDialog::HideBoxes()
{
  for (ProcessingDialogHolder* box : {&startingBox, &analysisBox})
    if (*box && (*box)->m_hWnd != nullptr)
      (*box)->ShowWindow(SW_HIDE);
}

// Called both when a run fails and when it finishes, so that neither way leaves the document
// marked as measuring.
void CTraceViewDialog::ClearMeasurementFlags()
{
  CCEMorvikReflectDoc& document = Document();
  document.measuring = false;
  document.startingRun = false;
  document.stopRequested = false;
  document.autoMode = false;
}

LRESULT CTraceViewDialog::OnMeasurementStarted(WPARAM wParam, LPARAM)
{
  // The message carries a pointer to the measurement, which is only read here and not freed.
  FATAL_ASSERT(wParam);
  Document().startingRun = false;
  liveModeRestart.RunStarted(reinterpret_cast<TMeasure*>(wParam)->GetMeasurementNumber());
  // The box is made for the first run and reused. Pumping the messages lets it appear before the
  // work goes on.
  if (!startingBox)
    CreateProcessingDialogFromResource(startingBox, IDS_MEAS_STARTING, this);
  ShowProcessingDialog(startingBox);
  PumpWaitingMessages();
  // Makes OnNewTrace hide the traces of earlier runs once, at the first result of this one.
  firstResultPending = true;
  GetPlot().needsRebuild = true;
  m_MeasStatusBar->Progress().SetRange(0, 1);
  m_MeasStatusBar->Progress().SetPos(0);
  m_MeasStatusBar->SetDlgItemText(IDC_MEAS_TEXT, u"");
  CString start;
  start.LoadString(IDS_MEAS_START);
  m_MeasStatusBar->SetDlgItemText(IDC_MEAS_TEXT, start);
  ShowMeasStatusBar(true);
  // The notice may still stand from an earlier run, where OnMeasurementCompleted showed it.
  eventsTable->NoFiberStatic().ShowWindow(SW_HIDE);
  return 0;
}

LRESULT CTraceViewDialog::OnMeasurementError(WPARAM, LPARAM code)
{
  HideBoxes();
  ClearMeasurementFlags();
  GetPlot().needsRebuild = true;
  GetPlot().firstData = true;
  ShowMeasStatusBar(false);
  if (code == TMeasure::kNoUnitChosen) {
    // The engine is sound: nothing to initialise again, and a live run
    // must not retry into the same refusal. The start screen tells it when
    // it is the one shown.
    if (IsWindowVisible())
      ShowMessageById(IDS_NO_LASER_CHOSEN, this);
    return 0;
  }
  liveModeRestart.RunFailed();
  // The instrument is started again from the timer and not inside this handler.
  // ReinitialiseAfterError ends the timer itself.
  reinitTimer = SetTimer(kReinitTimer, kReinitPeriod, nullptr);
  return 0;
}

void CTraceViewDialog::ReinitialiseAfterError()
{
  KillTimer(kReinitTimer);
  reinitTimer = 0;
  OtdrDeviceManager& manager = GetAppDeviceManager();
  {
    // The lock covers only the start of the instrument and is released before a new run is begun
    // below.
    CSingleLock lock(&InstrumentLock(), TRUE);
    manager.InitOtdr();
  }
  if (!manager.IsInitialized() || !GetAppConfiguration().GetLiveModeMeasEnabled())
    return;
  // Ends a live run that keeps failing, as otherwise each error would start the next attempt.
  if (!liveModeRestart.TakeRestart()) {
    LogMessage("Live mode stopped after repeated measurement errors", "");
    return;
  }
  CRefList& list = Document().refsList;
  const int replaced = liveModeRestart.TraceToReplace(list);
  if (replaced >= 0) {
    // The colour is swapped first, because after the deletion the index no longer names this
    // trace.
    list.SwapColourWithQueueFront(replaced);
    list.DeleteRef(replaced);
  }
  Document().OnMeasureKey();
}

LRESULT CTraceViewDialog::OnMeasurementStepState(WPARAM wParam, LPARAM)
{
  return GetPlot().OnMeasurementUpdate(wParam);
}

// Ends a run: boxes, flags and status bar are cleared first, whatever the outcome. The answer is 1
// where automatic saving is on and the user has not refused it, otherwise 0. The question is asked
// only if it is switched on and the user did not stop the run.
LRESULT CTraceViewDialog::OnMeasurementFinished(WPARAM wParam, LPARAM)
{
  FATAL_ASSERT_TEXT(wParam != 0, "measure");
  const TMeasure& measure = *reinterpret_cast<const TMeasure*>(wParam);
  CTracePlotCtrl& plot = GetPlot();
  HideBoxes();
  ClearMeasurementFlags();
  plot.needsRebuild = true;
  ShowMeasStatusBar(false);
  plot.firstData = true;
  liveModeRestart.RunFinished();
  CCEMorvikReflectConfig& config = GetAppConfiguration();
  const bool autoSaving = config.GetTemplateNameEnabled() && config.GetAutoSavingEnabled();
  if (!config.GetQuerySave() || measure.IsStoppedByUser())
    return autoSaving ? 1 : 0;
  bool measured = false;
  for (int unit = 0; unit < TMeasure::MEASURE_WAVELENGTHSNUM && !measured; ++unit)
    measured = measure.IsUnitDone(unit);
  CRefList& list = Document().refsList;
  // The run gave no result, so the first trace of the list, if there is one, is shown and made
  // active.
  if (!measured) {
    if (list.GetRefCount() > 0) {
      list.ShowRef(0);
      list.SetActiveRef(0);
      list.UpdateExtent();
    }
    return 0;
  }
  if (!autoSaving) {
    plot.SetFocus();
    return 0;
  }
  CRef& active = list.GetActiveRef();
  CString format;
  format.LoadString(IDS_SAVE_MEASUREMENT);
  CString question;
  question.Format(format, static_cast<LPCTSTR>(MeasurementBaseName(active.GetName(), active.GetWavelength())));
  const bool yes = AskQuestion(question, CString(), CString(), CString());
  if (!yes) {
    plot.SetFocus();
    return 0;
  }
  // The settings are read again, since the question waited for the user in between.
  if (config.GetTemplateNameEnabled() && config.GetAutoSavingEnabled()) {
    plot.needsRebuild = false;
    return 1;
  }
  plot.SetFocus();
  return 0;
}

void CTraceViewDialog::HideShownTraces()
{
  CRefList& list = Document().refsList;
  for (int i = 0; i < list.GetRefCount(); ++i) {
    if (!list.GetRef(i).IsVisible())
      continue;
    const bool wasActive = i == list.GetActiveIndex();
    list.HideRef(i);
    if (wasActive) {
      // Looked up after HideRef, so the trace just hidden cannot be found again. When none is left
      // visible, the active index stays as it is.
      const int other = list.GetFirstVisibleRef();
      if (other >= 0)
        list.SetActiveRef(other);
    }
    list.UpdateExtent();
  }
}

LRESULT CTraceViewDialog::OnNewTrace(WPARAM wParam, LPARAM)
{
  // The handler takes over the message's data and frees it on return, so the sender must not use
  // it afterwards.
  std::unique_ptr<TMeasureMessagesData> data(reinterpret_cast<TMeasureMessagesData*>(wParam));
  HideBoxes();
  CCEMorvikReflectDoc& document = Document();
  FATAL_ASSERT(data.get() && data->GetRef());
  CRefList& refsList = document.refsList;
  // A full list gives up its first trace to make room, and the assertion checks that this was
  // enough.
  if (!refsList.CanAddRef())
    refsList.DeleteRef(0);
  FATAL_ASSERT_TEXT(refsList.CanAddRef(), "refsList.HasSpace()");
  if (firstResultPending) {
    HideShownTraces();
    firstResultPending = false;
  }
  std::unique_ptr<CRef> ref = data->TakeRef();
  refsList.AppendRef(ref);
  // Saved before the notification, which sets the view anew from the list. With firstData set, the
  // plot's next update puts the saved view back.
  GetPlot().SaveView();
  GetPlot().firstData = true;
  document.NotifyObservers(DocChangeContents);
  return 0;
}

LRESULT CTraceViewDialog::OnTraceUpdate(WPARAM wParam, LPARAM)
{
  std::unique_ptr<TMeasureMessagesData> data(reinterpret_cast<TMeasureMessagesData*>(wParam));
  CCEMorvikReflectDoc& document = Document();
  FATAL_ASSERT(data.get() && data->GetSorData());
  CTracePlotCtrl& plot = GetPlot();
  CRefList& list = document.refsList;
  plot.RefreshEventsTable();
  // The trace being measured is the last in the list, since OnNewTrace appends it. The new data
  // are assigned to it in place, so the list and the active index do not change.
  CRef* lastRef = list.GetRefCount() > 0 ? &list.GetRef(list.GetRefCount() - 1) : nullptr;
  FATAL_ASSERT(lastRef);
  lastRef->Data->Assign(data->GetSorData());
  // Saving and restoring frame the new extent, so a zoom chosen by the user survives each update.
  plot.SaveView();
  list.UpdateExtent();
  plot.SetRefList(list, false);
  plot.RestoreView();
  plot.RefreshEventsTable();
  plot.RebuildEventMarks();
  document.NotifyObservers(DocChangeRedraw);
  return 0;
}

LRESULT CTraceViewDialog::OnMeasurementCompleted(WPARAM, LPARAM)
{
  CRefList& list = Document().refsList;
  if (list.GetRefCount() == 0)
    return 0;
  const TSorData* data = list.GetActiveRef().Data.get();
  // A trace without real events shows the no-fibre notice in place of rows. OnMeasurementStarted
  // hides it again.
  if (data != nullptr && !TraceHasRealEvents(*data)) {
    if (eventsTable->List().GetItemCount() > 0)
      eventsTable->ClearEvents();
    eventsTable->ShowNoFiber();
  }
  return 0;
}

LRESULT CTraceViewDialog::OnAnalysisStarted(WPARAM, LPARAM)
{
  if (!analysisBox)
    CreateProcessingDialogFromResource(analysisBox, IDS_ANALYSIS_RUNNING, this);
  ShowProcessingDialog(analysisBox);
  PumpWaitingMessages();
  return 0;
}

LRESULT CTraceViewDialog::OnLiveFibreQuestion(WPARAM wParam, LPARAM)
{
  // The level comes in tenths: 123 means 12.3. The cast to a signed type lets a negative value
  // through, so that -5 becomes -0.5.
  return OnLiveFibreLevel(static_cast<int32_t>(wParam) * 0.1);
}

LRESULT CTraceViewDialog::OnLiveFibreReading(WPARAM wParam, LPARAM)
{
  FATAL_ASSERT(wParam);
  // The number is read through a pointer into the sender's memory, so the sender has to wait for
  // the answer.
  OnLiveFibreLevel(*reinterpret_cast<const double*>(wParam));
  return 1;
}

namespace {
// Looked up at each use and not stored, because starting the instrument again may replace the
// detector.
LiveFBDetect& AppDetector()
{
  OtdrDeviceManager* manager = FindAppDeviceManager();
  LiveFBDetect* detector = manager != nullptr ? manager->GetLiveFiberDetector() : nullptr;
  FATAL_ASSERT(detector);
  return *detector;
}
}  // namespace

double CTraceViewDialog::GetLiveFibreThreshold() const { return AppDetector().warningThreshold * 0.001; }

// Shows or hides the warning by comparing the level with the threshold, kept in thousandths: 500
// means 0.5. A level equal to the threshold counts as below it. The answer is 1 while the warning
// is up.
LRESULT CTraceViewDialog::OnLiveFibreLevel(double level)
{
  LiveFBDetect& detector = AppDetector();
  const double threshold = detector.warningThreshold * 0.001;
  if (level > threshold) {
    // The warning's bar and buttons work on the detector; a new start-up of
    // the instrument may have made a new one.
    FBDetectMessage->SetDetector(&detector);
    if (!IsShown(FBDetectMessage.get())) {
      // The focus is noted only when the warning first appears. Later readings would otherwise
      // store the warning's own window.
      FBDetectMessage->SetFocusWindow(CWnd::GetFocus());
      CRect rect;
      FBDetectMessage->GetWindowRect(&rect);
      // Centred on the screen: a width of 640 and a box of 200 give x = 220.
      const int x = (GetSystemMetrics(SM_CXSCREEN) - rect.Width()) / 2;
      const int y = (GetSystemMetrics(SM_CYSCREEN) - rect.Height()) / 2;
      FBDetectMessage->SetWindowPos(&CWnd::wndTop, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    }
    FBDetectMessage->UpdateProgress(level);
    return 1;
  }
  if (IsShown(FBDetectMessage.get())) {
    FBDetectMessage->ShowWindow(SW_HIDE);
    if (CWnd* focus = FBDetectMessage->GetFocusWindow())
      focus->SetFocus();
    FBDetectMessage->SetFocusWindow(nullptr);
  }
  return 0;
}

LRESULT CTraceViewDialog::OnTableSelection(WPARAM, LPARAM)
{
  GetPlot().SelectCurrentEvent();
  return 0;
}

// ---- Observers ---------------------------------------------------------------

void CTraceViewDialog::OnDocumentChanged(CCEMorvikReflectDoc&, int32_t change)
{
  GetPlot().OnDocumentChanged(change);
  // The status bar names the active trace at once, not at the next tick of
  // its timer: a new, deleted or next trace changes which one that is.
  UpdateCaption();
}

void CTraceViewDialog::OnConfigChanged(CCEMorvikReflectConfig& config)
{
  const bool hidePassed = config.GetHidePassedEvents();
  const CString thresholdsName = config.GetPassFailThresholdsName();
  // Only these two settings change which events are shown and how they are judged, so any other
  // change ends here without a refill.
  if (hidePassed == shownHidePassed && thresholdsName == shownThresholdsName)
    return;
  // Stored before the notification, so that a nested call finds equal values and stops.
  shownHidePassed = hidePassed;
  shownThresholdsName = thresholdsName;
  Document().NotifyObservers(DocChangeEvents);
}

void CTraceViewDialog::OnThresholdsChanged(PassFailThresholdsContainer&)
{
  Document().NotifyObservers(DocChangeEvents);
}

// ---- The measurement's view of the plot --------------------------------------

void CTraceViewDialog::GetVisibleDistanceWindow(int32_t& left, int32_t& right)
{
  // The plot's view belongs to the UI thread, which changes it as it likes:
  // the measurement worker asks for it there and waits.
  if (m_hWnd != nullptr && ::GetWindowThreadProcessId(m_hWnd, nullptr) != ::GetCurrentThreadId()) {
    // SendMessage returns only when the UI thread has answered, so the addresses of the caller's
    // variables stay valid.
    SendMessage(kVisibleWindowMessage, reinterpret_cast<WPARAM>(&left), reinterpret_cast<LPARAM>(&right));
    return;
  }
  left = GetPlot().View().windowLeft;
  right = GetPlot().View().windowRight;
}

LRESULT CTraceViewDialog::OnVisibleWindow(WPARAM left, LPARAM right)
{
  // Now on the UI thread, so the same method takes its direct branch and fills the worker's
  // variables.
  GetVisibleDistanceWindow(*reinterpret_cast<int32_t*>(left), *reinterpret_cast<int32_t*>(right));
  return 0;
}

void CTraceViewDialog::SaveView() { GetPlot().SaveView(); }

void CTraceViewDialog::AutoSaveMeasuredTraces()
{
  // Called by the measurement worker: the saving, with its questions, runs
  // on the UI thread, which owns the trace list, while the worker waits.
  if (m_hWnd != nullptr)
    SendMessage(kAutoSaveMessage, 0, 0);
}

LRESULT CTraceViewDialog::OnAutoSave(WPARAM, LPARAM) { return Document().AutoSaveMeasuredTraces() ? 1 : 0; }

// ---- The plot's host ---------------------------------------------------------

bool CTraceViewDialog::IsMoveEventDialogShown() { return m_moveEvDlg && IsShown(m_moveEvDlg.get()); }

void CTraceViewDialog::FocusMoveEventDialog() { m_moveEvDlg->SetFocus(); }

void CTraceViewDialog::MoveEventDialogRefreshDistance(const double distances[5])
{
  CMoveEventDialog::MarkerRecords& records = m_moveEvDlg->GetRecords();
  // The array holds five distances, so there must be no more than five records.
  for (size_t i = 0; i < records.size(); ++i)
    records[i].distance = distances[i];
  m_moveEvDlg->RefreshDistance();
  m_moveEvDlg->UpdateData(FALSE);
}

void CTraceViewDialog::MoveEventDialogShowActiveMarker(int) { m_moveEvDlg->ShowActiveMarker(); }

void CTraceViewDialog::SetMarkersActivityText(const CString& text)
{
  markersActivityDialog->SetDlgItemText(CPopModeDialog::kTextControl, text);
}

void CTraceViewDialog::ShowStylusMenu(bool show)
{
  if (m_StilysMenuDlg->m_hWnd != nullptr)
    m_StilysMenuDlg->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
}

CSize CTraceViewDialog::GetStylusMenuSize()
{
  // An empty size makes a hidden menu cover nothing of the plot.
  if (!IsShown(m_StilysMenuDlg.get()))
    return CSize(0, 0);
  CRect rect;
  m_StilysMenuDlg->GetWindowRect(&rect);
  return rect.Size();
}

// ---- The move dialog's plot --------------------------------------------------

int CTraceViewDialog::OnArrowLeft() { return static_cast<int>(GetPlot().OnArrowLeft()); }
int CTraceViewDialog::OnArrowUp() { return static_cast<int>(GetPlot().OnArrowUp()); }
int CTraceViewDialog::OnArrowRight() { return static_cast<int>(GetPlot().OnArrowRight()); }
int CTraceViewDialog::OnArrowDown() { return static_cast<int>(GetPlot().OnArrowDown()); }

int CTraceViewDialog::GetArrowRegime() const { return GetPlot().GetMarkersMode() == CTracePlotCtrl::ModeZoom ? 1 : 0; }

void CTraceViewDialog::SelectMoveDialogMarker(int marker)
{
  GetPlot().SetMoveDialogMarker(marker);
  // The dialog and the plot each have their own constant for all the markers, so that one value is
  // translated and the others pass unchanged.
  GetPlot().SetActiveMarkerIndex(marker == CMoveEventDialog::kAllMarkers ? CTracePlotCtrl::kAllMarkers : marker);
  m_moveEvDlg->ShowActiveMarker();
}

void CTraceViewDialog::UpdateMarkersInfoBar(int regime)
{
  // The mode is set before the regime, and the info bar is refreshed when both are in place.
  GetPlot().SetMarkersMode(CTracePlotCtrl::ModeEvents);
  GetPlot().SetRegime(regime);
  GetPlot().RefreshMarkersInfoBar();
}

bool CTraceViewDialog::HasActiveMarker() const { return GetPlot().Markers().GetActiveMarker() != nullptr; }

void CTraceViewDialog::MoveActiveMarkerTo(int32_t position)
{
  if (CMarker* marker = GetPlot().Markers().GetActiveMarker())
    marker->SetPosition(position);
}

int32_t CTraceViewDialog::GetMarkerPosition(int marker) const
{
  const CMarker* found = GetPlot().Markers().GetMarker(marker);
  // A missing marker also gives 0, which callers cannot tell from a marker standing at 0.
  return found != nullptr ? found->position : 0;
}

void CTraceViewDialog::RefreshEventsPanel() { EventCommands().RefreshEventsPanel(); }

// Made anew for each call and returned by value, so it holds no state between commands.
CEventCommands CTraceViewDialog::EventCommands() { return CEventCommands(Document(), *this); }

void CTraceViewDialog::RefillEventsPanel() { GetPlot().RefreshEventsTable(); }

void CTraceViewDialog::EnableEventMoveLockedKeys(bool enable)
{
  // Keys that would leave or change the table are locked while an event is being moved. Keys
  // without a window yet are passed over.
  for (CMenuKey* key : {markerTableKey, otherKey})
    if (key != nullptr && key->m_hWnd != nullptr)
      key->EnableWindow(enable ? TRUE : FALSE);
}

CWnd* CTraceViewDialog::GetPlotWindow() { return tracePlotCtrl.get(); }

// Gives the address of a reference, so the result here is not null.
CMainMenuDialog* CTraceViewDialog::MenuOrNull() { return &GetMainMenuDialog(); }
