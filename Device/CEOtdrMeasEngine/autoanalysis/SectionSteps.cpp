// Loss steps that the detection passed over inside a fibre section: the
// fibre's line before a point and after it, a pulse apart, differ by more
// than the loss threshold and by far more than their noise.
#include <algorithm>
#include <cmath>
#include <vector>

#include "LineFits.h"
#include "SectionSettle.h"
#include "TAutoAnalyzer.h"
#include "TAutoEventLine.h"
#include "TraceAccess.h"

namespace {

// Smallest step looked for, dB.
constexpr double MinSectionStep = 0.02;

// Least squares of the levels of points [a, b): level = c + s (i - a); the
// scatter about it.
struct PointLine {
  double c = 0, s = 0, rms = 0;
  int32_t a = 0, n = 0;
  double At(int32_t i) const { return c + s * (i - a); }
};

PointLine Fit(const TSorData& d, int32_t a, int32_t b)
{
  PointLine f;
  f.a = a;
  f.n = b - a;
  if (f.n < 3)
    return f;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int32_t i = a; i < b; ++i) {
    const double x = i - a, y = LevelAtPointF(d, i);
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double den = f.n * sxx - sx * sx;
  f.s = den != 0 ? (f.n * sxy - sx * sy) / den : 0.0;
  f.c = (sy - f.s * sx) / f.n;
  double e = 0;
  for (int32_t i = a; i < b; ++i) {
    const double r = LevelAtPointF(d, i) - f.At(i);
    e += r * r;
  }
  f.rms = std::sqrt(e / f.n);
  return f;
}

}  // namespace

void TAutoAnalyzer::FindStepsInSections()
{
  if (Trace == nullptr || Events.Count() == 0)
    return;
  const TSorData& d = *Trace;
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  if (PulsePointsAtStart(d) <= 0)
    return;
  const int32_t pulse = PulsePointsAtStart(d);
  const int32_t w = std::max(4 * pulse, 64);
  const auto point = [&](double km) { return PointOfKm(d, km); };
  const auto dist = [&](int32_t i) { return PointToDistanceNoOffset(d, i); };
  const double floor = GetNoiseFloor(fp);
  const int32_t launch = std::max(static_cast<int32_t>(fp.TimeToPoint(0)), 0);

  for (int32_t i = 0, guard = 0; i < Events.Count() && guard < 1000; ++guard) {
    TAutoEvent& r = *Events.At(i);
    const int32_t previous = i > 0 ? point(Events.At(i - 1)->EventDist) : launch;
    const int32_t b = point(r.EventDist) - 2;
    const int32_t a = SettledSectionStart(d, previous + pulse + 2, b, pulse);
    if (b - a < 4 * w || LevelAtPointF(d, b) < floor + 3.0) {
      ++i;
      continue;
    }
    // The largest difference of the lines of the w points before and after
    // a point, both carried to it, a pulse left out for the step itself.
    double best = 0;
    int32_t at = 0;
    for (int32_t j = a + w; j + pulse + w <= b; j += std::max(pulse / 4, 1)) {
      const PointLine before = Fit(d, j - w, j);
      const PointLine after = Fit(d, j + pulse, j + pulse + w);
      const double step = before.At(j) - after.At(j + pulse) + (before.s + after.s) / 2 * pulse;
      if (std::fabs(step) > std::fabs(best)) {
        best = step;
        at = j;
      }
    }
    if (at == 0) {
      ++i;
      continue;
    }
    // Significant: above the loss threshold and six standard errors of the
    // two lines' difference.
    const PointLine before = Fit(d, a, at);
    const PointLine after = Fit(d, at + pulse, b);
    const double step = before.At(at) - after.At(at + pulse) + (before.s + after.s) / 2 * pulse;
    const double sigma = std::min(before.rms, after.rms) *
                         std::sqrt(4.0 / std::max(before.n, 1) + 4.0 / std::max(after.n, 1));
    // The whole sections and the windows next to the step must agree: a
    // long section of falling signal-to-noise bends away from a straight
    // line, which two long lines would take for a step.
    const PointLine near = Fit(d, at - w, at);
    const PointLine far = Fit(d, at + pulse, at + pulse + w);
    const double local = near.At(at) - far.At(at + pulse) + (near.s + far.s) / 2 * pulse;
    const double localSigma = std::min(near.rms, far.rms) * std::sqrt(8.0 / w);
    // A trace that carries no loss threshold still gets none of the
    // hundredths of a dB that any fibre shows.
    const double least = std::max(Thresholds.THLoss, MinSectionStep);
    const auto significant = [&](double x, double sd) { return std::fabs(x) >= least && std::fabs(x) >= 6 * sd; };
    if (!significant(step, sigma) || !significant(local, localSigma) || (step > 0) != (local > 0) ||
        std::fabs(step - local) > 0.5 * std::fabs(step)) {
      ++i;
      continue;
    }
    // The step starts where the line before it ends.
    int32_t e = at;
    const double limit = 3 * before.rms / std::sqrt(static_cast<double>(std::max(pulse / 2, 3)));
    for (int32_t j = at - pulse; j <= at + pulse; ++j) {
      double m = 0;
      const int32_t k = std::max(pulse / 2, 3);
      for (int32_t q = 0; q < k; ++q)
        m += LevelAtPointF(d, j + q) - before.At(j + q);
      if (std::fabs(m / k) > limit) {
        e = j;
        break;
      }
    }
    auto* found = new TAutoEvent(r);
    found->LeadEndDist = found->EventDist = dist(e);
    found->StartDist = r.StartDist;
    RefitLeadIn(d, *found);
    found->Loss = step;
    found->Kind = step > 0 ? 'N' : 'P';
    found->PeakLevel = LevelAtPointF(d, e);
    found->EndDist = dist(e);
    found->EventLineLevel = LeadInLineAt(*found, found->EventDist);
    r.StartDist = dist(e + pulse + 2);
    RefitLeadIn(d, r);
    InsertAt(Events, found, i);
    // The section before the new event is looked at again.
  }
}
