// Loss steps that the detection passed over inside a fibre section: the
// fibre's line before a point and after it, a pulse apart, differ by more
// than the loss threshold and by far more than their noise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/ArrayStatistics.h"
#include "analysis/LevelSums.h"
#include "analysis/LineFits.h"
#include "analysis/LossThreshold.h"
#include "analysis/PrefixLargest.h"
#include "analysis/PrefixMedians.h"
#include "analysis/SectionSettle.h"
#include "analysis/SmallerStep.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoEventLine.h"
#include "analysis/TraceAccess.h"

namespace {

// Smallest step looked for, dB.
constexpr double MinSectionStep = 0.02;
// Looks of a section tried for a step, largest first, and how far a step
// at one that is not the largest stands out of the spread of the looks.
constexpr size_t MostLooksTried = 16;
constexpr double LookAboveSpread = 3.0;
// Where no look of the section's windows stands out, its looks are taken
// again with windows this many times longer, on backscatter this far (dB)
// above the floor: there the ripple of the backscatter, which a longer
// window averages away, sets the looks' spread more than the receiver's
// noise does; nearer the floor the longer windows find steps that the
// noise leaves no place for. They look for losses only: a gain that only
// they read was the tilt of a section starting on a fall not yet resolved.
constexpr int32_t LongWindows = 4;
constexpr double LongWindowsAboveFloor = 8.0;

// Least squares of the levels of points [a, b): level = c + s (i - a); the
// scatter about it.
struct PointLine {
  double c = 0, s = 0, rms = 0;
  int32_t a = 0, n = 0;
  double At(int32_t i) const { return c + s * (i - a); }
};

template <class Level>
PointLine FitLevels(const Level& level, int32_t a, int32_t b)
{
  PointLine f;
  f.a = a;
  f.n = b - a;
  if (f.n < 3)
    return f;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int32_t i = a; i < b; ++i) {
    const double x = i - a, y = level(i);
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
    const double r = level(i) - f.At(i);
    e += r * r;
  }
  f.rms = std::sqrt(e / f.n);
  return f;
}

PointLine Fit(const TSorData& d, int32_t a, int32_t b)
{
  return ReadLevels(d, a, b, [&](const auto& level) { return FitLevels(level, a, b); });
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
    ReadLevels(d_, lo_, hi, [&](const auto& level) { Slide(level, lo, hi); });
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
  template <class Level>
  void Slide(const Level& level, int32_t lo, int32_t hi)
  {
    for (; hi_ < hi; ++hi_)
      Add(hi_, level(hi_), 1);
    for (; lo_ < lo; ++lo_)
      Add(lo_, level(lo_), -1);
  }

  void Add(int32_t i, float level, int sign)
  {
    const double y = level - y0_;
    sy_ += sign * y;
    sxy_ += sign * static_cast<double>(i - a_) * y;
  }

  const TSorData& d_;
  int32_t a_ = 0, lo_ = 0, hi_ = 0;
  double y0_ = 0, sy_ = 0, sxy_ = 0;
};

// A step between the lines of the windows before and after a point, both
// carried to it, a pulse left out for the step itself.
double StepBetween(const PointLine& before, int32_t at, const PointLine& after, int32_t pulse)
{
  return before.At(at) - after.At(at + pulse) + (before.s + after.s) / 2 * pulse;
}

// The steps of the w-point windows around every stride-th point, each
// worked out once from the trace's exact sums whichever start its look is
// taken from: the starts of a section's stretches differ from look to
// look, but their looks fall on the same few rows of points.
class ExactLooks {
public:
  ExactLooks(LevelSums& sums, int32_t w, int32_t pulse, int32_t stride)
      : sums_(sums), w_(w), pulse_(pulse), stride_(stride), rows_(static_cast<size_t>(stride))
  {}

  LevelSums& Sums() { return sums_; }

