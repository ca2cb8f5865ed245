// The alarm's beep tone: beep, pause as long, again, until stopped. Frees
// itself when it ends; Stop ends a pause at once.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "vcl/TThread.h"

using TBeepRoutine = std::function<void(DWORD frequency, DWORD durationMs)>;

class FBeepThread : public vcl::TThread {
public:
  // Suspended; Start() runs it.
  FBeepThread(bool urgent, TBeepRoutine beep);

  // Terminates without waiting and wakes a pause. After this call the
  // thread may be gone at any moment: it is not touched again.
  void Stop();

  DWORD Frequency() const { return frequency; }
  DWORD Duration() const { return duration; }

protected:
  void Execute() override;

private:
  // Shared with the caller of Stop, so that waking never touches a thread
  // that has freed itself.
  struct Wake {
    std::mutex lock;
    std::condition_variable changed;
    bool stopped = false;
  };
  bool urgent;
  DWORD frequency;
  DWORD duration;
  TBeepRoutine beep;
  std::shared_ptr<Wake> wake;
};
