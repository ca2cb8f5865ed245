/*
 * Remembers fitted lines for as long as a memo object lives, so that equal fits on one thread need
 * no second summing. The memos form a stack through innermost and outer_: the constructor pushes
 * and the destructor pops, so they must end in the reverse order of their making, on the thread
 * that made them. Find looks through every memo of the trace from the innermost out, while Keep
 * writes to the nearest one alone.
 */
#include "analysis/LineFitMemo.h"

#include <bit>

#include "sor/TSorData.h"

namespace {

thread_local LineFitMemo* innermost = nullptr;

}  // namespace

LineFitMemo::LineFitMemo(const TSorData& trace) : trace_(trace), outer_(innermost) { innermost = this; }

LineFitMemo::~LineFitMemo() { innermost = outer_; }

LineFitMemo::Key LineFitMemo::KeyOf(const TSorData& trace, double t1, double t2, double factor)
{
  // Times and factor are compared by their bits, so only an identical value hits: 0.0 and -0.0 are
  // different keys.
  return {reinterpret_cast<uintptr_t>(trace.DataPoints.get()), std::bit_cast<uint64_t>(t1), std::bit_cast<uint64_t>(t2),
          std::bit_cast<uint64_t>(factor)};
}

LineFitMemo* LineFitMemo::Of(const TSorData& trace, LineFitMemo* from)
{
  while (from != nullptr && &from->trace_ != &trace)
    from = from->outer_;
  return from;
}

bool LineFitMemo::Find(const TSorData& trace, double t1, double t2, double factor, double& slope, double& intercept)
{
  // Every memo of the trace: one made inside another of it holds only
  // what was fitted since.
  for (const LineFitMemo* memo = Of(trace, innermost); memo != nullptr; memo = Of(trace, memo->outer_)) {
    const auto found = memo->lines_.find(KeyOf(trace, t1, t2, factor));
    if (found != memo->lines_.end()) {
      slope = found->second.first;
      intercept = found->second.second;
      return true;
    }
  }
  return false;
}

void LineFitMemo::Keep(const TSorData& trace, double t1, double t2, double factor, double slope, double intercept)
{
  if (LineFitMemo* memo = Of(trace, innermost))
    memo->lines_.emplace(KeyOf(trace, t1, t2, factor), std::pair{slope, intercept});
}
