// The passes that close the detection: events hidden inside a lead-in
// line are split out, insignificant records are merged into the next one
// and the list is cut at the fibre end.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "analysis/EventParameters.h"
#include "analysis/LevelStatistics.h"
#include "analysis/LineFits.h"
#include "analysis/LossThreshold.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoEventLine.h"
#include "analysis/TraceAccess.h"
#include "analysis/WorkingDataPoints.h"

namespace {

int32_t PointOf(const TSorData& d, double km) { return TruncHeld(DistanceToPointNoOffset(d, km)); }

// A line this far below the floor is noise's mean, and a peak this far
// above it a reflection standing out of the noise (dB).
constexpr double LineBelowFloor = 3.0;
constexpr double ReflectionOutOfNoise = 6.0;

}  // namespace

namespace {

// How much more a line fitted to the points scatters than one fitted to
// independent points, from the lag-1 correlation r of the points about the
// line: (1 + r) / (1 - r), for r in [0, 0.9].
double CorrelatedVarianceFactor(const TSorData& d, int32_t a, int32_t b, float l0, float l1)
{
  const double fall = (static_cast<double>(l0) - l1) / (b - a);
  double lagged = 0, squared = 0, previous = 0;
  ReadLevels(d, a, b, [&](const auto& level) {
    for (int32_t i = a; i < b; ++i) {
      const double off = level(i) - (l0 - (i - a) * fall);
      squared += off * off;
      if (i > a)
        lagged += off * previous;
      previous = off;
    }
  });
  const double r = squared > 0 ? std::clamp(lagged / squared, 0.0, 0.9) : 0.0;
  return (1 + r) / (1 - r);
}

}  // namespace

double TAutoAnalyzer::StepNoiseBetweenLines(const TAutoEvent& e, const TAutoEvent& x, bool correlated) const
{
  TSorData& d = *Trace;
  WorkingDataPoints measured(d);
  measured.Use(true);
  double variance = 0;
  for (const TAutoEvent* r : {&e, &x}) {
    const int32_t a = PointOf(d, r->StartDist), b = PointOf(d, r->LeadEndDist);
    float rms = 0, l0 = 0, l1 = 0;
    if (b - a < 8 || FitSectionDeviation(d, a, b, rms, l0, l1) == 0)
      return 0;
    // A fitted line's end scatters by twice its points' scatter over the
    // root of their count.
    const double factor = correlated ? CorrelatedVarianceFactor(d, a, b, l0, l1) : 1.0;
    variance += 4.0 * rms * rms / (b - a + 1) * factor;
  }
  return std::sqrt(variance);
}

double TAutoAnalyzer::StepNoiseAsFibreShows(const TAutoEvent& e, const TAutoEvent& x) const
{
  const double correlated = StepNoiseBetweenLines(e, x, true);
  if (!(correlated > 0))
    return 0;
  TSorData& d = *Trace;
  WorkingDataPoints measured(d);
  measured.Use(true);
  const int32_t ne = PointOf(d, e.LeadEndDist) - PointOf(d, e.StartDist);
  const int32_t nx = PointOf(d, x.LeadEndDist) - PointOf(d, x.StartDist);
  const TAutoEvent& longer = nx >= ne ? x : e;
  const int32_t shortest = std::min(ne, nx), longest = std::max(ne, nx);
  const double end = LineEndScatter(d, PointOf(d, longer.StartDist), PointOf(d, longer.LeadEndDist), shortest);
  const double fibre = end * std::sqrt(1.0 + static_cast<double>(shortest) / std::max(longest, 1));
  return std::max(correlated, fibre);
}

bool TAutoAnalyzer::NoiseFrom(int32_t i, double floor) const
{
  for (int32_t k = i; k < Events.Count(); ++k)
    if (Events.At(k)->PeakLevel >= floor + ReflectionOutOfNoise)
      return false;
  return true;
}

bool TAutoAnalyzer::EchoesOrNothingFrom(int32_t i, double lossThreshold) const
{
  const TSorData& d = *Trace;
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  const double tolerance =
      4 * TimeToDistance(fp, GetPointSpacingOfGroup(fp, 0)) + 0.2 * TimeToDistance(fp, GetPulseDurationAt(fp, 0));
  // The reflections an echo can come from: the front (no record of its
  // own here), then every 'R'.
  std::vector<double> at = {0.0};
  for (int32_t k = 0; k < i; ++k)
    if (Events.At(k)->Kind == 'R')
      at.push_back(Events.At(k)->EventDist);
  const auto echo = [&](double x) {
    for (size_t b = 0; b < at.size(); ++b)
      for (size_t a = b + 1; a < at.size(); ++a)
        for (size_t c = a; c < at.size(); ++c)
          if (std::fabs(x - (at[a] + at[c] - at[b])) <= tolerance)
            return true;
    return false;
  };
  for (int32_t k = i; k < Events.Count(); ++k) {
    const TAutoEvent& r = *Events.At(k);
    if (!echo(r.EventDist) && !(k + 1 == Events.Count() && r.Loss <= lossThreshold))
      return false;
  }
  return i < Events.Count();
}

