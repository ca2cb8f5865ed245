/*
 * Shows the events of a trace in a docked panel, with a message for a missing fibre and a closing
 * cross. FillEvents writes a row for each event with its measured values and running total, and
 * stores the pass or fail result as the row's item data, from which the list takes a cell's
 * colour. It does not clear old rows, so a refill goes through ClearEvents first. Init has to
 * attach the child controls before the table is filled. Mouse releases and paints are passed on to
 * the owner window as messages.
 */
#include "traceview/EventsTable.h"

#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/EventsView.h"
#include "appcore/PassFailThresholdsContainer.h"
#include "appcore/ThresholdsFactory.h"
#include "appcore/TraceViewResources.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "traceview/DistanceText.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {
constexpr const char* kAssertSource = "EventsTable";
constexpr int kDecimals = 3;
const CString kBlank(u" ");
}  // namespace

IMPLEMENT_DYNAMIC(CEventsTable, CDialogBar)

BEGIN_MESSAGE_MAP(CEventsTable, CDialogBar)
ON_WM_PAINT()
ON_WM_WINDOWPOSCHANGED()
ON_WM_CTLCOLOR()
ON_WM_SIZE()
END_MESSAGE_MAP()

CEventsTable::CEventsTable(TLenUnit* lenUnit, const PassFailThresholdsContainer* thresholdsContainer,
                           const CCEMorvikReflectConfig* config)
    : eventsTableListCtrl(lenUnit), thresholdsContainer(thresholdsContainer), config(config), lenUnit(lenUnit)
{}

BOOL CEventsTable::Init(CWnd* ownerWindow)
{
  FATAL_ASSERT(eventsTableListCtrl.SubclassDlgItem(IDC_EVENTS_LIST, this));
  FATAL_ASSERT(noFiberStatic.SubclassDlgItem(IDC_NO_FIBER, this));
  FATAL_ASSERT(closeEvTbl.SubclassDlgItem(IDC_EXIT, this));
  // Without SS_NOTIFY a static control lets the mouse through to its parent, and the cross would
  // receive no click.
  closeEvTbl.ModifyStyle(0, SS_BITMAP | SS_NOTIFY | SS_CENTERIMAGE);
  closeEvTbl.SetBitmapId(IDB_CLOSE_CROSS);
  // The cross is shown for touch devices; a missing configuration counts as no touch.
  const bool touch = config != nullptr && config->IsTouchPresent();
  closeEvTbl.ShowWindow(touch ? SW_SHOW : SW_HIDE);
  // The font is a member because a window keeps using the handle given to SetFont and does not
  // copy it.
  CreateCommonFont(messageFont, 16, 400);
  noFiberStatic.SetFont(&messageFont);
  owner = ownerWindow;
  noFiberStatic.SetWindowText(LoadResourceString(IDS_NO_FIBER));
  Layout();
  return TRUE;
}

bool CEventsTable::IsEventPassed(const KeyEventRecord& event, const TSorData& data, int mode, double loss) const
{
  // The first event passes whatever its values, and so does any event when there are no
  // thresholds.
  if (mode == EventFirst || thresholdsContainer == nullptr || thresholdsContainer->GetThresholdsNum() == 0)
    return true;
  FATAL_ASSERT(data.GeneralParameters);
  // One rule with the failed-events view: without a set of the active name
  // nothing fails.
  const EventThresholds limits = ThresholdsFactory(*config, *thresholdsContainer).MakeThresholds(data);
  // The limits are inclusive: with a loss limit of 0.5, a loss of 0.5 passes and 0.501 fails. With
  // a reflectance limit of -40, a value of -48.3 passes and -35 fails.
  const bool okAttenuation = limits.attenuation >= event.attenuation;
  const bool okLoss = limits.loss >= loss;
  // Above -1 dB no reflection was measured.
  const bool okReflectance = event.reflectance > -1.0 || limits.reflectance >= event.reflectance;
  // A terminal event is judged by its reflectance alone.
  if (mode == EventEnd)
    return okReflectance;
  return okAttenuation && okLoss && okReflectance;
}

