// Read-only linear ("LINF") points: a trace's 16-bit samples read through
// their scale's table of linear values, or an array of the values
// themselves. A view holds no copy; it stays valid while the item that
// handed it out keeps its points, that is until they are set, handed out
// to be written, freed or released. The samples a view reads are never
// changed under it by the data-points block's operations: a change of the
// trace's levels leaves them to the item. Samples written or resized past
// those operations are not seen, as for built points; a resize leaves the
// view dangling.
#pragma once

#include <cstddef>
#include <cstdint>

class SorLinearPointsView {
public:
  SorLinearPointsView() = default;
  // values[0 .. count - 1] are the points.
  SorLinearPointsView(const float* values, int32_t count) : values_(values), count_(count) {}
  // values[samples[i]] is point i.
  SorLinearPointsView(const uint16_t* samples, const float* values, int32_t count)
      : samples_(samples), values_(values), count_(count)
  {}

  int32_t size() const { return count_; }
  bool empty() const { return count_ <= 0; }
  // Point i, 0 <= i < size().
  float operator[](size_t i) const { return samples_ != nullptr ? values_[samples_[i]] : values_[i]; }
  // Whether the points are read from samples (no array of their own).
  bool ReadsSamples() const { return samples_ != nullptr; }
  // The array of the points; null when they are read from samples.
  const float* Array() const { return samples_ != nullptr ? nullptr : values_; }
  // Points first .. first + n - 1 into out.
  void CopyTo(int32_t first, int32_t n, float* out) const
  {
    for (int32_t k = 0; k < n; ++k)
      out[k] = (*this)[static_cast<size_t>(first + k)];
  }

private:
  const uint16_t* samples_ = nullptr;
  const float* values_ = nullptr;
  int32_t count_ = 0;
};
