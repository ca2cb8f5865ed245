/*
 * Provides the event list itself: columns sized as fractions of the control's width, its own
 * painting of selection and pass or fail colour, and stepping through rows while the mouse button
 * is held. The constructor prepares the columns, and they are inserted once the control has a
 * window. A button press starts a timer whose ticks move the selection one row at a time, turning
 * round at either end, until the release or click stops it. The colour comes from each row's item
 * data, where zero means passed.
 */
#include "traceview/EventsTableListCtrl.h"

#include "appcore/TraceViewResources.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/StringUtils.h"
#include "devui/UnicodeUtils.h"
#include "sor/TLenUnit.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {
constexpr const char* kAssertSource = "EventsTableListCtrl";

// Upward at program start, kept between presses and shared by all lists.
bool autoStepUpward = true;
}  // namespace

// Widths are rounded down, and the last column takes what remains, whatever its own fraction, so
// the sum is exact. Fractions of 0.25, 0.25 and 0.5 of 250 pixels give 62, 62 and 126.
std::vector<int> ComputeColumnWidths(const std::vector<EventsColumn>& columns, int availableWidth)
{
  std::vector<int> widths;
  int consumed = 0;
  for (size_t i = 0; i + 1 < columns.size(); ++i) {
    widths.push_back(static_cast<int>(columns[i].widthFraction * availableWidth));
    consumed += widths.back();
  }
  if (!columns.empty())
    widths.push_back(availableWidth - consumed);
  return widths;
}

// Returns the next row and turns upward round at the ends, or returns -1 when there are fewer than
// two rows. With four rows, going up from row 0 gives row 1 and going down from row 3 gives row 2.
// With nothing selected (-1), going down gives row 0 and going up gives row 1.
int NextAutoStepRow(int selected, int count, bool& upward)
{
  if (count < 2)
    return -1;
  int next = upward ? selected - 1 : selected + 1;
  if (next < 0) {
    upward = false;
    next = 1;
  } else if (next > count - 1) {
    upward = true;
    next = count - 2;
  }
  return next;
}

IMPLEMENT_DYNAMIC(CEventsTableListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CEventsTableListCtrl, CListCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CEventsTableListCtrl::OnCustomDraw)
ON_NOTIFY_REFLECT(NM_CLICK, &CEventsTableListCtrl::OnClick)
ON_WM_TIMER()
ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

CEventsTableListCtrl::CEventsTableListCtrl(TLenUnit* lenUnit) : lenUnit(lenUnit)
{
  // The unit's name is read once, here; without a unit the captions simply lack it.
  const CString unit = lenUnit != nullptr ? CString(Utf8ToWideString(lenUnit->GetCurrentName()).c_str()) : CString();
  // The reflectance takes two hundredths from the type's column: at 0.15
  // of the screen's width a saturated one (">-48.259") was always cut,
  // while "S" or "R" needs far less than 0.08.
  columnsData = {
      {LoadResourceString(IDS_COLUMN_INDEX), 0.08},
      {CString(u" "), 0.06},
      {unit, 0.18},
      {LoadResourceString(IDS_COLUMN_REFLECTANCE), 0.17},
      {LoadResourceString(IDS_COLUMN_LOSS), 0.14},
      {LoadResourceString(IDS_COLUMN_ATTENUATION) + unit, 0.15},
      {LoadResourceString(IDS_COLUMN_SUM), 0.17},
      {CString(), 0.05},
  };
}

void CEventsTableListCtrl::PreSubclassWindow()
{
  CListCtrl::PreSubclassWindow();
  // Both fonts are members, since the windows go on using their handles.
  CreateTahomaFont(headerFont, 11, 700);
  CreateTahomaFont(rowFont, 11, 400);
  SetFont(&rowFont);
  CHeaderCtrl* headerCtrl = GetHeaderCtrl();
  FATAL_ASSERT(headerCtrl);
  headerCtrl->SetFont(&headerFont);
  for (size_t i = 0; i < columnsData.size(); ++i)
    InsertColumn(static_cast<int>(i), columnsData[i].caption, LVCFMT_CENTER, 0, static_cast<int>(i));
  // The columns must be inserted by now, as setting the width of a missing column fails and that
  // is fatal.
  AdjustColumnWidths();
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
}

void CEventsTableListCtrl::AdjustColumnWidths()
{
  FATAL_ASSERT(columnsData.size() > 0);
  CRect window;
  GetWindowRect(&window);
  // Leaves room for the vertical scroll bar, by which the panel makes the list wider than itself,
  // and two more pixels.
  const int clientWidth = window.Width() - ::GetSystemMetrics(SM_CXVSCROLL) - 2;
  const std::vector<int> widths = ComputeColumnWidths(columnsData, clientWidth);
  const int lastColumnIndex = static_cast<int>(widths.size()) - 1;
  for (int columnIndex = 0; columnIndex < lastColumnIndex; ++columnIndex) {
    const int currColumnWidth = widths[static_cast<size_t>(columnIndex)];
    FATAL_ASSERT(SetColumnWidth(columnIndex, currColumnWidth));
  }
  const int widthConsumed = clientWidth - widths.back();
  FATAL_ASSERT(SetColumnWidth(lastColumnIndex, clientWidth - widthConsumed));
}

