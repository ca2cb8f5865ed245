/*
 * Hosts the trace panels around one plot and keeps them on the same active event. The plot's marks
 * hold the selection: keys and the table change it there, the plot receives the marks' message and
 * passes the index to the dialog, and the dialog then updates the table, the info bar and the
 * thumbnail. FillPanels loads the panels from the document's active trace. Further keys switch
 * single panel states by hand, among them the warning that follows a detector reading.
 */
#include "PanelsHostDialog.h"

#include <algorithm>

#include "appcore/AppColors.h"
#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/EventsView.h"
#include "appcore/FastMenu.h"
#include "appcore/MainMenuDialog.h"
#include "appcore/PassFailThresholdsContainer.h"
#include "appcore/TraceViewResources.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"
#include "resource.h"
#include "sor/TLenUnit.h"
#include "traceview/DistanceText.h"
#include "win/gdi.h"
#include "win/user.h"

extern TLenUnit* HostLenUnit();

namespace {

CString HostString(UINT id)
{
  CString text;
  text.LoadString(AfxGetInstanceHandle(), id);
  return text;
}

// The pointer is borrowed from the document's list and is null when no trace is visible, so
// callers fetch it anew and test it each time.
CRef* ActiveRef(CCEMorvikReflectDoc& document)
{
  CRefList& refs = document.refsList;
  return refs.HasVisibleRefs() ? &refs.GetActiveRef() : nullptr;
}

// Reads the colour for the background setting in force at the call. OnInitDialog passes it to the
// ticks once, when they are built.
COLORREF TickColour()
{
  CAppColors colours(AfxGetApp());
  colours.Load(GetAppConfiguration().GetInvertBackground());
  return colours.Get(acWeldSplice);
}

}  // namespace

BEGIN_MESSAGE_MAP(CHostPlot, CStatic)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(CEventMarks::kActiveEventMessage, &CHostPlot::OnActiveEvent)
END_MESSAGE_MAP()

CHostPlot::CHostPlot() : marks(this) {}

// Paints from back to front: background, curve, ticks, marks. Until the document, a visible trace
// and the ticks are there, only the background appears.
void CHostPlot::OnPaint()
{
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const bool inverted = GetAppConfiguration().GetInvertBackground();
  dc.FillSolidRect(&client, inverted ? RGB(0, 0, 0) : RGB(255, 255, 255));
  if (document == nullptr)
    return;
  CRef* ref = ActiveRef(*document);
  if (ref == nullptr || !ticks)
    return;
  const RefListExtent& extent = document->refsList.GetExtent();
  const TickWindow window{extent.xBegin, extent.xEnd, extent.yBottom, extent.yTop};
  // The curve: lowest and highest level per pixel column.
  const TSorData& data = *ref->Data;
  const int count = data.DataPoints->GetPointsCount();
  const COLORREF colour =
      inverted ? RGB(255 - GetRValue(ref->colour), 255 - GetGValue(ref->colour), 255 - GetBValue(ref->colour))
               : ref->colour;
  CPen pen(PS_SOLID, 0, colour);
  CPen* oldPen = dc.SelectObject(&pen);
  const double ky = static_cast<double>(client.Height()) / (window.bottom - window.top);
  // Levels are multiplied by 1000 to match levelOffset and the window, so a level higher by 1
  // moves the row by 1000 * ky pixels. Adding 0.5 before the cast rounds positive rows to the
  // nearest pixel.
  const auto row = [&](double level) {
    return static_cast<int>(((ref->levelOffset - level * 1000) - (window.top - extent.yBottom)) * ky + 0.5);
  };
  int point = 0;
  for (int column = 0; column < client.Width() && point < count; ++column) {
    // Distance at the column's right edge. Window positions count hundred-thousandths of the
    // distance unit: with a window from 0 to 800000 and 200 columns, column 0 ends at 4000, which
    // is 0.04.
    const double right = (window.left + (column + 1.0) * (window.right - window.left) / client.Width()) * 1e-5;
    // Starting from the next unread point gives a column a level even when no point falls inside
    // it. The point index carries on from column to column, so the loop passes over the data once.
    double low = data.DataPoints->GetLevel(point), high = low;
    while (point < count && data.PointToDistance(point) <= right) {
      low = std::min<double>(low, data.DataPoints->GetLevel(point));
      high = std::max<double>(high, data.DataPoints->GetLevel(point));
      ++point;
    }
    if (column == 0)
      dc.MoveTo(column, row(high));
    // The line runs from the previous column's low to this column's high and then down to its low,
    // which keeps the curve connected.
    dc.LineTo(column, row(high));
    dc.LineTo(column, row(low));
  }
  // The pen must leave the device context before its destructor deletes it.
  dc.SelectObject(oldPen);
  ticks->Draw(dc, client, window, extent.yBottom, static_cast<int32_t>(ref->levelOffset));
  // The marks need the same horizontal window as the curve, or they would stand beside their
  // events.
  marks.rangeBegin = window.left;
  marks.rangeEnd = window.right;
  marks.DrawAll(&dc);
}

