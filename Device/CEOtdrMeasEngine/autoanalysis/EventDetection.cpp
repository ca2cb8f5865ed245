// The event detection driver: the filter path (one record per stretch
// between two filter candidates) or the event walk, then the fibre end,
// the front dead zones, the launch level and the thresholds in FxdParams.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/ArrayStatistics.h"
#include "analysis/EventParameters.h"
#include "analysis/FloorLevel.h"
#include "analysis/LevelStatistics.h"
#include "analysis/LineFits.h"
#include "analysis/LossThreshold.h"
#include "analysis/ResponseRate.h"
#include "analysis/SpliceInSection.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoEventLine.h"
#include "analysis/TSorFilter.h"
#include "analysis/TraceAccess.h"
#include "analysis/WorkingDataPoints.h"

namespace {

constexpr int32_t MaxSections = 200;

// Level of the mean power of the w points before p.
double PowerMeanBefore(const TSorData& d, int32_t p, int32_t w)
{
  return MeanLevelOfPoints(d, std::max(p - w, 0), w, 1);
}

// The linear values of points, each worked out once while it is among the
// last span asked for: the two windows of LastLitPoint pass over every point
// of the tail, each point entering and leaving both.
class PointPowers {
public:
  PointPowers(const TSorData& d, int32_t span) : d_(d), z_(*d.ZRVParameters)
  {
    // A hostile pulse's span is worked out point by point, as it comes.
    if (span > 0 && span <= MaxKept) {
      values_.resize(static_cast<size_t>(span));
      points_.assign(static_cast<size_t>(span), -1);
    }
  }

  // Linear value of point i (i >= 0).
  double At(int32_t i)
  {
    if (values_.empty())
      return Compute(i);
    const size_t slot = static_cast<size_t>(i) % values_.size();
    if (points_[slot] != i) {
      points_[slot] = i;
      values_[slot] = Compute(i);
    }
    return values_[slot];
  }

private:
  static constexpr int32_t MaxKept = 1 << 14;

  double Compute(int32_t i) const { return z_.LinearValue(LevelAtPoint(d_, i), false); }

  const TSorData& d_;
  const TSorBlockZRVParameters& z_;
  std::vector<double> values_;
  std::vector<int32_t> points_;
};

// The sum of the linear values of n points from a, moved along the trace
// by adding the points that enter and dropping those that leave.
class PowerWindow {
public:
  PowerWindow(const TSorData& d, PointPowers& powers, int32_t n) : z_(*d.ZRVParameters), powers_(powers), n_(n) {}

  // Level of the mean power of the n points from a (a clamped at 0).
  double LevelFrom(int32_t a)
  {
    a = std::max(a, 0);
    if (!valid_ || std::abs(a - a_) >= n_) {
      sum_ = 0;
      for (int32_t i = a; i < a + n_; ++i)
        sum_ += Power(i);
    } else {
      for (; a_ > a; --a_)
        sum_ += Power(a_ - 1) - Power(a_ - 1 + n_);
      for (; a_ < a; ++a_)
        sum_ += Power(a_ + n_) - Power(a_);
    }
    a_ = a;
    valid_ = true;
    return z_.ExpandBelowMax(z_.LevelFromLinear(sum_ / n_));
  }

private:
  double Power(int32_t i) const { return powers_.At(i); }

