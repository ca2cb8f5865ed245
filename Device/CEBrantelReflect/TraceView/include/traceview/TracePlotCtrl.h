// The trace plot of the trace view: the curves of the visible traces, the
// five markers, the event marks and the scales over two rectangles in trace
// units, the data range (everything that can be shown) and the visible
// window. Distances are 0.00001 km; levels 0.001 dB growing downward, the
// top edge being the highest level shown.
//
// The picture (background, curves, scales, event marks) is rebuilt only
// when something marked it stale; every other paint copies it and draws the
// XOR overlays (markers, approximation lines) over it.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <memory>

#include "traceview/ApproximationLine.h"
#include "traceview/MarkersSet.h"

class CApplicationContext;
class CCEMorvikReflectDoc;
class CEventMarks;
class CEventTicks;
class CEventsTable;
class CMarkersInfoBar;
class CMeasStatusBar;
class CMoveEventDialog;
class CPlotScales;
class CPopModeDialog;
class CPrevDialog;
class CRef;
class CRefList;
class CSelectionFrame;
class CStilysMenuDlg;
class CTracePlotHost;
struct MarkerSpan;
struct SchemePens;

// The plot's two rectangles, in the order the plot keeps them.
struct PlotView {
  int32_t windowLeft = 0;
  int32_t windowRight = 100;
  int32_t rangeLeft = 0;
  int32_t rangeRight = 100;
  int32_t windowTop = 0;
  int32_t windowBottom = 30;
  int32_t rangeTop = 0;
  int32_t rangeBottom = 30;
};

// Data range and window before a change of data.
struct PlotSavedView {
  int32_t rangeLeft = 0;
  int32_t rangeRight = 0;
  int32_t windowLeft = 0;
  int32_t windowRight = 0;
  int32_t rangeTop = 0;
  int32_t rangeBottom = 0;
  int32_t windowTop = 0;
  int32_t windowBottom = 0;
  int32_t zoomLimit = 0;
};

class CTracePlotCtrl : public CWnd {
public:
  // The application's context, handed down with the document.
  CApplicationContext& Context() const;
  // Markers modes: what the arrow keys do.
  enum MarkersMode { ModeMarkers = 0, ModeEvents = 2, ModeScroll = 3, ModeZoom = 4 };
  // Markers by index.
  enum { MarkerOuterLeft = 0, MarkerA = 1, MarkerCentre = 2, MarkerB = 3, MarkerOuterRight = 4 };
  static constexpr int kAllMarkers = -1;
  static constexpr UINT kHoldTimer = 70;
  static constexpr UINT kHoldTimerPeriod = 500;
  static constexpr UINT kMovingSpeedupTimer = 708;
  static constexpr UINT kMovingSpeedupPeriod = 1000;
  static constexpr int32_t kDefaultSpliceSpread = 1000000;

  // Every collaborator but the stylus menu must be given (fatal otherwise);
  // all are owned by the trace view window (the document by its creator) and
  // outlive the plot.
  CTracePlotCtrl(CCEMorvikReflectDoc& document, CTracePlotHost* parent, CEventsTable* eventsTable,
                 CMoveEventDialog* moveEvDlg, CMeasStatusBar* measStatusBar, CPopModeDialog* markersActivityDialog,
                 CMarkersInfoBar* bottomPanel, CPrevDialog* prevDlg, CStilysMenuDlg* stilysMenuDlg,
                 CScrollBar* hScrollBar, CScrollBar* vScrollBar);
  CTracePlotCtrl(const CTracePlotCtrl&) = delete;
  CTracePlotCtrl& operator=(const CTracePlotCtrl&) = delete;
  ~CTracePlotCtrl() override;

  // A child window of the host at rect.
  BOOL Create(const RECT& rect, CWnd* parentWnd, UINT id);

  // Coordinates (double precision; callers truncate).
  double SampleToClientX(double v) const;
  double LevelToClientY(double v) const;
  double ScaleXToSamples(double dx) const;
  double ScaleYToLevels(double dy) const;
  double ClientXToSample(double x) const;
  double ClientYToLevel(double y) const;
  double LevelToPlotY(double mdB) const;
  int32_t LevelAtPosition(int32_t x) const;
  // The same transforms by the marker set's and curve drawer's names.
  double WorldXToClient(double x) const { return SampleToClientX(x); }
  double WorldYToClient(double y) const { return LevelToClientY(y); }
  double ColumnToWorldWidth(double column) const { return ScaleXToSamples(column); }
  int32_t LevelAtDistance(int32_t x) const { return LevelAtPosition(x); }
  CSize GetStylusPanelSize() const { return GetStylusMenuSize(); }
  // Truncation toward zero held inside int32 (NaN gives 0): damaged traces
  // carry distances and levels far beyond the plot's integers.
  static int32_t ToPlotUnits(double v);

