/*
 * Runs a piece of work repeatedly against a chosen clock, takes the median, and publishes it
 * beside an operation's time as benchmark counters. OperationClock gathers the operation's side
 * between Start and Stop, and its Report hands the mean to ReportRatio, which divides.
 */
#include "FloorRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace bench {

double ThreadSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

namespace {

double MedianOn(double (*clock)(), const std::function<void()>& floor, int runs)
{
  std::vector<double> times;
  // At least one run, even for runs of 0 or less, so that the index below is valid.
  for (int i = 0; i < std::max(runs, 1); ++i) {
    const double start = clock();
    floor();
    times.push_back(clock() - start);
  }
  // Only the middle element needs its sorted place: of 7 times, index 3, the fourth smallest.
  std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
  return times[times.size() / 2];
}

}  // namespace

double MedianSeconds(const std::function<void()>& floor, int runs) { return MedianOn(&ThreadSeconds, floor, runs); }

double MedianWallSeconds(const std::function<void()>& floor, int runs) { return MedianOn(&WallSeconds, floor, runs); }

void OperationClock::Start() { started_ = ThreadSeconds(); }

void OperationClock::Stop()
{
  // Adds the time since the latest Start, so each Stop needs its own Start.
  total_ += ThreadSeconds() - started_;
  ++count_;
}

void OperationClock::Report(benchmark::State& state, const char* name, double floorSeconds) const
{
  if (count_ == 0)
    return;
  ReportRatio(state, name, floorSeconds, total_ / static_cast<double>(count_));
}

void ReportRatio(benchmark::State& state, const char* name, double floorSeconds, double opSeconds)
{
  // Written as negations so that NaN is turned away too.
  if (!(floorSeconds > 0) || !(opSeconds > 0))
    return;
  state.counters[std::string(name) + "_ms"] = floorSeconds * 1e3;
  state.counters["op_ms"] = opSeconds * 1e3;
  state.counters[std::string("x_") + name] = opSeconds / floorSeconds;
}

}  // namespace bench
