// A reflection is located where its light starts to come back: the leading
// edge of its rise above the fibre's line, not somewhere on its flat top.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "analysis/EventParameters.h"
#include "analysis/LineFits.h"
#include "analysis/RampStartFit.h"
#include "analysis/ResponseRate.h"
#include "analysis/SectionSettle.h"
#include "analysis/StepCorners.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoEventLine.h"
#include "analysis/TraceAccess.h"
#include "analysis/WorkingDataPoints.h"

namespace {

// The detection's windows: a pulse and the receiver's response.
int32_t ReflectionZone(const TSorData& d)
{
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  return TruncHeld(std::ceil((GetPulseDurationAt(fp, 0) + 100) / GetPointSpacingOfGroup(fp, 0))) + 2;
}

}  // namespace

void TAutoAnalyzer::PlaceReflectionEdges()
{
  if (Trace == nullptr)
    return;
  for (int32_t i = 0; i < Events.Count(); ++i)
    PlaceReflectionEdge(i);
}

void TAutoAnalyzer::PlaceReflectionEdge(int32_t index)
{
  const TSorData& d = *Trace;
  const int32_t pulse = PulsePointsAtStart(d);
  if (pulse <= 0)
    return;
  const int32_t n = GetPointCount(d);
  const auto L = [&](int32_t i) { return static_cast<double>(LevelAtPointF(d, i)); };
  const auto point = [&](double km) { return PointOfKm(d, km); };
  const auto dist = [&](int32_t i) { return PointToDistanceNoOffset(d, i); };

  const int32_t zone = ReflectionZone(d);
  TAutoEvent& r = *Events.At(index);
  const int32_t e = point(r.EventDist);
  const int32_t previous = index > 0 ? point(Events.At(index - 1)->EventDist) : 0;
  const int32_t next = index + 1 < Events.Count() ? point(Events.At(index + 1)->EventDist) : n;
  // The highest point of the reflection, within the detection's windows
  // of its event point and between its neighbours.
  const int32_t lo = std::max(previous + pulse + 2, e - 2 * zone);
  const int32_t hi = std::min({next - 1, e + zone, n - 1});
  if (hi <= lo)
    return;
  int32_t peak = lo;
  for (int32_t j = lo; j <= hi; ++j)
    if (L(j) > L(peak))
      peak = j;
  // The rise lies within a pulse (and the receiver's response) before the
  // highest point, and after the previous event.
  const int32_t lower = std::max(previous + 1, peak - 2 * pulse - 4);
  // The fibre's line before the rise: the section from behind the previous
  // event, or the record's own line when that is too short.
  const int32_t to = std::min(lower, lo) - 2;
  const int32_t from = SettledSectionStart(d, previous + pulse + 2, to, pulse);
  float rms = 0, l0 = 0, l1 = 0;
  double slope = 0, level0 = 0;
  int32_t at = 0;
  if (to - from >= 8 && FitSectionDeviation(d, from, to, rms, l0, l1) != 0) {
    slope = (static_cast<double>(l1) - l0) / (to - from);
    level0 = l0;
    at = from;
  } else {
    const int32_t a = point(r.StartDist);
    const int32_t b = point(r.LeadEndDist);
    if (b - a < 8)
      return;
    level0 = LeadInLineAt(r, dist(a));
    slope = (LeadInLineAt(r, dist(b)) - level0) / (b - a);
    at = a;
  }
  const auto line = [&](int32_t j) { return level0 + (j - at) * slope; };
  const double h = L(peak) - line(peak);
  if (!(h > ReflectionHeightThreshold(d, L(peak))))
    return;
  // A reflection falls back after its pulse; a level that stays up is a
  // step (a gainer), located as one.
  const int32_t behind = std::min(peak + pulse + zone / 2, n - 1);
  if (behind < next && L(behind) >= line(behind) + h / 2)
    return;
  const auto half = [&](int32_t j) { return line(j) + h / 2; };
  // Back from the peak to the first two points below half the height.
  int32_t j = peak;
  while (j - 2 > lower && !(L(j - 1) < half(j - 1) && L(j - 2) < half(j - 2)))
    --j;
  if (j - 2 <= lower)
    return;
  // On to the foot of the rise, where it leaves the fibre's line by a
  // thirtieth of its height (or by its noise): a slow receiver's rise is
  // long, its half-height point late and its first tenth still behind
  // where the eye sees the edge start.
  const double footHeight = std::max(h / 30, 3.0 * rms);
  const auto foot = [&](int32_t q) { return line(q) + footHeight; };
  while (j - 2 > lower && !(L(j - 1) < foot(j - 1) && L(j - 2) < foot(j - 2)))
    --j;
  if (j - 2 <= lower)
    return;
  // The crossing between points j - 1 and j.
  const double a = L(j - 1) - foot(j - 1);
  const double b = L(j) - foot(j);
  const double f = b > a ? std::clamp(-a / (b - a), 0.0, 1.0) : 0.0;
  const double t = d.PointToTime(j - 1) + f * (d.PointToTime(j) - d.PointToTime(j - 1));
  r.EventDist = TimeToDistanceNoOffset(d, t);
  r.PeakLevel = L(peak);
  r.EndDist = dist(peak);
  if (r.LeadEndDist > r.EventDist) {
    // The lead-in line stops before the rise.
    r.LeadEndDist = std::max(dist(j - 2), r.StartDist);
    RefitLeadIn(d, r);
  }
}