  // The steps of the count looks from point first on, a stride apart;
  // null where the sums do not hold their windows exactly.
  const double* Steps(int32_t first, size_t count)
  {
    if (first < 0)
      return nullptr;
    Row& row = rows_[static_cast<size_t>(first % stride_)];
    const size_t k0 = static_cast<size_t>(first / stride_);
    // A row holds the looks from the first one asked for on.
    if (row.steps.empty())
      row.first = k0;
    if (k0 < row.first) {
      row.steps.insert(row.steps.begin(), row.first - k0, NotTaken);
      row.first = k0;
    }
    const size_t from = k0 - row.first;
    if (row.steps.size() < from + count)
      row.steps.resize(from + count, NotTaken);
    // The runs of looks not yet taken.
    for (size_t k = from; k < from + count;) {
      if (!std::isnan(row.steps[k])) {
        ++k;
        continue;
      }
      size_t e = k;
      while (e < from + count && std::isnan(row.steps[e]))
        ++e;
      const int32_t at = static_cast<int32_t>(row.first + k) * stride_ + first % stride_;
      if (!sums_.WindowSteps(at, stride_, w_, pulse_, e - k, row.steps.data() + k))
        return nullptr;
      k = e;
    }
    return row.steps.data() + from;
  }
  // The steps from point first on, once taken: a row grows as looks are
  // taken from other starts, so they are found again at every read.
  const double* Taken(int32_t first) const
  {
    const Row& row = rows_[static_cast<size_t>(first % stride_)];
    const size_t from = static_cast<size_t>(first / stride_) - row.first;
    // A row nothing was taken from has no storage to point into.
    return from < row.steps.size() ? row.steps.data() + from : nullptr;
  }

private:
  // A step from exact sums is a number.
  static constexpr double NotTaken = std::numeric_limits<double>::quiet_NaN();

  // The looks at the points of one remainder by the stride, from look
  // first (the point's quotient) on.
  struct Row {
    size_t first = 0;
    std::vector<double> steps;
  };

  LevelSums& sums_;
  int32_t w_, pulse_, stride_;
  std::vector<Row> rows_;
};

// The looks from one start at every stride points, with their steps.
// Where the trace's sums hold the windows exactly the steps are read from
// them; else the windows' sums slide on from the start, so the looks of a
// shorter stretch from the same start are the first looks of a longer one,
// bit for bit: a stretch cut shorter, or a section looked at again up to a
// new event, reads them instead of sliding the windows again.
class StepLooks {
public:
  StepLooks(const TSorData& d, ExactLooks& exact, int32_t a, int32_t w, int32_t pulse, int32_t stride)
      : exact_(&exact), left_(d, a), right_(d, a), a_(a), w_(w), pulse_(pulse), stride_(stride)
  {}

  int32_t Start() const { return a_; }
  // The point of look k.
  int32_t At(size_t k) const { return a_ + w_ + static_cast<int32_t>(k) * stride_; }
  // The steps of the looks taken.
  const double* Steps() const { return exact_ != nullptr ? exact_->Taken(At(0)) : slid_.data(); }
  // The median absolute deviation of the first n steps taken.
  double Deviation(size_t n) { return medians_.Deviation(Steps(), taken_, n); }
  // The first of the first n steps taken that is the largest by size and
  // not 0; PrefixLargest::None when there is none.
  size_t Largest(size_t n) { return largest_.Of(Steps(), n); }

  // The number of looks whose windows end by b, taking the ones not yet taken.
  size_t Upto(int32_t b)
  {
    const int64_t room = static_cast<int64_t>(b) - At(0) - pulse_ - w_;
    const size_t n = room < 0 ? 0 : static_cast<size_t>(room / stride_ + 1);
    if (n <= taken_)
      return n;
    if (exact_ != nullptr) {
      if (exact_->Steps(At(0), n) != nullptr) {
        taken_ = n;
        return n;
      }
      // Slid from the start on from now: every look alike.
      exact_ = nullptr;
      taken_ = 0;
      medians_ = PrefixMedians();
      largest_ = PrefixLargest();
    }
    for (size_t k = slid_.size(); k < n; ++k) {
      const int32_t j = At(k);
      left_.MoveTo(j - w_, j);
      right_.MoveTo(j + pulse_, j + pulse_ + w_);
      slid_.push_back(StepBetween(left_.Line(), j, right_.Line(), pulse_));
    }
    taken_ = n;
    return n;
  }

private:
  ExactLooks* exact_;
  SlidingLine left_, right_;
  int32_t a_, w_, pulse_, stride_;
  size_t taken_ = 0;
  std::vector<double> slid_;
  PrefixMedians medians_;
  PrefixLargest largest_;
};

}  // namespace

// The looks of one search over a trace (its window, pulse and stride), by
// start. Only for as long as the trace's levels stay as they are.
class SectionStepScans {
public:
  // sums: the trace's, shared by every search over it with other windows.
  SectionStepScans(const TSorData& d, LevelSums& sums, int32_t w, int32_t pulse, int32_t stride)
      : Trace(d), Window(w), Pulse(pulse), Stride(stride), exact_(sums, w, pulse, stride)
  {}

  StepLooks& From(int32_t a)
  {
    for (StepLooks& l : looks_)
      if (l.Start() == a)
        return l;
    return looks_.emplace_back(Trace, exact_, a, Window, Pulse, Stride);
  }

