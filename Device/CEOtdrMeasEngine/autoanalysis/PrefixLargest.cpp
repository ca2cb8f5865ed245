/*
 * Gives the index of the largest magnitude among the first n values, cached per prefix, so calls
 * must pass the same values; ties keep the earliest.
 */
#include "analysis/PrefixLargest.h"

#include <cmath>

size_t PrefixLargest::Of(const double* values, size_t n)
{
  if (n == 0)
    return None;
  size_t k = largest_.size();
  if (k < n) {
    largest_.resize(n);
    size_t best = k == 0 ? None : largest_[k - 1];
    double size = best == None ? 0.0 : std::fabs(values[best]);
    for (; k < n; ++k) {
      if (std::fabs(values[k]) > size) {
        size = std::fabs(values[k]);
        best = k;
      }
      largest_[k] = best;
    }
  }
  return largest_[n - 1];
}
