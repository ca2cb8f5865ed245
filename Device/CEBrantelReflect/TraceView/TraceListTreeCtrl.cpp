/*
 * Paints the selected tree item in the system highlight colours and, while a leaf is selected,
 * steps the horizontal scroll left by a quarter of the client width.
 */
#include "traceview/TraceListTreeCtrl.h"

#include "win/user.h"

// Wraps from the minimum to the maximum, so repeated calls go round. With a width of 200 and a
// range of 0 to 300, position 120 goes to 70, 20, 0 and then 300.
int StepScrollLeftTarget(int position, int minimum, int maximum, int clientWidth)
{
  const int quarter = clientWidth / 4;
  if (position == minimum)
    return maximum;
  if (quarter < position)
    return position - quarter;
  return 0;
}

IMPLEMENT_DYNAMIC(CTraceListTreeCtrl, CTreeCtrl)

BEGIN_MESSAGE_MAP(CTraceListTreeCtrl, CTreeCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CTraceListTreeCtrl::OnCustomDraw)
END_MESSAGE_MAP()

void CTraceListTreeCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
  auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(pNMHDR);
  switch (draw->nmcd.dwDrawStage) {
  // Without this answer the control sends no item stage, and the colours below would not be set.
  case CDDS_PREPAINT:
    *pResult = CDRF_NOTIFYITEMDRAW;
    break;
  case CDDS_ITEMPREPAINT:
    // Highlighted whether or not the tree has the focus.
    if (reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec) == GetSelectedItem()) {
      draw->clrText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
      draw->clrTextBk = ::GetSysColor(COLOR_HIGHLIGHT);
    }
    *pResult = CDRF_DODEFAULT;
    break;
  default:
    break;
  }
}

void CTraceListTreeCtrl::StepScrollLeft()
{
  HTREEITEM selected = GetSelectedItem();
  // On a folder Left belongs to collapsing.
  if (selected == nullptr || ItemHasChildren(selected))
    return;
  const int position = GetScrollPos(SB_HORZ);
  int minimum = 0;
  int maximum = 0;
  GetScrollRange(SB_HORZ, &minimum, &maximum);
  CRect client;
  GetClientRect(&client);
  const int target = StepScrollLeftTarget(position, minimum, maximum, client.Width());
  SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, target), 0);
}
