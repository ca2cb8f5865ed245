// The median absolute deviation of the prefixes of a growing sequence. A
// search that asks for it over stretches of one start, cut shorter or
// longer, sorts the values of that start once and reads each prefix's
// median and deviation off the order, rather than selecting through the
// prefix again every time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PrefixMedians {
public:
  // The median absolute deviation of values[0 .. n - 1] (0 < n <= count,
  // values[0 .. count - 1] the values so far): the value at the middle of |x - m| once sorted, m the
  // value at the middle of the values once sorted, the upper one of an
  // even count each (as MedianInPlace gives them). values may have grown
  // since the last call, never changed.
  double Deviation(const double* values, size_t count, size_t n);

private:
  // Takes the values not yet taken into the order, up to the first that is
  // not finite.
  void Take(const double* values, size_t count);
  static double BySelection(const double* values, size_t n);
  double FromOrder(const double* values, size_t n);

  bool asked_ = false;
  // The indices of the values taken (every one before the first that is
  // not finite), by value.
  std::vector<uint32_t> sorted_;
  size_t firstNotFinite_ = static_cast<size_t>(-1);
};
