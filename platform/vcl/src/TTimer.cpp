/*
 * Calls OnTimer at a set interval through one Windows timer on a window of its own, whose messages
 * arrive in WndProc. Changes of enabled_ and interval_ lead to UpdateTimer, which stops the old
 * timer and starts another if it is enabled and the interval is not zero; running_ tells whether
 * one exists.
 */
#include "vcl/TTimer.h"

#include "vcl/AllocateHWnd.h"
#include "vcl/TApplication.h"

namespace vcl {

namespace {
constexpr UINT_PTR kTimerId = 1;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner)
{
  window_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  UpdateTimer();
}

TTimer::~TTimer()
{
  enabled_ = false;
  if (running_)
    KillTimer(window_, kTimerId);
  DeallocateHWnd(window_);
}

void TTimer::SetEnabled(bool Value)
{
  if (Value == enabled_)
    return;
  enabled_ = Value;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned Value)
{
  if (Value == interval_)
    return;
  interval_ = Value;
  UpdateTimer();
}

// Every change starts the interval again from now.
void TTimer::UpdateTimer()
{
  if (running_)
    KillTimer(window_, kTimerId);
  // Stays false if SetTimer fails below, so nothing later tries to kill a timer that does not
  // exist.
  running_ = false;
  if (!enabled_ || interval_ == 0)
    return;
  if (!SetTimer(window_, kTimerId, interval_, nullptr))
    throw EOutOfResources(u"Not enough timers available");
  running_ = true;
}

void TTimer::Timer()
{
  if (OnTimer)
    OnTimer(this);
}

void TTimer::WndProc(TMessage& Message)
{
  if (Message.Msg != WM_TIMER) {
    Message.Result = DefWindowProcW(window_, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  if (!running_)
    return;  // one already taken before the timer stopped
  try {
    Timer();
  } catch (...) {
    // An exception must not travel back through the window procedure into Windows; without an
    // Application it is dropped.
    if (Application)
      Application->HandleException(this);
  }
}

}  // namespace vcl