  // Zoom and scrolling.
  bool CanZoom(int kindX, int kindY) const;
  void Zoom(int kindX, int kindY);
  void ZoomToEvent(int eventIndex);
  void CycleEventZoom();
  void CenterOnEvent(int eventIndex);
  void CenterLevelOnTrace();
  void OnEscape();
  void SetRefList(CRefList& refList, bool resetMarkers);
  void SetDataRange(int32_t left, int32_t right, int32_t top, int32_t bottom, bool keepWindow);
  void ComputeZoomLimit(bool clampWindow);
  // The zoom limit again after new data or a change of the document: a
  // window narrower than [data-range left, zoom limit] keeps its edges
  // (clamped), a whole one follows the limit.
  void FollowZoomLimit();
  bool IsDistanceZoomed() const;
  void SaveView();
  void RestoreView();
  void ScrollTo(int position, bool horizontal);
  void UpdateScrollBar(bool horizontal);
  void ApplyXWindow();
  void ApplyYWindow();
  // One axis's edges into [min, max] at no more than maxZoom, about centre.
  static void NormaliseWindow(int32_t& lo, int32_t& hi, int32_t centre, int32_t min, int32_t max, double maxZoom);
  // A quarter (or factor) of the window in scroll bar units.
  int ScrollStep(bool horizontal, double factor) const;

  // Markers, regimes and values.
  void SetMarkersMode(int mode);
  int GetMarkersMode() const { return markersMode; }
  void SetRegime(int regime);
  int GetRegime() const { return regime; }
  LRESULT OnMarkerMoved(WPARAM index, LPARAM position = 0);
  LRESULT OnMarkerRedraw(WPARAM index, LPARAM = 0);
  void NextActiveMarker();
  void UpdateMarkersCaption();
  void SetMarkersToEvent(int eventIndex);
  void RefreshMarkersInfoBar();
  void TogglePreview();
  CSize GetPreviewSize() const;
  CSize GetStylusMenuSize() const;
  void RedrawApproximationLines(int movedMarker);
  // Every line of the regime fitted again to the active trace at the
  // markers, without drawing (the next paint draws the overlays).
  void RefitApproximationLines();
  void FitApproximationLine(ApproximationLine& line);
  void DrawApproximationLine(ApproximationLine& line, CDC* dc = nullptr);
  int GetActiveMarkerIndex() const { return activeMarkerIndex; }
  void SetActiveMarkerIndex(int index);
  // The marker the move-event dialog keeps active while it is shown.
  void SetMoveDialogMarker(int marker) { moveDialogMarker = marker; }
  // The same operations by the names the move-event dialog uses.
  void SelectNextMarker() { NextActiveMarker(); }
  void UpdateMarkersInfoBar(int newRegime) { SetRegime(newRegime); }
  void UpdateMarkerDrawing(CDC* dc) { markersSet->SetDrawContext(dc, dc != &pictureDc); }

  // Input, timers, event navigation.
  LRESULT OnArrowLeft();
  LRESULT OnArrowUp();
  LRESULT OnArrowRight();
  LRESULT OnArrowDown();
  void StopMovingSpeedup();
  void MoveActiveMarkerRight();
  void MoveActiveMarkerLeft();
  void OnHoldTimer();
  LRESULT OnSelectionFinished(WPARAM = 0, LPARAM = 0);
  LRESULT OnEventMarkSelected(WPARAM index, LPARAM = 0);
  void SelectPreviousEvent();
  void SelectNextEvent();
  void SelectCurrentEvent();
  void SelectLastEvent();
  void SelectNearestEvent();
  void MoveActiveMarkerToEvent(int eventIndex);
  bool IsSpeedUp() const { return speedUp; }
  double CurrentMarkerStep() const;

  // Painting and document updates.
  void EraseBackground();
  CDC* GetPictureDC(CDC* dc);
  CDC* GetClientDC();
  void DrawOverlays(CDC* dc);
  void OnDocumentChanged(int32_t code);
  void RebuildEventMarks();
  void RefreshEventsTable();
  void UpdatePreviewCaption();
  LRESULT OnMeasurementUpdate(WPARAM stepDone);
  // The averages done of a trace for the progress: NAV / NASF, NAV itself
  // when NASF is 0.
  static int32_t AveragesDone(int32_t nav, int32_t nasf);
  // The picture buffer (tests, pictures).
  CDC* PictureDC() { return pictureDc.GetSafeHdc() ? &pictureDc : nullptr; }
  int GetRebuildCount() const { return rebuildCount; }
  const CEventTicks& GetEventTicks() const { return *eventTicks; }