void TAutoAnalyzer::FindFibreEnd(double lossThreshold)
{
  if (Trace == nullptr)
    return;
  TSorData& d = *Trace;
  const double T = lossThreshold;
  const TTH& th = Thresholds;
  BlendSectionLevels();
  const double floor = std::min(FloorLevel, GetNoiseFloor(*d.FixedParameters));
  // Each step's loss as measured between the neighbours it was found
  // between: once a smaller step beside it is merged away, its line spans
  // that step too and the loss it reads is off by a share of it.
  std::unordered_map<const TAutoEvent*, double> measured;
  for (int32_t i = 0; i < Events.Count(); ++i)
    measured[Events.At(i)] = Events.At(i)->Loss;
  for (int32_t i = 0; i + 1 < Events.Count();) {
    TAutoEvent& e = *Events.At(i);
    TAutoEvent& x = *Events.At(i + 1);
    const bool sv = e.Kind == 'S' || e.Kind == 'V';
    const bool spaced = e.EventDist - e.StartDist >= th.MinSpacing;
    // The last record lost nothing and its line falls far faster than any
    // fibre: it lies on the receiver's tail behind a reflection, and that
    // reflection is the end, though its loss to that tail stays under the
    // end threshold.
    // Echoes of earlier reflections that come back on that tail keep no
    // fibre going.
    const bool onTail = e.Kind == 'R' && !IsPlausibleAttenuation(LeadInSlope(x)) && EchoesOrNothingFrom(i + 1, T);
    // The next record's line lies well below the floor (the lower of the
    // trace's estimate and the one its noise gives: a run of one code after
    // the end can lift the first far above the fibre): it is the mean of
    // noise, not fibre (a fibre deep in noise stays close to the floor).
    // Where no record from there on stands out of that noise as a
    // reflection does, this record is the end, though its loss down to
    // the noise stays under the end threshold.
    const bool inNoise = std::max(x.StartLevel, x.LeadEndLevel) < floor - LineBelowFloor && NoiseFrom(i + 1, floor);
    // A reflection with no line of its own before it ends the fibre too
    // when only noise follows it.
    if ((spaced && (e.Loss > th.THEnd || onTail || inNoise) && !sv) || (inNoise && e.Kind == 'V')) {
      while (Events.Count() > i + 1)
        RemoveAt(Events, Events.Count() - 1);
      EndDistance = e.EventDist;
      EndPeakLevel = e.PeakLevel;
      LastLineLevel = e.LeadEndLevel;
      return;
    }
    const double base = sv ? x.StartLevel : e.LeadEndLevel;
    const double h = e.PeakLevel - base;
    double r = ReflectanceAt(d, DistanceToTimeNoOffset(d, e.EndDist), h);
    const double hE = e.PeakLevel - d.LevelAtTime(DistanceToTimeNoOffset(d, e.EventDist), true);
    const double sE = LeadInSlope(e);
    const double sX = LeadInSlope(x);
    if (r >= th.THRef && std::fabs(e.Loss) < 0.4 && h < 0.4)
      r = ReflectanceOfPulseStep(d, PointOf(d, e.EventDist), e.LeadEndLevel, PointOf(d, x.StartDist), x.StartLevel,
                                 e.Loss);
    if (sE > FirstEdgeSlope && sE < sX)
      FirstEdgeSlope = sE * 1.001;

    bool drop = false;
    if (sv) {
      drop = r < th.THRef && hE < 1.0;
    } else if (e.Kind == 'R') {
      drop = r < th.THRef && (LossUnderThreshold(e.Loss, T) || !IsPlausibleAttenuation(sE));
    } else {
      const auto first = measured.find(&e);
      drop = LossUnderThreshold(e.Loss, T) && (first == measured.end() || LossUnderThreshold(first->second, T));
      // A loss under the threshold that stands out of the lines' noise, on
      // rippled backscatter too, is a step of the fibre all the same.
      if (drop && e.Loss > 0) {
        const double noise = StepNoiseBetweenLines(e, x, true);
        if (noise > 0 && e.Loss >= StepAboveLineNoise * noise)
          PrunedStepDists.push_back(e.EventDist);
      }
      if (!drop && !IsPlausibleAttenuation(sE) && e.Loss < (x.StartDist - e.EventDist) * sE)
        drop = true;
      // A step that the noise of the lines it stands between explains is no
      // event, whatever its size: near the floor a line's end scatters by
      // more than the threshold. With fixed thresholds this pass is the last
      // judge of what the table shows, so the noise is counted as it is on
      // rippled backscatter, whose neighbouring points move together: a
      // step kept by its first reading there went on showing 0.01 dB under
      // a 0.05 dB threshold once the merges beside it had lengthened its
      // lines. Where the ripple moves points together over more than their
      // neighbours, a line of a pulse or two strays by what the fibre
      // beside it shows for lines that short, several times what the lag-1
      // correlation says. With the trace's own thresholds the table is
      // judged again after the step edges are placed, and this pruning
      // keeps its independent points so that the lines stop short of small
      // steps.
      if (!drop) {
        const double noise = th.FixedThresholds != 0 ? StepNoiseAsFibreShows(e, x) : StepNoiseBetweenLines(e, x);
        drop = noise > 0 && std::fabs(e.Loss) < TAutoAnalyzer::StepAboveLineNoise * noise;
      }
      if (!drop && !IsPlausibleAttenuation(sX) && x.Kind != 'V') {
        const double dx = std::fabs(x.StartLevel - x.LeadEndLevel);
        drop = std::fabs(e.Loss) < dx || e.LeadEndLevel - x.LeadEndLevel < dx;
      }
    }
    if (!drop && sE < 0.1 && r < th.THRef + 3.0 && RefHeight > T &&
        (sX - sE) * (e.LeadEndDist - e.StartDist) + T > e.Loss)
      drop = true;

    if (spaced && !drop) {
      if ((e.LeadEndDist - e.StartDist) * FibreAttenuation > T)
        FirstEdgeSlope = std::max(std::min(FirstEdgeSlope, 10 * sE), 1.0);
      ++i;
      continue;
    }
    // The record merges into the next one, whose line then starts earlier.
    if (sE < FirstEdgeSlope) {
      x.StartDist = e.StartDist;
      RefitLeadInWindow(x, WindowForLevel(x.StartLevel, th.Event, 1, std::max(th.MaxWindow, 1)));
    }
    RemoveAt(Events, i);
    BlendSectionLevels();
    i = 0;
  }
}

