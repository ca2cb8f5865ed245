/*
 * Fits straight lines to stretches of a trace by least squares and gives slopes, levels and
 * scatter. The section fits count in points and sum in float from the end backwards, so a slope is
 * the loss per point and an intercept the level at the end. FitLine and FitLineLevels fit over
 * time in double and go through LineFitMemo, which spares a repeated fit while a memo of the trace
 * lives. FitLineIntegral works from the area under the levels and FitWindowedLine from window
 * means. The launch level estimate extends a section fit back to distance zero and then corrects
 * it.
 */
#include "analysis/LineFits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analysis/LevelStatistics.h"
#include "analysis/LineFitMemo.h"
#include "analysis/TraceAccess.h"
#include "sor/SorLinearTable.h"
#include "sor/TSorBlockFixedParameters.h"

namespace {

// Running sums of a section fit with abscissae k = 0 .. n-1.
struct SectionSums {
  int32_t n = 0;
  float sy = 0;
  float sxy = 0;

  void Add(float y)
  {
    sy += y;
    // n is the next abscissa as well as the count, so it is raised only after this use: the first
    // level added gets k = 0.
    sxy += static_cast<float>(n) * y;
    ++n;
  }

  // The sums of the abscissae and their squares, and the system's
  // determinant.
  struct Abscissae {
    float sx, sxx, fn, d;
  };
  Abscissae OfAbscissae() const
  {
    // 64-bit so that long sections do not overflow n(n-1)/2.
    const int64_t sxi = static_cast<int64_t>(n) * (n - 1) / 2;
    const float sx = static_cast<float>(sxi);
    // The sum of squares (n-1)n(2n-1)/6 taken as sx (2n-1)/3: n = 3 gives sx = 3, sxx = 5 and d =
    // 9 - 15 = -6. d is zero for no point and for one.
    const float sxx = static_cast<float>(2 * static_cast<int64_t>(n) - 1) * sx * 0.33333334f;
    const float fn = static_cast<float>(n);
    return {sx, sxx, fn, sx * sx - fn * sxx};
  }
  // Levels 1, 2, 3 have sy = 6 and sxy = 8: the slope is (18 - 24) / -6 = 1 and the intercept (24
  // - 30) / -6 = 1, the first level added.
  float SlopeOf(const Abscissae& a) const { return (sy * a.sx - a.fn * sxy) / a.d; }
  float InterceptOf(const Abscissae& a) const { return (sxy * a.sx - sy * a.sxx) / a.d; }

  // False for a singular system.
  bool Solve(float& slope, float& intercept) const
  {
    const Abscissae a = OfAbscissae();
    if (a.d == 0)
      return false;
    slope = SlopeOf(a);
    intercept = InterceptOf(a);
    return true;
  }
};

int32_t WholePoint(const TSorData& trace, double t) { return TruncHeld(trace.TimeToPoint(t)); }

}  // namespace

void FitSection(const TSorData& trace, int32_t start, int32_t end, float& loss, float& endLevel)
{
  if (start == end) {
    loss = 0;
    endLevel = LevelAtPointF(trace, start);
    return;
  }
  // Long sections use every second point, counted from the end, so start itself is left out when
  // the length is odd. The slope is then per two points, which is why the loss is divided by step
  // below.
  const int32_t step = end - start > 30000 ? 2 : 1;
  SectionSums sums;
  ReadLevels(trace, start, end + 1, [&](const auto& level) {
    // Backwards, so that k = 0 falls on end: the intercept is the level there, and a level falling
    // towards end gives a positive slope.
    for (int32_t i = end; i >= start; i -= step)
      sums.Add(level(i));
  });
  float slope = 0;
  float intercept = 0;
  // Reached when start lies after end: nothing was summed, and a loss of 1 with level 0 is the
  // answer.
  if (!sums.Solve(slope, intercept)) {
    loss = 1.0f;
    endLevel = 0;
    return;
  }
  loss = slope / static_cast<float>(step);
  endLevel = intercept;
}

float FitSectionLevels(const TSorData& trace, int32_t start, int32_t end, float& startLevel, float& endLevel)
{
  float loss = 0;
  FitSection(trace, start, end, loss, endLevel);
  startLevel = static_cast<float>(end - start) * loss + endLevel;
  return startLevel;
}