  const TSorBlockZRVParameters& z_;
  PointPowers& powers_;
  int32_t n_ = 1, a_ = 0;
  bool valid_ = false;
  double sum_ = 0;
};

// The highest level of the n points from a.
float HighestLevelOf(const TSorData& d, int32_t a, int32_t n)
{
  return ReadLevels(d, a, a + n, [&](auto level) {
    float highest = level(a);
    for (int32_t i = a + 1; i < a + n; ++i)
      highest = std::max(highest, level(i));
    return highest;
  });
}

// The last point behind which the trace still carries backscatter: the
// mean power of the w points before it, and of the 4 w points before
// those, stands above the floor by 3 dB (a lone reflection or echo does
// not). 0 when there is none. The two windows slide back from the trace's
// end and share the points' linear values, so that every point is
// converted once.
int32_t LastLitPoint(const TSorData& d, int32_t from, int32_t count, int32_t w, double floor)
{
  // A mean power lies at or below that of the window's highest level, and
  // the level read back from it by the table logarithm is at most a few
  // thousandths of a dB above that: a window whose highest level stands
  // below the mark by more is not lit, and the powers of a tail deep in
  // noise need not be worked out.
  constexpr double LogarithmMargin = 0.05;
  const double mark = floor + 3.0;
  const int32_t step = std::max(w / 4, 1);
  // The points of both windows and of the steps either may lag behind.
  PointPowers powers(d, static_cast<int32_t>(std::min<int64_t>(5 * int64_t{w} + 2 * step + 2, INT32_MAX)));
  PowerWindow near(d, powers, w), far(d, powers, 4 * w);
  for (int32_t p = count - 1; p > from + 5 * w; p -= step) {
    if (HighestLevelOf(d, p - w, w) < mark - LogarithmMargin)
      continue;
    if (near.LevelFrom(p - w) > mark && far.LevelFrom(p - 5 * w) > mark)
      return p;
  }
  return 0;
}

// Where a launch's reflection has come down to the backscatter: past its
// top (a clipped front stays flat there) and its fall, which a receiver
// recovering from a clipped front draws out over many pulse lengths. From
// there the level falls by less than Settled dB plus the fibre's own loss
// across a window of w points. Never before from + pulse nor at or behind
// limit.
int32_t FrontFallEnd(const TSorData& d, int32_t from, int32_t pulse, int32_t w, int32_t limit, double slope)
{
  constexpr double Top = 0.05;
  constexpr double Settled = 0.1;
  const auto L = [&](int32_t i) { return static_cast<double>(LevelAtPointF(d, i)); };
  const int32_t first = from + pulse;
  if (first >= limit)
    return first;
  const double top = L(from);
  int32_t i = from;
  while (i + 1 < limit && L(i + 1) >= top - Top)
    ++i;
  const double settled = Settled + slope * w;
  while (i + w < limit && L(i) - L(i + w) > settled)
    ++i;
  return std::max(i, first);
}

}  // namespace

void TAutoAnalyzer::LaunchAndEndCandidates(FilterCandidate* cand, int32_t& n, int32_t capacity, double floor) const
{
  const TSorData& d = *Trace;
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  const double spacing = GetPointSpacingOfGroup(fp, 0);
  if (spacing <= 0 || n < 1)
    return;
  const int32_t pulse = TruncHeld(std::ceil(GetPulseDurationAt(fp, 0) / spacing));
  // No longer than the trace, which is all a window here can look at: a
  // hostile pulse's multiples would pass int's range.
  const int32_t w = std::max(std::min(pulse, PointCount), 16);
  const int32_t launch = std::max(TruncHeld(fp.TimeToPoint(0)), 0);
  // A launch that reflects strongly, or a strong reflection close behind
  // it, can hide the launch from the candidate search: its first candidate
  // is then an event down the fibre, with backscatter before it.
  const bool launchPutIn =
      cand[0].Start > launch + 3 * w &&
      PowerMeanBefore(d, cand[0].Start - pulse, cand[0].Start - launch - pulse - w) > floor + 3.0 && n < capacity;
  if (launchPutIn) {
    for (int32_t i = n; i > 0; --i)
      cand[i] = cand[i - 1];
    ++n;
    FilterCandidate front{};
    front.Start = launch;
    HighestIn(launch, pulse, front.Reference);
    const double slope = (PointToDistanceNoOffset(d, 1) - PointToDistanceNoOffset(d, 0)) * FibreAttenuation;
    front.Event = front.End = FrontFallEnd(d, front.Reference, launch + pulse - front.Reference, w,
                                           cand[1].Start - pulse, std::max(slope, 0.0));
    front.Kind = 's';
    cand[0] = front;
  }
  // The search may stop before the fibre ends: backscatter behind the last
  // candidate means the end is still to come, where it falls to the floor.
  // A single candidate comes duplicated, marked '0', as the stand-in for an
  // end that was not found: an end found here takes its place.
  const FilterCandidate& before = cand[n - 1];
  const bool standIn = n >= 2 && before.KindLetter() == '0' && before.Start == cand[n - 2].Start &&
                       before.Event == cand[n - 2].Event && before.End == cand[n - 2].End;
  const int32_t last = standIn ? n - 2 : n - 1;
  const int32_t lit = LastLitPoint(d, cand[last].End, PointCount, w, floor);
  // Backscatter falls with the fibre's attenuation; a receiver recovering
  // from the end's reflection falls far faster.
  const int32_t from = cand[last].End + w;
  const int32_t to = lit - w;
  // Backscatter, not noise: the fitted line stands above the floor (the
  // mean level of noise lies far below it, and a strong echo in the noise
  // lights the windows above).
  const bool fibre = IsFibreStretch(from, to, w, floor);
  if (fibre && (standIn || n < capacity)) {
    FilterCandidate end{};
    end.Start = std::max(lit - pulse, cand[last].End + 1);
    end.Event = lit;
    HighestIn(end.Start, lit - end.Start, end.Reference);
    end.End = std::min(lit + 2, PointCount - 1);
    end.Kind = 'E';
    FibreEndBeforeRecoveryTail(from, lit, pulse, w, floor, end);
    cand[last + 1] = end;
    n = last + 2;
  } else if (standIn && launchPutIn) {
    // The single candidate stands behind the launch put in before it and
    // no fibre follows it: it is the end, and its stand-in would be a
    // second event on the same reflection.
    n = last + 1;
  }
}

