/*
 * Makes threads take turns by a held flag and an owner id; the mutex guards just those two and is
 * not kept for the life of a lock object.
 */
#include "TReportScreenLock.h"

#include <chrono>

#include "vcl/TThread.h"
#include "win/thread.h"
#include "win/user.h"

namespace {

struct LockState {
  std::mutex mutex;
  std::condition_variable released;
  bool held = false;
  std::thread::id owner;
};

LockState& State()
{
  static LockState state;
  return state;
}

bool OnMainThread() { return GetCurrentThreadId() == vcl::MainThreadID; }

}  // namespace

TReportScreenLock::TReportScreenLock()
{
  LockState& s = State();
  std::unique_lock lock(s.mutex);
  if (s.held && s.owner == std::this_thread::get_id()) {
    nested_ = true;
    return;
  }
  if (OnMainThread()) {
    while (s.held) {
      // The mutex must be free while waiting, or the holder's destructor could not clear the flag.
      lock.unlock();
      // Hand-overs of a worker that holds the lock, then its sent messages.
      vcl::CheckSynchronize(10);
      MSG m;
      // PM_NOREMOVE still delivers sent messages but leaves posted ones queued.
      PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
      lock.lock();
    }
  } else {
    s.released.wait(lock, [&] { return !s.held; });
  }
  s.held = true;
  s.owner = std::this_thread::get_id();
}

TReportScreenLock::~TReportScreenLock()
{
  // The outer object of this thread gives the lock back.
  if (nested_)
    return;
  LockState& s = State();
  {
    std::lock_guard lock(s.mutex);
    s.held = false;
    s.owner = {};
  }
  s.released.notify_all();
}

bool TReportScreenLock::Held()
{
  LockState& s = State();
  std::lock_guard lock(s.mutex);
  return s.held;
}
