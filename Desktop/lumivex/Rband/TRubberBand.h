// The zoom rectangle the user drags over the trace view: focus rectangles,
// so that drawing the same band again erases it; the corners go to
// OnZoomRect on release.
#pragma once

#include <functional>

#include <vcl.h>

using TZoomRectEvent = std::function<void(int X1, int X2, int Y1, int Y2)>;

class TRubberBand : public TPersistent {
public:
  TRubberBand(TControl* control, TCanvas* canvas) : Canvas(canvas), Control(control) {}

  void Assign(TPersistent* Source) override;
  void NormalizeXY(int& x, int& y);
  void DrawRubberband(int x1, int y1, int x2, int y2);
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void MouseMove(TShiftState Shift, int X, int Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  void XorRedraw() { DrawRubberband(StartX, StartY, EndX, EndY); }
  bool IsActive() const { return Active; }

  TZoomRectEvent OnZoomRect;
  int Thickness = 1;
  bool Enabled = true;
  TCanvas* Canvas;    // not owned
  TControl* Control;  // bounds the band; not owned

private:
  bool Active = false;
  int StartX = 0, StartY = 0, EndX = 0, EndY = 0, LastX = 0, LastY = 0;
};
