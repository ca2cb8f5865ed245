// The largest value by size of each prefix of a growing sequence. A search
// that asks for it over stretches of one start, cut shorter or longer,
// reads it off the prefixes' running answer instead of walking the values
// again every time.
#pragma once

#include <cstddef>
#include <vector>

class PrefixLargest {
public:
  static constexpr size_t None = static_cast<size_t>(-1);

  // The index of the first of values[0 .. n - 1] whose size |x| is the
  // largest and above 0 (a value that is not a number is never the
  // largest), or None when there is none; values[0 .. n - 1] the values so
  // far. values may have grown since the last call, never changed.
  size_t Of(const double* values, size_t n);

private:
  // The answer for each prefix of 1, 2, ... values taken so far.
  std::vector<size_t> largest_;
};