void CEventsTable::FillEvents(CEventsView& eventsView, const TSorData& data)
{
  HideNoFiber();
  // CT is in thousandths, so 200 gives 0.2. Without these parameters the limit is 0 and every
  // positive attenuation gets a star.
  const double ctLimit = data.ZRVParameters ? data.ZRVParameters->CT * 0.001 : 0.0;
  double running = 0.0;
  const int count = eventsView.GetEventsNum();
  // Read only from the second row on, when it holds the event before.
  KeyEventRecord previous;
  for (int i = 0; i < count; ++i) {
    const KeyEventRecord e = eventsView.GetEvent(i);
    // An empty code is neither non-reflective nor saturated, so its row shows "R" and a plain
    // reflectance.
    const bool nonReflective = !e.code.empty() && e.code[0] == '0';
    const bool saturated = !e.code.empty() && e.code[0] == '2';
    CString index;
    index.Format(u"%d ", i);
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_STATE;
    item.iItem = i;
    // InsertItem only reads the text; the cast is needed because LVITEM uses the same pointer for
    // reading text back.
    item.pszText = const_cast<LPTSTR>(static_cast<LPCTSTR>(index));
    item.state = LVIS_SELECTED;
    item.stateMask = LVIS_SELECTED;
    eventsTableListCtrl.InsertItem(&item);
    eventsTableListCtrl.SetItemText(i, 1, nonReflective ? u"S" : u"R");
    eventsTableListCtrl.SetItemText(i, 2, FormatDistanceText(*lenUnit, e.position));
    // Non-reflective events show a blank here, and saturated ones get a ">" before the number.
    eventsTableListCtrl.SetItemText(
        i, 3,
        nonReflective ? kBlank : (saturated ? CString(u">") : CString()) + FormatDecimals(e.reflectance, kDecimals));
    if (i == 0) {
      for (int column : {4, 5, 6})
        eventsTableListCtrl.SetItemText(i, column, kBlank);
    } else {
      eventsTableListCtrl.SetItemText(i, 4, i == count - 1 ? kBlank : FormatDecimals(e.loss, kDecimals));
      // The comparison and the sum below use the stored value per kilometre; only the shown number
      // is converted to the chosen unit.
      const CString mark = e.attenuation > ctLimit ? CString(u"*") : CString();
      eventsTableListCtrl.SetItemText(i, 5,
                                      mark + FormatDecimals(lenUnit->AttenuationToUnit(e.attenuation), kDecimals));
      // Sections up to this event and the losses of the events between the
      // first and the previous one.
      const double r = (e.position - previous.position) * e.attenuation + running;
      eventsTableListCtrl.SetItemText(i, 6, FormatDecimals(r, kDecimals));
      running = r + e.loss;
    }
    // Position comes before code: the first event is EventFirst even if its code is terminal.
    const int mode = i == 0 ? EventFirst : (IsTerminalEventCode(e.code.c_str()) ? EventEnd : EventInner);
    eventsTableListCtrl.SetItemData(i, IsEventPassed(e, data, mode, e.loss) ? 0 : 1);
    previous = e;
  }
  // Rows are inserted with the selected state, so the selection has to be settled at the end.
  if (count > 0)
    eventsTableListCtrl.SelectRow(0);
  UpdateData(FALSE);
}

void CEventsTable::RefillEvents(CEventsView& eventsView, const TSorData& data)
{
  ClearEvents();
  FillEvents(eventsView, data);
}

void CEventsTable::ClearEvents()
{
  if (eventsTableListCtrl.GetItemCount() > 0)
    eventsTableListCtrl.DeleteAllItems();
}

void CEventsTable::ShowNoFiber()
{
  eventsTableListCtrl.DeleteAllItems();
  // Raises the message above the list without moving or resizing it. FillEvents hides it again.
  noFiberStatic.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  noFiberStatic.ShowWindow(SW_SHOW);
}

void CEventsTable::HideNoFiber()
{
  if (noFiberStatic.m_hWnd != nullptr)
    noFiberStatic.ShowWindow(SW_HIDE);
}

// An empty table ignores the call; otherwise an index outside the rows is fatal.
void CEventsTable::SelectEvent(int eventIndex)
{
  if (eventsTableListCtrl.GetItemCount() == 0)
    return;
  FATAL_ASSERT(eventIndex >= 0);
  FATAL_ASSERT(eventIndex < GetEventsNum());
  eventsTableListCtrl.SelectRow(eventIndex);
}

void CEventsTable::Layout()
{
  // Size changes can arrive before Init has attached the list.
  if (eventsTableListCtrl.m_hWnd == nullptr)
    return;
  CRect client;
  GetClientRect(&client);
  // The scroll bar lies outside the visible panel.
  client.right += ::GetSystemMetrics(SM_CXVSCROLL);
  eventsTableListCtrl.MoveWindow(&client, TRUE);
  if (closeEvTbl.m_hWnd != nullptr) {
    // Measured again because client was widened above, which would push the cross out of view.
    CRect panel;
    GetClientRect(&panel);
    // In a panel 300 wide the cross covers 281 to 297, leaving 3 pixels at the right.
    closeEvTbl.MoveWindow(panel.Width() - 19, 2, 16, 16, TRUE);
    closeEvTbl.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
}

BOOL CEventsTable::PreTranslateMessage(MSG* pMsg)
{
  // A click on the cross reaches the owner as the Escape key and goes no further.
  if (pMsg->message == WM_LBUTTONUP && closeEvTbl.m_hWnd != nullptr && pMsg->hwnd == closeEvTbl.m_hWnd) {
    if (owner != nullptr)
      owner->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    return TRUE;
  }
  const BOOL result = CDialogBar::PreTranslateMessage(pMsg);
  // This also catches the release that the list posts to its parent from OnClick, so the owner
  // learns of a new selection.
  if (pMsg->message == WM_LBUTTONUP && owner != nullptr && owner->m_hWnd != nullptr)
    owner->SendMessage(kSelectionMessage, 0, 0);
  return result;
}

LRESULT CEventsTable::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == kDescendantsMessage) {
    // Reaches child windows at every depth.
    SendMessageToDescendants(message, wParam, lParam, TRUE, FALSE);
    return 0;
  }
  return CDialogBar::WindowProc(message, wParam, lParam);
}

void CEventsTable::OnPaint()
{
  // The default painting also validates the window; without it Windows would keep sending
  // WM_PAINT.
  Default();
  if (owner != nullptr && owner->m_hWnd != nullptr)
    owner->SendMessage(WM_PAINT, 0, 0);
}

void CEventsTable::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
  CDialogBar::OnWindowPosChanged(lpwndpos);
  // A pure move leaves the layout as it is.
  if ((lpwndpos->flags & SWP_NOSIZE) == 0)
    Layout();
}

HBRUSH CEventsTable::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
  if (pWnd != nullptr && pWnd->GetDlgCtrlID() == IDC_NO_FIBER) {
    // Text background and brush must match, or the message would stand on a patch of another
    // colour.
    pDC->SetBkColor(0x00FFFFFF);
    return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  }
  return CDialogBar::OnCtlColor(pDC, pWnd, nCtlColor);
}
