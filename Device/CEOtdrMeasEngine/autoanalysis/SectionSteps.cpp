// Loss steps that the detection passed over inside a fibre section: the
// fibre's line before a point and after it, a pulse apart, differ by more
// than the loss threshold and by far more than their noise.
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/LineFits.h"
#include "analysis/LossThreshold.h"
#include "analysis/SectionSettle.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoEventLine.h"
#include "analysis/TraceAccess.h"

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

// A window of points slid along a section, with the sums that give its
// least-squares line in constant time. Levels are taken relative to the
// section's first point and indices relative to its start, which keeps the
// sums small.
class SlidingLine {
public:
  SlidingLine(const TSorData& d, int32_t a) : d_(d), a_(a), y0_(LevelAtPointF(d, a)) {}

  // Moves the window to [lo, hi), adding and dropping the points between.
  void MoveTo(int32_t lo, int32_t hi)
  {
    if (hi - lo != hi_ - lo_ || lo < lo_ || lo > hi_) {
      sy_ = sxy_ = 0;
      lo_ = hi_ = lo;
    }
    for (; hi_ < hi; ++hi_)
      Add(hi_, 1);
    for (; lo_ < lo; ++lo_)
      Add(lo_, -1);
  }

  // The least-squares line of the window (no scatter).
  PointLine Line() const
  {
    PointLine f;
    f.a = lo_;
    f.n = hi_ - lo_;
    if (f.n < 3)
      return f;
    const double n = f.n;
    // The indices counted from lo: the sum of x y and the sums of x and x^2.
    const double sxy = sxy_ - static_cast<double>(lo_ - a_) * sy_;
    const double sx = n * (n - 1) / 2;
    const double sxx = (n - 1) * n * (2 * n - 1) / 6;
    const double den = n * sxx - sx * sx;
    f.s = den != 0 ? (n * sxy - sx * sy_) / den : 0.0;
    f.c = (sy_ - f.s * sx) / n + y0_;
    return f;
  }

private:
  void Add(int32_t i, int sign)
  {
    const double y = LevelAtPointF(d_, i) - y0_;
    sy_ += sign * y;
    sxy_ += sign * static_cast<double>(i - a_) * y;
  }

  const TSorData& d_;
  int32_t a_ = 0, lo_ = 0, hi_ = 0;
  double y0_ = 0, sy_ = 0, sxy_ = 0;
};

}  // namespace

TAutoEvent& TAutoAnalyzer::InsertStepBefore(int32_t i, int32_t from, int32_t at, double step, int32_t restart)
{
  const TSorData& d = *Trace;
  TAutoEvent& r = *Events.At(i);
  const auto dist = [&](int32_t j) { return PointToDistanceNoOffset(d, j); };
  auto* found = new TAutoEvent(r);
  found->StartDist = dist(from);
  found->LeadEndDist = found->EventDist = dist(at);
  RefitLeadIn(d, *found);
  found->Loss = step;
  found->Kind = step > 0 ? 'N' : 'P';
  found->PeakLevel = LevelAtPointF(d, at);
  found->EndDist = dist(at);
  found->EventLineLevel = LeadInLineAt(*found, found->EventDist);
  if (PointOfKm(d, r.StartDist) < restart) {
    r.StartDist = dist(restart);
    RefitLeadIn(d, r);
  }
  InsertAt(Events, found, i);
  return *found;
}

