// The one clock of the process.
//
// GetTickCount, GetTickCount64, Sleep, QueryPerformanceCounter, GetSystemTime,
// GetLocalTime, GetSystemTimeAsFileTime (win/timeapi.h) all read the clock set
// here, and so do the simulator and the modules that wait on hardware. Waits
// with time-outs (WaitForSingleObject and its kin) may ask it for the time as
// well, so that a test that swaps in a ManualClock decides when time-outs
// expire. The default is the host's real clock; WIN_CLOCK=virtual in the
// environment starts the process on a VirtualClock at the real time instead.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace win {

class Clock {
public:
  virtual ~Clock() = default;
  // Current UTC time in FILETIME units: 100 ns since 1601-01-01.
  virtual uint64_t UtcNow() = 0;
  // Monotonic milliseconds from an arbitrary start (the machine's start).
  virtual uint64_t TickMs() = 0;
  // Monotonic counter in 100-ns units (QueryPerformanceFrequency: 10 MHz).
  virtual uint64_t PerformanceCounter() { return TickMs() * 10000; }
  virtual void Sleep(uint32_t ms) = 0;
};

// The host's clocks (CLOCK_REALTIME, CLOCK_MONOTONIC) and a real sleep.
class RealClock : public Clock {
public:
  uint64_t UtcNow() override;
  uint64_t TickMs() override;
  uint64_t PerformanceCounter() override;
  void Sleep(uint32_t ms) override;
};

// A clock for tests: time stands still until Advance is called or something
// sleeps (Sleep(n) moves it on by n ms at once and returns). Thread-safe.
class ManualClock : public Clock {
public:
  // Starts at the given UTC time (FILETIME units) and tick count.
  explicit ManualClock(uint64_t utcStart = kDefaultStart, uint64_t tickStart = 0);

  uint64_t UtcNow() override;
  uint64_t TickMs() override;
  uint64_t PerformanceCounter() override;
  void Sleep(uint32_t ms) override;

  // Moves both the UTC time and the tick count on.
  virtual void Advance(uint64_t ms);
  // Sets the UTC time; the tick count is left alone, as when the host's
  // clock is set.
  void SetUtc(uint64_t utc);

  // 2020-01-01 00:00:00 UTC.
  static constexpr uint64_t kDefaultStart = 132223104000000000ull;

private:
  std::mutex lock_;
  uint64_t utc_;
  uint64_t ticks100ns_;
};

// The program time of a program winrun runs (WIN_CLOCK=virtual). A thread
// with windows, whose waits for input let the runner move the time on,
// moves it on itself when it sleeps, as on a ManualClock. Any other thread's
// sleep lasts until the clock has passed its end, or as long as it would on
// the host, whichever comes first: a worker cannot run the program's time
// ahead of its windows, and never waits longer than on the real clock.
// While no thread of the program has windows (its start-up before the
// first one), every sleep moves the time on, as nothing else could.
class VirtualClock : public ManualClock {
public:
  using ManualClock::ManualClock;
  void Sleep(uint32_t ms) override;
  void Advance(uint64_t ms) override;
  // Milliseconds until the first worker's sleep ends (INFINITE: none), so
  // that the runner moves the time on to it and no further.
  uint32_t NextWakeIn();

private:
  std::mutex wakeLock_;
  std::condition_variable_any advanced_;
  std::multiset<uint64_t> wakes_;  // tick counts the sleeping workers wait for
};

// Marks the calling thread as one with windows (see VirtualClock).
void SetThreadHasWindows();

// The clock in use; never null.
std::shared_ptr<Clock> GetClock();
// Swaps the clock (null restores the real one). The offset that
// SetSystemTime/SetLocalTime put on the process's time is cleared.
void SetClock(std::shared_ptr<Clock> clock);

}  // namespace win
