// Image pyramid of one analysis context and the ring of input frame slots.
#pragma once

#include <cstdint>
#include <vector>

#include "ofd/ImagePlane.h"
#include "ofd/Ofd.h"

namespace Ofd {

class Pyramid {
public:
  Pyramid(const OfdOptions& options, uint32_t width, uint32_t height);
  virtual ~Pyramid() = default;

  size_t levelCount() const { return levels_.size(); }
  size_t ringSize() const { return frameRing_.size(); }
  // A non-owning copy of level k's header.
  ImagePlane level(size_t k) const { return levels_[k].lend(); }
  // Advances to the next ring slot and lends it.
  ImagePlane nextFrameSlot();

private:
  std::vector<ImagePlane> levels_;
  std::vector<ImagePlane> frameRing_;
  uint32_t ringIndex_ = 0;
};

}  // namespace Ofd
