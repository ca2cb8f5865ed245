/*
 * Repeats one tone on a thread of its own, with pitch and length fixed at construction. Execute
 * and Stop meet only in the shared wake state and the terminate flag.
 */
#include "FBeepThread.h"

#include <chrono>

namespace {

struct BeepTone {
  DWORD frequency;  // Hz
  DWORD duration;   // ms
};
constexpr BeepTone UrgentTone{524, 200};
constexpr BeepTone NormalTone{440, 500};

}  // namespace

FBeepThread::FBeepThread(bool u, TBeepRoutine b)
    : vcl::TThread(true),
      urgent(u),
      frequency(u ? UrgentTone.frequency : NormalTone.frequency),
      duration(u ? UrgentTone.duration : NormalTone.duration),
      beep(std::move(b)),
      wake(std::make_shared<Wake>())
{}

void FBeepThread::Stop()
{
  // Copied before Terminate, after which the thread may free itself and its members.
  std::shared_ptr<Wake> w = wake;
  Terminate();
  std::lock_guard<std::mutex> guard(w->lock);
  w->stopped = true;
  w->changed.notify_all();
}

void FBeepThread::Execute()
{
  std::shared_ptr<Wake> w = wake;
  while (!Terminated()) {
    beep(frequency, duration);
    if (Terminated())
      break;
    std::unique_lock<std::mutex> lock(w->lock);
    // A stop set during the beep already satisfies the predicate, so no pause follows.
    w->changed.wait_for(lock, std::chrono::milliseconds(duration), [&] { return w->stopped; });
  }
}
