/*
 * Holds the range, position and step of a progress bar and passes them to the native control. The
 * fields are the truth: they can be set before the window exists and are sent again whenever it is
 * created. The setters keep min_ <= position_ <= max_, moving the other values when one bound
 * passes them.
 */
#include "vcl/TProgressBar.h"

#include <algorithm>
#include <cstdint>

#include "CommonControls.h"

namespace vcl {

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner)
{
  NeedCommonControls(ICC_PROGRESS_CLASS);
  SetBounds(0, 0, 150, 16);
}

void TProgressBar::CreateParams(TCreateParams& Params)
{
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, PROGRESS_CLASSW);
  if (smooth_)
    Params.Style |= PBS_SMOOTH;
  if (orientation_ == pbVertical)
    Params.Style |= PBS_VERTICAL;
}

void TProgressBar::CreateWnd()
{
  TWinControl::CreateWnd();
  SendMessageW(Handle(), PBM_SETSTEP, static_cast<WPARAM>(step_), 0);
  SendRange();
}

void TProgressBar::SendRange()
{
  if (!HandleAllocated())
    return;
  // The range goes first, because the native control limits a position to the range it has at that
  // moment.
  SendMessageW(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetMin(int Value)
{
  if (Value == min_)
    return;
  min_ = Value;
  // A minimum above the maximum pulls the maximum up with it: in a range of 0 to 100, setting 150
  // gives 150 to 150 and position 150.
  if (max_ < min_)
    max_ = min_;
  if (position_ < min_)
    position_ = min_;
  SendRange();
}

void TProgressBar::SetMax(int Value)
{
  if (Value == max_)
    return;
  max_ = Value;
  if (min_ > max_)
    min_ = max_;
  if (position_ > max_)
    position_ = max_;
  SendRange();
}

void TProgressBar::SetPosition(int Value)
{
  if (Value < min_)
    Value = min_;
  if (Value > max_)
    Value = max_;
  if (Value == position_)
    return;
  position_ = Value;
  if (HandleAllocated())
    SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::StepBy(int Delta)
{
  // Added in 64 bits, so a large Delta cannot overflow before it is clamped.
  int64_t next = static_cast<int64_t>(position_) + Delta;
  SetPosition(static_cast<int>(std::clamp<int64_t>(next, min_, max_)));
}

void TProgressBar::StepIt()
{
  // Past the end the bar starts again from the bottom of the range.
  int64_t next = static_cast<int64_t>(position_) + step_;
  if (next > max_)
    next = min_ + (next - max_);
  if (next < min_)
    next = max_ - (min_ - next);
  // A step larger than the range can still lie outside after one wrap, so the result is clamped as
  // well.
  SetPosition(static_cast<int>(std::clamp<int64_t>(next, min_, max_)));
}

void TProgressBar::SetSmooth(bool Value)
{
  if (Value == smooth_)
    return;
  smooth_ = Value;
  // Smoothness is a window style set in CreateParams, hence the new window.
  if (HandleAllocated())
    RecreateWnd();
}

void TProgressBar::SetOrientation(TProgressBarOrientation Value)
{
  if (Value == orientation_)
    return;
  orientation_ = Value;
  if (HandleAllocated())
    RecreateWnd();
}

}  // namespace vcl
