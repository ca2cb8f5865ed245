// Timers: per-window ids, thread timers, WM_TIMER from the process clock.
#include <algorithm>

#include "standin/clock.h"
#include "user_internal.h"
#include "win/thread.h"

namespace win::user::detail {

namespace {

struct TimerTable {
  std::vector<Timer> timers;
  UINT_PTR nextThreadId = 0x7FF0;  // ids SetTimer(NULL, ...) returns
};

// The table is never deleted, so it stays usable while statics are destroyed at exit. Callers hold
// WindowLock.
TimerTable& Timers()
{
  static auto* table = new TimerTable;
  return *table;
}

uint64_t Ticks() { return win::GetClock()->TickMs(); }

}  // namespace

// Takes the first due match in table order, not the one due longest. Without remove the timer
// stays due and is found again.
bool TakeTimer(DWORD thread, HWND filter, MSG* msg, bool remove)
{
  Guard g(WindowLock());
  uint64_t now = Ticks();
  for (auto& t : Timers().timers) {
    if (t.thread != thread || t.due > now)
      continue;
    // A filter of -1 accepts just timers without a window, null accepts any, and a window accepts
    // its own timers and those of its children.
    if (filter == reinterpret_cast<HWND>(-1) ? t.hwnd != nullptr
                                             : (filter && t.hwnd != filter && !IsChild(filter, t.hwnd)))
      continue;
    *msg = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now), Input().cursor};
    // One WM_TIMER however late it is: the next comes an interval on.
    if (remove)
      t.due = now + t.interval;
    return true;
  }
  return false;
}

// A timer already due gives 0 unless futureOnly skips it.
DWORD NextTimerIn(DWORD thread, bool futureOnly)
{
  Guard g(WindowLock());
  uint64_t now = Ticks();
  uint64_t best = INFINITE;
  for (auto& t : Timers().timers)
    if (t.thread == thread && !(futureOnly && t.due <= now))
      best = std::min<uint64_t>(best, t.due <= now ? 0 : t.due - now);
  return static_cast<DWORD>(best);
}

void KillWindowTimers(HWND hwnd)
{
  Guard g(WindowLock());
  auto& v = Timers().timers;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return t.hwnd == hwnd; }), v.end());
}

void KillThreadTimers(DWORD thread)
{
  Guard g(WindowLock());
  auto& v = Timers().timers;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return t.thread == thread; }), v.end());
}

}  // namespace win::user::detail

using namespace win::user::detail;

// A window's timer belongs to the window's thread, whichever thread sets it. Setting an existing
// id again replaces its interval and procedure and restarts the wait.
extern "C" UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
  DWORD thread = GetCurrentThreadId();
  if (hwnd) {
    auto w = FindOrFail(hwnd);
    if (!w)
      return 0;
    thread = w->thread;
  } else {
    CurrentQueue();
  }
  elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  UINT_PTR result;
  {
    Guard g(WindowLock());
    auto& t = Timers();
    auto it = std::find_if(t.timers.begin(), t.timers.end(), [&](const Timer& x) {
      return x.hwnd == hwnd && x.id == id && (hwnd || x.thread == thread);
    });
    if (!hwnd && (id == 0 || it == t.timers.end())) {
      // A thread timer gets a new id unless an existing one is named.
      do {
        // Ids in use by any thread's timers are passed over, and the counter returns to its start
        // rather than reach 0, which means failure.
        id = t.nextThreadId++;
        if (t.nextThreadId == 0)
          t.nextThreadId = 0x7FF0;
      } while (std::any_of(t.timers.begin(), t.timers.end(), [&](const Timer& x) { return !x.hwnd && x.id == id; }));
      it = t.timers.end();
    }
    Timer timer{hwnd, id, thread, elapse, proc, Ticks() + elapse};
    if (it != t.timers.end())
      *it = timer;
    else
      t.timers.push_back(timer);
    // A window timer with id 0 keeps that id, but 1 is returned because 0 would read as failure.
    result = hwnd ? (id ? id : 1) : id;
  }
  // The thread may be asleep with a wait worked out before this timer existed.
  WakeThread(thread);
  return result;
}

// A thread timer can be removed only by the thread that owns it; a window's timer by any thread.
extern "C" BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id)
{
  Guard g(WindowLock());
  DWORD me = GetCurrentThreadId();
  auto& v = Timers().timers;
  auto it = std::find_if(v.begin(), v.end(),
                         [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && (hwnd || t.thread == me); });
  if (it == v.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  v.erase(it);
  return TRUE;
}
