// A timer component: OnTimer runs every Interval milliseconds while
// Enabled, on the thread that made the timer, from its message loop. It
// runs on a hidden window of its own and the window system's timers, so it
// follows the process clock (a test's ManualClock). A handler's exception
// goes to the application's HandleException.
#pragma once

#include "vcl/TComponent.h"
#include "vcl/TMessage.h"
#include "win/user.h"

namespace vcl {

class TTimer : public TComponent {
public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  // Milliseconds; 0 stops the timer.
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned Value);

  TNotifyEvent OnTimer;

protected:
  virtual void Timer();

private:
  void UpdateTimer();
  void WndProc(TMessage& Message);

  HWND window_ = nullptr;
  bool enabled_ = true;
  unsigned interval_ = 1000;
  bool running_ = false;
};

}  // namespace vcl