void TAutoAnalyzer::SplitSections()
{
  // Every insertion shortens the examined line, so the passes end; a line
  // that did not shrink (a hostile time base) would give the same event
  // again and again, so its record is left as it is. The bound is a guard.
  for (int32_t i = 0, guard = 0; i < Events.Count() && guard < 100000; ++guard) {
    TAutoEvent& record = *Events.At(i);
    const double start = record.StartDist;
    TAutoEvent candidate = record;
    const char k = FindHiddenEvent(candidate, record);
    if (k == '_') {
      RefitLeadInWindow(*Events.At(i), 1);
    } else {
      InsertAt(Events, new TAutoEvent(candidate), i);
      if (!(record.StartDist > start))
        ++i;
    }
    ++i;
  }
}

char TAutoAnalyzer::FindHiddenEvent(TAutoEvent& cand, TAutoEvent& r)
{
  const TSorData& d = *Trace;
  const int32_t a = PointOf(d, r.StartDist);
  const int32_t b = PointOf(d, r.EventDist);
  if (b - a < Thresholds.MinPin)
    return '_';
  int32_t p = 0;
  double s = 0;
  if (RecheckSection(a, b, p, s) == 0) {
    RefitLeadInWindow(r, PulsePoints);
    return '_';
  }
  const char kind = s < 0 ? 'N' : 'R';
  cand.StartDist = r.StartDist;
  cand.LeadEndDist = cand.EventDist = PointToDistanceNoOffset(d, p);
  SetPeak(p, ZonePoints + 3, cand);
  cand.Loss = s;
  cand.Kind = kind;
  RefitLeadInWindow(cand, PulsePoints);

  int32_t q = p + (cand.PeakLevel - (cand.LeadEndLevel - s) < 1.5 ? PulsePoints : ZonePoints);
  if (cand.PeakLevel >= Thresholds.RefSat)
    q += ZonePoints;
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  const double spacing = GetPointSpacingOfGroup(fp, fp.GetGroupOfPoint(q));
  const double u = spacing * ResponseRate > 0 ? 1 / (spacing * ResponseRate) : 0.0;
  const double m1 = MeanLevelOfPoints(d, q + TruncHeld(u * s * 2 + 0.5), ZonePoints, 0);
  const int32_t offset2 = TruncHeld((cand.PeakLevel - m1) * u * 2 + 0.5);
  q += offset2;

  double m = MeanLevelOfPoints(d, q + 2 * ZonePoints, ZonePoints, 0);
  double f = 2.15;
  int32_t n = 2;
  if (cand.PeakLevel - m > 4.3) {
    n = TruncHeld(std::ceil((cand.PeakLevel - m) / 2.15));
    for (int32_t guard = 0; guard < 1000; ++guard) {
      m = MeanLevelOfPoints(d, q + n * ZonePoints, ZonePoints, 0);
      if (cand.LeadEndLevel - m > 2 * f)
        f = 1.5;
      const int32_t n2 = TruncHeld(std::ceil((cand.PeakLevel - m) / f));
      if (n2 <= n)
        break;
      n = n2;
    }
  }
  const double slope = LeadInSlope(cand);
  const bool deep = cand.LeadEndLevel - m > 5.0;
  const int32_t found = FindSlopeStretch(q, ZonePoints / 2 + 1, q + n * ZonePoints + offset2,
                                         deep ? slope * 1.4 : slope * 1.2, deep ? slope / 3 : slope * 0.5);
  r.StartDist = PointToDistanceNoOffset(d, found);
  if (r.StartDist > r.LeadEndDist)
    r.StartDist = PointToDistanceNoOffset(d, p + PulsePoints);
  if (r.StartDist > r.LeadEndDist)
    r.StartDist = PointToDistanceNoOffset(d, p + 1);
  return kind;
}
