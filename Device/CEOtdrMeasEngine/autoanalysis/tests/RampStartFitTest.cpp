#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "analysis/RampStartFit.h"

namespace {

// The fit as it reads written out plainly: every start's sums on their own,
// point by point.
bool PlainSolveFour(double m[4][5], double theta[4])
{
  for (int c = 0; c < 4; ++c) {
    int p = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[p][c]))
        p = r;
    if (m[p][c] == 0)
      return false;
    for (int k = 0; k < 5; ++k)
      std::swap(m[c][k], m[p][k]);
    for (int r = c + 1; r < 4; ++r) {
      const double g = m[r][c] / m[c][c];
      for (int k = c; k < 5; ++k)
        m[r][k] -= g * m[c][k];
    }
  }
  for (int r = 3; r >= 0; --r) {
    double t = m[r][4];
    for (int k = r + 1; k < 4; ++k)
      t -= m[r][k] * theta[k];
    theta[r] = t / m[r][r];
  }
  return true;
}

// The first point of a ramp of the given length, on levels in dB, between a
// line before and a line after it fitted together with it over the points
// from first to last: lines fitted apart, away from the step, and carried
// over to it tilt with their own noise and pull a small step along. The
// pulse carries the step over the ramp in linear power, which in dB bows
// off the straight ramp by what the step's size gives. The sums over the
// points before and after the ramp are running sums, so that a start costs
// the ramp's points; the starts are tried a sixteenth of the ramp apart,
// then point by point around the best.
template <typename Points>
int32_t PlainRampStart(int32_t lo, int32_t hi, int32_t ramp, int32_t first, int32_t last, double step, const Points& at,
                       double& left)
{
  const size_t count = static_cast<size_t>(last - first + 1);
  // Positions scaled to the stretch keep the sums of squares in range.
  const double scale = 1.0 / static_cast<double>(count);
  // Running sums of v, x v and v^2, held only where a ramp can start or
  // end, with the points there; those of 1, x and x^2 are sums of powers.
  const size_t w0 = static_cast<size_t>(lo - first) + 1;
  const size_t w1 = static_cast<size_t>(hi - first + ramp);
  std::vector<std::array<double, 3>> sums(w1 - w0 + 1);
  std::vector<double> v(w1 - w0);
  std::array<double, 3> running{};
  for (size_t k = 0; k < count; ++k) {
    if (k >= w0 && k <= w1)
      sums[k - w0] = running;
    const double y = at(first + static_cast<int32_t>(k));
    if (k >= w0 && k < w1)
      v[k - w0] = y;
    const double xk = static_cast<double>(k) * scale;
    running[0] += y;
    running[1] += xk * y;
    running[2] += y * y;
  }
  if (count <= w1)
    sums[w1 - w0] = running;
  // Sums of 1, x, x^2, v, x v and v^2 over the first k points.
  const auto head = [&](size_t k) {
    const double n = static_cast<double>(k);
    const std::array<double, 3>& r = sums[k - w0];
    return std::array<double, 6>{
        n, scale * n * (n - 1) / 2, scale * scale * (n - 1) * n * (2 * n - 1) / 6, r[0], r[1], r[2]};
  };
  const std::array<double, 6> total = [&] {
    const double n = static_cast<double>(count);
    return std::array<double, 6>{
        n, scale * n * (n - 1) / 2, scale * scale * (n - 1) * n * (2 * n - 1) / 6, running[0], running[1], running[2]};
  }();
  // The ramp's bow at each of its points.
  std::vector<double> bow(static_cast<size_t>(ramp), 0.0);
  const double g = std::pow(10.0, -step / 5);
  for (int32_t r = 1; r < ramp; ++r) {
    const double f = static_cast<double>(r) / ramp;
    bow[static_cast<size_t>(r)] = 5 * std::log10(1 - f + f * g) + f * step;
  }
  // What the best two lines leave with the ramp starting at j: the weights of
  // the line before and the line after on each point make the model linear
  // in the lines' four coefficients.
  const auto deviation = [&](int32_t j) {
    const size_t k0 = static_cast<size_t>(j - first) + 1;
    const size_t k1 = static_cast<size_t>(j - first + ramp);
    double m[4][5] = {};
    const auto put = [&](double wb, double wa, double xs, double xx, double vs, double xv, double n) {
      m[0][0] += wb * wb * n, m[0][1] += wb * wb * xs, m[1][1] += wb * wb * xx;
      m[0][2] += wb * wa * n, m[0][3] += wb * wa * xs, m[1][2] += wb * wa * xs, m[1][3] += wb * wa * xx;
      m[2][2] += wa * wa * n, m[2][3] += wa * wa * xs, m[3][3] += wa * wa * xx;
      m[0][4] += wb * vs, m[1][4] += wb * xv, m[2][4] += wa * vs, m[3][4] += wa * xv;
    };
    const std::array<double, 6> b = head(k0);
    std::array<double, 6> a = head(k1);
    for (size_t i = 0; i < 6; ++i)
      a[i] = total[i] - a[i];
    put(1, 0, b[1], b[2], b[3], b[4], b[0]);
    put(0, 1, a[1], a[2], a[3], a[4], a[0]);
    double squares = b[5] + a[5];
    for (size_t k = k0; k < k1; ++k) {
      const double f = static_cast<double>(k + 1 - k0) / ramp;
      const double xk = static_cast<double>(k) * scale;
      const double y = v[k - w0] - bow[k + 1 - k0];
      put(1 - f, f, xk, xk * xk, y, xk * y, 1);
      squares += y * y;
    }
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < r; ++c)
        m[r][c] = m[c][r];
    const double rhs[4] = {m[0][4], m[1][4], m[2][4], m[3][4]};
    double theta[4] = {};
    if (!PlainSolveFour(m, theta))
      return std::numeric_limits<double>::infinity();
    return squares - (theta[0] * rhs[0] + theta[1] * rhs[1] + theta[2] * rhs[2] + theta[3] * rhs[3]);
  };
  left = std::numeric_limits<double>::infinity();
  const auto search = [&](int32_t from, int32_t to, int32_t stride, int32_t& best) {
    for (int32_t j = from; j < to; j += stride) {
      const double sum = deviation(j);
      if (sum < left) {
        left = sum;
        best = j;
      }
    }
  };
  // No start whose lines can be fitted: -1.
  const int32_t stride = std::max(ramp / 16, 1);
  int32_t best = -1;
  search(lo, hi, stride, best);
  if (stride > 1 && best >= 0)
    search(std::max(best - stride, lo), std::min(best + stride + 1, hi), 1, best);
  return best;
}

