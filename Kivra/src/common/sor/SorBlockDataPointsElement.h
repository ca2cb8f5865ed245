// One scale-factor group of data points.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "common/sor/SorFile.h"

namespace Quendor::Sor {

// The most points a group of a trace file holds; the instrument's reader
// takes no more, so none are read or written here either.
constexpr uint32_t kMaxGroupPoints = 1000000;

struct SorBlockDataPointsElement final {
  int16_t SF = 1000;
  // Level of point v: -v x SF / 1000000 dB.
  std::vector<uint16_t> points;

  // Both throw SorFileException for a group of more than kMaxGroupPoints.
  virtual void read(SorFile& file, uint16_t revision);
  virtual void write(SorFile& file, uint16_t revision) const;
  // Leaves the stream hexadecimal.
  virtual void dump(std::ostream& out) const;
};

}  // namespace Quendor::Sor