float EstimateSectionLoss(const TSorData& trace, int32_t start, int32_t end)
{
  // The fall over the whole section, not per point, of the least-squares line through four levels
  // a third of the section apart. Levels 9, 6, 3, 0 give 0.3 * (3 * 9 + 3) = 9.
  const float t = static_cast<float>((end - start) / 3.0);
  const int32_t i1 = start + TruncHeld(t);
  const int32_t i2 = start + TruncHeld(2 * t + 0.5f);
  const auto L = [&trace](int32_t p) { return LevelAtPointF(trace, p); };
  return 0.3f * (3 * (L(start) - L(end)) + L(i1) - L(i2));
}

int32_t FitSectionDeviation(const TSorData& trace, int32_t start, int32_t end, float& rms, float& startLevel,
                            float& endLevel)
{
  // No fit of a section that ends past the data, nor of one that starts
  // far before it (a hostile time base), which would walk points not there.
  if (end - start < 3 || end > GetPointCount(trace) || PointsWalked(trace, start, end).first > start)
    return 0;
  // The fit takes in the point at end, while the deviations below are summed over [start, end) and
  // divided by that count.
  FitSectionLevels(trace, start, end, startLevel, endLevel);
  // Fall of the fitted line per point.
  const double d = (static_cast<double>(startLevel) - endLevel) / (end - start);
  double sum = 0;
  ReadLevels(trace, start, end, [&](const auto& level) {
    for (int32_t i = start; i < end; ++i) {
      const double e = level(i) - (startLevel - (i - start) * d);
      sum += e * e;
    }
  });
  rms = static_cast<float>(std::sqrt(sum / (end - start)));
  return 1;
}

double LineEndScatter(const TSorData& trace, int32_t a, int32_t b, int32_t n)
{
  constexpr int32_t FewestLines = 8, MostLines = 16;
  // Whole n-point windows from a on, 16 at most; under 8 the result is 0. With n = 100, 1000
  // points give 10 windows and 700 points give none. Points after the last window still count in
  // the long line.
  const int32_t k = n >= 3 && b > a ? std::min((b - a) / n, MostLines) : 0;
  if (k < FewestLines || a < 0 || b > GetPointCount(trace))
    return 0;
  float l0 = 0, l1 = 0;
  FitSectionLevels(trace, a, b - 1, l0, l1);
  const double fall = (static_cast<double>(l0) - l1) / (b - 1 - a);
  double squares = 0;
  for (int32_t q = 0; q < k; ++q) {
    const int32_t first = a + q * n, last = first + n - 1;
    float w0 = 0, w1 = 0;
    FitSectionLevels(trace, first, last, w0, w1);
    // How far the window's own line ends from the long line at the same point: l0 less the fall
    // over last - a points.
    const double off = w1 - (l0 - (last - a) * fall);
    squares += off * off;
  }
  return std::sqrt(squares / k);
}

int32_t FitSectionToSlope(const TSorData& trace, int32_t lower, int32_t start, int32_t end, float reference,
                          float& startLevel, float& endLevel, float& deviation)
{
  if (start == end) {
    startLevel = endLevel = LevelAtPointF(trace, end);
    return end;
  }
  SectionSums sums;
  ReadLevels(trace, start, end + 1, [&](const auto& level) {
    // Since end is k = 0, a point further back only adds the next abscissa: the fit can grow
    // towards lower without summing anything again.
    for (int32_t i = end; i >= start; --i)
      sums.Add(level(i));
  });
  float s = 1.0f;
  float ic = 0;
  if (!sums.Solve(s, ic)) {
    s = 1.0f;
    ic = 0;
  }
  int32_t best = start;
  float d = s - reference;
  // The intercept of a longer fit only where its slope is the best yet.
  const auto lengthen = [&](const auto& level) {
    for (int32_t i = start - 1; i >= lower; --i) {
      sums.Add(level(i));
      const SectionSums::Abscissae a = sums.OfAbscissae();
      const float ns = a.d != 0 ? sums.SlopeOf(a) : 1.0f;
      // Strictly nearer, so of equally good starts the shortest section stays. d keeps its sign
      // for the deviation.
      if (std::fabs(ns - reference) < std::fabs(d)) {
        d = ns - reference;
        best = i;
        s = ns;
        ic = a.d != 0 ? sums.InterceptOf(a) : 0.0f;
      }
    }
  };
  if (lower < start)
    ReadLevels(trace, lower, start, lengthen);
  endLevel = ic;
  startLevel = static_cast<float>(end - best) * s + ic;
  // A zero reference has no relative deviation: the absolute one stands.
  deviation = reference != 0 ? d / reference : d;
  return best;
}

