// The control a trace window shows its traces in. It knows nothing of
// traces: two integer axes, each with a data range and a visible range, kept
// in its markers box; zoom, scroll and pan move the visible ranges and the
// owner draws the curves from OnPaint.
#pragma once

#include <functional>
#include <memory>

#include <vcl.h>

#include "Eventbar/TRefEventBar.h"
#include "Grid/TGrid.h"
#include "Mrkrsbox/TMarkersBox.h"
#include "Rband/TRubberBand.h"
#include "TApproxLine.h"
#include "TRefBoxTypes.h"

using TViewAreaChangedEvent = std::function<void(long XBorderMin, long XBorderMax, long XValueMin, long XValueMax,
                                                 long YBorderMin, long YBorderMax, long YValueMin, long YValueMax)>;

using TApproxLineNeedDataEvent = std::function<void(TApproxLine* ApproxLine)>;
using TClipLineEvent = std::function<int(TApproxLine* ApproxLine, TRect ClipRect)>;

// The ranges live in the markers box, and the getters and setters here only pass through to it. A
// setter neither clamps through the adjustments nor moves a scroll bar nor redraws: after a group
// of them, call AdjustBordersX, AdjustBordersY, ViewAreaChanged and Invalidate, as Zoom does.
class TRefBox : public TCustomPanel {
public:
  // Markers are numbered 0 to 4. Markers 1 and 3 are the main pair, 0 and 4 the outer ones beside
  // them, and 2 lies in between.
  static constexpr int MarkerCount = 5;

  explicit TRefBox(TComponent* AOwner);
  ~TRefBox() override;

  // Regimes and input (the second half of the box).
  void SetExtRegime(TExtRegime value) { ExtRegime = value; }
  void MarkerPositionChanged(TMarker* marker, long position);
  void DrawApproxLine(TApproxLine* line);
  void SetViewMarkers();
  void ShiftMarker(int index, int direction);
  // ShiftMarker only counts this up, so the caller sets it back to 0 when a run of repeated steps
  // ends; otherwise the next run starts at the high speed.
  void SetRepeatMouse(int value) { RepeatMouse = value; }
  void ProcessMessage(MSG& msg, bool& Handled);
  void DoMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void DoMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void DoMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void DoMouseDblClick(TObject*) {}
  // Takes or gives up the application's message hook, which the arrow keys come through.
  void Activate(bool active)
  {
    if (active)
      DoEnter();
    else
      DoExit();
  }
  void DoEnter() override;
  void DoExit() override;
  bool IsPanning() const { return Panning; }

  void SetReadyForDrawing(int value);
  int GetReadyForDrawing() const { return ReadyForDrawing; }

  void SetMinMaxValues(int xMin, int xMax, int yMin, int yMax);
  void AdjustBordersX();
  void AdjustBordersY();
  void CheckBordersX(int& min, int& max, int center);
  void CheckBordersY(int& min, int& max, int center);
  void CheckBorders(int& min, int& max, int center, int valueMin, int valueMax, double maxScale);
  void Zoom(TZoomCommand x, TZoomCommand y);
  bool CanDoZoom(TZoomCommand x, TZoomCommand y);
  void ZoomCalc(bool horizontal, long& min, long& max, double ratio, TZoomCommand cmd);
  // pos is in scroll bar units, not in positions of the axis.
  void ScrollTo(int pos, bool horizontal, bool notify);
  void ScrollBy(int delta, bool horizontal, bool notify);
  void ScrollBarScrolled(TObject* Sender, TScrollCode code, int& pos);
  void SetViewCenter(double x, double y);
  void ViewAreaOffset(int dx, int dy);
  void RubberBandZoom(int x1, int x2, int y1, int y2);
  void ViewAreaChanged();
  void UpdateMarkersColors(int count, const long* colors);
  void DoPaint(TObject* Sender);
  void LockMarkers() { MarkersBox->LockMarkers(); }
  void UnlockMarkers() { MarkersBox->UnlockMarkers(); }

