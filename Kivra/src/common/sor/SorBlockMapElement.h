// One entry of the Map block: id, revision and size of a block.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "common/sor/SorFile.h"

namespace Quendor::Sor {

struct SorBlockMapElement final {
  std::string id;
  uint16_t revision = 0;
  uint64_t size = 0;

  virtual void read(SorFile& file);
  virtual void write(SorFile& file) const;
  virtual void dump(std::ostream& out) const;
};

}  // namespace Quendor::Sor