void CHostPlot::OnLButtonDown(UINT nFlags, CPoint point)
{
  marks.HitTest(point.x, point.y);
  CStatic::OnLButtonDown(nFlags, point);
}

// Hands the new index to the dialog; host stays unset until OnInitDialog has attached the plot.
LRESULT CHostPlot::OnActiveEvent(WPARAM wParam, LPARAM)
{
  if (host != nullptr)
    static_cast<CPanelsHostDialog*>(host)->OnActiveEventChanged(static_cast<int>(wParam));
  return 0;
}

BEGIN_MESSAGE_MAP(CPanelsHostDialog, CReflectDialog)
ON_NOTIFY_REFLECT(ID_HOST_KEY_EVENT, &CPanelsHostDialog::OnEventKey)
ON_NOTIFY_REFLECT(ID_HOST_KEY_REGIME, &CPanelsHostDialog::OnRegimeKey)
ON_NOTIFY_REFLECT(ID_HOST_KEY_FIBRE, &CPanelsHostDialog::OnFibreKey)
ON_NOTIFY_REFLECT(ID_HOST_KEY_EXIT, &CPanelsHostDialog::OnExitKey)
ON_MESSAGE(CEventsTable::kSelectionMessage, &CPanelsHostDialog::OnTableSelection)
ON_MESSAGE(WM_LIVE_FIBER_READING, &CPanelsHostDialog::OnLiveFiberReading)
END_MESSAGE_MAP()

CPanelsHostDialog::CPanelsHostDialog(CCEMorvikReflectDoc& document) : CReflectDialog(IDD_PANELS_HOST, nullptr, document)
{
  // The host's screen is the program's own; the panels come from the
  // language library.
  m_lpszTemplateName = nullptr;
  // With the template name null, DoModal builds the window from this template in memory instead of
  // looking the resource up by name.
  m_lpDialogTemplate = AfxLoadDialogTemplate(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDD_PANELS_HOST));
}

// The ids given here are the ones the message map ties to the key handlers, so a new key needs an
// entry in both places.
MenuKeys CPanelsHostDialog::CreateMenuKeys()
{
  return {AddTextMenuKey(ID_HOST_KEY_EVENT, HostString(IDS_HOST_KEY_EVENT)),
          AddTextMenuKey(ID_HOST_KEY_REGIME, HostString(IDS_HOST_KEY_REGIME)),
          AddTextMenuKey(ID_HOST_KEY_FIBRE, HostString(IDS_HOST_KEY_FIBRE)),
          AddTextMenuKey(ID_HOST_KEY_EXIT, HostString(IDS_HOST_KEY_EXIT))};
}

