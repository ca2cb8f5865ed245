#include "analysis/PrefixLargest.h"

#include <cmath>

size_t PrefixLargest::Of(const double* values, size_t n)
{
  if (n == 0)
    return None;
  size_t best = largest_.empty() ? None : largest_.back();
  for (size_t k = largest_.size(); k < n; ++k) {
    if (std::fabs(values[k]) > (best == None ? 0.0 : std::fabs(values[best])))
      best = k;
    largest_.push_back(best);
  }
  return largest_[n - 1];
}
