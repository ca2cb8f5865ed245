// Loss steps inside the recovery tail behind a reflection: where the trace
// has not yet settled onto the fibre's line, the tail falls smoothly, and a
// splice there breaks that curve. Short parabolas fitted before and after a
// point follow the tail; their difference stands out at the step alone.
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/ArrayStatistics.h"
#include "analysis/LineFits.h"
#include "analysis/LossThreshold.h"
#include "analysis/SectionSettle.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoEventLine.h"
#include "analysis/TraceAccess.h"

namespace {

// Smallest step looked for, dB.
constexpr double MinTailStep = 0.02;
// How far the step must stand above the parabolas' differences elsewhere
// in the tail (their misfit of its curve) and above their noise. Nine in
// ten of a normal spread lie within 1.645 of it: four times that is 6.6 of
// the spread, still above the noise's own gate (on a rippled tail the
// differences elsewhere are the ripple's, 0.04-0.06 dB at 30 ns).
constexpr double AboveElsewhere = 4.0;
constexpr double AboveNoise = 6.0;

// Least-squares parabola of the levels of points [a, b): its level and
// slope at a point, and the scatter about it.
struct Parabola {
  double c0 = 0, c1 = 0, c2 = 0, mid = 0, rms = 0;
  int32_t n = 0;
  double At(double i) const { return c0 + c1 * (i - mid) + c2 * (i - mid) * (i - mid); }
  double SlopeAt(double i) const { return c1 + 2 * c2 * (i - mid); }
};

Parabola FitParabola(const TSorData& d, int32_t a, int32_t b)
{
  Parabola p;
  p.n = b - a;
  if (p.n < 5)
    return p;
  p.mid = (a + b - 1) / 2.0;
  // Normal equations in t = i - mid (the odd sums of t vanish).
  double s2 = 0, s4 = 0, y0 = 0, y1 = 0, y2 = 0;
  for (int32_t i = a; i < b; ++i) {
    const double t = i - p.mid, y = LevelAtPointF(d, i);
    s2 += t * t;
    s4 += t * t * t * t;
    y0 += y;
    y1 += t * y;
    y2 += t * t * y;
  }
  const double n = p.n;
  const double den = n * s4 - s2 * s2;
  if (den == 0 || s2 == 0)
    return p;
  p.c2 = (n * y2 - s2 * y0) / den;
  p.c0 = (y0 - p.c2 * s2) / n;
  p.c1 = y1 / s2;
  double e = 0;
  for (int32_t i = a; i < b; ++i) {
    const double r = LevelAtPointF(d, i) - p.At(i);
    e += r * r;
  }
  p.rms = std::sqrt(e / n);
  return p;
}

// The value nine in ten of the values lie below (reorders them).
double NineInTen(std::vector<double>& values)
{
  const auto p90 = values.begin() + static_cast<std::ptrdiff_t>(values.size() * 9 / 10);
  std::nth_element(values.begin(), p90, values.end());
  return *p90;
}

// The drop from the tail before point at to the tail a gap later, each
// side's parabola carried to the middle of the gap.
struct GapDrop {
  Parabola x, y;
  double drop = 0;
};

GapDrop DropOverGap(const TSorData& d, int32_t at, int32_t w, int32_t gap)
{
  GapDrop g;
  g.x = FitParabola(d, at - w, at);
  g.y = FitParabola(d, at + gap, at + gap + w);
  g.drop = g.x.At(at) - g.y.At(at + gap) + (g.x.SlopeAt(at) + g.y.SlopeAt(at + gap)) / 2 * gap;
  return g;
}

// A step rings in the parabolas' differences: a window that reaches over it
// bends toward it, and a look within the windows' reach on either side reads
// a step of the other sign, as large as the step itself where the tail
// ripples. Only at the step itself does neither window reach over it: of the
// largest look and the largest of the other sign on each side of it, the
// one whose windows fit best is the step.
size_t MainLobe(const std::vector<double>& steps, const std::vector<double>& misfits,
                const std::vector<int32_t>& points, size_t top, int32_t reach, double fits)
{
  const int32_t at = points[top];
  size_t best = top;
  for (const int side : {-1, 1}) {
    size_t lobe = steps.size();
    for (size_t k = 0; k < steps.size(); ++k) {
      const int32_t off = (points[k] - at) * side;
      if (off > 0 && off <= reach && misfits[k] <= fits && (steps[k] > 0) != (steps[top] > 0) &&
          (lobe == steps.size() || std::fabs(steps[k]) > std::fabs(steps[lobe])))
        lobe = k;
    }
    if (lobe != steps.size() && 2 * std::fabs(steps[lobe]) >= std::fabs(steps[top]) && misfits[lobe] < misfits[best])
      best = lobe;
  }
  return best;
}

}  // namespace

