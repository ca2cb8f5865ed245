// A dialog of the toolkit run modally with a list of steps, one each time
// its modal loop goes idle (after the input of the previous step has been
// handled).
#pragma once

#include <afxwin.h>

#include <functional>
#include <vector>

template <typename Base>
class ScriptedDialog : public Base {
public:
  using Base::Base;
  std::vector<std::function<void()>> steps;
  size_t nextStep = 0;

protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_KICKIDLE) {
      if (nextStep < steps.size() && this->IsWindowVisible())
        steps[nextStep++]();
      return nextStep < steps.size();
    }
    return Base::WindowProc(message, wParam, lParam);
  }
};

// A window with its own message loop (a column, a list) run with a list of
// steps, one each time its step timer ticks inside that loop.
template <typename Base>
class TimerScriptedDialog : public Base {
public:
  using Base::Base;
  std::vector<std::function<void()>> steps;
  size_t nextStep = 0;

protected:
  BOOL OnInitDialog() override
  {
    const BOOL r = Base::OnInitDialog();
    this->SetTimer(kStepTimer, 5, nullptr);
    return r;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == WM_TIMER && wParam == kStepTimer) {
      if (nextStep < steps.size())
        steps[nextStep++]();
      return 0;
    }
    return Base::WindowProc(message, wParam, lParam);
  }
  static constexpr UINT_PTR kStepTimer = 4242;
};

// The centre of a window in screen coordinates.
inline POINT CentreOf(HWND window)
{
  RECT r;
  ::GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
