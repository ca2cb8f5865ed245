// A manual clock for tests that holds every other thread's sleep until it
// is opened: a worker that paces itself by the clock (the sound device's
// player, say) stops after its first step, so that a test can act on it
// while it is certainly still at work, however the threads are scheduled.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "standin/clock.h"

namespace win::testing {

class GatedClock : public win::ManualClock {
public:
  void Sleep(uint32_t ms) override
  {
    if (std::this_thread::get_id() != owner_) {
      std::unique_lock lock(lock_);
      opened_.wait(lock, [&] { return open_; });
    }
    win::ManualClock::Sleep(ms);
  }
  // Lets every held and later sleep pass.
  void Open()
  {
    {
      std::lock_guard guard(lock_);
      open_ = true;
    }
    opened_.notify_all();
  }
  // Holds the other threads' sleeps again.
  void Close()
  {
    std::lock_guard guard(lock_);
    open_ = false;
  }

private:
  const std::thread::id owner_ = std::this_thread::get_id();
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
};

}  // namespace win::testing
