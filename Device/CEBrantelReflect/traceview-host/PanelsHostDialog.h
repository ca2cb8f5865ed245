// A reflectometer screen that stands the trace view's panels side by side
// on the instrument's screen: a plot strip with the event ticks and icons
// and the preview in its corner, the markers info bar, the measurement
// status bar and the events table, with the main-menu bar and fast menu;
// the live-fibre warning over them for readings handed in by keys, and the
// stylus menu with the mode indicator.
#pragma once

#include <memory>

#include "appcore/FbDetectMessage.h"
#include "appcore/LiveFBDetect.h"
#include "appcore/PopModeDialog.h"
#include "appcore/ReflectDialog.h"
#include "appcore/StilysMenuDlg.h"
#include "traceview/EventMarks.h"
#include "traceview/EventTicks.h"
#include "traceview/EventsTable.h"
#include "traceview/MarkersInfoBar.h"
#include "traceview/MeasStatusBar.h"
#include "traceview/PrevDialog.h"

class CHostPlot : public CStatic {
public:
  // The settings choose the background.
  explicit CHostPlot(const CCEMorvikReflectConfig& config);
  const CCEMorvikReflectConfig& config;
  CEventMarks marks;
  std::unique_ptr<CEventTicks> ticks;
  CWnd* host = nullptr;
  // The host's; nothing is drawn without one.
  CCEMorvikReflectDoc* document = nullptr;

protected:
  void OnPaint();
  void OnLButtonDown(UINT nFlags, CPoint point);
  LRESULT OnActiveEvent(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

class CPanelsHostDialog : public CReflectDialog {
public:
  explicit CPanelsHostDialog(CCEMorvikReflectDoc& document);

  bool IsMainTraceView() const override { return true; }
  void OnActiveEventChanged(int index);

protected:
  BOOL OnInitDialog() override;
  MenuKeys CreateMenuKeys() override;
  BOOL OnKeyDownPreview(UINT key) override;
  BOOL OnArrowKey(ArrowDirection direction) override;
  void OnEventKey(NMHDR*, LRESULT* result);
  void OnRegimeKey(NMHDR*, LRESULT* result);
  void OnFibreKey(NMHDR*, LRESULT* result);
  void OnExitKey(NMHDR*, LRESULT* result);
  LRESULT OnTableSelection(WPARAM, LPARAM);
  LRESULT OnLiveFiberReading(WPARAM wParam, LPARAM);
  DECLARE_MESSAGE_MAP()

private:
  void PlacePanels();
  void FillPanels();
  void DrawPreview();
  void SelectEvent(int index);
  // A detector reading of the given power, delivered as the detector does.
  void SendReading(double power);
  void ToggleStylusMenu();

  CHostPlot plot;
  std::unique_ptr<CMarkersInfoBar> infoBar;
  std::unique_ptr<CMeasStatusBar> statusBar;
  std::unique_ptr<CEventsTable> eventsTable;
  std::unique_ptr<CPrevDialog> preview;
  LiveFBDetect detector;
  std::unique_ptr<GFBDetectMessage> fbWarning;
  std::unique_ptr<CStilysMenuDlg> stylusMenu;
  std::unique_ptr<CPopModeDialog> modeIndicator;
  int regime = 1;
  int activeEvent = 0;
  bool noFiber = false;
};