namespace {

// Least squares of level over time for the points from t1's to t2's, both included. The intercept
// is the level at time 0, not at t1.
void FitLineOverPoints(const TSorData& trace, double t1, double t2, double& slope, double& intercept, double factor)
{
  const int32_t i1 = WholePoint(trace, t1);
  const int32_t i2 = WholePoint(trace, t2);
  const bool scaled = std::fabs(factor - 1) > 0.00001;
  const auto y = [&](int32_t i) {
    const double level = LevelAtPoint(trace, i);
    return scaled ? factor * level : level;
  };
  if (i1 == i2) {
    slope = 0;
    intercept = factor * LevelAtPoint(trace, i1);
    return;
  }
  double sx = 0;
  double sxx = 0;
  double sy = 0;
  double sxy = 0;
  int64_t n = 0;
  const auto add = [&](double x, double level) {
    const double v = scaled ? factor * level : level;
    sx += x;
    sxx += x * x;
    sy += v;
    sxy += x * v;
    ++n;
  };
  // Points [a, b) outside the walked range share one level, that of point -1, so only the sums of
  // their times and squares are needed. y has applied the factor already, hence the sums are added
  // directly and not through add.
  const auto addOutside = [&](int64_t a, int64_t b) {
    double times = 0, squares = 0;
    trace.FixedParameters->SumPointTimes(a, b, times, squares);
    const double v = y(-1);
    sx += times;
    sxx += squares;
    sy += v * static_cast<double>(b - a);
    sxy += times * v;
    n += b - a;
  };
  // In 64 bits, as i2 + 1 would overflow at the largest int32.
  const int64_t end = static_cast<int64_t>(i2) + 1;
  const WalkedPoints walked = PointsWalked(trace, i1, end);
  if (i1 < walked.first)
    addOutside(i1, walked.first);
  // Past the int32 range nothing is held: read point by point.
  const auto walkedEnd = static_cast<int32_t>(std::min<int64_t>(walked.end, INT32_MAX));
  // The points' times a run of one spacing at a time, each the time
  // PointToTime gives.
  ReadLevels(trace, static_cast<int32_t>(walked.first), walkedEnd, [&](const auto& level) {
    for (int64_t i = walked.first; i < walked.end;) {
      const auto first = static_cast<int32_t>(i);
      const TSorBlockFixedParameters::PointTimeRun run = trace.FixedParameters->RunOfPoint(first);
      // An index past the int32 range is the one it wraps to.
      const int64_t inRange = std::min<int64_t>(walked.end, static_cast<int64_t>(INT32_MAX) + 1);
      // Up to the end of the run of equal spacing or of the int32 range, whichever comes first. An
      // index the run does not cover, or one past that range, is taken alone and the run asked for
      // again.
      const int64_t stop = first >= run.first && first < run.end && i < inRange ? std::min(run.end, inRange) : i + 1;
      for (; i < stop; ++i) {
        const auto p = static_cast<int32_t>(i);
        add(run.TimeOf(p), level(p));
      }
    }
  });
  if (walked.end < end)
    addOutside(walked.end, end);
  const double d = sx * sx - n * sxx;
  // Every point at the same time: no slope can be told, and 1 and 0 are the answer.
  if (d == 0) {
    slope = 1.0;
    intercept = 0;
    return;
  }
  slope = (sx * sy - n * sxy) / d;
  intercept = (sx * sxy - sxx * sy) / d;
}

}  // namespace

// Without a live memo of the trace, Find misses and Keep does nothing, so each call sums anew. The
// answers for a singular fit are kept like the others.
void FitLine(const TSorData& trace, double t1, double t2, double& slope, double& intercept, double factor)
{
  if (LineFitMemo::Find(trace, t1, t2, factor, slope, intercept))
    return;
  FitLineOverPoints(trace, t1, t2, slope, intercept, factor);
  LineFitMemo::Keep(trace, t1, t2, factor, slope, intercept);
}

void FitLineLevels(const TSorData& trace, double t1, double t2, double& level1, double& level2)
{
  double slope = 0;
  double intercept = 0;
  FitLine(trace, t1, t2, slope, intercept, 1.0);
  // The line is taken at the times asked for, not at the whole points they were cut down to.
  level1 = slope * t1 + intercept;
  level2 = slope * t2 + intercept;
}

