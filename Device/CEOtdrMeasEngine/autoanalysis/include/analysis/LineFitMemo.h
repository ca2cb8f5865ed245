// The lines FitLine fits while a memo of their trace lives, given again for
// the same times: the key-event table fits each section's line for the
// events on both sides of it and again for their reflectance, thousands of
// points each time. Only while the trace's levels and time base stay as
// they are; a memo serves the thread that made it, with every memo of the
// same trace around it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>

class TSorData;

class LineFitMemo {
public:
  explicit LineFitMemo(const TSorData& trace);
  ~LineFitMemo();
  LineFitMemo(const LineFitMemo&) = delete;
  LineFitMemo& operator=(const LineFitMemo&) = delete;

  // The line kept for trace over t1 .. t2 with factor by a memo of it on
  // this thread; false when none keeps it.
  static bool Find(const TSorData& trace, double t1, double t2, double factor, double& slope, double& intercept);
  // Keeps a line just fitted in the innermost memo of trace on this thread.
  static void Keep(const TSorData& trace, double t1, double t2, double factor, double slope, double intercept);

private:
  // The points block fitted (the detection swaps the measured points in
  // and out for a while) and the arguments' bits: a time is the same time
  // only bit for bit.
  using Key = std::array<uint64_t, 4>;
  static Key KeyOf(const TSorData& trace, double t1, double t2, double factor);
  // The first memo of trace from `from` outward.
  static LineFitMemo* Of(const TSorData& trace, LineFitMemo* from);

  const TSorData& trace_;
  LineFitMemo* outer_;
  std::map<Key, std::pair<double, double>> lines_;
};