BOOL CEventsTableListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  // The header is a child of the list, so its notifications arrive here.
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  switch (header->code) {
  case HDN_BEGINTRACKW:
    // The user cannot drag a divider ...
    *pResult = 1;
    return TRUE;
  case HDN_DIVIDERDBLCLICKW:
    // ... nor fit a column to its contents.
    *pResult = 0;
    return TRUE;
  default:
    return CListCtrl::OnNotify(wParam, lParam, pResult);
  }
}

void CEventsTableListCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
  auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
  const int row = static_cast<int>(draw->nmcd.dwItemSpec);
  // Each stage has to ask for the next: the list first requests item notifications, then subitem
  // and post-paint ones. Without these flags the later cases would not be reached.
  switch (draw->nmcd.dwDrawStage) {
  case CDDS_PREPAINT:
    *pResult = CDRF_NOTIFYITEMDRAW;
    return;
  case CDDS_ITEMPREPAINT:
    // The list paints no selection of its own.
    draw->nmcd.uItemState = CDIS_DEFAULT;
    *pResult = CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    return;
  case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
    draw->nmcd.uItemState = CDIS_DEFAULT;
    if (row == GetNextItem(-1, LVNI_SELECTED)) {
      draw->clrText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
      draw->clrTextBk = ::GetSysColor(COLOR_HIGHLIGHT);
    } else {
      draw->clrText = ::GetSysColor(COLOR_WINDOWTEXT);
      draw->clrTextBk = ::GetSysColor(COLOR_WINDOW);
    }
    // Comes after the selection colours, so this cell keeps its pass or fail background even in
    // the selected row.
    if (draw->iSubItem == kPassFailColumn)
      draw->clrTextBk = GetItemData(row) != 0 ? kFailedColour : kPassedColour;
    *pResult = CDRF_DODEFAULT;
    return;
  }
  case CDDS_ITEMPOSTPAINT: {
    // A line between the rows.
    CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    ::DrawEdge(draw->nmcd.hdc, &bounds, EDGE_SUNKEN, BF_BOTTOM);
    *pResult = CDRF_DODEFAULT;
    return;
  }
  default:
    *pResult = CDRF_DODEFAULT;
    return;
  }
}

void CEventsTableListCtrl::OnClick(NMHDR*, LRESULT* pResult)
{
  // The list control can consume the button release in its own mouse tracking, so
  // PreTranslateMessage may not see it. The timer is therefore stopped here too, and the panel is
  // sent a release of its own.
  KillTimer(kAutoStepTimerId);
  if (CWnd* panel = GetParent())
    panel->PostMessage(WM_LBUTTONUP, 0, 0);
  *pResult = 0;
}

BOOL CEventsTableListCtrl::PreTranslateMessage(MSG* pMsg)
{
  // Presses on the header have another window handle and start no stepping.
  if (pMsg->hwnd == m_hWnd) {
    if (pMsg->message == WM_LBUTTONDOWN)
      SetTimer(kAutoStepTimerId, kAutoStepPeriodMs, nullptr);
    else if (pMsg->message == WM_LBUTTONUP)
      KillTimer(kAutoStepTimerId);
  }
  return CListCtrl::PreTranslateMessage(pMsg);
}

void CEventsTableListCtrl::AutoStep()
{
  // The direction is updated in place, so the next press goes on the same way.
  const int next = NextAutoStepRow(GetNextItem(-1, LVNI_SELECTED), GetItemCount(), autoStepUpward);
  if (next >= 0)
    SelectRow(next);
}

void CEventsTableListCtrl::SelectRow(int row)
{
  // Every row loses the selection first: a single-selection list keeps one.
  SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // FALSE makes a partly visible row scroll fully into view.
  EnsureVisible(row, FALSE);
}

void CEventsTableListCtrl::OnTimer(UINT_PTR nIDEvent)
{
  if (nIDEvent == kAutoStepTimerId)
    AutoStep();
  else
    CListCtrl::OnTimer(nIDEvent);
}

void CEventsTableListCtrl::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
  CListCtrl::OnWindowPosChanged(lpwndpos);
  // Without a header there are no columns to fit yet, and a pure move changes no widths.
  if ((lpwndpos->flags & SWP_NOSIZE) == 0 && GetHeaderCtrl() != nullptr)
    AdjustColumnWidths();
}
