#include "analysis/PrefixMedians.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "analysis/ArrayStatistics.h"

namespace {

// Below this many values a selection by comparison costs less than the
// counts of a pass.
constexpr size_t FewestForDigits = 256;

// A finite double as a whole number in the same order (-0 before +0, which
// compare alike: either is the same middle value).
uint64_t KeyOf(double x)
{
  uint64_t b = 0;
  std::memcpy(&b, &x, sizeof b);
  return (b >> 63) != 0 ? ~b : b | (uint64_t{1} << 63);
}

double ValueOf(uint64_t key)
{
  const uint64_t b = (key >> 63) != 0 ? key & ~(uint64_t{1} << 63) : ~key;
  double x = 0;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// The key at rank r of keys once sorted (keys reordered): the keys that
// share the wanted key's leading digits kept, 11 bits a pass from the
// highest bit in which the kept keys differ (the bits above it they all
// share tell none apart), until they are all the same key.
uint64_t KeyAtRank(std::vector<uint64_t>& keys, size_t r)
{
  size_t n = keys.size();
  uint64_t least = keys[0], most = keys[0];
  for (size_t k = 1; k < n; ++k) {
    least = std::min(least, keys[k]);
    most = std::max(most, keys[k]);
  }
  std::array<uint32_t, 2048> counts{};
  while (least != most) {
    const int top = 64 - std::countl_zero(least ^ most);
    const int low = std::max(top - 11, 0);
    const uint64_t mask = (uint64_t{1} << (top - low)) - 1;
    counts.fill(0);
    for (size_t k = 0; k < n; ++k)
      ++counts[(keys[k] >> low) & mask];
    uint64_t digit = 0;
    while (r >= counts[digit]) {
      r -= counts[digit];
      ++digit;
    }
    size_t kept = 0;
    least = UINT64_MAX;
    most = 0;
    for (size_t k = 0; k < n; ++k)
      if (((keys[k] >> low) & mask) == digit) {
        least = std::min(least, keys[k]);
        most = std::max(most, keys[k]);
        keys[kept++] = keys[k];
      }
    n = kept;
  }
  return least;
}

// The median absolute deviation of n finite values by their keys.
double DeviationByDigits(const double* values, size_t n)
{
  std::vector<uint64_t> keys(n);
  for (size_t k = 0; k < n; ++k)
    keys[k] = KeyOf(values[k]);
  const double median = ValueOf(KeyAtRank(keys, n / 2));
  keys.resize(n);
  for (size_t k = 0; k < n; ++k)
    keys[k] = KeyOf(std::fabs(values[k] - median));
  return ValueOf(KeyAtRank(keys, n / 2));
}

}  // namespace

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
  if (n >= FewestForDigits && std::all_of(values, values + n, [](double x) { return std::isfinite(x); }))
    return DeviationByDigits(values, n);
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
