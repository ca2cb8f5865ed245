#include "analysis/PrefixMedians.h"

#include <algorithm>
#include <cmath>

#include "analysis/ArrayStatistics.h"

double PrefixMedians::Deviation(const double* values, size_t count, size_t n)
{
  // A start asked once costs no sort; values that are not finite have no
  // order to read.
  if (!asked_) {
    asked_ = true;
    return BySelection(values, n);
  }
  Take(values, count);
  return n > firstNotFinite_ ? BySelection(values, n) : FromOrder(values, n);
}

double PrefixMedians::BySelection(const double* values, size_t n)
{
  std::vector<double> prefix(values, values + n);
  const double median = MedianInPlace(prefix);
  for (double& x : prefix)
    x = std::fabs(x - median);
  return MedianInPlace(prefix);
}

void PrefixMedians::Take(const double* values, size_t count)
{
  const size_t from = sorted_.size();
  sorted_.reserve(std::min(count, firstNotFinite_));
  size_t to = from;
  while (to < count && to < firstNotFinite_) {
    if (!std::isfinite(values[to])) {
      firstNotFinite_ = to;
      break;
    }
    sorted_.push_back(static_cast<uint32_t>(to));
    ++to;
  }
  if (to == from)
    return;
  const auto byValue = [values](uint32_t x, uint32_t y) { return values[x] < values[y]; };
  const auto middle = sorted_.begin() + static_cast<std::ptrdiff_t>(from);
  std::sort(middle, sorted_.end(), byValue);
  std::inplace_merge(sorted_.begin(), middle, sorted_.end(), byValue);
}

double PrefixMedians::FromOrder(const double* values, size_t n)
{
  // The prefix in order: the ordered values whose index lies in it.
  std::vector<double> prefix;
  prefix.reserve(n);
  for (const uint32_t k : sorted_)
    if (k < n) {
      prefix.push_back(values[k]);
      if (prefix.size() == n)
        break;
    }
  const size_t h = n / 2;
  const double m = prefix[h];
  // |x - m| rises from the middle outwards on either side (a difference
  // rounds alike whichever way it is taken): the middle one of the two
  // rising runs merged.
  size_t below = h + 1, above = h + 1;  // the next of each run: prefix[below - 1], prefix[above]
  double x = 0;
  for (size_t taken = 0; taken <= h; ++taken) {
    if (above >= n || (below > 0 && m - prefix[below - 1] <= prefix[above] - m)) {
      x = m - prefix[below - 1];
      --below;
    } else {
      x = prefix[above] - m;
      ++above;
    }
  }
  return x;
}
