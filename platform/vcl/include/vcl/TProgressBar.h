// The progress bar over the window system's "msctls_progress32". The
// values are kept by the object, so they hold before the window exists.
#pragma once

#include "vcl/TWinControl.h"
#include "win/commctrl.h"

namespace vcl {

enum TProgressBarOrientation { pbHorizontal, pbVertical };

class TProgressBar : public TWinControl {
public:
  explicit TProgressBar(TComponent* AOwner);

  int Min() const { return min_; }
  void SetMin(int Value);
  int Max() const { return max_; }
  void SetMax(int Value);
  // Kept within Min..Max.
  int Position() const { return position_; }
  void SetPosition(int Value);
  int Step() const { return step_; }
  void SetStep(int Value) { step_ = Value; }
  // Position + Step, starting again from Min past Max as the window
  // system's bar does.
  void StepIt();
  // Position + Delta, kept within Min..Max.
  void StepBy(int Delta);
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool Value);
  TProgressBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TProgressBarOrientation Value);

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;

private:
  void SendRange();

  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int step_ = 10;
  bool smooth_ = false;
  TProgressBarOrientation orientation_ = pbHorizontal;
};

}  // namespace vcl
