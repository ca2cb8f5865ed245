// Double-ended queue of lent frame headers with a fixed capacity, so the
// noise filter queues frames without allocating per frame.
#pragma once

#include <cstddef>
#include <vector>

#include "ofd/ImagePlane.h"

namespace Ofd {

class FrameQueue {
public:
  void reset(size_t capacity)
  {
    slots_.clear();
    slots_.resize(capacity);
    first_ = size_ = 0;
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Oldest first.
  const ImagePlane& front() const { return slots_[first_]; }
  const ImagePlane& back() const { return slots_[(first_ + size_ - 1) % slots_.size()]; }
  const ImagePlane& operator[](size_t i) const { return slots_[(first_ + i) % slots_.size()]; }
  void push_back(ImagePlane frame)
  {
    slots_[(first_ + size_) % slots_.size()] = std::move(frame);
    ++size_;
  }
  void pop_front()
  {
    slots_[first_] = ImagePlane();
    first_ = (first_ + 1) % slots_.size();
    --size_;
  }

private:
  std::vector<ImagePlane> slots_;
  size_t first_ = 0;
  size_t size_ = 0;
};

}  // namespace Ofd