  // The line of the points [a, b): the search measures a step between the
  // same stretches more than once.
  PointLine Line(int32_t a, int32_t b)
  {
    const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32 | static_cast<uint32_t>(b);
    const auto found = lines_.find(key);
    if (found != lines_.end())
      return found->second;
    return lines_.emplace(key, FitFromSums(a, b)).first->second;
  }

  const TSorData& Trace;
  const int32_t Window, Pulse, Stride;

private:
  // The trace's levels summed once: the search fits lines over long
  // stretches many times, point by point only where the sums do not hold
  // the levels exactly.
  PointLine FitFromSums(int32_t a, int32_t b)
  {
    LevelSums::Line fitted;
    if (!exact_.Sums().Fit(a, b, fitted))
      return Fit(Trace, a, b);
    PointLine f;
    f.a = a;
    f.n = b - a;
    f.c = fitted.c;
    f.s = fitted.s;
    f.rms = fitted.rms;
    return f;
  }

  std::deque<StepLooks> looks_;
  // By the stretch's ends, a in the high half.
  std::unordered_map<uint64_t, PointLine> lines_;
  ExactLooks exact_;
};

namespace {

// The largest step of the w-point windows around the points of [a, b],
// looked at every stride points.
struct WindowScan {
  int32_t at = 0;  // the largest step's point; 0 when none
  double step = 0;
  // 1.4826 times the steps' median absolute deviation, when asked for:
  // where the noise of neighbouring points is not independent, the
  // windows' own scatter makes their difference look far surer than it is.
  double spread = 0;
};

WindowScan ScanWindowSteps(SectionStepScans& scans, int32_t a, int32_t b, bool withSpread)
{
  WindowScan scan;
  StepLooks& looks = scans.From(a);
  const size_t n = looks.Upto(b);
  const size_t largest = looks.Largest(n);
  if (largest != PrefixLargest::None) {
    scan.step = looks.Steps()[largest];
    scan.at = looks.At(largest);
  }
  if (withSpread && n >= 8)
    scan.spread = 1.4826 * looks.Deviation(n);
  return scan;
}

// The looks of [a, b] by the size of their step, largest first, each at
// least `apart` points from every larger one (the looks beside a step read
// it too), at most `most` of them. On rippled backscatter a true step often
// reads smaller than a ripple's or than its own look inflated by the ripple.
std::vector<int32_t> RankedLooks(SectionStepScans& scans, int32_t a, int32_t b, int32_t apart, size_t most)
{
  StepLooks& looks = scans.From(a);
  const size_t n = looks.Upto(b);
  const double* all = looks.Steps();
  std::vector<int32_t> ranked;
  // Takes look k, the next in order; true when enough are ranked.
  const auto take = [&](size_t k) {
    if (ranked.size() >= most || all[k] == 0)
      return true;
    const int32_t at = looks.At(k);
    if (std::none_of(ranked.begin(), ranked.end(), [&](int32_t r) { return std::abs(r - at) < apart; }))
      ranked.push_back(at);
    return false;
  };
  if (std::any_of(all, all + n, [](double x) { return std::isnan(x); })) {
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return std::fabs(all[x]) > std::fabs(all[y]); });
    for (size_t k : order)
      if (take(k))
        break;
    return ranked;
  }
  // Larger first, the earlier of two alike: the order a stable sort gives.
  // The search takes the first few looks and those close beside them, a few
  // dozen to a few hundred of thousands: a heap gives them one at a time
  // as far as they are read. Each look is ordered with its size beside it,
  // not read through its index.
  struct Sized {
    double size;
    size_t k;
  };
  std::vector<Sized> heap(n);
  for (size_t k = 0; k < n; ++k)
    heap[k] = {std::fabs(all[k]), k};
  // x after y in the order: the heap's top is the first.
  const auto after = [](const Sized& x, const Sized& y) { return y.size > x.size || (y.size == x.size && y.k < x.k); };
  std::make_heap(heap.begin(), heap.end(), after);
  for (auto end = heap.end(); end != heap.begin(); --end) {
    std::pop_heap(heap.begin(), end, after);
    if (take((end - 1)->k))
      break;
  }
  return ranked;
}

