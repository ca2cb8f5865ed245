#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "TestTrace.h"
#include "analysis/StepCorners.h"
#include "analysis/TraceAccess.h"

using analysis_test::MakeTrace;

namespace {

constexpr int32_t Points = 2400;
constexpr int32_t Start = 1200;  // where the step's ramp starts
constexpr int32_t Ramp = 50;

// Reproducible point noise, uniform with the given rms.
struct PointNoise {
  uint32_t state = 12345;
  double Next(double rms)
  {
    state = state * 1664525u + 1013904223u;
    return (static_cast<double>(state) / 4294967296.0 - 0.5) * rms * std::sqrt(12.0);
  }
};

// A fibre falling 0.0004 dB a point with a step of the given loss whose
// ramp the pulse carries over in linear power, a slow ripple of the given
// amplitude and point noise of the given rms.
std::vector<float> SteppedFibre(double loss, double ripple, double noise, int32_t ramp = Ramp)
{
  PointNoise random;
  const double g = std::pow(10.0, -loss / 5);
  std::vector<float> v;
  for (int32_t i = 0; i < Points; ++i) {
    const double f = std::clamp(static_cast<double>(i - Start) / ramp, 0.0, 1.0);
    const double slow = std::sin(i * 0.061) + 0.6 * std::sin(i * 0.037 + 1.0) + 0.4 * std::sin(i * 0.089 + 2.0);
    v.push_back(
        static_cast<float>(-4.0 - 0.0004 * i + 5 * std::log10(1 - f + f * g) + ripple * slow + random.Next(noise)));
  }
  return v;
}

}  // namespace

TEST(StepCorners, ARampSlidOnRippleIsPutBackOnItsCorners)
{
  // Ripple of 0.01 dB rms on a 0.2 dB step: a fit slides by a few points.
  auto t = MakeTrace(SteppedFibre(0.2, 0.012, 0.0005));
  for (int32_t at : {Start - 5, Start - 2, Start + 3, Start + 5}) {
    SCOPED_TRACE(at);
    EXPECT_NEAR(StepStartOnCorners(*t, at, Ramp, 0.2, 100, Points - 100), Start, 1);
  }
}

