// The list of stored readings: five rows a page (date, time, wavelength,
// value and reference; the description below), the selected row marked,
// and a strip of statistics over all readings at the bottom.
#pragma once

#include <afxwin.h>

#include <vector>

#include "PMResult.h"

class CStaticResultCtrl : public CWnd {
public:
  static constexpr int kRowsPerPage = 5;
  static constexpr int kStatisticsHeight = 30;
  static constexpr int kScrollBarWidth = 18;

  CStaticResultCtrl();
  ~CStaticResultCtrl() override;

  void Attach(CWnd* placeholder, CScrollBar* scrollBar);
  void SetResults(std::vector<PMResult>* results);
  // Selects the last reading and keeps it visible.
  void Refresh();
  // Keeps the selection inside the list and visible, without repainting.
  void EnsureVisible();

  BOOL OnArrowKey(int direction);
  // True when the tap was on the selected row (the dialog then edits it).
  bool OnStylusDown(CPoint point);
  void OnVScroll(UINT code, UINT position);

  int GetSelected() const { return selected; }
  void SetSelected(int index) { selected = index; }
  int GetTop() const { return top; }
  int RowHeight() const;

protected:
  void OnPaint();
  void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

private:
  size_t Count() const { return results != nullptr ? results->size() : 0; }
  void UpdateScrollBar();
  void DrawMessage(CDC& dc, const CRect& client);
  void DrawRows(CDC& dc, const CRect& client);
  void DrawRow(CDC& dc, const PMResult& result, const CRect& rect, bool isSelected);
  void DrawStatistics(CDC& dc, const CRect& client);

  std::vector<PMResult>* results = nullptr;
  int selected = 0;
  int top = 0;
  int rowsPerPage = kRowsPerPage;
  CFont messageFont;
  CFont rowFont;
  CScrollBar* scrollBar = nullptr;
};
