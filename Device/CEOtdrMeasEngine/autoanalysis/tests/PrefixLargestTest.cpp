#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "analysis/PrefixLargest.h"

namespace {

// The first value of the prefix whose size is the largest, walked.
size_t Walked(const std::vector<double>& v, size_t n)
{
  size_t best = PrefixLargest::None;
  double size = 0;
  for (size_t k = 0; k < n; ++k)
    if (std::fabs(v[k]) > size) {
      size = std::fabs(v[k]);
      best = k;
    }
  return best;
}

}  // namespace

// Prefixes asked for in any order while the values grow, over values with
// ties of either sign, zeros and values that are not numbers: the walk's
// answer each time.
TEST(PrefixLargest, EveryPrefixAsTheWalkFindsIt)
{
  std::mt19937 random(3);
  std::uniform_int_distribution<int> pick(-6, 6);
  std::uniform_int_distribution<size_t> ask(0, 400);
  std::vector<double> values;
  for (int i = 0; i < 400; ++i) {
    const int x = pick(random);
    values.push_back(x == 6 ? std::nan("") : x == -6 ? 0.0 : x * 0.25);
  }
  // A sequence that opens with zeros and a NaN has no largest at first.
  values[0] = 0.0;
  values[1] = std::nan("");
  PrefixLargest largest;
  size_t grown = 0;
  for (int round = 0; round < 300; ++round) {
    grown = std::min(values.size(), grown + ask(random) / 40);
    const size_t n = std::min(grown, ask(random));
    EXPECT_EQ(largest.Of(values.data(), n), Walked(values, n)) << n;
  }
  EXPECT_EQ(largest.Of(values.data(), 2), PrefixLargest::None);
  EXPECT_EQ(largest.Of(values.data(), 0), PrefixLargest::None);
  EXPECT_EQ(largest.Of(values.data(), values.size()), Walked(values, values.size()));
}

TEST(PrefixLargest, TheEarlierOfTwoAlikeAndTheSizeEitherSign)
{
  const std::vector<double> v = {0.0, -0.5, 0.5, 0.25, -0.75, 0.75, 0.1};
  const size_t want[] = {PrefixLargest::None, 1, 1, 1, 4, 4, 4};
  PrefixLargest largest;
  for (size_t n = v.size(); n >= 1; --n)
    EXPECT_EQ(largest.Of(v.data(), n), want[n - 1]) << n;
}
