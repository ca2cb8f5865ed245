/*
 * Wraps the Windows trackbar. The fields hold the state, so properties can be set before a window
 * exists: CreateParams turns some into styles and SendState sends the numbers once CreateWnd has
 * made the window. A change of range or position goes to a live control as a message, while
 * orientation and ticks recreate the window. Moves by the user come back through WndProc.
 */
#include "vcl/TTrackBar.h"

#include <algorithm>

#include "CommonControls.h"

namespace vcl {

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner)
{
  NeedCommonControls(ICC_BAR_CLASSES);
  SetBounds(0, 0, 150, 45);
  SetTabStop(true);
}

void TTrackBar::CreateParams(TCreateParams& Params)
{
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, TRACKBAR_CLASSW);
  Params.Style |= orientation_ == trVertical ? TBS_VERT : TBS_HORZ;
  // Indexed by tickMarks_, so the order must follow TTickMark.
  static const DWORD kMarks[] = {TBS_BOTTOM, TBS_TOP, TBS_BOTH};
  Params.Style |= kMarks[tickMarks_];
  if (tickStyle_ == tsNone)
    Params.Style |= TBS_NOTICKS;
  if (tickStyle_ == tsAuto)
    Params.Style |= TBS_AUTOTICKS;
}

void TTrackBar::CreateWnd()
{
  TWinControl::CreateWnd();
  SendState();
}

void TTrackBar::SendState()
{
  if (!HandleAllocated())
    return;
  HWND h = Handle();
  // The range goes before the position, which the control limits to it. The redraw is left to the
  // last message.
  SendMessageW(h, TBM_SETRANGEMIN, FALSE, min_);
  SendMessageW(h, TBM_SETRANGEMAX, FALSE, max_);
  SendMessageW(h, TBM_SETLINESIZE, 0, lineSize_);
  SendMessageW(h, TBM_SETPAGESIZE, 0, pageSize_);
  if (tickStyle_ == tsAuto)
    SendMessageW(h, TBM_SETTICFREQ, static_cast<WPARAM>(frequency_), 0);
  SendMessageW(h, TBM_SETPOS, TRUE, position_);
}

void TTrackBar::SetMin(int Value)
{
  if (Value == min_)
    return;
  min_ = Value;
  // Keeps min_ no greater than max_, as std::clamp in SetPosition requires. SetMin(20) on a range
  // of 0 to 10 gives 20 to 20, and the position then moves to 20 and fires OnChange.
  if (max_ < min_)
    max_ = min_;
  SendState();
  SetPosition(position_);
}

void TTrackBar::SetMax(int Value)
{
  if (Value == max_)
    return;
  max_ = Value;
  if (min_ > max_)
    min_ = max_;
  SendState();
  SetPosition(position_);
}

void TTrackBar::SetPosition(int Value)
{
  // A value outside the range is moved to its nearest end; if that is the current position, no
  // event fires.
  Value = std::clamp(Value, min_, max_);
  if (Value == position_)
    return;
  position_ = Value;
  if (HandleAllocated())
    SendMessageW(Handle(), TBM_SETPOS, TRUE, position_);
  Changed();
}

void TTrackBar::SetFrequency(int Value)
{
  frequency_ = Value;
  SendState();
}

void TTrackBar::SetLineSize(int Value)
{
  lineSize_ = Value;
  SendState();
}

void TTrackBar::SetPageSize(int Value)
{
  pageSize_ = Value;
  SendState();
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value)
{
  if (Value == orientation_)
    return;
  orientation_ = Value;
  // A turned bar swaps its sides.
  SetBounds(Left(), Top(), Height(), Width());
  if (HandleAllocated())
    RecreateWnd();
}

void TTrackBar::SetTickMarks(TTickMark Value)
{
  if (Value == tickMarks_)
    return;
  tickMarks_ = Value;
  if (HandleAllocated())
    RecreateWnd();
}

void TTrackBar::SetTickStyle(TTickStyle Value)
{
  if (Value == tickStyle_)
    return;
  tickStyle_ = Value;
  if (HandleAllocated())
    RecreateWnd();
}

void TTrackBar::Changed()
{
  if (OnChange)
    OnChange(this);
}

void TTrackBar::WndProc(TMessage& Message)
{
  if (Message.Msg == CN_HSCROLL || Message.Msg == CN_VSCROLL) {
    int pos = static_cast<int>(SendMessageW(Handle(), TBM_GETPOS, 0, 0));
    // Several scroll messages can report the same position, as at the end of a drag; OnChange
    // fires only when it differs.
    if (pos != position_) {
      position_ = pos;
      Changed();
    }
    Message.Result = 0;
    return;
  }
  TWinControl::WndProc(Message);
}

}  // namespace vcl
