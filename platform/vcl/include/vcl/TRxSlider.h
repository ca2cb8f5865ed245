// A slider drawn by the library: a ruler with a point at every Increment
// and a thumb. Value stays within MinValue..MaxValue; dragging the thumb
// moves it to the nearest step (MinValue + n × Increment, or an end),
// a press on the ruler beside the thumb and the arrow keys move it one
// Increment, Home and End to the ends. Every change of Value runs
// OnChange. Horizontal sliders have MinValue at the left, vertical ones at
// the top.
#pragma once

#include "vcl/TCustomControl.h"

namespace vcl {

enum TSliderOrientation { soHorizontal, soVertical };

class TRxSlider : public TCustomControl {
public:
  explicit TRxSlider(TComponent* AOwner);

  int MinValue() const { return minValue_; }
  void SetMinValue(int Value);
  int MaxValue() const { return maxValue_; }
  void SetMaxValue(int Value);
  int Value() const { return value_; }
  void SetValue(int NewValue);
  // At least 1.
  int Increment() const { return increment_; }
  void SetIncrement(int Value);
  TSliderOrientation Orientation() const { return orientation_; }
  void SetOrientation(TSliderOrientation Value);

  // The thumb's rectangle now, and the ruler's ends (along the slider).
  TRect ThumbRect();
  int RulerStart();
  int RulerEnd();
  // The value a point along the slider stands for (not snapped).
  int ValueAt(int Along);

  TNotifyEvent OnChange;

  void WndProc(TMessage& Message) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  virtual void Change();

private:
  int Snap(int value) const;
  int PositionOf(int value);
  int thumbLength() const { return 11; }

  int minValue_ = 0;
  int maxValue_ = 10;
  int value_ = 0;
  int increment_ = 1;
  TSliderOrientation orientation_ = soHorizontal;
  bool dragging_ = false;
  int dragOffset_ = 0;
};

}  // namespace vcl