void TAutoAnalyzer::FindStepsInSections()
{
  if (Trace == nullptr || Events.Count() == 0)
    return;
  const TSorData& d = *Trace;
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  if (PulsePointsAtStart(d) <= 0)
    return;
  const int32_t pulse = PulsePointsAtStart(d);
  const int32_t n = GetPointCount(d);
  // No section holds the windows of a pulse longer than the whole trace.
  if (pulse > n)
    return;
  const int32_t w = std::max(4 * pulse, 64);
  const auto point = [&](double km) { return PointOfKm(d, km); };
  const auto dist = [&](int32_t i) { return PointToDistanceNoOffset(d, i); };
  const double floor = GetNoiseFloor(fp);
  const int32_t launch = std::max(TruncHeld(fp.TimeToPoint(0)), 0);
  const double kmPerPoint = dist(1) - dist(0);
  if (kmPerPoint <= 0)
    return;

  for (int32_t i = 0, guard = 0; i < Events.Count() && guard < 1000; ++guard) {
    TAutoEvent& r = *Events.At(i);
    const int32_t previous = i > 0 ? point(Events.At(i - 1)->EventDist) : launch;
    // Within the points held: an event that a hostile time base puts far past
    // them would have the windows slid over nothing for billions of points.
    const int32_t b = std::min(point(r.EventDist) - 2, n - 1);
    const int32_t a = SettledSectionStart(d, previous + pulse + 2, b, pulse);
    if (b - a < 4 * w || LevelAtPointF(d, b) < floor + 3.0) {
      ++i;
      continue;
    }
    // The largest difference of the lines of the w points before and after
    // a point, both carried to it, a pulse left out for the step itself.
    double best = 0;
    int32_t at = 0;
    // A quarter pulse between two looks, and no finer than a sixteenth of
    // the window: the start of the step is searched for around the best.
    const int32_t stride = std::max({pulse / 4, w / 16, 1});
    SlidingLine left(d, a), right(d, a);
    for (int32_t j = a + w; j + pulse + w <= b; j += stride) {
      left.MoveTo(j - w, j);
      right.MoveTo(j + pulse, j + pulse + w);
      const PointLine before = left.Line();
      const PointLine after = right.Line();
      const double step = before.At(j) - after.At(j + pulse) + (before.s + after.s) / 2 * pulse;
      if (std::fabs(step) > std::fabs(best)) {
        best = step;
        at = j;
      }
    }
    // The record's own line may start well behind where the trace settled:
    // its fit stopped at a step there, one or two pulses behind the event
    // before, too close for a whole window in front of it. There the line
    // before is as long as the room allows, and it must run like a fibre.
    const int32_t lineStart = point(r.StartDist);
    const int32_t shortest = std::max(pulse / 2, 16);
    if (lineStart > a + pulse + shortest) {
      double bestScore = at != 0 ? std::fabs(best) / std::sqrt(2.0 / w) : 0.0;
      SlidingLine near(d, a), far(d, a);
      for (int32_t j = a + shortest; j < std::min(a + w, lineStart) && j + pulse + w <= b; j += stride) {
        near.MoveTo(a, j);
        far.MoveTo(j + pulse, j + pulse + w);
        const PointLine before = near.Line();
        const PointLine after = far.Line();
        if (!IsPlausibleAttenuation(-before.s / kmPerPoint))
          continue;
        const double step = before.At(j) - after.At(j + pulse) + (before.s + after.s) / 2 * pulse;
        const double score = std::fabs(step) / std::sqrt(1.0 / before.n + 1.0 / after.n);
        if (score > bestScore) {
          bestScore = score;
          best = step;
          at = j;
        }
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
    const double sigma =
        std::min(before.rms, after.rms) * std::sqrt(4.0 / std::max(before.n, 1) + 4.0 / std::max(after.n, 1));
    // The whole sections and the windows next to the step must agree: a
    // long section of falling signal-to-noise bends away from a straight
    // line, which two long lines would take for a step.
    const PointLine near = Fit(d, std::max(a, at - w), at);
    const PointLine far = Fit(d, at + pulse, at + pulse + w);
    const double local = near.At(at) - far.At(at + pulse) + (near.s + far.s) / 2 * pulse;
    const double localSigma =
        std::min(near.rms, far.rms) * std::sqrt(4.0 / std::max(near.n, 1) + 4.0 / std::max(far.n, 1));
    // A trace that carries no loss threshold still gets none of the
    // hundredths of a dB that any fibre shows.
    const double least = std::max(Thresholds.THLoss, MinSectionStep);
    const auto significant = [&](double x, double sd) {
      return !LossUnderThreshold(x, least) && std::fabs(x) >= 6 * sd;
    };
    if (!significant(step, sigma) || !significant(local, localSigma) || (step > 0) != (local > 0) ||
        std::fabs(step - local) > 0.5 * std::fabs(step)) {
      ++i;
      continue;
    }
    // The step starts where the line before it ends.
    int32_t e = at;
    // A short window: it reaches the limit once its last points lie on the
    // step, so that it starts at most a few points before the step does.
    const int32_t k = std::max(pulse / 8, 3);
    const double limit = 3 * before.rms / std::sqrt(static_cast<double>(k));
    // Sum of the k points from j off the line, slid one point at a time.
    const int32_t around = std::max(pulse, stride);
    double m = 0;
    const int32_t from = std::max(a, at - around);
    for (int32_t q = 0; q < k; ++q)
      m += LevelAtPointF(d, from + q) - before.At(from + q);
    for (int32_t j = from; j <= at + around; ++j) {
      if (std::fabs(m / k) > limit) {
        e = j;
        break;
      }
      m += (LevelAtPointF(d, j + k) - before.At(j + k)) - (LevelAtPointF(d, j) - before.At(j));
    }
    // The new event's line is the section's start up to the step.
    InsertStepBefore(i, std::min(point(r.StartDist), a), e, step, e + pulse + 2);
    // The section before the new event is looked at again.
  }
}
