#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

#include "analysis/PrefixMedians.h"

namespace {

// The upper middle of |x - m| over values[0, n), m the upper middle of the
// values, both read off fully sorted copies.
double SortedDeviation(const std::vector<double>& values, size_t n)
{
  std::vector<double> v(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
  std::sort(v.begin(), v.end());
  const double m = v[n / 2];
  for (double& x : v)
    x = std::fabs(x - m);
  std::sort(v.begin(), v.end());
  return v[n / 2];
}

bool SameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

}  // namespace

TEST(PrefixMedians, EveryPrefixAsSorted)
{
  // Noise, ties on a coarse grid, both zeros, one far value; the prefixes
  // asked in any order, the values growing between asks.
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::vector<double> values;
  for (int32_t i = 0; i < 300; ++i)
    values.push_back(i % 3 == 0 ? std::round(noise(random) * 1000) / 1000 : noise(random));
  values[10] = 0.0;
  values[11] = -0.0;
  values[12] = 5.0;
  PrefixMedians medians;
  std::vector<double> grown(values.begin(), values.begin() + 100);
  for (size_t n : {100, 1, 2, 3, 8, 99, 57})
    EXPECT_TRUE(SameBits(medians.Deviation(grown.data(), grown.size(), n), SortedDeviation(grown, n))) << n;
  grown = values;
  for (size_t n : {300, 101, 100, 299, 4, 150})
    EXPECT_TRUE(SameBits(medians.Deviation(grown.data(), grown.size(), n), SortedDeviation(grown, n))) << n;
}

TEST(PrefixMedians, SmallTables)
{
  struct Case {
    std::vector<double> values;
    double deviation;
  };
  const std::vector<Case> cases = {
      {{1.0}, 0.0},
      {{1.0, 2.0}, 1.0},                        // m = 2: |x - m| = 1, 0
      {{3.0, 1.0, 2.0}, 1.0},                   // m = 2: 1, 1, 0
      {{1.0, 1.0, 1.0, 9.0}, 0.0},              // m = 1
      {{-4.0, -1.0, 0.0, 2.0, 7.0, 7.0}, 5.0},  // m = 2: 6, 3, 2, 0, 5, 5
  };
  for (const Case& c : cases) {
    PrefixMedians medians;
    // The first ask selects, the second reads the order: both alike.
    EXPECT_EQ(medians.Deviation(c.values.data(), c.values.size(), c.values.size()), c.deviation);
    EXPECT_EQ(medians.Deviation(c.values.data(), c.values.size(), c.values.size()), c.deviation);
  }
}

TEST(PrefixMedians, ValueNotFiniteLeavesShorterPrefixes)
{
  std::vector<double> values = {0.5, -0.25, 1.0, 0.125, 2.0};
  PrefixMedians medians;
  EXPECT_EQ(medians.Deviation(values.data(), values.size(), 5), SortedDeviation(values, 5));
  values.push_back(std::nan(""));
  values.push_back(3.0);
  // Past the NaN there is no order: whatever it gives, nothing breaks.
  medians.Deviation(values.data(), values.size(), 7);
  for (size_t n : {5, 3, 1})
    EXPECT_EQ(medians.Deviation(values.data(), values.size(), n), SortedDeviation(values, n)) << n;
}

// A start's first ask selects without sorting, by the values' bits where
// there are many and all finite: the same bits as the sorted copies for
// noise, coarse ties, both zeros, values of every size and sign (a
// difference of the largest passes the largest double), and an infinity or
// a NaN among them.
TEST(PrefixMedians, FirstAskOfManyValuesAsSorted)
{
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0.0, 0.01);
  std::uniform_int_distribution<int> exponent(-300, 307);
  std::uniform_int_distribution<int> coarse(-3, 3);
  const auto make = [&](int kind, size_t n) {
    std::vector<double> v;
    for (size_t k = 0; k < n; ++k) {
      const double x = noise(random);
      v.push_back(kind == 0   ? x
                  : kind == 1 ? coarse(random) * 0.5
                  : kind == 2 ? std::ldexp(x < 0 ? -1.0 : 1.0, exponent(random) * 3)
                              : std::round(x * 100) / 100);
    }
    if (n > 20) {
      v[3] = 0.0;
      v[17] = -0.0;
    }
    return v;
  };
  for (int kind = 0; kind < 4; ++kind)
    for (size_t n : {256, 257, 1000, 3001}) {
      std::vector<double> v = make(kind, n);
      PrefixMedians medians;
      EXPECT_TRUE(SameBits(medians.Deviation(v.data(), v.size(), n), SortedDeviation(v, n))) << kind << " " << n;
    }
  std::vector<double> withZeros(600, 0.0);
  for (size_t k = 0; k < withZeros.size(); k += 2)
    withZeros[k] = -0.0;
  withZeros[5] = 1.0;
  PrefixMedians zeros;
  EXPECT_TRUE(SameBits(zeros.Deviation(withZeros.data(), withZeros.size(), withZeros.size()), 0.0));
  std::vector<double> notFinite = make(0, 500);
  notFinite[100] = INFINITY;
  PrefixMedians infinite;
  EXPECT_TRUE(SameBits(infinite.Deviation(notFinite.data(), notFinite.size(), 500), SortedDeviation(notFinite, 500)));
}
