// The measured points that the writer stores stay as they were measured.
// While the detection reads the saved points they are swapped in as they
// are; smoothing them works on a copy, made on the first write. Without
// saved points the trace's own points are kept before the first write and
// put back when the guard ends.
#pragma once

#include <memory>

#include "sor/TSorData.h"

class WorkingDataPoints {
public:
  explicit WorkingDataPoints(TSorData& trace);
  ~WorkingDataPoints();
  WorkingDataPoints(const WorkingDataPoints&) = delete;
  WorkingDataPoints& operator=(const WorkingDataPoints&) = delete;

  // True when the trace keeps saved measured points (AltDataPoints).
  bool HasSaved() const { return hasSaved_; }
  // Puts the saved points (write: a working copy of them) in place of
  // DataPoints (on) or takes them out again; nothing without saved points.
  void Use(bool on, bool write = false);
  // Keeps the trace's own points before they are written to when there
  // are no saved points.
  void KeepStored();

private:
  TSorData& trace_;
  bool hasSaved_ = false;
  bool inUse_ = false;
  bool usingCopy_ = false;
  std::unique_ptr<TSorBlockDataPoints> copy_;
  std::unique_ptr<TSorBlockDataPoints> original_;
};