void TAutoAnalyzer::AddMissedReflections(FilterCandidate* cand, int32_t& n, int32_t capacity, double floor) const
{
  // Backscatter deep in noise hides the fibre from the candidate search,
  // and with it a reflection standing well out of that noise.
  const TSorData& d = *Trace;
  const double spacing = GetPointSpacingOfGroup(*d.FixedParameters, 0);
  if (spacing <= 0)
    return;
  const int32_t pulse =
      std::clamp(TruncHeld(std::ceil(GetPulseDurationAt(*d.FixedParameters, 0) / spacing)), 1, AnalysisMaxWindow);
  const int32_t w = std::max(std::min(pulse, PointCount), 16);
  const auto L = [&](int32_t i) { return static_cast<double>(LevelAtPointF(d, i)); };
  constexpr double Stands = 6.0;
  for (int32_t i = 0; i + 1 < n && n < capacity;) {
    const int32_t from = cand[i].End + 2 * pulse + w;
    const int32_t to = cand[i + 1].Start - 2 * pulse;
    int32_t peak = from;
    if (to - from < 2 * w || HighestIn(from, to - from, peak) < floor + Stands) {
      ++i;
      continue;
    }
    const int32_t before = peak - 2 * pulse - w;
    if (before < from - w) {
      ++i;
      continue;
    }
    const double base = std::max(MeanLevelOfPoints(d, before, w, 1), floor - Stands);
    // A point of noise is no reflection: the peak lasts a half pulse.
    const int32_t half = std::max(pulse / 2, 1);
    if (MeanLevelOfPoints(d, peak, half, 1) < base + Stands) {
      ++i;
      continue;
    }
    FilterCandidate r{};
    r.Start = peak;
    while (r.Start > before + w && L(r.Start - 1) > base + 0.5)
      --r.Start;
    r.Reference = peak;
    r.Event = peak;
    while (r.Event + 1 < to && L(r.Event + 1) > L(peak) - 0.5)
      ++r.Event;
    r.End = r.Event;
    while (r.End + 1 < to && L(r.End + 1) > base + 0.5)
      ++r.End;
    r.Kind = L(peak) >= Thresholds.RefSat ? 'R' : 'r';
    for (int32_t k = n; k > i + 1; --k)
      cand[k] = cand[k - 1];
    cand[i + 1] = r;
    ++n;
  }
}

void TAutoAnalyzer::DropCandidatesBehindTheEnd(FilterCandidate* cand, int32_t& n, double floor) const
{
  // A weak rise behind the last strong one, with no fibre between them, is
  // noise or a receiver's recovery tail: the fibre ended at the one before.
  const TSorData& d = *Trace;
  const double spacing = GetPointSpacingOfGroup(*d.FixedParameters, 0);
  if (spacing <= 0)
    return;
  const int32_t pulse = TruncHeld(std::ceil(GetPulseDurationAt(*d.FixedParameters, 0) / spacing));
  const int32_t w = std::max(std::min(pulse, PointCount), 16);
  constexpr double WeakRise = 6.0;
  while (n >= 3) {
    const FilterCandidate& end = cand[n - 1];
    const FilterCandidate& before = cand[n - 2];
    const int32_t from = before.End + w;
    const int32_t to = end.Start - w;
    if (to - from <= 2 * w || end.End < end.Start)
      return;
    int32_t at = 0;
    const double peak = HighestIn(end.Start, end.End - end.Start, at);
    const double beforePeak = HighestIn(before.Start, before.End - before.Start, at);
    // Fibre right behind the strong one: the fibre goes on and ends
    // further, between them, though the whole stretch is no fibre's line.
    if (peak >= floor + WeakRise || beforePeak < peak + WeakRise || IsFibreStretch(from, to, w, floor) ||
        IsFibreStretch(from, std::min(to, from + 4 * w), w, floor))
      return;
    --n;
  }
}

