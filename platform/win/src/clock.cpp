/*
 * Holds the process's current clock in one slot, built on first use, and implements the real,
 * manual and virtual clocks that can sit in it. UTC time and performance counts run in units of
 * 100 ns, ticks in milliseconds. The manual clock moves by being told to, and its own Sleep does
 * just that. The virtual clock adds sleepers that wait for another thread to move the time; a
 * per-thread mark and a process-wide count of window threads decide which way a sleep goes.
 */
#include "standin/clock.h"
#include "win/thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "standin/filetime.h"
#include "sync_internal.h"
#include "time_offset.h"

namespace win {
namespace {

timespec Now(clockid_t id)
{
  timespec ts{};
  clock_gettime(id, &ts);
  return ts;
}

// The threads with windows now living: a sleep of a program that has none
// (its start-up before its first window) moves its time on itself, since
// nothing else would.
std::atomic<int> windowThreads{0};

// The destructor runs at thread exit and takes the thread out of the count, if it was ever
// counted.
struct WindowThreadMark {
  bool on = false;
  ~WindowThreadMark()
  {
    if (on)
      --windowThreads;
  }
};

thread_local WindowThreadMark threadHasWindows;

// WIN_CLOCK=virtual starts the process on a virtual clock at the real time
// of day, which its windows' sleeps and its controller (winrun) move on.
std::shared_ptr<Clock> StartClock()
{
  const char* kind = std::getenv("WIN_CLOCK");
  if (kind && std::strcmp(kind, "virtual") == 0)
    return std::make_shared<VirtualClock>(RealClock().UtcNow());
  return std::make_shared<RealClock>();
}

struct ClockSlot {
  std::mutex lock;
  // WIN_CLOCK is read here, once, when Slot() first builds the slot.
  std::shared_ptr<Clock> clock = StartClock();
};

ClockSlot& Slot()
{
  static ClockSlot* slot = new ClockSlot;  // outlives static destructors of clients
  return *slot;
}

}  // namespace

uint64_t RealClock::UtcNow()
{
  timespec ts = Now(CLOCK_REALTIME);
  return kUnixEpochAsFileTime + static_cast<uint64_t>(ts.tv_sec) * 10000000ull +
         static_cast<uint64_t>(ts.tv_nsec) / 100;
}

uint64_t RealClock::TickMs()
{
  timespec ts = Now(CLOCK_MONOTONIC);
  return static_cast<uint64_t>(ts.tv_sec) * 1000ull + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

uint64_t RealClock::PerformanceCounter()
{
  timespec ts = Now(CLOCK_MONOTONIC);
  return static_cast<uint64_t>(ts.tv_sec) * 10000000ull + static_cast<uint64_t>(ts.tv_nsec) / 100;
}

void RealClock::Sleep(uint32_t ms)
{
  // A stop request (cooperative TerminateThread) ends the sleep early.
  win::detail::InterruptibleSleep(ms);
}

// Ticks arrive in milliseconds and are kept in 100 ns units: a start of 5 is stored as 50000.
ManualClock::ManualClock(uint64_t utcStart, uint64_t tickStart) : utc_(utcStart), ticks100ns_(tickStart * 10000) {}

uint64_t ManualClock::UtcNow()
{
  std::lock_guard guard(lock_);
  return utc_;
}

uint64_t ManualClock::TickMs()
{
  std::lock_guard guard(lock_);
  return ticks100ns_ / 10000;
}

uint64_t ManualClock::PerformanceCounter()
{
  std::lock_guard guard(lock_);
  return ticks100ns_;
}

void ManualClock::Sleep(uint32_t ms)
{
  Advance(ms);
  std::this_thread::yield();
}

void VirtualClock::Sleep(uint32_t ms)
{
  if (threadHasWindows.on || ms == 0 || windowThreads.load() == 0) {
    ManualClock::Sleep(ms);
    return;
  }
  const uint64_t end = TickMs() + ms;
  // The same span of real time bounds the wait, so the sleeper returns even if nobody moves the
  // virtual time.
  const auto realEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::stop_token stop = win::detail::CurrentThread().stop.get_token();
  std::unique_lock guard(wakeLock_);
  // Lets NextWakeIn see this sleeper; erasing by iterator later removes this entry alone when two
  // sleepers share an end.
  auto wake = wakes_.insert(end);
  advanced_.wait_until(guard, stop, realEnd, [&] { return TickMs() >= end; });
  wakes_.erase(wake);
}

void VirtualClock::Advance(uint64_t ms)
{
  ManualClock::Advance(ms);
  // Sleepers test the time while holding wakeLock_, so taking it after the move means that each
  // one either sees the new time or is already waiting for the notify.
  std::lock_guard guard(wakeLock_);
  advanced_.notify_all();
}

uint32_t VirtualClock::NextWakeIn()
{
  std::lock_guard guard(wakeLock_);
  if (wakes_.empty())
    return INFINITE;
  const uint64_t now = TickMs();
  const uint64_t first = *wakes_.begin();
  // An overdue wake gives 0; the cap keeps a distant one from reading as INFINITE, which means no
  // sleeper.
  return first <= now ? 0 : static_cast<uint32_t>(std::min<uint64_t>(first - now, INFINITE - 1));
}

void SetThreadHasWindows()
{
  if (!threadHasWindows.on) {
    threadHasWindows.on = true;
    ++windowThreads;
  }
}

void ManualClock::Advance(uint64_t ms)
{
  std::lock_guard guard(lock_);
  utc_ += ms * 10000;
  ticks100ns_ += ms * 10000;
}

void ManualClock::SetUtc(uint64_t utc)
{
  std::lock_guard guard(lock_);
  utc_ = utc;
}

std::shared_ptr<Clock> GetClock()
{
  auto& slot = Slot();
  std::lock_guard guard(slot.lock);
  return slot.clock;
}

void SetClock(std::shared_ptr<Clock> clock)
{
  if (!clock)
    clock = std::make_shared<RealClock>();
  std::shared_ptr<Clock> previous;  // released outside the lock
  auto& slot = Slot();
  {
    std::lock_guard guard(slot.lock);
    previous = std::move(slot.clock);
    slot.clock = std::move(clock);
    detail::ProcessTimeOffset() = 0;
    detail::ProcessTimeOffsetLoaded() = true;
  }
}

namespace detail {

std::atomic<int64_t>& ProcessTimeOffset()
{
  static std::atomic<int64_t> offset{0};
  return offset;
}

std::atomic<bool>& ProcessTimeOffsetLoaded()
{
  static std::atomic<bool> loaded{false};
  return loaded;
}

}  // namespace detail
}  // namespace win
