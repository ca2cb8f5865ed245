// Figures that carry from one machine to another: an operation's time as a
// ratio to a floor measured in the same run, on the same thread. Times are
// the thread's CPU time, so other programs loading the machine stretch
// neither side; the floor is the median of several runs.
#pragma once

#include <functional>

namespace benchmark {
class State;
}

namespace bench {

// CPU seconds of the calling thread so far.
double ThreadSeconds();

// Median CPU seconds of one call of floor over runs calls.
double MedianSeconds(const std::function<void()>& floor, int runs = 7);

// Seconds on the wall clock, for work that other threads share (a server's
// half of an exchange); the program is pinned to one core for them to count.
double WallSeconds();
// Median wall seconds of one call of floor over runs calls.
double MedianWallSeconds(const std::function<void()>& floor, int runs = 7);

// Counters "<name>_ms" (the floor), "op_ms" (the operation) and
// "x_<name>" (their ratio), for an operation timed some other way (on
// another thread, or on the wall clock); nothing when either is not
// positive.
void ReportRatio(benchmark::State& state, const char* name, double floorSeconds, double opSeconds);

// Times the operation of one benchmark iteration on the thread's CPU clock
// (the state's pause and resume are the caller's), so that Report sets
// the mean beside the floor.
class OperationClock {
public:
  void Start();
  void Stop();
  // Counters "<name>_ms" (the floor's median), "op_ms" (the operation's
  // mean) and "x_<name>" (their ratio).
  void Report(benchmark::State& state, const char* name, double floorSeconds) const;

private:
  double started_ = 0;
  double total_ = 0;
  long count_ = 0;
};

}  // namespace bench