bool TAutoAnalyzer::IsFibreStretch(int32_t from, int32_t to, int32_t w, double floor) const
{
  const TSorData& d = *Trace;
  float rms = 0, l0 = 0, l1 = 0;
  return to - from > 2 * w && FitSectionDeviation(d, from, to, rms, l0, l1) != 0 && l1 > floor &&
         IsPlausibleAttenuation((l0 - l1) / (PointToDistanceNoOffset(d, to) - PointToDistanceNoOffset(d, from)));
}

void TAutoAnalyzer::FibreEndBeforeRecoveryTail(int32_t from, int32_t lit, int32_t pulse, int32_t w, double floor,
                                               FilterCandidate& end) const
{
  // A strong end reflection can overload the receiver, whose tail then
  // decays into the noise far faster than fibre but slower than the
  // search sees: the backscatter stops at the reflection's foot, and what
  // stays above the floor behind it is the tail.
  const TSorData& d = *Trace;
  const auto L = [&](int32_t i) { return static_cast<double>(LevelAtPointF(d, i)); };
  pulse = std::min(pulse, PointCount);
  if (lit - from < 8 * w)
    return;
  int32_t peak = from;
  const double top = HighestIn(from, lit - from, peak);
  const int32_t before = peak - 2 * pulse - w;
  if (before <= from)
    return;
  const double base = MeanLevelOfPoints(d, before, w, 0);
  constexpr double StrongReflection = 3.0;
  if (top < base + StrongReflection || IsFibreStretch(peak + 2 * pulse, lit - w, w, floor))
    return;
  int32_t foot = peak;
  while (foot > before + w && L(foot - 1) > base + 0.2)
    --foot;
  end.Start = foot;
  end.Event = peak;
  end.Reference = peak;
  end.End = std::min(peak + 2, PointCount - 1);
}

void TAutoAnalyzer::JoinSplitRises(FilterCandidate* cand, int32_t& n) const
{
  const TSorData& d = *Trace;
  const auto isRise = [](const FilterCandidate& c) {
    const char k = c.KindLetter();
    return k == 'r' || k == 'R';
  };
  // The level after the first part's highest point stays within this of it
  // up to the second part's highest point: the rise goes on.
  constexpr double Dip = 0.1;
  for (int32_t i = 0; i + 1 < n;) {
    FilterCandidate& a = cand[i];
    const FilterCandidate& b = cand[i + 1];
    bool joined = false;
    if (isRise(a) && isRise(b) && a.Event == a.End && b.Start <= a.End && b.Reference > a.Reference) {
      float low = 0, high = 0;
      int32_t lowAt = 0, highAt = 0;
      d.DataPoints->FindExtremes(a.Reference, static_cast<int64_t>(b.Reference) + 1, low, lowAt, high, highAt);
      joined = low >= LevelAtPointF(d, a.Reference) - Dip;
    }
    if (!joined) {
      ++i;
      continue;
    }
    const bool saturated = a.KindLetter() == 'R' || b.KindLetter() == 'R';
    FilterCandidate one = b;
    one.Start = a.Start;
    one.RiseOrder = std::max(a.RiseOrder, b.RiseOrder);
    one.Kind = (b.Kind & ~0xFF) | (saturated ? 'R' : 'r');
    a = one;
    for (int32_t k = i + 1; k + 1 < n; ++k)
      cand[k] = cand[k + 1];
    --n;
  }
}

// What the filter path carries from step to step: the filter's candidates
// and per-point windows, the sections between them (each split at the
// splices found inside it) and the thresholds and slope in use.
struct FilterSections {
  explicit FilterSections(TSorData& d) : filter(&d) {}

  TSorFilter filter;
  std::array<FilterCandidate, 100> cand{};
  int32_t n = 0;
  std::vector<int16_t> windows;
  std::array<FilterCandidate, MaxSections> sec{};
  int32_t count = 0;
  float step = 0;
  float tp = 0.02f;
  float tn = -0.02f;
  double floor = 0;
  int32_t gap = 0;
  int32_t pulsePts = 0;
  // Held from the sections' split until the detection ends: the points a
  // recovery tail's smoothing wrote over are put back only then.
  std::optional<WorkingDataPoints> work;
};