TEST(StepCorners, WhereTheFitHoldsItsPlaceIsKept)
{
  const struct {
    const char* what;
    double loss, ripple, noise;
    int32_t ramp;
  } cases[] = {
      // Point noise only, on a long ramp whose corners it would not hide:
      // no ripple to slide the fit.
      {"no ripple", 0.2, 0.0, 0.004, 160},
      // A large step: the ripple moves its ramp by under two points.
      {"large step", 2.0, 0.012, 0.0005, Ramp},
      // Corners no sharper than the noise's own bends.
      {"noisy corners", 0.2, 0.05, 0.01, Ramp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = MakeTrace(SteppedFibre(c.loss, c.ripple, c.noise, c.ramp));
    EXPECT_EQ(StepStartOnCorners(*t, Start + 6, c.ramp, c.loss, 100, Points - 100), Start + 6);
  }
  // Too little line either side to tell its ripple.
  auto t = MakeTrace(SteppedFibre(0.2, 0.012, 0.0005));
  EXPECT_EQ(StepStartOnCorners(*t, Start + 6, Ramp, 0.2, Start - 60, Start + 120), Start + 6);
}

namespace plain_corners {

// The placing written out plainly: every level read at its point, every
// run's slope and the ramp's course worked out where they are used.
constexpr double RippleOverNoise = 3.0;
// Points by which the ripple must be able to slide a fitted ramp before its
// corners are sought.
constexpr double LeastSlide = 2.0;
// How far a corner must stand out of the backscatter's own bends.
constexpr double CornerOverBends = 2.0;
// Ramps of line either side read for the backscatter's shape.
constexpr int32_t LineReach = 40;

// Least-squares line through y over x = 0 .. n-1: its slope, and the sum of
// squares it leaves.
struct LineFit {
  double slope = 0, squares = 0;
};

template <typename Value>
LineFit FitLine(int32_t n, const Value& y)
{
  double sy = 0, sxy = 0, syy = 0;
  for (int32_t k = 0; k < n; ++k) {
    const double v = y(k);
    sy += v;
    sxy += k * v;
    syy += v * v;
  }
  const double nn = n;
  const double sx = nn * (nn - 1) / 2;
  const double sxx = (nn - 1) * nn * (2 * nn - 1) / 6;
  const double det = nn * sxx - sx * sx;
  LineFit f;
  if (det <= 0)
    return f;
  f.slope = (nn * sxy - sx * sy) / det;
  const double intercept = (sy - f.slope * sx) / nn;
  f.squares = std::max(syy - intercept * sy - f.slope * sxy, 0.0);
  return f;
}

// What the backscatter shows on its own along a stretch of line: its
// scatter about the line, the points' own noise (read on second
// differences, which a slow ripple leaves alone) and the bends, changes of
// slope between neighbouring runs of m points.
struct LineShape {
  double scatter2 = 0, noise2 = 0, bends2 = 0;
  int32_t points = 0, corners = 0;
};

void AddLineShape(const TSorData& d, int32_t from, int32_t to, int32_t m, LineShape& s)
{
  const int32_t n = to - from;
  if (n < 8 * m)
    return;
  const auto level = [&](int32_t k) { return static_cast<double>(LevelAtPointF(d, from + k)); };
  s.scatter2 += FitLine(n, level).squares;
  double d2 = 0;
  for (int32_t k = 1; k + 1 < n; ++k) {
    const double c = level(k + 1) - 2 * level(k) + level(k - 1);
    d2 += c * c;
  }
  // A second difference of independent points has six times their variance.
  s.noise2 += d2 / 6 * n / (n - 2);
  s.points += n;
  for (int32_t k = m; k + m <= n; k += m) {
    const double before = FitLine(m + 1, [&](int32_t q) { return level(k - m + q); }).slope;
    const double after = FitLine(m + 1, [&](int32_t q) { return level(k + q); }).slope;
    s.bends2 += (after - before) * (after - before);
    ++s.corners;
  }
}

int32_t PlainStepStartOnCorners(const TSorData& d, int32_t at, int32_t ramp, double step, int32_t first, int32_t last)
{
  // Runs short against the ramp, so that the ripple bends little along them.
  const int32_t m = std::max(ramp / 8, 3);
  const int32_t most = ramp / 2;
  const int32_t lo = at - most - m, hi = at + most + ramp + m;
  if (ramp < 8 || step == 0 || lo - first < 8 * m || last - hi < 8 * m)
    return at;
  // The lines' shape is read as far as a ramp's fit reads its lines.
  LineShape shape;
  AddLineShape(d, std::max(first, lo - LineReach * ramp), lo, m, shape);
  AddLineShape(d, hi + 1, std::min({last + 1, hi + 1 + LineReach * ramp, GetPointCount(d)}), m, shape);
  if (shape.points == 0 || shape.corners == 0)
    return at;
  if (shape.scatter2 < RippleOverNoise * RippleOverNoise * shape.noise2)
    return at;
  // How far the scatter about the lines moves the fitted ramp: the points
  // by which the ramp's course covers it. Within a couple of points the fit
  // holds; beyond, the corners are sought within twice that of it.
  const double slide = std::sqrt(shape.scatter2 / shape.points) * ramp / std::fabs(step);
  if (!(slide > LeastSlide))
    return at;
  const int32_t reach = std::min(most, static_cast<int32_t>(std::ceil(2 * slide)));
  // The level along the ramp in dB, below the line before it: the pulse
  // carries the step over it in linear power.
  const double g = std::pow(10.0, -step / 5);
  const auto along = [&](double f) { return 5 * std::log10(1 - f + f * g); };
  // The slope breaks at both corners by the ramp's slope there; the smaller
  // must stand out of the backscatter's bends.
  const double kink = std::min(std::fabs(along(1.0 / ramp) - along(0)), std::fabs(along(1) - along(1 - 1.0 / ramp)));
  if (kink * kink < CornerOverBends * CornerOverBends * shape.bends2 / shape.corners)
    return at;
  // What a line through each corner's 2m + 1 points leaves once the ramp's
  // own course is taken off.
  const auto cornerSquares = [&](int32_t j, int32_t corner) {
    return FitLine(2 * m + 1,
                   [&](int32_t q) {
                     const int32_t p = corner - m + q;
                     const double f = std::clamp(static_cast<double>(p - j) / ramp, 0.0, 1.0);
                     return LevelAtPointF(d, p) - along(f);
                   })
        .squares;
  };
  int32_t best = at;
  double least = 0;
  for (int32_t j = at - reach; j <= at + reach; ++j) {
    const double squares = cornerSquares(j, j) + cornerSquares(j, j + ramp);
    if (j == at - reach || squares < least) {
      least = squares;
      best = j;
    }
  }
  return best;
}

}  // namespace plain_corners

TEST(StepCorners, ThePlacingIsThePlainPlacing)
{
  int32_t moved = 0;
  for (double loss : {0.1, 0.2, 0.6})
    for (double ripple : {0.006, 0.012, 0.02})
      for (double noise : {0.0005, 0.002})
        for (int32_t ramp : {24, 50, 81}) {
          auto t = MakeTrace(SteppedFibre(loss, ripple, noise, ramp));
          for (int32_t at : {Start - 8, Start - 3, Start, Start + 4, Start + 9}) {
            SCOPED_TRACE(testing::Message() << loss << " " << ripple << " " << noise << " " << ramp << " " << at);
            const int32_t plain = plain_corners::PlainStepStartOnCorners(*t, at, ramp, loss, 100, Points - 100);
            EXPECT_EQ(StepStartOnCorners(*t, at, ramp, loss, 100, Points - 100), plain);
            moved += plain != at;
          }
        }
  // The corners were sought, not only the fit's place kept.
  EXPECT_GT(moved, 20);
}