  long GetXBorderMin() const { return MarkersBox->GetXBorderMin(); }
  long GetXBorderMax() const { return MarkersBox->GetXBorderMax(); }
  long GetXValueMin() const { return MarkersBox->GetXValueMin(); }
  long GetXValueMax() const { return MarkersBox->GetXValueMax(); }
  long GetYBorderMin() const { return MarkersBox->GetYBorderMin(); }
  long GetYBorderMax() const { return MarkersBox->GetYBorderMax(); }
  long GetYValueMin() const { return MarkersBox->GetYValueMin(); }
  long GetYValueMax() const { return MarkersBox->GetYValueMax(); }
  void SetXBorderMin(long v) { MarkersBox->SetXBorderMin(v); }
  void SetXBorderMax(long v) { MarkersBox->SetXBorderMax(v); }
  void SetXValueMin(long v) { MarkersBox->SetXValueMin(v); }
  void SetXValueMax(long v) { MarkersBox->SetXValueMax(v); }
  void SetYBorderMin(long v) { MarkersBox->SetYBorderMin(v); }
  void SetYBorderMax(long v) { MarkersBox->SetYBorderMax(v); }
  void SetYValueMin(long v) { MarkersBox->SetYValueMin(v); }
  void SetYValueMax(long v) { MarkersBox->SetYValueMax(v); }
  int GetMinMarkersSpace() const { return MarkersBox->MinMarkersSpace; }
  void SetMinMarkersSpace(int v) { MarkersBox->MinMarkersSpace = v; }
  TRefEventBar* GetEventBar() { return &EventBar; }
  void SetEventBar(TRefEventBar* bar) { EventBar.Assign(bar); }
  TRubberBand* GetRubberBand() { return RubberBand.get(); }
  // Copies the settings and leaves band with the caller. Canvas, Control and OnZoomRect are copied
  // too, so they replace those wired up in the constructor.
  void SetRubberBand(TRubberBand* band) { RubberBand->Assign(band); }
  TRefEventMarkSelectedEvent GetOnRefEventMarkSelected() const { return EventBar.OnEventMarkSelected; }
  void SetOnRefEventMarkSelected(TRefEventMarkSelectedEvent e) { EventBar.OnEventMarkSelected = e; }
  TGrid* GetGrid() { return &Grid; }
  void SetGrid(TGrid* grid) { Grid.Assign(grid); }
  // Stored only: the next paint uses them.
  double GetGridMarksScaleX() const { return GridMarksScaleX; }
  double GetGridMarksScaleY() const { return GridMarksScaleY; }
  double GetGridMarksOffsetX() const { return GridMarksOffsetX; }
  double GetGridMarksOffsetY() const { return GridMarksOffsetY; }
  void SetGridMarksScaleX(double v) { GridMarksScaleX = v; }
  void SetGridMarksScaleY(double v) { GridMarksScaleY = v; }
  void SetGridMarksOffsetX(double v) { GridMarksOffsetX = v; }
  void SetGridMarksOffsetY(double v) { GridMarksOffsetY = v; }
  bool GetGridMarks() const { return GridMarks; }
  // Where the grid writes its numbers on the next paint (none without
  // grid marks): what the event labels make way for.
  std::vector<TRect> GridMarkRects();
  void SetGridMarks(bool v) { GridMarks = v; }
  // Two copies are kept, one for this box and one for the markers box. Setting both here keeps
  // them from reading different traces.
  void SetOnNeedValueForPosition(TNeedValueForPositionEvent e)
  {
    OnNeedValueForPosition = e;
    MarkersBox->OnNeedValueForPosition = e;
  }
  TNeedValueForPositionEvent GetOnNeedValueForPosition() const { return OnNeedValueForPosition; }
  int GetCenterLevel() const { return CenterLevel; }
  TRefRegime GetRegime() const { return Regime; }
  void SetRegime(TRefRegime value);

  // These controls are created with the box as their owner, which frees them; do not delete them
  // here.
  TMarkersBox* MarkersBox;
  TScrollBar* VertScrollBar;
  TPanel* BottomPanel;
  TScrollBar* HorzScrollBar;
  TPanel* CornerPanel;
  TGrid Grid;
  TRefEventBar EventBar;
  std::unique_ptr<TRubberBand> RubberBand;

