// A reflectometer screen that shows the trace plot with its scroll bars,
// markers info bar, events table and preview, and stands in for the trace
// view window towards it: keys go to the plot, its soft-key and hint
// requests are kept.
#pragma once

#include <memory>

#include "appcore/ReflectDialog.h"
#include "traceview/EventsTable.h"
#include "traceview/MarkersInfoBar.h"
#include "traceview/MeasStatusBar.h"
#include "traceview/PrevDialog.h"
#include "traceview/TracePlotCtrl.h"
#include "traceview/TracePlotHost.h"

class CPlotHostDialog : public CReflectDialog, public CTracePlotHost {
public:
  explicit CPlotHostDialog(CCEMorvikReflectDoc& document);
  ~CPlotHostDialog() override;

  bool IsMainTraceView() const override { return true; }

  CWnd* GetHostWindow() override { return this; }
  bool IsEventsTableShown() override;
  void ShowEventsTable(bool show) override;
  void SetRegimeKeyState(bool) override {}
  void SetTableKeysState(bool) override {}
  void ClearTableKeysState() override {}
  void SetNextTraceKeyState(bool) override {}
  void ShowScrollHint() override {}
  void ShowZoomHint() override {}
  void ShowZoomKeysHint() override {}
  bool IsMoveEventDialogShown() override { return false; }
  void FocusMoveEventDialog() override {}
  void MoveEventDialogRefreshDistance(const double[5]) override {}
  void MoveEventDialogShowActiveMarker(int) override {}
  void SetMarkersActivityText(const CString& text) override { activityText = text; }
  void ShowStylusMenu(bool) override {}
  CSize GetStylusMenuSize() override { return CSize(0, 0); }

protected:
  BOOL OnInitDialog() override;
  MenuKeys CreateMenuKeys() override;
  BOOL OnArrowKey(ArrowDirection direction) override;
  BOOL OnKeyUp(UINT key) override;
  BOOL OnEnterKey() override;
  BOOL OnSpaceKey() override;
  BOOL OnEscapeKey() override;
  void OnRegimeKey(NMHDR*, LRESULT* result);
  void OnZoomKey(NMHDR*, LRESULT* result);
  void OnTableKey(NMHDR*, LRESULT* result);
  void OnExitKey(NMHDR*, LRESULT* result);
  LRESULT OnTableSelection(WPARAM, LPARAM);
  void OnHScroll(UINT code, UINT position, CScrollBar* bar);
  void OnVScroll(UINT code, UINT position, CScrollBar* bar);
  DECLARE_MESSAGE_MAP()

private:
  void ArrangeChildren();

  std::unique_ptr<CEventsTable> eventsTable;
  std::unique_ptr<CMarkersInfoBar> infoBar;
  std::unique_ptr<CMeasStatusBar> statusBar;
  std::unique_ptr<CPrevDialog> preview;
  CScrollBar hScrollBar;
  CScrollBar vScrollBar;
  std::unique_ptr<CTracePlotCtrl> plot;
  CString activityText;
  // The bar's own height, kept while the events table takes its place.
  int infoBarHeight = 0;
  // The pop-up and the move dialog belong to the trace view window; the
  // plot reaches them through this host only.
  int absentWindow = 0;
};
