/*
 * Swaps a trace's alternate points into DataPoints while they are worked on. Writers get a private
 * copy, so AltDataPoints keeps its values. The destructor undoes the swap.
 */
#include "analysis/WorkingDataPoints.h"

#include <utility>

WorkingDataPoints::WorkingDataPoints(TSorData& trace) : trace_(trace), hasSaved_(trace.AltDataPoints != nullptr) {}

WorkingDataPoints::~WorkingDataPoints()
{
  Use(false);
  if (original_)
    trace_.DataPoints = std::move(original_);
}

void WorkingDataPoints::KeepStored()
{
  // Without alternate points Use does nothing, so the destructor restores this copy instead.
  if (!hasSaved_ && !original_ && trace_.DataPoints) {
    original_ = std::make_unique<TSorBlockDataPoints>();
    original_->Assign(trace_.DataPoints.get());
  }
}

void WorkingDataPoints::Use(bool on, bool write)
{
  if (!hasSaved_)
    return;
  if (on) {
    if (inUse_ && (usingCopy_ || !write))
      return;
    // Until swapped back, AltDataPoints holds the trace's own points, and the copy would take
    // those.
    Use(false);
    if (write && !copy_) {
      copy_ = std::make_unique<TSorBlockDataPoints>();
      copy_->Assign(trace_.AltDataPoints.get());
    }
    // Once made, the copy also serves later reads, so earlier writes stay visible.
    usingCopy_ = copy_ != nullptr;
    std::swap(trace_.DataPoints, usingCopy_ ? copy_ : trace_.AltDataPoints);
    inUse_ = true;
  } else if (inUse_) {
    std::swap(trace_.DataPoints, usingCopy_ ? copy_ : trace_.AltDataPoints);
    inUse_ = false;
  }
}
