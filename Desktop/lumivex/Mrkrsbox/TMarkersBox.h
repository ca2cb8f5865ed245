// The paint box of the trace view: holds the data and visible ranges, maps
// them to pixels, owns the markers, keeps them apart and lets the user drag
// them. Until SetReadyForDrawing it paints nothing of its own and ignores the
// mouse.
#pragma once

#include <functional>
#include <memory>

#include <vcl.h>

#include "Mrkrsset/TMarkersSet.h"

using TNeedValueForPositionEvent = std::function<int(long Position)>;

class TMarkersBox : public TPaintBox {
public:
  TMarkersBox(TComponent* AOwner, int count);

  TMarker* GetMarker(int i) const { return Markers->GetMarker(i); }
  TMarkersSet* GetMarkers() const { return Markers.get(); }
  TIntersection* GetIntersection() const { return Intersection.get(); }
  void SetMarkerPosition(int i, long position, bool checkLock);
  void ShiftMarker(int i, int delta, bool checkLock);
  void ShiftMarkers(int delta);
  void LockMarkers() { Locked = true; }
  void UnlockMarkers() { Locked = false; }
  bool IsLocked() const { return Locked; }
  bool IsDragging() const { return Dragging; }
  void SetReadyForDrawing();
  bool GetReadyForDrawing() const { return ReadyForDrawing; }

  TRect GetBorderRect() const { return TRect(XBorderMin, YBorderMin, XBorderMax, YBorderMax); }
  TRect GetValueRect() const { return TRect(XValueMin, YValueMin, XValueMax, YValueMax); }
  void SetBorderRect(TRect r);
  void SetValueRect(TRect r);

  long GetXBorderMin() const { return XBorderMin; }
  long GetXBorderMax() const { return XBorderMax; }
  long GetXValueMin() const { return XValueMin; }
  long GetXValueMax() const { return XValueMax; }
  long GetYBorderMin() const { return YBorderMin; }
  long GetYBorderMax() const { return YBorderMax; }
  long GetYValueMin() const { return YValueMin; }
  long GetYValueMax() const { return YValueMax; }
  void SetXBorderMin(long v) { XBorderMin = v; }
  void SetXBorderMax(long v) { XBorderMax = v; }
  void SetYBorderMin(long v) { YBorderMin = v; }
  void SetYBorderMax(long v) { YBorderMax = v; }
  void SetXValueMin(long v);
  void SetXValueMax(long v);
  void SetYValueMin(long v);
  void SetYValueMax(long v);

  // Pixel mapping over the client area.
  long double PositionsInPixels(double d);
  long double PixelToPosition(int x);
  long double PositionToPixel(long p);
  long double ValuesInPixels(int d);
  long double PixelToValue(int y);
  long double ValueToPixel(int v);

  void MarkerPositionChanged(TMarker* marker, long position);
  void MarkerNeedPaintData(TMarker* marker, TCanvas*& canvas, int& x, int& y, int& top, int& bottom);
  void MouseCaptureControl(bool capture, TCursor cursor);

  // Handlers with the box as sender; OnMouseDown, OnMouseMove and
  // OnMouseUp of the control carry the presses the box does not take.
  TMarkerPositionEvent OnMarkerPositionChanged;
  TNeedValueForPositionEvent OnNeedValueForPosition;

  int MinMarkersSpace = 0;

  // Mouse handling, public so that the owner and tests can drive it.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;

protected:
  void Paint() override;

private:
  TMarker* MarkerAtPixel(int x, int y);

  bool Locked = false;
  bool Dragging = false;
  int DragIndex = 0;
  bool LockedAtPress = false;
  long XBorderMin = 0;
  long XBorderMax = 100;
  long XValueMin = 0;
  long XValueMax = 100;
  long YBorderMin = 0;
  long YBorderMax = 30;
  long YValueMin = 0;
  long YValueMax = 30;
  bool ReadyForDrawing = false;
  std::unique_ptr<TIntersection> Intersection;
  std::unique_ptr<TMarkersSet> Markers;
};