// Each level is held from its point's time to the next one's, and the line is fitted to that
// staircase from t1 to t2. The intercept is the level at t1, unlike FitLine's.
void FitLineIntegral(const TSorData& trace, double t1, double t2, double& slope, double& intercept)
{
  double p1 = trace.TimeToPoint(t1);
  double p2 = trace.TimeToPoint(t2);
  if (p1 < 0)
    p1 = 0;
  if (p2 < 0)
    p2 = 0;
  const int32_t i1 = TruncHeld(p1);
  const int32_t i2 = TruncHeld(p2);
  const double L = t2 - t1;
  const auto time = [&trace](int32_t i) { return trace.FixedParameters->PointToTime(i); };
  if (p2 - p1 < 1.0) {
    slope = 0;
    intercept = LevelAtPoint(trace, i2);
    return;
  }
  double tp = time(i1 + 1);
  double d = tp - t1;
  // The first, partial interval begins at t1, at distance 0, so it adds to I0 but nothing to I1.
  double I0 = LevelAtPoint(trace, i1) * d;
  double I1 = 0;
  for (int32_t p = i1 + 1; p <= i2 - 1; ++p) {
    const double tn = time(p + 1);
    d = tn - tp;
    const double v = LevelAtPoint(trace, p) * d;
    I0 += v;
    I1 += (tp - t1) * v;
    tp = tn;
  }
  const double v = (t2 - tp) * LevelAtPoint(trace, i2);
  I0 += v;
  I1 += (tp - t1) * v;
  // I1 weights each interval by its left edge, and the terms in d make up for that. A flat level
  // of 4 with L = 3 and d = 1 has I0 = 12 and I1 = 4 + 8 = 12: the slope is 0 and the intercept 6
  // * (20 - 12) / 12 = 4.
  const double denominator = (d + L) * L;
  // A time base without spacing leaves no interval to fit.
  if (denominator == 0) {
    slope = 0;
    intercept = LevelAtPoint(trace, i2);
    return;
  }
  const double g = 1 / denominator;
  intercept = 6 * ((2 * L - d) * I0 / 3 - I1) * g;
  slope = 12 * (I1 - (L - d) * I0 / 2) * g / L;
}

// Fits a line through the mean levels of successive windows in [start, end), each mean placed at
// its window's centre, counted in points from start.
void FitWindowedLine(const TSorData& trace, int32_t start, int32_t end, double& startLevel, double& endLevel,
                     int32_t window)
{
  // A window holds at least one point.
  if (window < 1)
    window = 1;
  if (start > end - window) {
    startLevel = endLevel = LevelAtPoint(trace, start);
    return;
  }
  const int32_t n = end - start;
  // A smaller window keeps enough samples for the fit: 103 points with a window of 10 get 103 / 30
  // + 1 = 4, so 25 windows and 3 points over.
  if (n < 30 * window)
    window = n / 30 + 1;
  const int32_t r = n % window;
  const TSorBlockZRVParameters& z = *trace.ZRVParameters;
  const SorPointLinearValues values(*trace.DataPoints, z.GetFloor(), z.GetBelowFloorFactor());
  const auto meanOf = [&](int64_t p, int32_t count) {
    return MeanLinearLevelOfPoints(trace, values, static_cast<int32_t>(p), count);
  };
  double sx = 0;
  double sxx = 0;
  double sy = 0;
  double sxy = 0;
  int64_t cnt = 0;
  const auto add = [&](double x, double m) {
    sx += x;
    sxx += x * x;
    sy += m;
    sxy += x * m;
    ++cnt;
  };
  // Windows wholly outside the points walked all have the outside mean:
  // count of them from p on are summed whole.
  const auto addOutside = [&](int64_t p, int64_t count) {
    if (count <= 0)
      return;
    const double m = meanOf(p, window);
    const double x0 = static_cast<double>(p - start) + (window - 1) * 0.5;
    const double c = static_cast<double>(count);
    const double w = window;
    // Sums of j and j squared for j = 0 .. count - 1.
    const double sj = c * (c - 1) / 2;
    const double sjj = (c - 1) * c * (2 * c - 1) / 6;
    // Sample j lies at x0 + w j, so the sum of x is c x0 + w sj: three windows of 4 from x0 = 1.5
    // give 4.5 + 12 = 16.5, which is 1.5 + 5.5 + 9.5.
    const double xs = c * x0 + w * sj;
    sx += xs;
    sxx += c * x0 * x0 + 2 * x0 * w * sj + w * w * sjj;
    sy += c * m;
    sxy += xs * m;
    cnt += count;
  };
  // The points left over form a short first sample, so that the full windows finish exactly at
  // end. It weighs as much as a full one.
  if (r != 0)
    add((r - 1) * 0.5, meanOf(start, r));
  const WalkedPoints walked = PointsWalked(trace, start, end);
  const int64_t last = static_cast<int64_t>(end) - window;
  int64_t p = static_cast<int64_t>(start) + r;
  // before is the last start whose window ends ahead of the walked points. With p = 0, a window of
  // 4 and walked.first = 10 it is 6: the windows at 0 and 4 are summed whole, and the one at 8
  // straddles the edge and is averaged by itself.
  if (const int64_t before = walked.first - window; before >= p) {
    const int64_t count = (before - p) / window + 1;
    addOutside(p, count);
    p += count * window;
  }
  for (; p <= last && p < walked.end; p += window)
    add(static_cast<double>(p - start) + (window - 1) * 0.5, meanOf(p, window));
  if (p <= last)
    addOutside(p, (last - p) / window + 1);
  const double det = cnt * sxx - sx * sx;
  // One sample: a flat line through it.
  if (det == 0) {
    startLevel = endLevel = cnt > 0 ? sy / cnt : LevelAtPoint(trace, start);
    return;
  }
  const double q = 1 / det;
  startLevel = (sxx * sy - sx * sxy) * q;
  // The slope over n points reaches x = n, so this is the line's level at end itself, one past the
  // last point averaged.
  endLevel = (cnt * sxy - sx * sy) * q * n + startLevel;
}

