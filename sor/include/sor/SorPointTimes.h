// The times of points asked for one after another, each the one
// TSorBlockFixedParameters::PointToTime gives: the group is found again only
// when an index leaves the run of the last one.
#pragma once

#include <cstdint>

#include "sor/TSorBlockFixedParameters.h"

class SorPointTimes {
public:
  explicit SorPointTimes(const TSorBlockFixedParameters& fixed) : fixed_(fixed) {}

  double At(int32_t i)
  {
    if (i < run_.first || i >= run_.end)
      run_ = fixed_.RunOfPoint(i);
    return run_.TimeOf(i);
  }

private:
  const TSorBlockFixedParameters& fixed_;
  // Empty until the first index.
  TSorBlockFixedParameters::PointTimeRun run_;
};