  // State read by the trace view window and the tests.
  const PlotView& View() const { return view; }
  const PlotSavedView& SavedView() const { return savedView; }
  const PlotView& PreviousWindow() const { return previousWindow; }
  int32_t GetZoomLimit() const { return zoomLimit; }
  double GetMaxZoomX() const { return maxZoomX; }
  double GetMaxZoomY() const { return maxZoomY; }
  int GetEventZoomLevel() const { return eventZoomLevel; }
  CMarkersSet& Markers() { return *markersSet; }
  CEventMarks& EventMarks() { return *eventMarks; }
  CSelectionFrame& SelectionFrame() { return *selectionFrame; }
  const ApproximationLine& Line(int i) const { return lines[i]; }
  ApproximationLine& Line(int i) { return lines[i]; }
  bool IsPreviewShown() const { return previewShown; }
  bool IsInitialised() const { return initialised; }
  bool GetOverlayToggle() const { return overlayToggle; }
  void ClearOverlayToggle() { overlayToggle = false; }
  int32_t SavedSplice(int i) const { return i == 0 ? spliceLeft : spliceRight; }

  // The first measured trace sets the data range; the trace view window sets
  // it again after a failed run.
  bool firstData = true;
  bool needsRebuild = false;
  // Set only while a keyboard marker step runs: horizontal scrolling then
  // re-centres the level on the trace.
  bool levelFollow = false;
  int hitTolerance = 9;

protected:
  void OnPaint();
  void OnTimer(UINT_PTR id);
  void OnWindowPosChanged(WINDOWPOS* pos);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);

public:
  void OnHScroll(UINT code, UINT position, CScrollBar* bar);
  void OnVScroll(UINT code, UINT position, CScrollBar* bar);

protected:
  DECLARE_MESSAGE_MAP()

private:
  CRef* VisibleActiveRef() const;
  CCEMorvikReflectDoc& Document() const { return document; }
  bool MeasurementRunning() const;
  CRect Client() const;
  int32_t ZoomAxis(bool horizontal, int32_t& lo, int32_t& hi, int kind);
  double ZoomCentreFraction(bool horizontal) const;
  void CopyViewToMarkers();
  void AfterWindowChange();
  void ScrollBy(bool horizontal, int delta);
  void MoveActiveMarker(bool right);
  int32_t GroupTarget(bool right) const;
  void ReleaseAt(CPoint point);
  void SelectEventAt(int index, bool highlightFirst);
  void FillMarkerValues();
  MarkerSpan ActiveMarkerSpan() const;
  void RebuildPicture(CDC& dc);
  void ApplyModeKeys(int mode);
  double MarkerLevel(int marker) const;
  double MarkerTime(int marker) const;

  int activeMarkerIndex = 1;
  PlotView previousWindow{0, 0, 0, 0, 0, 0, 0, 0};
  bool previewShown = false;
  SchemePens* pens;
  int markersMode = ModeMarkers;
  std::unique_ptr<CEventMarks> eventMarks;
  std::unique_ptr<CMarkersSet> markersSet;
  PlotView view;
  int32_t zoomLimit = 100;
  ApproximationLine lines[3];
  std::unique_ptr<CPlotScales> plotScales;
  double maxZoomX = 1.0;
  double maxZoomY = 1.0;
  int regime = 0;
  int eventZoomLevel = 0;
  PlotSavedView savedView;
  int moveDialogMarker = 1;
  int32_t spliceLeft = 0;
  int32_t spliceRight = 0;

  UINT_PTR movingSpeedupTimer = 0;
  bool speedUp = false;
  double markerStepNormal = 1.0;
  double markerStepFast = 5.0;
  UINT_PTR holdTimer = 0;
  RECT pressClient{0, 0, 0, 0};
  // The last stylus press on this plot, and whether it hit an event mark.
  CPoint pressPoint{0, 0};
  bool eventMarkPress = false;

  CDC pictureDc;
  CBitmap pictureBitmap;
  // By handle: the object the DC hands back is a temporary one, gone after
  // the next idle time.
  HGDIOBJ pictureOldBitmap = nullptr;
  std::unique_ptr<CClientDC> clientDc;
  bool overlayToggle = false;
  bool initialised = false;
  int rebuildCount = 0;
  std::unique_ptr<CEventTicks> eventTicks;
  // The background the ticks' colour was taken for: the settings may
  // invert it while the plot lives.
  bool ticksInverted = false;
  static COLORREF TickColour(bool inverted);
  std::unique_ptr<CSelectionFrame> selectionFrame;

  CCEMorvikReflectDoc& document;
  CTracePlotHost* parent;
  CEventsTable* eventsTable;
  CMoveEventDialog* m_moveEvDlg;
  CMeasStatusBar* m_MeasStatusBar;
  CPopModeDialog* markersActivityDialog;
  CMarkersInfoBar* m_BottomPanel;
  CPrevDialog* m_PrevDlg;
  CStilysMenuDlg* m_StilysMenuDlg;
  CScrollBar* m_HScrollBar;
  CScrollBar* m_VScrollBar;
};