float ExtrapolateStartLevel(const TSorData& trace, float dist1, float dist2)
{
  const double p0 = trace.TimeToPoint(trace.DistanceToTime(0));
  const int32_t ia = WholePoint(trace, trace.DistanceToTime(dist1));
  const int32_t ib = WholePoint(trace, trace.DistanceToTime(dist2));
  float loss = 0;
  float endLevel = 0;
  FitSection(trace, ia, ib, loss, endLevel);
  // endLevel belongs to point ib, so the line is followed back from there: a loss of 0.001 over
  // 1000 points adds 1. A section whose level rises is not extended, and its end level stands.
  if (loss >= 0)
    return static_cast<float>(ib - static_cast<int32_t>(p0)) * loss + endLevel;
  return endLevel;
}

float EstimateLaunchLevel(TSorData& trace, float dist1, float dist2, float offset)
{
  const float base = ExtrapolateStartLevel(trace, dist1, dist2);
  const TSorBlockFixedParameters& fp = *trace.FixedParameters;
  TSorBlockZRVParameters& z = *trace.ZRVParameters;
  // Pulse width of the group that holds the first point.
  const int64_t point = static_cast<int64_t>(trace.TimeToPoint(0));
  const size_t groups = fp.NPPW.size() < fp.PWU.size() ? fp.NPPW.size() : fp.PWU.size();
  double w = 1;
  if (groups > 0) {
    // A point past all groups takes the last one. With groups of 100 and 200 points, point 150
    // passes the first sum, 100, and stops at the second, 300.
    size_t g = groups - 1;
    int64_t sum = 0;
    for (size_t i = 0; i < groups; ++i) {
      sum += fp.NPPW[i];
      if (point < sum) {
        g = i;
        break;
      }
    }
    w = fp.PWU[g] > 0 ? fp.PWU[g] : 1;
  }
  // Relative to a width of 1000: that gives 0 and a width of 100 gives -5. A width of zero or less
  // was replaced by 1, which keeps the logarithm finite.
  const double pw = 5 * std::log10(w * 0.001);
  double o = offset;
  // This branch writes Correction[0] into the trace, the reason it is not const here, and must run
  // before a is worked out from it. It also makes e zero.
  if (z.dM == 0 && z.Reserved218[0] == 0) {
    o = fp.PO * 0.001;
    z.Correction[0] = w < 30 ? 700 : 0;
  } else if (o <= 0.001) {
    o = z.dM;
  }
  const double e = fp.PO * 0.001 - o;
  const double a = z.Correction[0] * 0.001 - z.Correction[1] * 0.001 + pw;
  // An excess e under 1 is dropped altogether, not added in part.
  return static_cast<float>(base + (e >= 1.0 ? e : 0) - a);
}
