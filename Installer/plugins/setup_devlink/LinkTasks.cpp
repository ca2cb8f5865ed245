/*
 * Makes the connection to the device for the installation's worker and provides small steps that
 * change its window controls. Both connecting steps drop the old session and then call
 * ConnectionAttempt until it succeeds or the runner is stopped; one tries without limit, the other
 * pauses after a few failures until the runner's retry flag is set again. The connected flag they
 * leave behind tells later steps whether the device can be used.
 */
#include "LinkTasks.h"

#include <windows.h>
#include "win/user.h"

#include <thread>

#include "TaskRunner.h"
#include "win/commctrl.h"
#include "win/rapi.h"

namespace {

constexpr DWORD kAttemptWaitMs = 2000;
constexpr int kAttemptCost = 2000;
// Each failed attempt is charged 2000 whatever time it took: 2000 and 4000 stay within the budget,
// 6000 exceeds it, so the third failure gives up.
constexpr int kAttemptsBudget = 5000;

void ResetBar(HWND bar)
{
  SendMessageW(bar, PBM_SETPOS, 0, 0);
  ShowWindow(bar, SW_HIDE);
}

}  // namespace

// CeRapiInitEx only starts the connection; its event signals the end and hrRapiInit holds the
// outcome. A time-out or a failed outcome has to be undone with CeRapiUninit before the next
// attempt.
bool ConnectionAttempt(TaskRunner& runner)
{
  RAPIINIT init{sizeof(RAPIINIT), nullptr, S_OK};
  if (CeRapiInitEx(&init) != S_OK)
    return false;
  if (WaitForSingleObject(init.heRapiInit, kAttemptWaitMs) != WAIT_OBJECT_0 || init.hrRapiInit < 0) {
    CeRapiUninit();
    return false;
  }
  runner.connected = true;
  return true;
}

// If the runner is stopped, the step returns 1 with connected still false.
TaskRoutine ConnectTask(TaskRunner& runner)
{
  return [&runner](TaskQueue&, size_t, InstallTask& task) {
    CeRapiUninit();
    runner.connected = false;
    while (!runner.stop) {
      if (ConnectionAttempt(runner)) {
        SetWindowTextA(task.control2, task.text1.c_str());
        break;
      }
      std::this_thread::yield();
    }
    return 1;
  };
}

TaskRoutine TimedConnectTask(TaskRunner& runner)
{
  return [&runner](TaskQueue&, size_t, InstallTask& task) {
    runner.connected = false;
    CeRapiUninit();
    runner.retry = true;
    const std::string waiting = task.extraTexts.empty() ? std::string() : task.extraTexts.front();
    int spent = 0;
    for (;;) {
      if (runner.stop)
        return 1;
      if (!runner.retry) {
        Sleep(100);
        continue;
      }
      // The bar is hidden after giving up, so this brings the waiting display back once for each
      // new round of attempts, not at every attempt.
      if (!IsWindowVisible(task.control3)) {
        ShowWindow(task.control3, SW_SHOW);
        SetWindowTextA(task.control2, waiting.c_str());
        ShowWindow(task.control4, SW_HIDE);
        EnableWindow(task.control1, FALSE);
      }
      if (ConnectionAttempt(runner)) {
        SetWindowTextA(task.control2, task.text1.c_str());
        EnableWindow(task.control1, TRUE);
        return 1;
      }
      spent += kAttemptCost;
      if (spent <= kAttemptsBudget)
        continue;
      // Given up until the user asks again (Reconnect).
      SetWindowTextA(task.control2, task.text2.c_str());
      runner.retry = false;
      ResetBar(task.control3);
      ShowWindow(task.control4, SW_SHOW);
      EnableWindow(task.control1, TRUE);
      spent = 0;
    }
  };
}

int MarqueeTask(TaskQueue&, size_t, InstallTask& task)
{
  // The style has to be set before the message, which works only on a bar that has it.
  const LONG style = GetWindowLongW(task.control3, GWL_STYLE);
  SetWindowLongW(task.control3, GWL_STYLE, style | PBS_MARQUEE);
  SendMessageW(task.control3, PBM_SETMARQUEE, TRUE, 0);
  return 1;
}

int SmoothTask(TaskQueue&, size_t, InstallTask& task)
{
  LONG style = GetWindowLongW(task.control3, GWL_STYLE) | PBS_SMOOTH;
  if (style & PBS_MARQUEE) {
    style &= ~PBS_MARQUEE;
    SetWindowLongW(task.control3, GWL_STYLE, style);
    SendMessageW(task.control3, PBM_SETMARQUEE, FALSE, 0);
  }
  SetWindowLongW(task.control3, GWL_STYLE, style);
  return 1;
}

int ShowBarTask(TaskQueue&, size_t, InstallTask& task)
{
  ShowWindow(task.control3, SW_SHOW);
  return 1;
}

int ShutDownBarTask(TaskQueue&, size_t, InstallTask& task)
{
  ResetBar(task.control3);
  return 1;
}

int ControlTextTask(TaskQueue&, size_t, InstallTask& task)
{
  SetWindowTextA(task.control2, task.text3.c_str());
  return 1;
}

int EnableControlTask(TaskQueue&, size_t, InstallTask& task)
{
  EnableWindow(task.control4, TRUE);
  return 1;
}

int DisableControlTask(TaskQueue&, size_t, InstallTask& task)
{
  EnableWindow(task.control4, FALSE);
  return 1;
}

// Here control4 is the dialog itself. The click on its OK button is posted, not sent, so the step
// does not wait for the dialog to handle it.
int NextButtonTask(TaskQueue&, size_t, InstallTask& task)
{
  HWND next = GetDlgItem(task.control4, IDOK);
  PostMessageW(task.control4, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(next));
  return 1;
}
