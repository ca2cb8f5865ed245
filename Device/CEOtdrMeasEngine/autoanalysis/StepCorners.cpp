// On rippled backscatter the level either side of a step wanders with the
// ripple by as much as a small step does over its ramp, and a ramp fitted to
// the levels slides with it by tens of metres. What a slow ripple does not
// make is the ramp's two corners: where the pulse starts and stops crossing
// the step the slope breaks within the receiver's rise, while the ripple
// bends gently. Where the corners stand out of the bends the backscatter
// shows beside the step, the ramp is placed on them.
#include "analysis/StepCorners.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/TraceAccess.h"

namespace {

// The backscatter's scatter about its line against the points' own noise
// over which it counts as ripple: without ripple it stays near one (under
// 1.7 on every link of the suites).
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
  ReadLevels(d, from, to, [&](const auto& read) {
    const auto level = [&](int32_t k) { return static_cast<double>(read(from + k)); };
    s.scatter2 += FitLine(n, level).squares;
    double d2 = 0;
    for (int32_t k = 1; k + 1 < n; ++k) {
      const double c = level(k + 1) - 2 * level(k) + level(k - 1);
      d2 += c * c;
    }
    // A second difference of independent points has six times their variance.
    s.noise2 += d2 / 6 * n / (n - 2);
    s.points += n;
    // The run after one corner is the run before the next.
    const auto slope = [&](int32_t k) { return FitLine(m + 1, [&](int32_t q) { return level(k + q); }).slope; };
    double before = slope(0);
    for (int32_t k = m; k + m <= n; k += m) {
      const double after = slope(k);
      s.bends2 += (after - before) * (after - before);
      ++s.corners;
      before = after;
    }
  });
}

}  // namespace

int32_t StepStartOnCorners(const TSorData& d, int32_t at, int32_t ramp, double step, int32_t first, int32_t last)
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
  // The ramp's course by a point's offset from the ramp's start, -m ..
  // ramp + m: the offsets both corners' lines read.
  std::vector<double> course(static_cast<size_t>(ramp + 2 * m + 1));
  for (int32_t o = -m; o <= ramp + m; ++o)
    course[static_cast<size_t>(o + m)] = along(std::clamp(static_cast<double>(o) / ramp, 0.0, 1.0));
  const auto cornerSquares = [&](int32_t j, int32_t corner) {
    return FitLine(2 * m + 1,
                   [&](int32_t q) {
                     const int32_t p = corner - m + q;
                     return LevelAtPointF(d, p) - course[static_cast<size_t>(p - j + m)];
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