// The looks of [a, b] whose steps are losses of at least `least`, largest
// first, each at least `apart` points from every larger one, at most
// `most` of them: only those are sorted.
std::vector<int32_t> LossLooksFrom(SectionStepScans& scans, int32_t a, int32_t b, double least, int32_t apart,
                                   size_t most)
{
  StepLooks& looks = scans.From(a);
  const size_t n = looks.Upto(b);
  const double* all = looks.Steps();
  std::vector<size_t> order;
  for (size_t k = 0; k < n; ++k)
    if (all[k] >= least && all[k] > 0)
      order.push_back(k);
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return all[x] > all[y]; });
  std::vector<int32_t> ranked;
  for (size_t k : order) {
    if (ranked.size() >= most)
      break;
    const int32_t at = looks.At(k);
    if (std::none_of(ranked.begin(), ranked.end(), [&](int32_t r) { return std::abs(r - at) < apart; }))
      ranked.push_back(at);
  }
  return ranked;
}

// A step inside a section [a, b) at a point, measured twice: between the
// lines of the whole stretches before and after it, and between the w
// points on each side. Both must agree: a long section of falling
// signal-to-noise bends away from a straight line, which two long lines
// would take for a step.
struct SectionStep {
  double whole = 0, wholeSigma = 0, local = 0, localSigma = 0;
  // The lines of the w points before the step and after it.
  PointLine near, far;

  // Six standard errors of both differences, which agree.
  bool Significant() const
  {
    return std::fabs(whole) >= 6 * wholeSigma && std::fabs(local) >= 6 * localSigma && (whole > 0) == (local > 0) &&
           std::fabs(whole - local) <= 0.5 * std::fabs(whole);
  }
};

// A line before a step falls as a fibre does: one that starts on the fall
// of the event before it, close behind an event placed early, is tilted
// and reads a step that is none.
bool RunsLikeFibre(const TSorData& d, double perPoint)
{
  const double kmPerPoint = PointToDistanceNoOffset(d, 1) - PointToDistanceNoOffset(d, 0);
  return !(kmPerPoint > 0) || IsPlausibleFibreAttenuation(&d, -perPoint / kmPerPoint);
}

// How far the slopes of n-point lines scatter on the fibre from `from` on
// (up to `to`): rippled backscatter moves neighbouring points together, so
// a short line tilts far more than independent noise of the same rms
// would tilt it. 0 where fewer than eight such lines fit.
double SlopeScatter(const TSorData& d, int32_t from, int32_t to, int32_t n)
{
  constexpr int32_t FewestLines = 8, MostLines = 16;
  const int32_t k = n >= 3 ? std::min((to - from) / n, MostLines) : 0;
  if (k < FewestLines)
    return 0;
  double sum = 0, squares = 0;
  for (int32_t q = 0; q < k; ++q) {
    const double slope = Fit(d, from + q * n, from + (q + 1) * n).s;
    sum += slope;
    squares += slope * slope;
  }
  return std::sqrt(std::max(squares / k - (sum / k) * (sum / k), 0.0));
}

// A line of a few points tilts with their noise: one of a short cord
// behind a connector, in front of the loss that ends it, reads several
// dB/km on a fibre that has a fraction of one. Before a loss it runs like
// a fibre where the fibre's typical slope lies within two of the scatter
// of such lines' slopes on the clean fibre after it (a line laid over a
// fall scatters by the fall's bend, and would excuse any slope); a gain
// read from a tilted line is the fall of the event before it.
bool LineBeforeStepRunsLikeFibre(const TSorData& d, const PointLine& line, double step, int32_t cleanFrom,
                                 int32_t cleanTo)
{
  if (RunsLikeFibre(d, line.s))
    return true;
  if (!(step > 0))
    return false;
  const double scatter = SlopeScatter(d, cleanFrom, cleanTo, line.n);
  const double kmPerPoint = PointToDistanceNoOffset(d, 1) - PointToDistanceNoOffset(d, 0);
  return std::fabs(line.s + TypicalAttenuation(d) * kmPerPoint) <= 2 * scatter;
}

// A step read between a short line and a long one stands out of their
// noise as the fibre after it shows it, three standard deviations as the
// end search's pruning asks. The long line's share is scaled from the
// short one's by the root of their lengths.
bool StandsOutOfLineNoise(const TSorData& d, const PointLine& before, const PointLine& after, double step)
{
  const double end = LineEndScatter(d, after.a, after.a + after.n, before.n);
  const double noise = end * std::sqrt(1.0 + static_cast<double>(before.n) / std::max(after.n, 1));
  return std::fabs(step) >= TAutoAnalyzer::StepAboveLineNoise * noise;
}