void TAutoAnalyzer::FindStepsInTails()
{
  if (Trace == nullptr || Events.Count() < 2)
    return;
  const TSorData& d = *Trace;
  const int32_t pulse = PulsePointsAtStart(d);
  if (pulse <= 0)
    return;
  const int32_t w = std::max(4 * pulse, 64);
  const auto point = [&](double km) { return PointOfKm(d, km); };
  const double floor = GetNoiseFloor(*d.FixedParameters);
  const double least = std::max(Thresholds.THLoss, MinTailStep);

  for (int32_t i = 1, guard = 0; i < Events.Count() && guard < 1000; ++guard) {
    TAutoEvent& r = *Events.At(i);
    const TAutoEvent& before = *Events.At(i - 1);
    const int32_t previous = point(before.EventDist);
    const int32_t from = previous + pulse + 2;
    const int32_t b = point(r.EventDist) - 2;
    const int32_t settled = SettledSectionStart(d, from, b, pulse);
    // Only a tail: the trace settles well behind the event before.
    const int32_t last = std::min(settled + w, b - pulse - w);
    if (settled - from < 2 * w || last - from < 2 * w || last - from > 100 * w ||
        LevelAtPointF(d, last) < floor + 3.0) {
      ++i;
      continue;
    }
    const int32_t stride = std::max(pulse / 4, 1);
    std::vector<double> steps, misfits;
    std::vector<int32_t> points;
    for (int32_t j = from + w; j <= last; j += stride) {
      const Parabola x = FitParabola(d, j - w, j);
      const Parabola y = FitParabola(d, j + pulse, j + pulse + w);
      steps.push_back(x.At(j) - y.At(j + pulse) + (x.SlopeAt(j) + y.SlopeAt(j + pulse)) / 2 * pulse);
      misfits.push_back(std::max(x.rms, y.rms));
      points.push_back(j);
    }
    if (steps.size() < 8) {
      ++i;
      continue;
    }
    // Where the tail bends faster than a parabola follows (close behind the
    // event) the windows misfit it; a step is looked for where both fit.
    std::vector<double> sorted = misfits;
    const double typical = MedianInPlace(sorted);
    size_t top = steps.size();
    for (size_t k = 0; k < steps.size(); ++k)
      if (misfits[k] <= 2 * typical && (top == steps.size() || std::fabs(steps[k]) > std::fabs(steps[top])))
        top = k;
    if (top == steps.size()) {
      ++i;
      continue;
    }
    top = MainLobe(steps, misfits, points, top, w + pulse, 2 * typical);
    const int32_t at = points[top];
    // Elsewhere: beyond the reach of the two windows from the step, where
    // both fit; nine in ten of those differences lie below this.
    std::vector<double> others;
    for (size_t k = 0; k < steps.size(); ++k)
      if (std::abs(points[k] - at) > w + pulse && misfits[k] <= 2 * typical)
        others.push_back(std::fabs(steps[k]));
    if (others.size() < 4) {
      ++i;
      continue;
    }
    const double elsewhere = NineInTen(others);
    // The step's size over a gap of two pulses, which holds the receiver's
    // rise as well.
    const int32_t gap = 2 * pulse;
    const GapDrop here = DropOverGap(d, at, w, gap);
    const Parabola& x = here.x;
    const Parabola& y = here.y;
    const double drop = here.drop;
    // The splice lowers the backscatter, not the receiver's tail on top of
    // it: in linear power the drop is taken over the backscatter alone, the
    // fibre's line behind the tail carried back to the step.
    float rms = 0, l0 = 0, l1 = 0;
    const int32_t lineEnd = std::min(b, settled + 20 * w);
    if (FitSectionDeviation(d, settled, lineEnd, rms, l0, l1) == 0) {
      ++i;
      continue;
    }
    const double fibre = l0 + (static_cast<double>(l1) - l0) * (at - settled) / (lineEnd - settled);
    const auto power = [](double level) { return std::pow(10.0, level / 5); };
    const double after = y.At(at + gap) - y.SlopeAt(at + gap) * gap;
    const double ratio = 1 + (power(after + drop) - power(after)) / power(fibre);
    const double step = ratio > 0 ? 5 * std::log10(ratio) : drop;
    // The spread of a parabola's end value is about three times that of a
    // mean over its points.
    const double sigma = std::min(x.rms, y.rms) * std::sqrt(9.0 / x.n + 9.0 / y.n);
    if (!(std::fabs(drop) >= AboveNoise * sigma && std::fabs(drop) >= AboveElsewhere * elsewhere)) {
      ++i;
      continue;
    }
    // The step's reading scatters as the same drops elsewhere in the tail
    // do (nine in ten of a normal spread lie within 1.645 of it), which
    // holds the tail's misfit, the noise of the parabolas' slopes carried
    // over the gap and the points that move together; the parabolas' own
    // spread counts only independent points.
    std::vector<double> drops;
    for (size_t k = 0; k < steps.size(); ++k)
      if (std::abs(points[k] - at) > w + gap && misfits[k] <= 2 * typical)
        drops.push_back(std::fabs(DropOverGap(d, points[k], w, gap).drop));
    const double dropsElsewhere = drops.size() >= 4 ? NineInTen(drops) : 0.0;
    const double noise = drop != 0 ? std::max(sigma, dropsElsewhere / 1.645) * std::fabs(step / drop) : 0.0;
    // Where the table judges the losses, a step that may reach the
    // threshold within that noise is kept: left out, the event before
    // would carry its loss as well.
    const double reach = TableJudgesLosses ? 2 * noise : 0.0;
    if (LossUnderThreshold(std::fabs(step) + reach, least)) {
      ++i;
      continue;
    }
    TailSteps.push_back({InsertStepBefore(i, std::max(from, at - w), at, step, at + pulse + 2).EventDist, step, noise});
    // The tail before the new event is looked at again.
  }
}
