// The list of the events table: eight fixed columns whose widths follow the
// panel, its own selection and pass/fail colours, and the selection stepping
// along the rows while the stylus is held on the list.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <vector>

class TLenUnit;

struct EventsColumn {
  CString caption;
  double widthFraction;
};

class CEventsTableListCtrl : public CListCtrl {
  DECLARE_DYNAMIC(CEventsTableListCtrl)
public:
  static constexpr UINT_PTR kAutoStepTimerId = 306;
  static constexpr UINT kAutoStepPeriodMs = 600;
  static constexpr int kPassFailColumn = 7;
  static constexpr COLORREF kFailedColour = 0x000033FF;
  static constexpr COLORREF kPassedColour = 0x00009900;

  explicit CEventsTableListCtrl(TLenUnit* lenUnit);

  void AdjustColumnWidths();
  // One step of the held stylus; the direction is shared by every list.
  void AutoStep();
  // The row selected and focused, no other selected, and scrolled into view.
  void SelectRow(int row);
  const std::vector<EventsColumn>& Columns() const { return columnsData; }
  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  void PreSubclassWindow() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
  void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
  void OnTimer(UINT_PTR nIDEvent);
  void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  DECLARE_MESSAGE_MAP()

private:
  TLenUnit* lenUnit;
  CFont headerFont;
  CFont rowFont;
  std::vector<EventsColumn> columnsData;
};

// Column widths: every column but the last its fraction of the width, the
// last what remains (possibly nothing or less).
std::vector<int> ComputeColumnWidths(const std::vector<EventsColumn>& columns, int availableWidth);
// The row the held stylus steps to from the selected one, turning at both
// ends; -1 when the list has fewer than two rows (there is nowhere to go).
int NextAutoStepRow(int selected, int count, bool& upward);