void TAutoAnalyzer::MarkEchoes()
{
  if (Trace == nullptr)
    return;
  TSorData& d = *Trace;
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  const double spacingKm = TimeToDistance(fp, GetPointSpacingOfGroup(fp, 0));
  const double pulseKm = TimeToDistance(fp, GetPulseDurationAt(fp, 0));
  const double tolerance = 4 * spacingKm + 0.2 * pulseKm;
  const auto reflectance = [&](const TAutoEvent& r) {
    return ReflectanceAt(d, DistanceToTimeNoOffset(d, r.EventDist), r.PeakLevel - LeadInLineAt(r, r.EventDist));
  };
  const auto reflects = [&](const TAutoEvent& r) {
    return r.PeakLevel - LeadInLineAt(r, r.EventDist) > ReflectionHeightThreshold(d, r.PeakLevel);
  };
  // The front's reflection, seen above the first fibre's line.
  double front = -100.0;
  if (Events.Count() > 0) {
    const TAutoEvent& first = *Events.At(0);
    front = ReflectanceAt(d, 0, FrontPeakLevel - LeadInLineAt(first, 0.0));
  }
  // Records that stand for an echo as decided so far (a record the
  // detection took for a doubled reflection only because its line was
  // short is a reflection of its own).
  std::vector<bool> echoes(static_cast<size_t>(Events.Count()), false);
  for (int32_t i = 0; i < Events.Count(); ++i) {
    TAutoEvent& r = *Events.At(i);
    if (r.Kind == 'V')
      r.Kind = reflects(r) ? 'R' : 'N';
    if (i == 0 || !reflects(r) || std::fabs(r.Loss) >= 0.1 || i + 1 == Events.Count())
      continue;
    const double seen = reflectance(r);
    bool echo = false;
    for (int32_t j = 0; j < i && !echo; ++j) {
      const TAutoEvent& a = *Events.At(j);
      if (echoes[static_cast<size_t>(j)] || !reflects(a))
        continue;
      const bool clipped = a.PeakLevel >= Thresholds.RefSat;
      const double ra = reflectance(a);
      // Bounced between the front and a: twice a's distance.
      const double viaFront = front + 2 * ra;
      if (std::fabs(r.EventDist - 2 * a.EventDist) <= tolerance && (clipped || seen <= viaFront + 6.0))
        echo = true;
      // Bounced between a and an earlier reflection b.
      for (int32_t k = 0; k < j && !echo; ++k) {
        const TAutoEvent& b = *Events.At(k);
        if (echoes[static_cast<size_t>(k)] || !reflects(b))
          continue;
        const double viaB = reflectance(b) + 2 * ra;
        if (std::fabs(r.EventDist - (2 * a.EventDist - b.EventDist)) <= tolerance && (clipped || seen <= viaB + 6.0))
          echo = true;
      }
    }
    if (echo) {
      r.Kind = 'V';
      echoes[static_cast<size_t>(i)] = true;
    }
  }
}