// The key-event table measures a step between the line before it and the
// line of the points from ps up to the foot, carried back over the fall.
// A line of a few points tilts with their noise: the step is split off
// only where the table reads it alike on each stretch its markers may take
// (a point less at either end), and where such a line, carried back as
// far over the fibre before the step, scatters by a sixth of it at most.
bool TableReadsFootStep(const TSorData& d, int32_t from, int32_t at, int32_t ps, int32_t foot, const PointLine& before,
                        double step)
{
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  // Markers hold whole time units: a marker a hair before a point's time
  // takes the point before it.
  const auto time = [&](int32_t i) { return static_cast<double>(TruncHeld(fp.PointToTime(i))); };
  double sa = 0, ba = 0;
  FitLine(d, time(from), time(at), sa, ba);
  for (const auto& [first, last] : {std::pair{ps, foot - 1}, std::pair{ps + 1, foot - 1}, std::pair{ps, foot - 2}}) {
    if (last < first)
      continue;
    double sb = 0, bb = 0;
    FitLine(d, time(first), time(last), sb, bb);
    const double read = (sa - sb) * time(at) + ba - bb;
    if (std::fabs(read - step) > 0.25 * step)
      return false;
    const int32_t n = last - first + 1, carry = first - at;
    double scatter = 0;
    int32_t looks = 0;
    for (int32_t q = before.a + before.n - carry - n; q >= before.a && looks < 64; q -= std::max(n, 4), ++looks) {
      FitLine(d, time(q + carry), time(q + carry + n - 1), sb, bb);
      const double off = before.At(q) - (sb * time(q) + bb);
      scatter += off * off;
    }
    if (looks > 0 && step < 6 * std::sqrt(scatter / looks))
      return false;
  }
  return true;
}

double StepSigma(const PointLine& before, const PointLine& after)
{
  return std::min(before.rms, after.rms) * std::sqrt(4.0 / std::max(before.n, 1) + 4.0 / std::max(after.n, 1));
}

double MedianOffLine(const TSorData& d, const PointLine& line)
{
  if (line.n < 3)
    return 0;
  std::vector<double> off(static_cast<size_t>(line.n));
  ReadLevels(d, line.a, line.a + line.n, [&](const auto& level) {
    for (int32_t i = 0; i < line.n; ++i)
      off[static_cast<size_t>(i)] = std::fabs(level(line.a + i) - line.At(line.a + i));
  });
  return MedianInPlace(off);
}

SectionStep MeasureStep(SectionStepScans& scans, int32_t a, int32_t b, int32_t at)
{
  const int32_t w = scans.Window, pulse = scans.Pulse;
  SectionStep s;
  const PointLine before = scans.Line(a, at);
  const PointLine after = scans.Line(at + pulse, b);
  s.whole = StepBetween(before, at, after, pulse);
  s.wholeSigma = StepSigma(before, after);
  const PointLine near = scans.Line(std::max(a, at - w), at);
  const PointLine far = scans.Line(at + pulse, at + pulse + w);
  s.local = StepBetween(near, at, far, pulse);
  s.localSigma = StepSigma(near, far);
  s.near = near;
  s.far = far;
  return s;
}

// The stretch [a, b) beside a step, cut at the largest step inside it when
// that one is a step of the fibre too, though under the threshold: where
// the clean backscatter ends, or starts a pulse behind that step. It must
// stand out of the scatter of the windows' steps along the stretch as well.
int32_t SmallerStepIn(SectionStepScans& scans, int32_t a, int32_t b)
{
  constexpr double AboveSpread = 3.0;
  const WindowScan x = ScanWindowSteps(scans, a, b, false);
  if (x.at == 0)
    return 0;
  const SectionStep m = MeasureStep(scans, a, b, x.at);
  // The spread, a median over every look, only for a step that passes the rest.
  return m.Significant() && std::fabs(m.whole) >= MinSectionStep &&
                 std::fabs(m.local) >= AboveSpread * ScanWindowSteps(scans, a, b, true).spread &&
                 RunsLikeFibre(scans.Trace, m.near.s)
             ? x.at
             : 0;
}

// The smaller steps are cut off one at a time, the largest first, until
// the stretch holds none; each cut shortens it by at least a window.
constexpr int32_t MaxSmallerSteps = 8;

int32_t CleanSectionEnd(SectionStepScans& scans, int32_t a, int32_t b)
{
  for (int32_t k = 0; k < MaxSmallerSteps; ++k) {
    const int32_t x = SmallerStepIn(scans, a, b);
    if (x == 0)
      break;
    b = x;
  }
  return b;
}

int32_t CleanSectionStart(SectionStepScans& scans, int32_t a, int32_t b)
{
  for (int32_t k = 0; k < MaxSmallerSteps; ++k) {
    const int32_t x = SmallerStepIn(scans, a, b);
    if (x == 0)
      break;
    a = x + scans.Pulse;
  }
  return a;
}

