#include "analysis/LineFitMemo.h"

#include <bit>

namespace {

thread_local LineFitMemo* innermost = nullptr;

}  // namespace

LineFitMemo::LineFitMemo(const TSorData& trace) : trace_(trace), outer_(innermost) { innermost = this; }

LineFitMemo::~LineFitMemo() { innermost = outer_; }

LineFitMemo::Key LineFitMemo::KeyOf(double t1, double t2, double factor)
{
  return {std::bit_cast<uint64_t>(t1), std::bit_cast<uint64_t>(t2), std::bit_cast<uint64_t>(factor)};
}

LineFitMemo* LineFitMemo::Of(const TSorData& trace)
{
  return innermost != nullptr && &innermost->trace_ == &trace ? innermost : nullptr;
}

bool LineFitMemo::Find(const TSorData& trace, double t1, double t2, double factor, double& slope, double& intercept)
{
  const LineFitMemo* memo = Of(trace);
  if (memo == nullptr)
    return false;
  const auto found = memo->lines_.find(KeyOf(t1, t2, factor));
  if (found == memo->lines_.end())
    return false;
  slope = found->second.first;
  intercept = found->second.second;
  return true;
}

void LineFitMemo::Keep(const TSorData& trace, double t1, double t2, double factor, double slope, double intercept)
{
  if (LineFitMemo* memo = Of(trace))
    memo->lines_.emplace(KeyOf(t1, t2, factor), std::pair{slope, intercept});
}