namespace {

// How far the fit of a step's ramp looks, in points.
constexpr int32_t StepFitReach = 2048;

}  // namespace

int32_t TAutoAnalyzer::StepRampStart(WorkingDataPoints& measured, int32_t lo, int32_t hi, int32_t first,
                                     int32_t last) const
{
  const TSorData& d = *Trace;
  const double spacing = d.PointToTime(1) - d.PointToTime(0);
  if (spacing <= 0 || hi - lo <= 2)
    return -1;
  // The ramp lasts the pulse and the receiver's rise. The rise is read off
  // the launch edge, which a weak front reflection, a plateau only a few
  // dB above the backscatter, lets run on into the fibre: a rise longer
  // than half the pulse is suspect, and the ramp is then also fitted over
  // the pulse alone, the two lengths' better fit holding. A shorter rise
  // changes the fit too little for the fit to tell.
  const double pulse = GetPulseDurationAt(*d.FixedParameters, 0) / spacing;
  const double rise = GetRiseTime(*Trace) / spacing;
  const int32_t ramp = std::max(TruncHeld(pulse + rise), 1);
  const int32_t pulseRamp = rise > 0.5 * pulse ? std::max(TruncHeld(pulse), 1) : ramp;
  // The fit's work grows with the square of its width.
  if (ramp > StepFitReach || hi - lo > 2 * StepFitReach)
    return -1;
  // Lines of its own around the step, within the records' lines: those
  // are fitted for the losses.
  const int32_t reach = 40 * ramp;
  const int32_t b0 = std::max(first, lo - ramp - reach), b1 = lo - ramp;
  const int32_t a0 = hi + ramp, a1 = std::min(last, a0 + reach);
  if (b1 - b0 < 2 * ramp || a1 - a0 < 2 * ramp || a1 > GetPointCount(d))
    return -1;
  measured.Use(true);
  // The step's size from lines of its own away from it, for the ramp's bow.
  float s0 = 0, s1 = 0, t0 = 0, t1 = 0;
  FitSectionLevels(d, b0, b1, s0, s1);
  FitSectionLevels(d, a0, a1, t0, t1);
  const double mid = 0.5 * (lo + hi);
  const double step = (s0 + (s1 - s0) * (mid - b0) / (b1 - b0)) - (t0 + (t1 - t0) * (mid - a0) / (a1 - a0));
  std::vector<float> levels(static_cast<size_t>(a1 - b0 + 1));
  ReadLevels(d, b0, a1 + 1, [&](const auto& level) {
    for (int32_t q = b0; q <= a1; ++q)
      levels[static_cast<size_t>(q - b0)] = level(q);
  });
  double left = 0;
  int32_t at = BestRampStart(lo, hi, ramp, b0, levels, step, left);
  int32_t fitted = ramp;
  if (pulseRamp < ramp) {
    double pulseLeft = 0;
    const int32_t pulseAt = BestRampStart(lo, hi, pulseRamp, b0, levels, step, pulseLeft);
    if (pulseAt >= 0 && pulseLeft < left) {
      at = pulseAt;
      fitted = pulseRamp;
    }
  }
  // On rippled backscatter the fit slides with the ripple; the ramp's
  // corners hold it.
  if (at >= 0)
    at = StepStartOnCorners(d, at, fitted, step, b0, a1);
  measured.Use(false);
  return at;
}