// The windows of the section search: four pulses, at least 64 points, and
// a quarter pulse between two looks, no finer than a sixteenth of them.
int32_t SectionWindow(int32_t pulse) { return std::max(4 * pulse, 64); }
int32_t LookStride(int32_t pulse, int32_t window) { return std::max({pulse / 4, window / 16, 1}); }
int32_t SectionStride(int32_t pulse) { return LookStride(pulse, SectionWindow(pulse)); }

}  // namespace

void CleanSectionBetween(const TSorData& trace, int32_t& a, int32_t& b)
{
  const int32_t pulse = PulsePointsAtStart(trace);
  if (pulse <= 0 || pulse > GetPointCount(trace))
    return;
  LevelSums sums(trace);
  SectionStepScans scans(trace, sums, SectionWindow(pulse), pulse, SectionStride(pulse));
  const int32_t first = SmallerStepIn(scans, a, b);
  if (first == 0)
    return;
  // The first step found splits the section; each part is cleaned on.
  const int32_t end = CleanSectionEnd(scans, a, first);
  a = CleanSectionStart(scans, first + pulse, b);
  b = end;
}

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

bool TAutoAnalyzer::TryStepInSection(int32_t i, int32_t a, int32_t b, int32_t at, SectionStepScans& scans)
{
  const TSorData& d = *Trace;
  const int32_t pulse = scans.Pulse, stride = scans.Stride;
  // The whole sections and the windows next to the step agree on a step
  // well out of their noise. Its loss is read between lines over the
  // clean backscatter beside it: a smaller step further off, one the
  // search passes over as under the threshold, tilts a line fitted across
  // it by a quarter of its size. A trace that carries no loss threshold
  // still gets none of the hundredths of a dB that any fibre shows.
  const SectionStep measured = MeasureStep(scans, a, b, at);
  const PointLine before = scans.Line(CleanSectionStart(scans, a, at), at);
  const PointLine after = scans.Line(at + pulse, CleanSectionEnd(scans, at + pulse, b));
  const double step = StepBetween(before, at, after, pulse);
  const double least = std::max(Thresholds.THLoss, MinSectionStep);
  if (!measured.Significant() || (step > 0) != (measured.whole > 0) || LossUnderThreshold(step, least))
    return false;
  // With fixed thresholds nothing judges the step again once it is in: it
  // stands out of the noise of the lines it is read between as the end
  // search's pruning counts it, with the neighbouring points of rippled
  // backscatter moving together. Beside a line of a pulse or two a ripple
  // reads as a step of a tenth of a dB.
  if (Thresholds.FixedThresholds != 0 && !StandsOutOfLineNoise(d, before, after, step))
    return false;
  // Both lines run like a fibre, and the points after the look lie on a
  // line as closely as those before it: the windows of a look close before
  // an event reach onto its fall, tilted by it they read a gain. The w
  // points' median distance from their lines: one point left on an event's
  // edge moves it little, a fall inside the window a lot.
  constexpr double FarScatter = 6.0;
  if (!LineBeforeStepRunsLikeFibre(d, before, step, after.a, after.a + after.n) || !RunsLikeFibre(d, after.s) ||
      MedianOffLine(d, measured.far) > FarScatter * MedianOffLine(d, measured.near))
    return false;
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
  InsertStepBefore(i, std::min(PointOfKm(d, Events.At(i)->StartDist), a), e, step, e + pulse + 2);
  DropStepExplainedBefore(i + 1, pulse);
  return true;
}