// Creates the panels first, then places them, then fills them: PlacePanels measures the finished
// windows and FillPanels writes into them.
BOOL CPanelsHostDialog::OnInitDialog()
{
  CReflectDialog::OnInitDialog();
  CMainMenuDialog& menu = GetMainMenuDialog();
  menu.AttachFastMenu(std::make_unique<CFastMenu>(this, &menu, IDR_FAST_MENU));
  menu.ShowMenu(false);
  plot.SubclassDlgItem(IDC_HOST_PLOT, this);
  // Without SS_NOTIFY a static control lets mouse clicks fall through to its parent, and the plot
  // would never see OnLButtonDown.
  plot.ModifyStyle(0, SS_NOTIFY);
  plot.host = this;
  plot.document = &Document();
  plot.ticks = std::make_unique<CEventTicks>(HostLenUnit(), TickColour());
  plot.marks.shown = true;
  plot.marks.markAlign = 2;
  infoBar = std::make_unique<CMarkersInfoBar>(HostLenUnit());
  infoBar->Create(this, IDD_MARKERS_INFO_BAR, CBRS_NOALIGN, IDD_MARKERS_INFO_BAR);
  infoBar->Init();
  statusBar = std::make_unique<CMeasStatusBar>(this);
  statusBar->Create(this, IDD_MEAS_STATUS_BAR, CBRS_NOALIGN, IDD_MEAS_STATUS_BAR);
  statusBar->Init();
  statusBar->Progress().SetRange(0, 100);
  statusBar->Progress().SetPos(40);
  statusBar->SetDlgItemText(IDC_MEAS_TEXT, u"40%");
  eventsTable = std::make_unique<CEventsTable>(HostLenUnit(), &GetAppPassFailThresholds(), &GetAppConfiguration());
  eventsTable->Create(this, CEventsTable::IDD, CBRS_NOALIGN, CEventsTable::IDD);
  eventsTable->Init(this);
  preview = std::make_unique<CPrevDialog>(&plot);
  preview->Create(IDD_PREVIEW, &plot);
  preview->SetOwner(this);
  fbWarning = std::make_unique<GFBDetectMessage>(this);
  fbWarning->SetDetector(&detector);
  fbWarning->Create(IDD_FB_DETECT_MESSAGE, this);
  stylusMenu = std::make_unique<CStilysMenuDlg>(this);
  stylusMenu->Create(CStilysMenuDlg::IDD, this);
  modeIndicator = std::make_unique<CPopModeDialog>(this);
  modeIndicator->Create(CPopModeDialog::IDD, this);
  PlacePanels();
  FillPanels();
  return FALSE;
}

// Stacks the panels upwards from the soft keys and leaves the rest to the plot. With the keys at
// 300, a status bar of 20 and an info bar of 40, the table starts at 237, the status bar at 217
// and the info bar at 177, where the plot ends.
void CPanelsHostDialog::PlacePanels()
{
  CRect plotRect;
  plot.GetWindowRect(&plotRect);
  ScreenToClient(&plotRect);
  CRect keys;
  GetDlgItem(IDC_MENU_CTRL_PLACEHOLDER)->GetWindowRect(&keys);
  ScreenToClient(&keys);
  CRect client;
  GetClientRect(&client);
  CRect info, status;
  infoBar->GetWindowRect(&info);
  statusBar->GetWindowRect(&status);
  const int tableHeight = 62;
  const int bottom = keys.top - 1;
  const int tableTop = bottom - tableHeight;
  const int statusTop = tableTop - status.Height();
  const int infoTop = statusTop - info.Height();
  plot.MoveWindow(0, plotRect.top, client.Width(), infoTop - plotRect.top, TRUE);
  infoBar->MoveWindow(0, infoTop, client.Width(), info.Height(), TRUE);
  statusBar->MoveWindow(0, statusTop, client.Width(), status.Height(), TRUE);
  eventsTable->MoveWindow(0, tableTop, client.Width(), tableHeight, TRUE);
  CRect previewRect;
  preview->GetWindowRect(&previewRect);
  // Taken after the plot has been moved, because the thumbnail is placed against the plot's new
  // right edge.
  CRect plotClient;
  plot.GetClientRect(&plotClient);
  preview->MoveWindow(plotClient.right - previewRect.Width() - 1, 1, previewRect.Width(), previewRect.Height(), TRUE);
  preview->ShowWindow(SW_SHOW);
  // The stylus strip along the plot's bottom, the mode indicator at its left.
  stylusMenu->MoveWindow(client.Width() - 160, infoTop - 36, 160, 34, TRUE);
  CRect mode;
  modeIndicator->GetWindowRect(&mode);
  modeIndicator->MoveWindow(2, plotRect.top + 2, mode.Width(), mode.Height(), TRUE);
}

