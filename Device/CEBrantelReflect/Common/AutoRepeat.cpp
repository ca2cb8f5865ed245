#include "devui/AutoRepeat.h"

#include <algorithm>

#include "standin/clock.h"

namespace {

constexpr uint32_t kMaxRepeatCount = 65535;
// Longest real wait between two looks at the process clock.
constexpr uint64_t kClockSliceMs = 10;

// Waits for the lock until `deadline` of the process clock (which tests
// replace with a manual one); true when the lock was taken.
bool LockUntil(CMutex& lock, uint64_t deadline)
{
  const auto clock = win::GetClock();
  for (;;) {
    const uint64_t now = clock->TickMs();
    const uint64_t left = deadline > now ? deadline - now : 0;
    if (lock.Lock(static_cast<DWORD>(std::min(left, kClockSliceMs))))
      return true;
    if (left == 0 || clock->TickMs() >= deadline)
      return false;
  }
}

}  // namespace

AutoRepeat::~AutoRepeat()
{
  // The control may go while held (its dialog closed under the stylus): the
  // worker must not outlive it.
  Release();
  JoinWorker();
}

void AutoRepeat::JoinWorker()
{
  if (worker_ == nullptr)
    return;
  while (::MsgWaitForMultipleObjects(1, &worker_, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // handles the messages sent to this thread
  }
  ::CloseHandle(worker_);
  worker_ = nullptr;
}

void AutoRepeat::Press()
{
  JoinWorker();
  pressLock.Lock(INFINITE);
  ownsLock_ = true;
  pressed = true;
  // The delay counts from the press, not from whenever the worker starts.
  pressedAtMs_ = win::GetClock()->TickMs();
  worker_ = ::CreateThread(nullptr, 0, &AutoRepeat::Thread, this, 0, nullptr);
  if (worker_ != nullptr)
    ::SetThreadPriority(worker_, THREAD_PRIORITY_HIGHEST);
}

void AutoRepeat::Release()
{
  // Cleared before the unlock: a worker that wins the lock finds it false.
  pressed = false;
  if (ownsLock_) {
    ownsLock_ = false;
    pressLock.Unlock();
  }
}

DWORD WINAPI AutoRepeat::Thread(LPVOID self) { return static_cast<AutoRepeat*>(self)->Run(); }

bool AutoRepeat::IsCursorInside(HWND control)
{
  POINT cursor;
  ::GetCursorPos(&cursor);
  ::ScreenToClient(control, &cursor);
  RECT client;
  ::GetClientRect(control, &client);
  return ::PtInRect(&client, cursor) != FALSE;
}

DWORD AutoRepeat::Run()
{
  HWND self = control_.m_hWnd;
  HWND parent = ::GetParent(self);
  const int id = ::GetDlgCtrlID(self);
  DWORD waitTime = delay;
  uint64_t deadline = pressedAtMs_ + waitTime;
  repeatCount = 0;
  bool first = true;
  for (;;) {
    LockUntil(pressLock, deadline);
    // The next wait counts from this wake, however late this thread runs.
    const uint64_t woke = std::max(deadline, win::GetClock()->TickMs());
    if (checkCursor_ && pressed && !IsCursorInside(self))
      pressed = false;
    if (!pressed)
      break;
    ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(self));
    if (first) {
      waitTime = interval;
      first = false;
      if (interval == 0)
        break;
    }
    if (repeatCount < kMaxRepeatCount)
      ++repeatCount;
    deadline = woke + waitTime;
  }
  repeatCount = 0;
  return 0;
}