bool TAutoAnalyzer::TryStepAtFoot(int32_t i, int32_t a, int32_t b, SectionStepScans& scans)
{
  const TSorData& d = *Trace;
  TAutoEvent& r = *Events.At(i);
  if (r.Kind != 'R')
    return false;
  const int32_t pulse = scans.Pulse, w = scans.Window;
  const int32_t foot = std::min(PointOfKm(d, r.EventDist), b + 2);
  // The looks the section search cannot take: less than a window after
  // the step's fall before the rise. The line before them is the fibre's.
  const int32_t lo = std::max(a + w, foot - 2 - pulse - w);
  // The whole fall and a point after it lie before the foot; closer, the
  // step lies in the reflection's dead zone and is part of it.
  const int32_t last = foot - pulse;
  if (last <= lo || pulse < 2)
    return false;
  const PointLine before = Fit(d, a, lo);
  if (!RunsLikeFibre(d, before.s))
    return false;
  // A step falls over a pulse and keeps its level up to the foot: the
  // points' drop below the line carried on, matched to that ramp. Running
  // sums of the drop and of its point-weighted drop give each start's
  // match in constant time.
  const int32_t n = foot - lo;
  std::vector<double> s0(static_cast<size_t>(n) + 1, 0.0), s1(static_cast<size_t>(n) + 1, 0.0);
  ReadLevels(d, lo, foot, [&](const auto& level) {
    for (int32_t k = 0; k < n; ++k) {
      const double y = before.At(lo + k) - level(lo + k);
      s0[static_cast<size_t>(k) + 1] = s0[static_cast<size_t>(k)] + y;
      s1[static_cast<size_t>(k) + 1] = s1[static_cast<size_t>(k)] + k * y;
    }
  });
  const auto sum = [](const std::vector<double>& v, int32_t from, int32_t to) {
    return v[static_cast<size_t>(to)] - v[static_cast<size_t>(from)];
  };
  // The ramp's weights g = min(1, k / pulse) for the k-th point from start
  // j on, up to the foot (a fall that close is cut short there).
  const auto match = [&](int32_t j, double& gy, double& gg) {
    const int32_t k0 = j - lo, k1 = std::min(j + pulse, foot) - lo, m = k1 - k0;
    gy = (sum(s1, k0, k1) - k0 * sum(s0, k0, k1)) / pulse + sum(s0, k1, n);
    gg = (m - 1.0) * m * (2.0 * m - 1.0) / 6.0 / (static_cast<double>(pulse) * pulse) + (n - k1);
  };
  // Looked for up to the foot: a step that starts that close is found
  // there, and not a few points early with the whole fall in front of it.
  double best = 0, bestFit = 0, gg = 0;
  int32_t bestAt = 0;
  for (int32_t j = lo; j < foot - 1; ++j) {
    double gyj = 0, ggj = 0;
    match(j, gyj, ggj);
    if (ggj > 0 && gyj > 0 && gyj * gyj / ggj > bestFit) {
      bestFit = gyj * gyj / ggj;
      best = gyj / ggj;
      gg = ggj;
      bestAt = j;
    }
  }
  if (bestAt == 0 || bestAt > last)
    return false;
  const double sigma = before.rms * std::sqrt(1.0 / gg + 4.0 / std::max(before.n, 1));
  if (best < 6 * sigma || LossUnderThreshold(best, std::max(Thresholds.THLoss, MinSectionStep)))
    return false;
  const int32_t from = std::min(PointOfKm(d, r.StartDist), a);
  const int32_t ps = std::min(bestAt + pulse, foot - 1);
  if (!TableReadsFootStep(d, from, bestAt, ps, foot, before, best))
    return false;
  InsertStepBefore(i, from, bestAt, best, foot);
  // The reflection's line is the level between the fall and its foot, and
  // it loses that much less.
  r.StartDist = PointToDistanceNoOffset(d, ps);
  r.LeadEndDist = PointToDistanceNoOffset(d, foot);
  r.StartLevel = before.At(ps) - best;
  r.LeadEndLevel = before.At(foot) - best;
  r.EventLineLevel = LeadInLineAt(r, r.EventDist);
  r.Loss -= best;
  return true;
}