int32_t TAutoAnalyzer::DetectByFilter()
{
  TSorData& d = *Trace;
  TSorBlockFixedParameters& fp = *d.FixedParameters;
  const auto dist = [&](int32_t i) { return PointToDistanceNoOffset(d, i); };
  const TTH saved = Thresholds;

  if (fp.GetPulseWidthAtTime(0) > 31100 || Thresholds.SkipDetector > 0)
    return 0;
  const double spacing = GetPointSpacingOfGroup(fp, 0);
  const double pulse = GetPulseDurationAt(fp, 0);
  if (spacing <= 0)
    return 0;

  FilterSections f(d);
  f.step = static_cast<float>((dist(1) - dist(0)) * FibreAttenuation);
  RunFilterForCandidates(f);
  if (f.n < 2)
    return 0;
  LaunchAndEndCandidates(f.cand.data(), f.n, static_cast<int32_t>(f.cand.size()), f.floor);
  DropCandidatesBehindTheEnd(f.cand.data(), f.n, f.floor);
  AddMissedReflections(f.cand.data(), f.n, static_cast<int32_t>(f.cand.size()), f.floor);

  f.gap = TruncHeld(2000 / spacing * 0.25 + 2.0);
  f.pulsePts = TruncHeld((pulse + 100) / spacing + 2.0);
  SplitIntoSections(f);
  BuildSectionEvents(f);
  FloorBehindLastCandidate(f);

  int32_t top = f.cand[0].Start;
  FrontPeakLevel = HighestIn(f.cand[0].Start, f.cand[0].Event + 1 - f.cand[0].Start, top);
  FrontEndTime = fp.PointToTime(top);

  if (Thresholds.FixedThresholds == 0) {
    Thresholds.THRef = -100;
    Thresholds.THEnd = 25;
    Thresholds.THLoss = Thresholds.Event = f.tp * 0.25;
    FindFibreEnd(Thresholds.THLoss);
    Thresholds = saved;
  } else {
    FindFibreEnd(Thresholds.THLoss);
  }
  // No record stood out as the end: the last one is the end, and the
  // summary's fibre length is its position rather than 0.
  if (EndDistance == 0 && Events.Count() > 0)
    EndDistance = Events.At(Events.Count() - 1)->EventDist;
  return f.n;
}

// The filter path prunes with a quarter of the detection threshold, so
// that the lines beside a small step stop short of it. What the table
// reports is judged against the trace's own loss threshold, which its user
// set: a non-reflective step under it is kept for its lines and left out
// of the table.
void TAutoAnalyzer::MarkStepsUnderLossThreshold()
{
  const TSorData& d = *Trace;
  const double pulseKm = PointToDistanceNoOffset(d, PulsePointsAtStart(d)) - PointToDistanceNoOffset(d, 0);
  for (int32_t i = 0; i + 1 < Events.Count(); ++i) {
    const TAutoEvent& r = *Events.At(i);
    if (r.Kind == 'R' || r.Kind == 'S' || r.Kind == 'V')
      continue;
    // A step that may reach the threshold within the noise of the lines it
    // is read between is reported; on rippled backscatter neighbouring
    // points move together, and the lines' ends scatter that much more.
    double noise = StepNoiseBetweenLines(r, *Events.At(i + 1), true);
    // A step in a recovery tail is read on the tail, not between the lines
    // (its edge may have moved since, within its pulse).
    for (const TailStep& t : TailSteps)
      if (std::fabs(t.Dist - r.EventDist) <= pulseKm)
        noise = std::max(noise, t.Noise);
    if (LossUnderThreshold(std::fabs(r.Loss) + 2 * noise, Thresholds.THLoss))
      UnreportedDists.push_back(r.EventDist);
  }
}

// The filter's candidates (launch, reflections, end) and the windows of
// each point, the thresholds raised when the filter saw a noisy trace.
void TAutoAnalyzer::RunFilterForCandidates(FilterSections& f)
{
  TSorData& d = *Trace;
  TSorBlockFixedParameters& fp = *d.FixedParameters;
  f.windows.assign(static_cast<size_t>(std::max(PointCount, 1)), 0);
  f.filter.CandidateOutput = f.cand.data();
  f.filter.WindowOutput = f.windows.data();
  f.filter.Analyse(7);
  PolarLevel = f.filter.SearchLevel;
  FrontDistance = PointToDistanceNoOffset(d, f.filter.FirstCandidatePoint);
  if (f.filter.CandidateFlag != 0) {
    f.tp = 0.1f;
    f.tn = -0.1f;
  }
  f.floor = static_cast<float>(GetNoiseFloor(fp));
  f.n = std::min<int32_t>(f.filter.CandidateCount, static_cast<int32_t>(f.cand.size()));
  JoinSplitRises(f.cand.data(), f.n);
}

