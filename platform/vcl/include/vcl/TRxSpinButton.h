// The two arrow buttons of a spin edit in one control: the upper (or, in
// the diagonal kind, upper-left) half runs OnTopClick, the other
// OnBottomClick; held down they repeat (after 400 ms, every 100 ms of the
// process clock). A press puts the focus on FocusControl.
#pragma once

#include "vcl/TCustomControl.h"

namespace vcl {

enum TSpinButtonKind { bkStandard, bkDiagonal };
enum TSpinButtonState { sbNotDown, sbTopDown, sbBottomDown };

class TRxSpinButton : public TCustomControl {
public:
  explicit TRxSpinButton(TComponent* AOwner);
  ~TRxSpinButton() override;

  TSpinButtonKind Kind() const { return kind_; }
  void SetKind(TSpinButtonKind Value);
  TSpinButtonState Down() const { return down_; }
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* Value);

  // Which half a client point is in.
  TSpinButtonState HalfAt(int X, int Y);

  TNotifyEvent OnTopClick;
  TNotifyEvent OnBottomClick;

  void WndProc(TMessage& Message) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void TopClick();
  virtual void BottomClick();

private:
  void StopRepeat();
  TSpinButtonKind kind_ = bkDiagonal;
  TSpinButtonState down_ = sbNotDown;
  TSpinButtonState pressed_ = sbNotDown;  // the half the press began on
  bool repeating_ = false;
  TWinControl* focusControl_ = nullptr;
};

}  // namespace vcl
