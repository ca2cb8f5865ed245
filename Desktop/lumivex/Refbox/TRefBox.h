// The control a trace window shows its traces in. It knows nothing of
// traces: two integer axes, each with a data range and a visible range, kept
// in its markers box; zoom, scroll and pan move the visible ranges and the
// owner draws the curves from OnPaint.
#pragma once

#include <functional>
#include <memory>

#include <vcl.h>

#include "TGrid.h"
#include "TMarkersBox.h"
#include "TRefEventBar.h"
#include "TRefBoxTypes.h"
#include "TRubberBand.h"

using TViewAreaChangedEvent =
    std::function<void(long XBorderMin, long XBorderMax, long XValueMin, long XValueMax, long YBorderMin,
                       long YBorderMax, long YValueMin, long YValueMax)>;

class TRefBox : public TCustomPanel {
public:
  static constexpr int MarkerCount = 5;

  explicit TRefBox(TComponent* AOwner);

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
  void SetRubberBand(TRubberBand* band) { RubberBand->Assign(band); }
  TRefEventMarkSelectedEvent GetOnRefEventMarkSelected() const { return EventBar.OnEventMarkSelected; }
  void SetOnRefEventMarkSelected(TRefEventMarkSelectedEvent e) { EventBar.OnEventMarkSelected = e; }
  TGrid* GetGrid() { return &Grid; }
  void SetGrid(TGrid* grid) { Grid.Assign(grid); }
  void SetOnNeedValueForPosition(TNeedValueForPositionEvent e)
  {
    OnNeedValueForPosition = e;
    MarkersBox->OnNeedValueForPosition = e;
  }
  TNeedValueForPositionEvent GetOnNeedValueForPosition() const { return OnNeedValueForPosition; }
  int GetCenterLevel() const { return CenterLevel; }
  TRefRegime GetRegime() const { return Regime; }
  void SetRegime(TRefRegime value) { Regime = value; }

  TMarkersBox* MarkersBox;
  TScrollBar* VertScrollBar;
  TPanel* BottomPanel;
  TScrollBar* HorzScrollBar;
  TPanel* CornerPanel;
  TGrid Grid;
  TRefEventBar EventBar;
  std::unique_ptr<TRubberBand> RubberBand;

  TExtRegime ExtRegime = erNone;
  TZoomMode ZoomMode = zmLeft;
  bool AutoScrollV = false;
  double MaxZoomScaleX = 0;
  double MaxZoomScaleY = 0;
  int ZoomScaleLargeHorz = 500;
  int ZoomScaleLargeVert = 500;
  int ZoomScaleSmallHorz = 130;
  int ZoomScaleSmallVert = 130;
  double GridMarksScaleX = 1.0;
  double GridMarksScaleY = 1.0;
  double GridMarksOffsetX = 0.0;
  double GridMarksOffsetY = 0.0;
  bool GridMarks = false;
  TColor ApproxLineColor = clBlack;
  TColor DeadZoneLineColor = clBlack;

  TNotifyEvent OnPaint;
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

  int ReadyForDrawing = 0;
  int CenterLevel = -65535;
  TRefRegime Regime = rgNone;
  TNeedValueForPositionEvent OnNeedValueForPosition;
};