void TAutoAnalyzer::PlaceStepEdges()
{
  if (Trace == nullptr)
    return;
  const TSorData& d = *Trace;
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  if (PulsePointsAtStart(d) <= 0)
    return;
  const int32_t pulse = std::max(PulsePointsAtStart(d), 2);
  const int32_t n = GetPointCount(d);
  const auto point = [&](double km) { return PointOfKm(d, km); };
  const auto dist = [&](int32_t i) { return PointToDistanceNoOffset(d, i); };
  const auto power = [&](double level) { return std::pow(10.0, 0.2 * level); };
  const int32_t k = std::max(pulse / 4, 1);
  // Within the points held, whatever pulse the block declares.
  const int32_t heldPulse = std::min(pulse, std::max(n, 2));
  // The receiver's rise widens the step beyond the pulse's length: half of
  // both lies before the half-way point.
  const double pulseTime = GetPulseDurationAt(fp, 0);
  const double rise = GetRiseTime(*Trace);
  // Mean power of the k points around j.
  const auto meanPower = [&](int32_t j) {
    double m = 0;
    for (int32_t q = j - k / 2; q < j - k / 2 + k; ++q)
      m += power(LevelAtPointF(d, q));
    return m / k;
  };
  // A small step is placed on the measured points: the smoothing that the
  // detection reads widens a step the less the smaller it is.
  WorkingDataPoints measured(*Trace);
  const int32_t reflectionZone = ReflectionZone(d);
  for (int32_t i = 0; i < Events.Count(); ++i) {
    TAutoEvent& r = *Events.At(i);
    const bool last = i + 1 == Events.Count();
    const int32_t e = point(r.EventDist);
    const int32_t b = point(r.LeadEndDist);
    // A lead-in cut short by the detection: the fibre before it reaches
    // back to where the event before it has settled, and only the ramp's
    // fit, on lines of its own, places the step.
    const int32_t settled =
        ClearOfClipping(d, std::max(i > 0 ? point(Events.At(i - 1)->EndDist) : point(DeadZone05), 0) + 2 * heldPulse, b,
                        Thresholds.RefSat, heldPulse);
    const bool shortLine = point(r.StartDist) > b - 2 * pulse;
    const int32_t a = shortLine ? std::min(settled, point(r.StartDist)) : point(r.StartDist);
    if (b - a < 2 * pulse)
      continue;
    // Reflections have their edges; a level above the lead-in line that
    // stays there is a gainer's step. Behind a receiver held by a strong
    // reflection the level stays up until the next record's line starts.
    const double h = r.PeakLevel - LeadInLineAt(r, r.EventDist);
    const int32_t next = !last ? point(Events.At(i + 1)->StartDist) : 0;
    const int32_t behind = std::min(std::max(point(r.EndDist) + 2 * pulse, next), n - 1);
    if (h > ReflectionHeightThreshold(d, r.PeakLevel) &&
        LevelAtPointF(d, behind) < LeadInLineAt(r, dist(behind)) + h / 2)
      continue;
    // The power before the step along the lead-in line, after it along the
    // next record's line (none behind the end).
    const TAutoEvent* x = last ? nullptr : Events.At(i + 1);
    if (x != nullptr && point(x->LeadEndDist) - point(x->StartDist) < 2 * pulse)
      continue;
    const auto before = [&](int32_t j) { return power(LeadInLineAt(r, dist(j))); };
    const auto after = [&](int32_t j) { return x != nullptr ? power(LeadInLineAt(*x, dist(j))) : 0.0; };
    // The step must stand out of the noise of the power over k points.
    float rms = 0, l0 = 0, l1 = 0;
    if (FitSectionDeviation(d, a, b, rms, l0, l1) == 0)
      continue;
    const double noise = before(e) * (std::pow(10.0, 0.2 * rms) - 1) / std::sqrt(static_cast<double>(k));
    const double size = std::fabs(before(e) - after(e));
    // A rectangular pulse carries the step over one pulse length in linear
    // power, the receiver's rise over that time more: half way lies half of
    // both behind where it starts.
    const int32_t lo = std::max(e - 2 * pulse, b - pulse);
    const int32_t hi = std::min({e + 2 * pulse, n - 1, x != nullptr ? point(x->StartDist) + pulse : n - 1});
    // Where the step's whole ramp fits the measured points best: the first
    // crossing of its half-way level moves with noise and with the lines'
    // last hundredths of a dB, by a tenth of the ramp for a 0.1 dB step.
    if (x != nullptr && size > 2 * noise) {
      // The detection may place a small step in noise well off: sixteen
      // pulses either side, within the record's lines.
      const int32_t reach = std::min(16 * std::min(pulse, StepFitReach), StepFitReach);
      const int32_t from = std::min(std::max(e - reach, a + 2 * heldPulse), lo);
      const int32_t to = std::max(std::min({e + reach, n - 1, point(x->StartDist) + pulse}), hi);
      const int32_t at = StepRampStart(measured, from, to, a, point(x->LeadEndDist));
      if (at >= 0) {
        r.EventDist = std::max(dist(at), shortLine ? dist(a) : r.StartDist);
        if (r.LeadEndDist > r.EventDist)
          r.LeadEndDist = r.EventDist;
        // The detection may have cut the lead-in well before a step that
        // holds a reflection too weak for a candidate of its own: the
        // reflection's search never reached it, and the ramp's fit puts the
        // record past its peak. Where the record has come to, its
        // reflection is looked for again; its edge lies on the ramp's
        // first pulse, else it is the ripple's.
        const int32_t fitted = point(r.EventDist);
        if (std::abs(fitted - e) > reflectionZone) {
          const TAutoEvent held = r;
          PlaceReflectionEdge(i);
          const int32_t edge = point(r.EventDist);
          if (edge != fitted && (edge < fitted - reflectionZone || edge > fitted))
            r = held;
        }
        continue;
      }
    }
    if (!(size > 6 * noise) || shortLine)
      continue;
    const bool falls = before(e) > after(e);
    int32_t j = lo;
    const auto past = [&](int32_t q) {
      const double mid = (before(q) + after(q)) / 2;
      return falls ? meanPower(q) < mid : meanPower(q) > mid;
    };
    while (j < hi && !past(j))
      ++j;
    if (j <= lo || j >= hi)
      continue;
    const double m0 = meanPower(j - 1) - (before(j - 1) + after(j - 1)) / 2;
    const double m1 = meanPower(j) - (before(j) + after(j)) / 2;
    const double f = m1 != m0 ? std::clamp(m0 / (m0 - m1), 0.0, 1.0) : 0.0;
    const double t = d.PointToTime(j - 1) + f * (d.PointToTime(j) - d.PointToTime(j - 1)) - (pulseTime + rise) / 2;
    r.EventDist = std::max(TimeToDistanceNoOffset(d, t), r.StartDist);
    // The half-way crossing moves with the ripple as the fit does.
    if (x != nullptr) {
      const double spacing = d.PointToTime(1) - d.PointToTime(0);
      const int32_t crossed = point(r.EventDist);
      measured.Use(true);
      const int32_t corner =
          spacing > 0
              ? StepStartOnCorners(d, crossed, std::max(TruncHeld((pulseTime + rise) / spacing), 1),
                                   LeadInLineAt(r, dist(e)) - LeadInLineAt(*x, dist(e)), a, point(x->LeadEndDist))
              : crossed;
      measured.Use(false);
      if (corner != crossed)
        r.EventDist = std::max(dist(corner), r.StartDist);
    }
    if (r.LeadEndDist > r.EventDist)
      r.LeadEndDist = r.EventDist;
  }
}
