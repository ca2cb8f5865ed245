// A bar between aligned controls that the user drags to resize the control
// aligned before it on the same side (the left one for an alLeft splitter,
// the one above for alTop, and so on).
//
// MinSize holds for the resized control and for the room left on the far
// side; with AutoSnap a drag below MinSize closes the control to 0.
// ResizeStyle rsUpdate resizes while dragging; rsLine and rsPattern show
// an inverted bar on the parent until the button is released; rsNone
// resizes only at the release.
#pragma once

#include <functional>

#include "vcl/TGraphicControl.h"

namespace vcl {

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };

using TCanResizeSplitterEvent = std::function<void(TObject* Sender, int& NewSize, bool& Accept)>;

class TSplitter : public TGraphicControl {
public:
  explicit TSplitter(TComponent* AOwner);

  int MinSize() const { return minSize_; }
  void SetMinSize(int Value) { minSize_ = Value < 1 ? 1 : Value; }
  TResizeStyle ResizeStyle = rsPattern;
  bool AutoSnap = true;
  bool Beveled = false;

  // The control being resized during a drag (null outside one).
  TControl* ResizeControl() const { return control_; }

  TCanResizeSplitterEvent OnCanResize;
  TNotifyEvent OnMoved;
  TNotifyEvent OnPaint;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // The split cursor follows the alignment (unless the program set another).
  void RequestAlign() override;

private:
  TControl* FindControl();
  bool Horizontal() const { return Align() == alLeft || Align() == alRight; }
  // The size the control would get with the pointer at this parent point.
  void CalcSplitSize(int X, int Y, int& NewSize, int& Split);
  void ApplySize(int NewSize);
  void DrawLine();
  void StopSizing();

  int minSize_ = 30;
  TControl* control_ = nullptr;
  TPoint downPos_;
  int startSize_ = 0;
  int maxSize_ = 0;
  int newSize_ = 0;
  int split_ = 0;
  bool lineVisible_ = false;
  int lineAt_ = 0;
};

}  // namespace vcl