void TAutoAnalyzer::DropStepExplainedBefore(int32_t i, int32_t pulse)
{
  // A plain step the detection placed off a step it did not resolve: with
  // the step found in front of it, its own lines no longer differ.
  if (i + 1 >= Events.Count())
    return;
  const TSorData& d = *Trace;
  TAutoEvent& r = *Events.At(i);
  TAutoEvent& next = *Events.At(i + 1);
  if (r.Kind != 'P' && r.Kind != 'N')
    return;
  const int32_t at = PointOfKm(d, r.EventDist);
  const PointLine before = Fit(d, PointOfKm(d, r.StartDist), std::min(PointOfKm(d, r.LeadEndDist), at));
  const PointLine after = Fit(d, std::max(PointOfKm(d, next.StartDist), at + pulse), PointOfKm(d, next.LeadEndDist));
  if (before.n < 3 || after.n < 3 ||
      !LossUnderThreshold(StepBetween(before, at, after, pulse), std::max(Thresholds.THLoss, MinSectionStep)))
    return;
  next.StartDist = r.StartDist;
  RefitLeadIn(d, next);
  RemoveAt(Events, i);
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
  const int32_t w = SectionWindow(pulse);
  const auto point = [&](double km) { return PointOfKm(d, km); };
  const auto dist = [&](int32_t i) { return PointToDistanceNoOffset(d, i); };
  const double floor = GetNoiseFloor(fp);
  const int32_t launch = std::max(TruncHeld(fp.TimeToPoint(0)), 0);
  const double kmPerPoint = dist(1) - dist(0);
  if (kmPerPoint <= 0)
    return;
  // The levels summed once for the searches of either window.
  LevelSums sums(d);
  SectionStepScans scans(d, sums, w, pulse, SectionStride(pulse));
  std::optional<SectionStepScans> longer;

  for (int32_t i = 0, guard = 0; i < Events.Count() && guard < 1000; ++guard) {
    TAutoEvent& r = *Events.At(i);
    const int32_t previous = i > 0 ? point(Events.At(i - 1)->EventDist) : launch;
    // Within the points held: an event that a hostile time base puts far past
    // them would have the windows slid over nothing for billions of points.
    const int32_t b = std::min(point(r.EventDist) - 2, n - 1);
    // The fall off a clipped stretch would read as a step.
    const int32_t from = ClearOfClipping(d, previous + pulse + 2, b, Thresholds.RefSat, pulse);
    // A step close behind the event before stays in front of the start.
    // Behind an event that left the receiver unclipped, also in front of a
    // step at the end of a short cord.
    const int32_t settled = SettledSectionStart(d, from, b, pulse, true);
    const int32_t a = from == previous + pulse + 2 ? SettledSectionStart(d, from, b, pulse, true, true) : settled;
    if (b - a < 4 * w || LevelAtPointF(d, b) < floor + 3.0) {
      ++i;
      continue;
    }
    // A step close before a reflection first: the looks the search takes
    // nearest to it reach its fall with their windows after them and read
    // a gain there.
    if (TryStepAtFoot(i, a, b, scans))
      continue;
    // The start of the step is searched for around the best look.
    const int32_t stride = SectionStride(pulse);
    const WindowScan scan = ScanWindowSteps(scans, a, b, false);
    double best = scan.step;
    int32_t at = scan.at;
    // The record's own line may start well behind where the trace settled:
    // its fit stopped at a step there, one or two pulses behind the event
    // before, too close for a whole window in front of it. There the line
    // before is as long as the room allows, and it must run like a fibre.
    // Behind a short cord the line may start on the step's own fall, less
    // than a pulse behind the shortest line, and the cord's line tilts by
    // its noise: only a loss is looked for there.
    const int32_t lineStart = point(r.StartDist);
    const int32_t shortest = std::max(pulse / 2, 16);
    const bool cord = a < settled;
    if (lineStart > a + pulse + shortest || (cord && lineStart > a + shortest)) {
      double bestScore = at != 0 ? std::fabs(best) / std::sqrt(2.0 / w) : 0.0;
      SlidingLine near(d, a), far(d, a);
      for (int32_t j = a + shortest; j < std::min(a + w, lineStart) && j + pulse + w <= b; j += stride) {
        near.MoveTo(a, j);
        far.MoveTo(j + pulse, j + pulse + w);
        const PointLine before = near.Line();
        const PointLine after = far.Line();
        const double step = StepBetween(before, j, after, pulse);
        if (cord ? !(step > 0) || !LineBeforeStepRunsLikeFibre(d, before, step, std::max(j, lineStart) + pulse, b)
                 : !RunsLikeFibre(d, before.s))
          continue;
        const double score = std::fabs(step) / std::sqrt(1.0 / before.n + 1.0 / after.n);
        if (score > bestScore) {
          bestScore = score;
          best = step;
          at = j;
        }
      }
    }
    // The best look first, then the next largest ones apart from it; those
    // must stand out of the scatter of all the section's looks as well,
    // which a ripple correlated over a pulse raises far above the noise the
    // lines' fits assume.
    bool inserted = at != 0 && TryStepInSection(i, a, b, at, scans);
    if (!inserted) {
      const double spread = ScanWindowSteps(scans, a, b, true).spread;
      for (const int32_t look : RankedLooks(scans, a, b, w, MostLooksTried))
        if (look != at && std::fabs(MeasureStep(scans, a, b, look).local) >= LookAboveSpread * spread &&
            TryStepInSection(i, a, b, look, scans)) {
          inserted = true;
          break;
        }
    }
    // The longer windows' losses that stand out of their spread alike, each
    // measured on those windows.
    if (!inserted && b - a >= 4 * LongWindows * w && LevelAtPointF(d, b) >= floor + LongWindowsAboveFloor) {
      if (!longer)
        longer.emplace(d, sums, LongWindows * w, pulse, LookStride(pulse, LongWindows * w));
      const double spread = ScanWindowSteps(*longer, a, b, true).spread;
      for (const int32_t look : LossLooksFrom(*longer, a, b, LookAboveSpread * spread, longer->Window, MostLooksTried))
        if (TryStepInSection(i, a, b, look, *longer)) {
          inserted = true;
          break;
        }
    }
    if (!inserted)
      ++i;
    // Else the section before the new event is looked at again.
  }
}
