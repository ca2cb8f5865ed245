/*
 * Estimates a drifting zero at the far end of the trace and subtracts it from the levels in the
 * linear domain. Overlapping window means are taken from the end of the range backwards, so a
 * higher index means an earlier time. From them come the lowest window, the highest one after it
 * in time and the crossings of maxLevel, and a line or parabola is fitted through them. All checks
 * run before the first level is written, so a refusal leaves the trace unchanged.
 */
#include "analysis/FarEndZeroCorrection.h"

#include <cmath>
#include <cstdint>

#include "analysis/LevelStatistics.h"
#include "analysis/TraceAccess.h"
#include "sor/SorDistance.h"
#include "sor/TSorData.h"

namespace {

constexpr int32_t WindowCount = 48;

}  // namespace

void CorrectZero(TSorData* trace)
{
  if (trace == nullptr || !trace->ZRVParameters || GetFirstGroup(*trace->DataPoints) == nullptr)
    return;
  TSorData& d = *trace;
  const TSorBlockFixedParameters& f = *d.FixedParameters;
  const TSorBlockZRVParameters& zp = *d.ZRVParameters;
  const double ar = f.AR;
  const double maxLevel = GetMaxLevel(zp);
  const double w = 0.05 * ar;
  const double q = 0.25 * w;
  int32_t total = 0;
  for (int32_t i = 0; i < f.TPW; ++i)
    total += f.NPPW[static_cast<size_t>(i)];
  // lin(v, 1) without the kind factor, lin(v, 0) with it; dB the inverse.
  const auto lin1 = [&zp](double v) { return zp.LinearValue(v, true); };
  const auto lin0 = [&zp](double v) { return zp.LinearValue(v, false); };
  const auto dB = [&zp](double y) { return zp.LevelFromLinear(y); };

  // The range must span at least 70 km, and the points must cover the part from 0.4 of the range
  // on, where the windows lie.
  if (ar < 70 / (SorDistance::KmPerTimeUnit / (f.GI * 1e-5)) || maxLevel > -1.0 || d.PointToTime(0) > 0.4 * ar ||
      d.PointToTime(total) < 0.4 * ar + w || q <= 0)
    return;

  double m[WindowCount] = {};
  int32_t jmin = -1;
  double tmin = 0;
  double t = ar - q;
  // The step q is 0.0125 of the range, so 48 windows cover its last 0.6.
  for (int32_t i = 0; i < WindowCount && i < 0.6 * ar / q; ++i) {
    m[i] = MeanLevelInWindow(d, t - q, 2 * q, 1);
    if (m[i] < maxLevel && (jmin < 0 || m[i] < m[jmin])) {
      jmin = i;
      tmin = t;
    }
    t -= q;
  }
  if (jmin < 0)
    return;
  int32_t imax = -1;
  for (int32_t i = 0; i < jmin; ++i)
    if (m[i] > maxLevel && (imax < 0 || m[i] > m[imax]))
      imax = i;
  if (imax < 0 || jmin - imax < 2)
    return;
  // Saved now, because m is rewritten below and imax may move.
  const double top = m[imax];

  // Fall line (the divisor one less than the index difference).
  double s = (m[imax] - m[jmin]) / (imax - jmin - 1);
  int32_t e = jmin;
  for (int32_t j = jmin; j > jmin / 2 && j > 2; --j) {
    if (imax - j - 1 == 0)
      continue;
    const double sj = (m[imax] - m[j]) / (imax - j - 1);
    // Slopes beyond imax are negative, so a greater one is flatter; e becomes the window whose
    // line from the peak lies highest.
    if (sj > s && m[j] < maxLevel) {
      s = sj;
      e = j;
    }
  }
  // Rise line.
  for (int32_t l = imax; l < e / 2; ++l) {
    const double sl = (m[l] - m[e]) / (l - e);
    if (sl > s && m[l] > m[e]) {
      s = sl;
      imax = l;
    }
  }
  // Crossings of maxLevel.
  int32_t a = 0;
  for (int32_t p = imax; p >= 1; --p)
    if (m[p] <= maxLevel && m[p] <= m[p - 1] && m[p - 1] >= maxLevel) {
      a = p - 1;
      break;
    }
  for (int32_t v = e - 1; v >= a + 1; --v)
    if (m[v + 1] <= maxLevel && m[v + 1] <= m[v] && m[v] >= maxLevel) {
      if (v > imax) {
        a = imax = v;
        e = jmin;
      }
      break;
    }
  if (e - a < 2 || e - imax < 2)
    return;
  const int32_t pm = TruncHeld(f.TimeToPoint(tmin));

  // Offset the stretch tends to.
  const int32_t h = (e - a) / 2;
  const double y1 = -lin1(m[a + h]);
  const double y2 = -lin1(m[a + 2 * h]);
  // Limit of a geometric sequence starting at 0: y1 = 1 and y2 = 3 give -1 / (3 - 2) = -1.
  double offset = 2.5 * y1 < y2 && y2 - 2 * y1 != 0 ? -y1 * y1 / (y2 - 2 * y1) : 0;
  offset -= lin1(m[a]);
  for (double& v : m)
    v = zp.ExpandBelowMax(dB(lin1(v) + offset));

  // Zero line through the windows a, imax and e.
  double b = (m[a] - m[e]) / (a - e);
  double cv = 0;
  if (e > 5) {
    double best = -100;
    for (int32_t g = TruncHeld(0.15 * e); g < 0.8 * e; ++g)
      if (g > a) {
        const double v = (m[a] - m[g]) / (a - g);
        if (v > best) {
          best = v;
          imax = g;
        }
      }
    const double ii = e - a;
    const double dd = imax - a;
    // Guards the divisions; otherwise the straight line from a to e stays, with cv = 0.
    if (dd != 0 && dd != ii) {
      b = ((m[e] - m[a]) * dd * dd - (m[imax] - m[a]) * ii * ii) / (ii * dd * (dd - ii));
      cv = (m[imax] - m[a] - dd * b) / (dd * dd);
    }
  }
  const auto fitted = [&](int32_t k) { return m[a] + b * (k - a) + cv * (k - a) * (k - a); };
  for (int32_t k = 0; k <= jmin; ++k) {
    if (fitted(k) > top + 2)
      return;
    const double r = dB(lin1(m[k]) - lin1(fitted(k)));
    const double half = jmin / 2;
    // The tolerance grows from 0 at the middle to 5 at jmin: for jmin = 40, 20 * 20 * 20 / 1600.
    const double tol = k <= jmin / 2 ? 0 : 20 * (k - half) * (k - half) / (static_cast<double>(jmin) * jmin);
    if (r > top + tol)
      return;
  }
  if (m[e] >= maxLevel - 1)
    return;

  TSorBlockDataPoints& points = *d.DataPoints;
  const double t0 = ar - a * q;
  const double z = lin1(m[e]) - offset;
  // Points before the lowest window get one constant zero; from pm on the fitted curve is used.
  for (int32_t i = TruncHeld(f.TimeToPoint(0)); i < pm; ++i)
    points.SetLevel(i, dB(lin0(LevelAtPointF(d, i)) - z));
  const int32_t n = GetPointCount(d);
  for (int32_t i = pm; i < n; ++i) {
    const double ti = f.PointToTime(i);
    const double x = t0 - ti;
    // x / q stands for the index distance k - a of the fit.
    const double zero = lin1(m[a] + x * b / q + x * x * cv / (q * q)) - offset;
    if (ti >= t0 + 2 * q && zero < 0)
      break;
    points.SetLevel(i, dB(lin0(LevelAtPointF(d, i)) - zero));
  }
}