// Reloads the table, ticks, marks and thumbnail from the active trace and goes back to the first
// event. Without a visible trace the panels keep what they show.
void CPanelsHostDialog::FillPanels()
{
  CRef* ref = ActiveRef(Document());
  if (ref == nullptr)
    return;
  CEventsView& view = ref->GetEventsView();
  eventsTable->RefillEvents(view, *ref->Data);
  plot.ticks->Build(view, *ref->Data);
  plot.marks.Clear();
  for (int i = 0; i < view.GetEventsNum(); ++i) {
    const KeyEventRecord e = view.GetEvent(i);
    auto item = std::make_unique<EventMarkItem>();
    item->kind = EventMarkKind(e.code.c_str(), e.loss);
    item->eventIndex = i;
    // Converts to the plot's window units, so a position of 1.25 becomes 125000; the cast drops
    // any remainder.
    item->position = static_cast<int32_t>(e.position * 100000);
    item->loss = e.loss;
    item->reflectance = e.reflectance;
    plot.marks.AddItem(std::move(item));
  }
  plot.marks.notifyOwner = false;
  plot.marks.SetActiveEvent(-2);
  // Both indices start at 0 together: OnTableSelection compares with the marks' index, while
  // OnEventKey counts on from activeEvent.
  plot.marks.activeIndex = 0;
  activeEvent = 0;
  infoBar->SetCaptions(regime);
  infoBar->UpdateData(FALSE);
  plot.Invalidate();
  DrawPreview();
}

void CPanelsHostDialog::DrawPreview()
{
  CRef* ref = ActiveRef(Document());
  if (ref == nullptr)
    return;
  preview->DrawTrace(ref, nullptr, nullptr);
  CEventsView& view = ref->GetEventsView();
  const int count = view.GetEventsNum();
  if (count >= 2) {
    // The markers need an event and its successor, so the last event uses the pair before it: with
    // five events and event 4 active, they stand at 3 and 4.
    const int a = std::min(activeEvent, count - 2);
    preview->DrawMarkers(static_cast<int>(view.GetEvent(a).position * 100000),
                         static_cast<int>(view.GetEvent(a + 1).position * 100000));
  }
  preview->SetCaption("1550 nm");
}

// Touches the marks alone; the other panels follow in OnActiveEventChanged once the plot receives
// kActiveEventMessage.
void CPanelsHostDialog::SelectEvent(int index) { plot.marks.SetActiveEvent(index); }

// Brings the table, bar and thumbnail to the event the marks report. A negative index is ignored,
// so activeEvent keeps its last value.
void CPanelsHostDialog::OnActiveEventChanged(int index)
{
  if (index < 0)
    return;
  activeEvent = index;
  eventsTable->SelectEvent(index);
  CRef* ref = ActiveRef(Document());
  if (ref == nullptr)
    return;
  CEventsView& view = ref->GetEventsView();
  // The last event has no successor, so the bar then keeps its earlier values. For events at 2.0
  // and 5.5 the length is 3.5, while loss and attenuation come from the later event.
  if (index + 1 < view.GetEventsNum()) {
    // What the plot would put into the bar: B - A between this event and the next.
    const double length = view.GetEvent(index + 1).position - view.GetEvent(index).position;
    infoBar->value1 = FormatDistanceText(*HostLenUnit(), length);
    infoBar->value2 = FormatDecimals(view.GetEvent(index + 1).loss, 3);
    infoBar->value3 = FormatDecimals(view.GetEvent(index + 1).attenuation, 3);
    infoBar->UpdateData(FALSE);
  }
  DrawPreview();
}

void CPanelsHostDialog::OnEventKey(NMHDR*, LRESULT* result)
{
  const int count = plot.marks.GetCount();
  // Wraps round after the last mark: with three marks, 2 is followed by 0. The lower bound keeps a
  // negative activeEvent out of the remainder.
  if (count > 0)
    SelectEvent((std::max(activeEvent, 0) + 1) % count);
  *result = 0;
}

void CPanelsHostDialog::OnRegimeKey(NMHDR*, LRESULT* result)
{
  // Cycles through 0 to 6; UpdateData(FALSE) then copies the bar's members to its controls.
  regime = (regime + 1) % 7;
  infoBar->SetCaptions(regime);
  infoBar->UpdateData(FALSE);
  *result = 0;
}