// The stretch between each two candidates, split at every splice found
// inside it: a section record per splice, then one closing on the next
// candidate.
void TAutoAnalyzer::SplitIntoSections(FilterSections& f)
{
  TSorData& d = *Trace;
  TSorBlockFixedParameters& fp = *d.FixedParameters;
  const auto L = [&](int32_t i) { return static_cast<double>(LevelAtPointF(d, i)); };
  const int32_t n = f.n;
  const int32_t pulsePts = f.pulsePts;
  LastLineLevel = 0;
  int32_t& count = f.count;
  count = 1;
  f.sec[0] = f.cand[0];
  WorkingDataPoints& work = f.work.emplace(d);
  const bool multimode = d.GeneralParameters->FT == 651;

  for (int32_t i = 1; i < n && count < MaxSections; ++i) {
    const FilterCandidate& cur = f.cand[static_cast<size_t>(i - 1)];
    const FilterCandidate& next = f.cand[static_cast<size_t>(i)];
    int32_t s = next.Start <= cur.End ? cur.Event : cur.End;
    const int32_t end = std::max(next.Start, s);
    int32_t hint = cur.Start;
    if (fp.PointToTime(end) - fp.PointToTime(s) > 20000 && L(end) > f.floor && end > s) {
      const float drop = static_cast<float>((L(s) - L(end)) / (end - s));
      if (drop < 1.1f * f.step && drop > (multimode ? 0.3f : 0.9f) * f.step)
        f.step = drop;
    }
    work.KeepStored();
    const int32_t tail = f.filter.SmoothRecoveryTail(&d, hint + pulsePts, end, f.step);
    if (tail != 0 && work.HasSaved()) {
      work.Use(true, true);
      f.filter.SmoothRecoveryTail(&d, hint + pulsePts, end, f.step);
      work.Use(false);
    }
    hint = tail;
    const double offset = L(cur.Reference) < -0.2 ? 0.6 : 0.0;
    while (L(s) > LastLineLevel + offset && s + pulsePts < end)
      ++s;
    while (end - s > pulsePts && count < MaxSections - n && next.KindLetter() != 'G') {
      float slope = f.step;
      float found = 0;
      int32_t lin = 0;
      int32_t h = hint;
      const int32_t p = FindSpliceInSection(d, s, end, 2000.0f, f.tp, f.tn, slope, found, f.windows.data(), lin, h);
      if (!(p + pulsePts + f.gap < end && p > s + 3))
        break;
      f.sec[static_cast<size_t>(count - 1)].Event = s;
      f.sec[static_cast<size_t>(count - 1)].End = end;
      FilterCandidate split{};
      split.Start = p;
      split.Kind = 'S';
      f.sec[static_cast<size_t>(count++)] = split;
      s = p + pulsePts + f.gap;
    }
    if (count >= MaxSections)
      break;
    f.sec[static_cast<size_t>(count - 1)].Event = s;
    f.sec[static_cast<size_t>(count - 1)].End = hint != 0 ? hint : end;
    FilterCandidate closing{};
    closing.Start = end;
    closing.Kind = next.Kind;
    f.sec[static_cast<size_t>(count++)] = closing;
  }
}

// One event record per section, merged with the splices before it.
void TAutoAnalyzer::BuildSectionEvents(FilterSections& f)
{
  TSorData& d = *Trace;
  const auto L = [&](int32_t i) { return static_cast<double>(LevelAtPointF(d, i)); };
  // Events are built on the measured points when the trace keeps them.
  WorkingDataPoints& work = *f.work;
  work.Use(true);
  int32_t group = 0;
  for (int32_t k = 1; k < f.count; ++k) {
    // Within the points held: a hostile time base put sections millions of
    // points outside them, and the event's step fits walked the void.
    const int32_t start = std::clamp(f.sec[static_cast<size_t>(k - 1)].Event, 0, PointCount);
    const int32_t end = std::clamp(f.sec[static_cast<size_t>(k)].Start, 0, PointCount);
    const int32_t hint = f.sec[static_cast<size_t>(k - 1)].End;
    const char kind = f.sec[static_cast<size_t>(k)].KindLetter();
    if (k == 1 && L((9 * end + start) / 10) < f.floor)
      work.Use(false);
    TAutoEvent* prev = Events.Count() > 0 ? Events.At(Events.Count() - 1) : nullptr;
    TAutoEvent* rec = BuildSectionEvent(prev, start, end, f.pulsePts, f.step, hint, kind);
    if (kind == 'S')
      rec->Kind = '_';
    const char recKind = rec->Kind;
    const double lineEnd = rec->LeadEndLevel;
    AppendEvent(rec, prev);
    MergeTrailingEvents(group, f.tp, f.tn, kind != 'S');
    if (kind != 'S') {
      if (recKind != 'S')
        LastLineLevel = lineEnd;
      group = Events.Count();
    }
  }
  work.Use(false);
}

