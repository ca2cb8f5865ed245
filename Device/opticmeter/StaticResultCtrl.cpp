/*
 * Draws the readings as a scrolling list of two-line rows above a strip of statistics, and handles
 * selection by key and tap. The control borrows both the vector and the scroll bar from its owner,
 * so Attach and SetResults have to run before it can show anything. Keys and new readings move the
 * selection and let EnsureVisible adjust the first visible row, while the scroll bar moves that
 * row alone. Painting reads this shared state anew each time, so a change needs only an
 * Invalidate.
 */
#include "StaticResultCtrl.h"

#include <algorithm>

#include "ResultStatistics.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/StringUtils.h"

namespace {

constexpr const char* kAssertSource = "StaticResultCtrl.cpp";
constexpr int kTextGap = 2;

// Draws the text at x and returns where the next one starts.
int DrawAt(CDC& dc, const CString& text, int x, int y)
{
  dc.TextOut(x, y, text);
  return x + dc.GetTextExtent(text).cx + kTextGap;
}

}  // namespace

BEGIN_MESSAGE_MAP(CStaticResultCtrl, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CStaticResultCtrl::CStaticResultCtrl()
{
  CreateCommonFont(messageFont, 22, 900);
  CreateTahomaFont(rowFont, 14, 400);
}

CStaticResultCtrl::~CStaticResultCtrl()
{
  // The window came from the dialog's template, so it is handed back its own procedure before this
  // object disappears.
  if (GetSafeHwnd() != nullptr)
    UnsubclassWindow();
}

void CStaticResultCtrl::Attach(CWnd* placeholder, CScrollBar* bar)
{
  FATAL_ASSERT(placeholder);
  SubclassWindow(placeholder->GetSafeHwnd());
  // Without SS_NOTIFY a static control lets mouse clicks pass through to its parent, and rows
  // could not be tapped.
  ModifyStyle(0, SS_NOTIFY);
  scrollBar = bar;
}

void CStaticResultCtrl::SetResults(std::vector<PMResult>* shown)
{
  results = shown;
  UpdateScrollBar();
}

void CStaticResultCtrl::Refresh()
{
  // Selects the newest reading; for an empty list this is -1, which EnsureVisible raises to 0.
  selected = static_cast<int>(Count()) - 1;
  UpdateScrollBar();
  EnsureVisible();
  Invalidate();
}

void CStaticResultCtrl::UpdateScrollBar()
{
  if (scrollBar == nullptr || scrollBar->GetSafeHwnd() == nullptr || GetSafeHwnd() == nullptr)
    return;
  const int n = static_cast<int>(Count());
  if (n > rowsPerPage) {
    CRect rect;
    GetWindowRect(&rect);
    GetParent()->ScreenToClient(&rect);
    scrollBar->MoveWindow(rect.right - kScrollBarWidth, rect.top, kScrollBarWidth, rect.Height() - kStatisticsHeight,
                          TRUE);
    // The upper end is one more than the last valid first row. With 20 readings and, say, 8 rows a
    // page the range is 0 to 13, and OnVScroll stops at 12, where rows 12 to 19 fill the page.
    scrollBar->SetScrollRange(0, n - rowsPerPage + 1, TRUE);
    scrollBar->ShowWindow(SW_SHOW);
  } else {
    scrollBar->ShowWindow(SW_HIDE);
  }
}

void CStaticResultCtrl::EnsureVisible()
{
  const int n = static_cast<int>(Count());
  selected = std::max(std::min(selected, n - 1), 0);
  // Keeps one more row in view below the selection. With 8 rows a page, top 0 and row 7 selected,
  // top becomes 1 and row 8 shows beneath it. The next test takes this back at the end of the
  // list, where there is no further row.
  if (selected > top + rowsPerPage - 2)
    top = selected - rowsPerPage + 2;
  if (top + rowsPerPage > n)
    top = n - rowsPerPage;
  if (top + 1 > selected)
    top = selected - 1;
  // Must come last: a list shorter than a page, or a selection on row 0, has made top negative by
  // now.
  if (top < 0)
    top = 0;
  if (scrollBar != nullptr && scrollBar->GetSafeHwnd() != nullptr && scrollBar->GetScrollPos() != top)
    scrollBar->SetScrollPos(top, TRUE);
}

BOOL CStaticResultCtrl::OnArrowKey(int direction)
{
  if (results == nullptr)
    return FALSE;
  constexpr int kUp = 1, kDown = 3;
  if (direction != kUp && direction != kDown)
    return FALSE;
  selected += direction == kUp ? -1 : 1;
  const int n = static_cast<int>(Count());
  // The selection stops at either end and does not wrap; an empty list gives 0.
  selected = std::max(0, std::min(selected, n - 1));
  Invalidate(TRUE);
  EnsureVisible();
  return TRUE;
}

int CStaticResultCtrl::RowHeight() const
{
  CRect client;
  GetClientRect(&client);
  // DrawRows repeats this calculation. The two must agree, or a tap selects another row than the
  // one under it.
  return (client.Height() - kStatisticsHeight) / rowsPerPage;
}

bool CStaticResultCtrl::OnStylusDown(CPoint point)
{
  // The rows as drawn: the statistics strip is no row.
  const int height = RowHeight();
  if (height <= 0 || point.y < 0)
    return false;
  // With top 3, rows 30 pixels high and a tap at y 70, the row is 3 + 2 = 5. The test below also
  // refuses the pixels left over by the division.
  const int tapped = top + point.y / height;
  if (tapped >= static_cast<int>(Count()) || point.y >= height * rowsPerPage)
    return false;
  // A tap on the row already selected returns true, which OnLButtonDown passes to the parent as
  // the Space key, the key for editing a description. A first tap only selects.
  if (tapped == selected)
    return true;
  selected = tapped;
  Invalidate();
  return false;
}

void CStaticResultCtrl::OnLButtonDown(UINT, CPoint point)
{
  if (OnStylusDown(point))
    GetParent()->PostMessage(WM_KEYDOWN, VK_SPACE, 0);
}

void CStaticResultCtrl::OnVScroll(UINT code, UINT position)
{
  if (scrollBar == nullptr)
    return;
  int minimum = 0, maximum = 0;
  scrollBar->GetScrollRange(&minimum, &maximum);
  const int wanted = static_cast<int>(position);
  int next = top;
  bool setPosition = true;
  switch (code) {
  // Page steps move by a single row, just like line steps.
  case SB_LINEUP:
  case SB_PAGEUP:
    if (top - 1 < minimum)
      return;
    next = top - 1;
    break;
  case SB_LINEDOWN:
  case SB_PAGEDOWN:
    if (top + 1 >= maximum)
      return;
    next = top + 1;
    break;
  case SB_THUMBPOSITION:
    if (wanted < minimum || wanted > maximum - 1)
      return;
    next = wanted;
    break;
  case SB_THUMBTRACK:
    if (wanted < minimum || wanted > maximum - 1 || wanted == top)
      return;
    next = wanted;
    // While the thumb is dragged the bar is left to follow the finger; its position is set when
    // the drag ends with SB_THUMBPOSITION.
    setPosition = false;
    break;
  default:
    return;
  }
  top = next;
  if (setPosition)
    scrollBar->SetScrollPos(top, TRUE);
  Invalidate();
}

void CStaticResultCtrl::OnPaint()
{
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.Rectangle(&client);
  // Deleting a row only repaints the list, so the bar's range and visibility catch up with the new
  // count here.
  UpdateScrollBar();
  if (Count() == 0) {
    DrawMessage(dc, client);
    return;
  }
  DrawRows(dc, client);
  DrawStatistics(dc, client);
}

void CStaticResultCtrl::DrawMessage(CDC& dc, const CRect& client)
{
  CFont* old = dc.SelectObject(&messageFont);
  const CString text = u"Not Results";
  CRect measured = client;
  // The first call only measures. A text 80 wide in a client area 200 wide is then moved 60 to the
  // right.
  FATAL_ASSERT_TEXT(dc.DrawText(text, &measured, DT_CALCRECT) != 0, "DrawText(dc, text, &rect, DT_CALCRECT)");
  CRect centred(0, 0, measured.Width(), measured.Height());
  centred.OffsetRect(client.left + (client.Width() - measured.Width()) / 2,
                     client.top + (client.Height() - measured.Height()) / 2);
  dc.SetBkColor(RGB(255, 255, 255));
  FATAL_ASSERT_TEXT(dc.DrawText(text, &centred, DT_CENTER) != 0, "DrawText(dc, text, &rect, DT_CENTER)");
  dc.SelectObject(old);
}

void CStaticResultCtrl::DrawRows(CDC& dc, const CRect& client)
{
  const int height = (client.Height() - kStatisticsHeight) / rowsPerPage;
  const int n = static_cast<int>(Count());
  for (int i = top; i < n && (i - top) < rowsPerPage; ++i) {
    const CRect row(0, (i - top) * height, client.Width(), (i - top) * height + height);
    DrawRow(dc, (*results)[static_cast<size_t>(i)], row, i == selected);
  }
}

void CStaticResultCtrl::DrawRow(CDC& dc, const PMResult& result, const CRect& rect, bool isSelected)
{
  CFont* old = dc.SelectObject(&rowFont);
  dc.SetBkMode(TRANSPARENT);
  CBrush brush(::GetSysColor(isSelected ? 14 : 15));
  CBrush* oldBrush = dc.SelectObject(&brush);
  dc.Rectangle(&rect);
  // The old brush goes back before the local one is destroyed, since GDI does not delete an object
  // that is still selected.
  dc.SelectObject(oldBrush);
  dc.SetTextColor(RGB(0, 0, 0));
  int x = rect.left + kTextGap;
  const int y = rect.top + 1;
  x = DrawAt(dc, FormatString(u"%d-%d-%d", result.time.year, result.time.month, result.time.day), x, y);
  x = DrawAt(dc, FormatString(u" %02d:%02d", result.time.hour, result.time.minute), x, y);
  DrawAt(dc, ResultReadingText(result), x, y);
  // The height of one digit gives the line step that puts the description under the reading.
  const int lineHeight = dc.GetTextExtent(u"0").cy;
  DrawAt(dc, FormatString(u"%s", result.description.GetString()), rect.left + kTextGap, y + lineHeight);
  dc.SelectObject(old);
}

void CStaticResultCtrl::DrawStatistics(CDC& dc, const CRect& client)
{
  const ResultStatistics statistics = ComputeStatistics(*results);
  CFont* old = dc.SelectObject(&rowFont);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(0, 0, 0));
  CBrush brush(::GetSysColor(15));
  CBrush* oldBrush = dc.SelectObject(&brush);
  const int stripTop = client.bottom - kStatisticsHeight;
  dc.Rectangle(client.left, stripTop, client.right, client.bottom);
  // Division can leave up to two pixels at the right, 1 for a width of 100; the full-width
  // rectangle drawn before has already filled them.
  const int boxWidth = client.Width() / 3;
  const CString texts[3] = {
      FormatString(u"Min: %.3f", static_cast<double>(statistics.minimum)),
      FormatString(u"Max: %.3f", static_cast<double>(statistics.maximum)),
      // The label says average: the box shows the mean.
      FormatString(u"Avr: %.3f", static_cast<double>(statistics.mean)),
  };
  for (int i = 0; i < 3; ++i) {
    dc.Rectangle(client.left + i * boxWidth, stripTop, client.left + (i + 1) * boxWidth, client.bottom);
    dc.TextOut(client.left + i * boxWidth + kTextGap, stripTop + kTextGap, texts[i]);
  }
  dc.SelectObject(oldBrush);
  dc.SelectObject(old);
}