// Reproducible noise, uniform with the given rms.
struct RampNoise {
  uint32_t state;
  double Next(double rms)
  {
    state = state * 1664525u + 1013904223u;
    return (static_cast<double>(state) / 4294967296.0 - 0.5) * rms * std::sqrt(12.0);
  }
};

// A fibre falling 0.0003 dB a point, a step of loss dB whose ramp of ramp
// points starts at start (a gain below zero), a slow ripple and noise.
std::vector<float> SteppedRampLevels(int32_t n, int32_t start, int32_t ramp, double loss, double ripple, double noise,
                                     uint32_t seed)
{
  RampNoise random{seed};
  const double g = std::pow(10.0, -loss / 5);
  std::vector<float> v;
  for (int32_t i = 0; i < n; ++i) {
    const double f = std::clamp(static_cast<double>(i - start) / ramp, 0.0, 1.0);
    v.push_back(static_cast<float>(-7.0 - 0.0003 * i + 5 * std::log10(1 - f + f * g) + ripple * std::sin(i * 0.05) +
                                   random.Next(noise)));
  }
  return v;
}

}  // namespace

TEST(RampStartFit, EveryStartsFitIsThePlainFitBitForBit)
{
  // Ramps under and over sixteen points (a stride of one and more), odd
  // and even counts of starts, steps either way and none, quiet and noisy
  // levels, lines of a few ramps and of many.
  const struct {
    int32_t ramp, lo, hi, first, last, start;
    double loss, ripple, noise;
  } cases[] = {
      {1, 20, 60, 0, 100, 40, 0.3, 0, 0.01},
      {3, 30, 71, 0, 120, 50, 0.2, 0.002, 0.005},
      {15, 120, 260, 40, 400, 190, 0.1, 0, 0.003},
      {16, 100, 300, 0, 420, 200, 0.05, 0.01, 0.002},
      {17, 100, 301, 0, 430, 180, -0.2, 0, 0.004},
      {33, 300, 700, 0, 1100, 520, 0.5, 0.003, 0.01},
      {50, 1000, 1400, 0, 3000, 1200, 0.0, 0.002, 0.003},
      {101, 4100, 4900, 0, 9000, 4400, 0.15, 0.02, 0.001},
      {64, 2000, 2100, 1000, 2500, 2050, 1.5, 0, 0},
  };
  for (const auto& c : cases) {
    for (uint32_t seed : {1u, 7u, 99u}) {
      SCOPED_TRACE(testing::Message() << "ramp " << c.ramp << " lo " << c.lo << " seed " << seed);
      const std::vector<float> all = SteppedRampLevels(c.last + 1, c.start, c.ramp, c.loss, c.ripple, c.noise, seed);
      const std::vector<float> levels(all.begin() + c.first, all.end());
      const auto at = [&](int32_t q) { return all[static_cast<size_t>(q)]; };
      // The bow is worked out from a step of the lines' own, near the one made.
      const double step = c.loss * 1.05 + 0.01;
      double plainLeft = 0, left = 0;
      const int32_t plain = PlainRampStart(c.lo, c.hi, c.ramp, c.first, c.last, step, at, plainLeft);
      const int32_t fast = BestRampStart(c.lo, c.hi, c.ramp, c.first, levels, step, left);
      EXPECT_EQ(fast, plain);
      EXPECT_EQ(std::bit_cast<uint64_t>(left), std::bit_cast<uint64_t>(plainLeft)) << left << " " << plainLeft;
      // The fit finds a ramp made on quiet levels where it is.
      if (c.noise == 0 && c.ripple == 0 && c.loss != 0) {
        EXPECT_EQ(fast, c.start);
      }
    }
  }
}

TEST(RampStartFit, ARangeOfOneStartIsFittedAlone)
{
  const std::vector<float> levels = SteppedRampLevels(400, 150, 20, 0.3, 0, 0.002, 5);
  const auto at = [&](int32_t q) { return levels[static_cast<size_t>(q)]; };
  for (int32_t lo : {100, 149, 150, 151}) {
    SCOPED_TRACE(lo);
    double plainLeft = 0, left = 0;
    const int32_t plain = PlainRampStart(lo, lo + 1, 20, 0, 399, 0.3, at, plainLeft);
    EXPECT_EQ(BestRampStart(lo, lo + 1, 20, 0, levels, 0.3, left), plain);
    EXPECT_EQ(plain, lo);
    EXPECT_EQ(std::bit_cast<uint64_t>(left), std::bit_cast<uint64_t>(plainLeft));
  }
}