// The floor behind the last candidate, and the last record's loss down to it.
void TAutoAnalyzer::FloorBehindLastCandidate(FilterSections& f)
{
  TSorData& d = *Trace;
  const FilterCandidate& lastCand = f.cand[static_cast<size_t>(f.n - 1)];
  const double lv = LevelAtPointF(d, lastCand.Reference);
  if (lv < -0.1) {
    const int32_t m = std::max(lastCand.RiseOrder, -lastCand.FallOrder);
    const int32_t from = lastCand.End + ((m + 5) / 5) * f.gap + f.pulsePts;
    const int32_t k = (PointCount - from) / 20;
    if (k > 0) {
      const double mean = AverageLevel(d, GetLinearPoints(d), from, k, 1);
      if (mean < f.floor)
        f.floor = std::max(mean, GetLowestLevel(d));
    }
  } else {
    f.floor -= 2.4;
  }
  if (Events.Count() > 0) {
    TAutoEvent& last = *Events.At(Events.Count() - 1);
    last.Loss = last.LeadEndLevel - f.floor;
  }
}

int32_t TAutoAnalyzer::DetectEvents()
{
  if (Trace == nullptr)
    return 0;
  TSorData& d = *Trace;
  TSorBlockFixedParameters& fp = *d.FixedParameters;
  FirstEdgeSlope = 20.0;
  Thresholds.Event = Thresholds.THLoss;
  if (Thresholds.THEnd < 1.0)
    Thresholds.THEnd = 1.0;
  Events.Clear();
  TailSteps.clear();
  FloorLevel = EstimateFloorLevel(d);
  if (!HasLinearPointsItem(d))
    d.DeferLinearPoints();
  // What the data block holds, not what FxdParams declares: a hostile
  // declaration sized the window array apart from the points it indexes.
  PointCount = GetPointCount(d);
  const double spacing = GetPointSpacingOfGroup(fp, 0);
  double pulse = GetPulseDurationAt(fp, 0);
  FibreAttenuation = TypicalAttenuation(d);
  const auto dist = [&](int32_t i) { return PointToDistanceNoOffset(d, i); };

  UnreportedDists.clear();
  PrunedStepDists.clear();
  const bool byFilter = PointCount > 0 && DetectByFilter() != 0;
  TableJudgesLosses = byFilter && Thresholds.FixedThresholds == 0;
  if (PointCount > 0 && !byFilter) {
    TSorBlockZRVParameters& z = *d.ZRVParameters;
    float lo = 0, hi = 0;
    int32_t iLo = 0, iHi = 0;
    d.DataPoints->FindMinMax(GetPointCount(d), lo, iLo, hi, iHi);
    if (z.MAX == 0) {
      z.Scale = 2000;
      z.SetMaxLevel(lo);
    }
    FloorLevel = std::max(FloorLevel, z.GetFloor());
    if (spacing <= 0)
      return 0;
    ResponseRate = EstimateResponseRate(d);
    if (ResponseRate == 0)
      return 0;
    if (z.IsFiltered()) {
      const double p = pulse / spacing;
      if (p <= 0 || ResponseRate <= 0)
        return 0;
      FloorLevel -= 5 * std::log10(p) * 0.5;
      pulse *= 1.4;
    }
    RiseTime = 1.5 / ResponseRate;
    // Zones below none or past the longest window are a hostile trace's.
    PulsePoints = std::clamp(TruncHeld(std::ceil(pulse / spacing + 1)), 0, AnalysisMaxWindow);
    ZonePoints = std::clamp(TruncHeld(std::ceil((RiseTime + pulse) / spacing + 1)), 0, AnalysisMaxWindow);
    LongZonePoints = std::clamp(TruncHeld(std::ceil((3 * RiseTime + pulse) / spacing + 1)), 0, AnalysisMaxWindow);
    Thresholds.MaxWindow = std::max(Thresholds.MaxWindow, PulsePoints);
    RefHeight = HeightFromReflectanceAt(d, 0, Thresholds.THRef);
    PolarLevel = Thresholds.polar;

    TAutoEvent front;
    int32_t s = FindNextEvent(0, PointCount, ResponseRate * spacing, front);
    if (front.StartDist >= 0)
      Events.Add(new TAutoEvent(front));

    const int32_t Z = ZonePoints;
    s = FindSlopeStretch(s, Z, 3 * Z + s, FirstEdgeSlope, 0.16);
    const int32_t w = Z / 3 + 1;
    const double dx = TimeToDistance(fp, spacing);
    const double m = MeanLevelOfPoints(d, s, w, 0) + w * dx * 0.5 * FibreAttenuation;
    const int32_t e = FindRiseAboveSloped(s, s + 4 * Z, m, FibreAttenuation, w);
    if (e > 3 * Z + w + s) {
      for (int32_t round = 0; round < 3; ++round) {
        const double mz = MeanLevelOfPoints(d, s, Z, 0);
        if (mz < GetNoiseFloor(fp) + 7.5)
          break;
        double acc = 0, perPoint = 0;
        SectionAccuracy(s + Z, s + 2 * (Z + 2), acc, perPoint);
        const double slope = std::max(dx > 0 ? perPoint / dx : 0.0, 0.2);
        const int32_t s2 = FindSlopeStretch(s, Z, 3 * LongZonePoints + s, slope, slope * 0.5);
        if (s2 == s)
          break;
        s = s2;
      }
    }
    if (s >= PointCount)
      return 0;
    auto* end = new TAutoEvent();
    WalkEvents(*end, s, RiseTime + pulse);
    Events.Add(end);
    const int32_t pe = TruncHeld(DistanceToPointNoOffset(d, EndDistance));
    const int32_t pw = TruncHeld(DistanceToPointNoOffset(d, WalkStartDist));
    if (pe - pw >= 2 * Thresholds.MinPin)
      SplitSections();
    FindFibreEnd(Thresholds.THLoss);
  } else if (PointCount <= 0) {
    return 0;
  }
  PlaceReflectionEdges();
  MarkEchoes();
  FindStepsInSections();
  FindStepsInTails();
  PlaceStepEdges();
  if (TableJudgesLosses)
    MarkStepsUnderLossThreshold();

  if (Events.Count() > 0) {
    const TAutoEvent* r = Events.At(Events.Count() - 1);
    for (int32_t i = 0; i < Events.Count(); ++i) {
      const TAutoEvent& c = *Events.At(i);
      if ((c.Kind != 'S' && c.Kind != 'V') || c.LeadEndDist - c.StartDist > 0.1) {
        r = &c;
        break;
      }
    }
    const int32_t ps = TruncHeld(DistanceToPointNoOffset(d, r->StartDist));
    const int32_t i0 = std::min(TruncHeld(DistanceToPointNoOffset(d, (r->StartDist + r->LeadEndDist) / 2)), 2 * ps);
    bool found01 = false;
    for (int32_t i = std::min(i0, PointCount - 1); i >= 0; --i) {
      const double dev = std::fabs(LevelAtPoint(d, i) - LeadInLineAt(*r, dist(i)));
      if (!found01 && dev >= 0.1) {
        DeadZone01 = dist(i + 1);
        found01 = true;
      }
      if (dev >= 0.5) {
        DeadZone05 = dist(i + 1);
        break;
      }
    }
    if (Events.Count() == 1 && r->LeadEndDist - r->StartDist < 0.001)
      LaunchLevel = FloorLevel;
    else
      LaunchLevel = LeadInLineAt(*r, dist(0));
    LaunchLevel = std::min(std::max(LaunchLevel, FloorLevel), 1.0);
    LastLineLevel = std::min(LastLineLevel, LaunchLevel);
    DynamicRange = LaunchLevel - FloorLevel;
    TotalLoss = LaunchLevel - Events.At(Events.Count() - 1)->LeadEndLevel;
  } else {
    TotalLoss = 0;
  }
  SetLossThreshold(fp, Thresholds.THLoss);
  SetReflectanceThreshold(fp, Thresholds.THRef);
  SetEndThreshold(fp, Thresholds.THEnd);
  return 1;
}