  // erTouchScr switches off the clamping of the ranges, lets plain presses drag a band or pan, and
  // makes taps place markers.
  TExtRegime ExtRegime = erNone;
  // Which point of the view stays in place during a zoom step.
  TZoomMode ZoomMode = zmLeft;
  bool AutoScrollV = false;
  // The largest ratio of data width to visible width: 50 on 10000 positions allows a view of 200.
  // At the default 0 the view stays at the whole range.
  double MaxZoomScaleX = 0;
  double MaxZoomScaleY = 0;
  // Percentages of the width: a small step out turns 1000 into 1300 at 130, and a large one into
  // 5000 at 500.
  int ZoomScaleLargeHorz = 500;
  int ZoomScaleLargeVert = 500;
  int ZoomScaleSmallHorz = 130;
  int ZoomScaleSmallVert = 130;
  // Converts a border to the number written on the grid: 200 with scale 0.5 and offset 10 gives
  // 110.
  double GridMarkX(double border) const { return border * GridMarksScaleX + GridMarksOffsetX; }
  double GridMarkY(double border) const { return border * GridMarksScaleY + GridMarksOffsetY; }
  double GridMarksScaleX = 1.0;
  double GridMarksScaleY = 1.0;
  double GridMarksOffsetX = 0.0;
  double GridMarksOffsetY = 0.0;
  bool GridMarks = false;
  TColor ApproxLineColor = clBlack;
  TColor DeadZoneLineColor = clBlack;

  int ApproxLineWidth = 2;
  // First distance between markers 0 and 1, and between 3 and 4, in rgDamping; later entries use
  // the spans saved on leaving.
  int ApproxMarkerOffset = 0;
  // When set, a marker outside the view that is moved toward it is first put on the near border.
  bool AutoMarkerJamp = false;
  int DeadZoneLineWidth = 0;
  // Distance from marker 0 to marker 1, saved on leaving rgDeadZone and used again on return.
  int DeadZoneMarkerOffset = 0;
  // Pixels for one step, converted to positions at the current zoom, so that a step looks the same
  // at each scale.
  double MarkerMoveSpeedHi = 1.0;
  double MarkerMoveSpeedLo = 0.1;
  // Number of repeats after which the high speed takes over.
  int MarkerAccelDelay = 10;
  TApproxLine ApproxLine;
  // The line between markers 3 and 4, used in rgDamping next to ApproxLine between 0 and 1.
  TApproxLine RightApproxLine;
  TApproxLine DeadZoneLine;

  TNotifyEvent OnPaint;
  TApproxLineNeedDataEvent OnApproxLineNeedData;
  TClipLineEvent OnClipLine;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TViewAreaChangedEvent OnViewAreaChanged;
  TNotifyEvent OnScrolled;
  TNotifyEvent OnZoom;
  TMarkerPositionEvent OnMarkerPositionChanged;

private:
  TScrollBar* MakeScrollBar(TWinControl* parent, TScrollBarKind kind, TAlign align);
  double ZoomLimit(bool horizontal) const;
  void SetBarPosition(TScrollBar* bar, long long position);
  void FollowVertically(bool movedRight);
  bool CanZoomAxis(TZoomCommand cmd, long visible, long full, double limit) const;

  void SetLine(TApproxLine& line, int from, int to);
  void NeedData(TApproxLine& line);
  void CopyFit(const TApproxLine& from, TApproxLine& to);
  long MarkerPos(int i) const { return MarkersBox->GetMarker(i)->GetPosition(); }
  void PlaceMarker(int i, long position) { MarkersBox->SetMarkerPosition(i, position, true); }
  int KeyPage(bool horizontal) const;
  void KeyArrow(WORD key, int step);
  void Tap(TMouseButton Button, int X);

  int ReadyForDrawing = 0;
  // A negative span means that rgDamping has not been left yet, so there is nothing to restore.
  int SavedLeftSpan = -1;
  int SavedRightSpan = -1;
  int SavedMiddleOffset = -1;
  // Stays at the press, for telling a tap from a drag, while LastPoint follows the pointer during
  // a pan.
  TPoint PressPoint;
  TPoint LastPoint;
  bool Moved = false;
  bool Panning = false;
  // Keeps a left tap that hit an event mark from moving a marker as well.
  bool EventMarkHit = false;
  int KeyRepeatCount = 0;
  int RepeatMouse = 0;
  bool HookInstalled = false;
  // Level that FollowVertically last centred on or AdjustBordersX last read.
  int CenterLevel = -65535;
  TRefRegime Regime = rgNone;
  TNeedValueForPositionEvent OnNeedValueForPosition;
};