// Switching back reloads the panels through FillPanels, which also returns the selection to the
// first event.
void CPanelsHostDialog::OnFibreKey(NMHDR*, LRESULT* result)
{
  noFiber = !noFiber;
  if (noFiber)
    eventsTable->ShowNoFiber();
  else
    FillPanels();
  *result = 0;
}

void CPanelsHostDialog::OnExitKey(NMHDR*, LRESULT* result)
{
  EndDialog(IDOK);
  *result = 0;
}

BOOL CPanelsHostDialog::OnArrowKey(ArrowDirection direction)
{
  if (direction == ArrowUp) {
    // Stands for a measurement starting and ending: the bar swaps Start and Stop.
    CCEMorvikReflectDoc& doc = Document();
    doc.measuring = !doc.measuring;
    return TRUE;
  }
  return FALSE;
}

BOOL CPanelsHostDialog::OnKeyDownPreview(UINT key)
{
  switch (key) {
  case 'L':
    preview->ShowLoading();
    return TRUE;
  case 'C':
    preview->DrawCornerIcon();
    return TRUE;
  case 'P':
    DrawPreview();
    return TRUE;
  case 'W':
    SendReading(-25.0);
    return TRUE;
  case 'N':
    SendReading(-70.0);
    return TRUE;
  case 'S':
    ToggleStylusMenu();
    return TRUE;
  default:
    return FALSE;
  }
}

LRESULT CPanelsHostDialog::OnTableSelection(WPARAM, LPARAM)
{
  const int selected = eventsTable->List().GetNextItem(-1, LVNI_SELECTED);
  // Selecting a row from OnActiveEventChanged can bring this message back. Comparing with the
  // marks' index ends that circle, and -1 means that no row is selected.
  if (selected >= 0 && selected != plot.marks.activeIndex)
    SelectEvent(selected);
  return 0;
}

void CPanelsHostDialog::SendReading(double power)
{
  detector.power = power;
  // The handler reads a double straight from this address, so power must stay at the very start of
  // the detector object. SendMessage returns only after the handler has run.
  SendMessage(WM_LIVE_FIBER_READING, reinterpret_cast<WPARAM>(&detector), 0);
}

LRESULT CPanelsHostDialog::OnLiveFiberReading(WPARAM wParam, LPARAM)
{
  // As the main trace view answers the detector: the warning while the level
  // lies above the threshold, centred on the screen, with its bar.
  const double level = *reinterpret_cast<const double*>(wParam);
  // The threshold is kept in thousandths: at -40000 the limit is -40.0, so a reading of -25.0
  // shows the warning and -70.0 hides it.
  if (level > detector.warningThreshold * 0.001) {
    // Focus and position are taken only when the warning appears. Later readings just move the
    // bar, so the remembered focus window is not replaced by one inside the warning.
    if (!fbWarning->IsWindowVisible()) {
      fbWarning->SetFocusWindow(GetFocus());
      CRect rect;
      fbWarning->GetWindowRect(&rect);
      const int x = (::GetSystemMetrics(SM_CXSCREEN) - rect.Width()) / 2;
      const int y = (::GetSystemMetrics(SM_CYSCREEN) - rect.Height()) / 2;
      fbWarning->SetWindowPos(&CWnd::wndTop, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    }
    fbWarning->UpdateProgress(level);
    return 1;
  }
  fbWarning->ShowWindow(SW_HIDE);
  if (CWnd* focus = fbWarning->GetFocusWindow())
    focus->SetFocus();
  // Forgetting the window means that further low readings do not pull the focus back again.
  fbWarning->SetFocusWindow(nullptr);
  return 0;
}

// The strip's visibility decides for both windows, so the mode indicator appears and disappears
// with it.
void CPanelsHostDialog::ToggleStylusMenu()
{
  const bool show = !stylusMenu->IsWindowVisible();
  stylusMenu->ShowWindow(show ? SW_SHOW : SW_HIDE);
  if (show)
    modeIndicator->SetDlgItemText(CPopModeDialog::kTextControl, LoadResourceString(IDS_ACTIVE_MARKER) + CString(u" A"));
  modeIndicator->ShowWindow(show ? SW_SHOW : SW_HIDE);
}
