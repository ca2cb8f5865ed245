// A strip with one marker between two margins, dragged with the mouse; the
// marker is drawn by exclusive or with the stock white pen.
#pragma once

#include <vcl.h>

class TMarkerBox : public TPaintBox {
public:
  explicit TMarkerBox(TComponent* AOwner);

  int MarkerPos() const { return markerPos_; }
  void SetMarkerPos(int x);
  int LeftMargin() const { return leftMargin_; }
  void SetLeftMargin(int m);
  int RightMargin() const { return rightMargin_; }
  void SetRightMargin(int m);
  void DrawMarker();
  bool PointedOut(int X, int Y);
  bool IsDragging() const { return dragging_; }

  TNotifyEvent OnPositionChanged;

  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

protected:
  void Paint() override;
  virtual void PositionChanged();

private:
  int markerPos_ = 5;
  int leftMargin_ = 5;
  int rightMargin_ = 5;
  bool dragging_ = false;
};
