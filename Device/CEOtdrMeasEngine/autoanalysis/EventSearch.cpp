// The walking step of the event search: from a start point, at most one
// event candidate and the point where the next search starts; the level
// and loss-step searches it shares with the event walk; the model trace.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "analysis/EdgeSearch.h"
#include "analysis/EventParameters.h"
#include "analysis/LevelSearches.h"
#include "analysis/LevelStatistics.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoEventLine.h"
#include "analysis/TraceAccess.h"
#include "sor/SorDistance.h"

namespace {

struct Range {
  float min = 0;
  float max = 0;
  int32_t iMin = 0;
  int32_t iMax = 0;
};

Range RangeOf(const TSorData& d, int32_t a, int64_t b)
{
  Range r;
  d.DataPoints->FindExtremes(a, b, r.min, r.iMin, r.max, r.iMax);
  return r;
}

// Sizes a ring to the power of two at least span (positive); the mask
// that indexes it.
template <typename Ring>
int64_t SizeRing(Ring& ring, int64_t span)
{
  size_t size = 1;
  while (size < static_cast<size_t>(span))
    size *= 2;
  ring.resize(size);
  return static_cast<int64_t>(size) - 1;
}

// The means of w points that one loss-step search takes, each worked out
// once: every start asks for the mean at each lag behind it, and the next
// start asks again for most of those, and later for its own.
class WindowMeans {
public:
  WindowMeans(const TSorData& d, const SorLinearPointsView& lin, int32_t w, int64_t span) : d_(d), lin_(lin), w_(w)
  {
    // Spans a hostile marker stretches are worked out as asked. A slot
    // holds its point and mode, so that a ring of any size at least the
    // span gives the same means; a power of two is indexed by a mask.
    if (span > 0 && span <= MaxKept)
      mask_ = SizeRing(slots_, span);
  }

  // AverageLevel of the w points from j in mode.
  float At(int32_t j, int32_t mode)
  {
    if (slots_.empty())
      return AverageLevel(d_, lin_, j, w_, mode);
    Slot& slot = slots_[static_cast<size_t>(j & mask_)];
    if (!slot.held || slot.point != j || slot.mode != mode) {
      slot = {j, mode, true, AverageLevel(d_, lin_, j, w_, mode)};
    }
    return slot.mean;
  }

  // Keeps mean as the one At(j, mode) would work out.
  void Offer(int32_t j, int32_t mode, float mean)
  {
    if (slots_.empty())
      return;
    slots_[static_cast<size_t>(j & mask_)] = {j, mode, true, mean};
  }

private:
  static constexpr int64_t MaxKept = 1 << 12;

  struct Slot {
    int32_t point = 0;
    int32_t mode = 0;
    bool held = false;
    float mean = 0;
  };

  const TSorData& d_;
  const SorLinearPointsView lin_;
  int32_t w_;
  int64_t mask_ = 0;
  std::vector<Slot> slots_;
};

// The steps by which a plain w-point mean slides one point on: the step
// into the mean from j is (level(j + w - 1) - level(j - 1)) / w, as
// SlideMeanFloat adds it. A loss-step search slides the mean at each lag
// from every start, so each step is asked for once per lag: here it is
// worked out once, as the search reaches it, and kept while the search
// can still ask for it.
class SlideSteps {
public:
  // Steps from first + 1 on; a search asks for none further back than
  // span points behind the furthest it asked for.
  SlideSteps(const TSorData& d, int32_t w, int32_t first, int64_t span)
      : d_(d), z_(*d.ZRVParameters), w_(w), wf_(static_cast<float>(w)), filled_(first)
  {
    // Spans a hostile marker stretches are worked out as asked.
    if (span > 0 && span <= MaxKept)
      mask_ = SizeRing(steps_, span);
  }

  const TSorData& Trace() const { return d_; }
  int32_t Width() const { return w_; }

  // The step into the mean of the w points from j.
  float At(int32_t j)
  {
    if (steps_.empty())
      return StepAt(j);
    for (; filled_ < j; ++filled_)
      steps_[static_cast<size_t>((filled_ + 1) & mask_)] = StepAt(static_cast<int32_t>(filled_ + 1));
    return steps_[static_cast<size_t>(j & mask_)];
  }

private:
  static constexpr int64_t MaxKept = 1 << 20;

  float StepAt(int32_t j) const
  {
    return (z_.ExpandBelowMax(LevelAtPointF(d_, j + w_ - 1)) - z_.ExpandBelowMax(LevelAtPointF(d_, j - 1))) / wf_;
  }

  const TSorData& d_;
  const TSorBlockZRVParameters& z_;
  int32_t w_;
  float wf_;
  int64_t filled_;
  int64_t mask_ = 0;
  std::vector<float> steps_;
};

// Lags slid at once, each start's means kept on the stack.
constexpr int32_t MaxSlidLags = 64;

// The plain mean of the w points from j, as AverageLevel works it out, for
// a window inside the count points.
struct PlainWindow {
  const TSorData& d;
  const TSorBlockZRVParameters& z;
  int32_t j, w;
  float sum = 0;
  void Add(int32_t k) { sum += z.ExpandBelowMax(LevelAtPointF(d, j + k)); }
  float Mean() const { return sum / static_cast<float>(w); }
};

// out[0 .. lags]: the plain mean of the window from first, then slid on a
// point at a time; and, worked out alongside, the plain mean of the
// window from next offered to means (the next start asks for it first).
// Each mean is the same sum in the same order as one at a time: the two
// chains of additions only run side by side.
void SlideLags(WindowMeans& means, SlideSteps& slides, int32_t first, int32_t lags, int32_t next, int32_t count,
               float* out)
{
  const TSorData& d = slides.Trace();
  const int32_t w = slides.Width();
  const bool ahead = next > first && next >= 0 && int64_t{next} + w <= count;
  PlainWindow window{d, *d.ZRVParameters, next, w};
  float bm = means.At(first, 0);
  out[0] = bm;
  int32_t k = 0;
  int32_t lag = 1;
  if (ahead)
    for (; lag <= lags && k < w; ++lag, ++k) {
      bm = bm + slides.At(first + lag);
      out[lag] = bm;
      window.Add(k);
    }
  for (; lag <= lags; ++lag) {
    bm = bm + slides.At(first + lag);
    out[lag] = bm;
  }
  if (ahead) {
    for (; k < w; ++k)
      window.Add(k);
    means.Offer(next, 0, window.Mean());
  }
}

// The step from a start's window mean a to a lag's mean b, less the
// fibre's fall over the lag's span.
float StepAfterFall(float a, float b, double fall) { return static_cast<float>((a - b) - fall); }
// The same with the fall fs per point over span points.
float StepBetween(float a, float b, int32_t span, double fs) { return StepAfterFall(a, b, span * fs); }

// The first of the lags 0 .. lags (their means, and the fibre's fall over
// each lag's span) whose step passes a test of the search: above tH, a rise
// beyond tL, or (where falls count) a fall of at least tL; lags + 1 when
// none does. Without branches per lag: most starts meet no step.
int32_t FirstTestedLag(const float* means, int32_t lags, float a, const double* falls, double tH, double tL,
                       bool fallsCount = true)
{
  // Two lags at once, each lane the scalar step's operations: the float
  // difference, the double fall taken off, rounded to a float.
  using Floats = float __attribute__((vector_size(2 * sizeof(float))));
  using Doubles = double __attribute__((vector_size(2 * sizeof(double))));
  using Masks = int64_t __attribute__((vector_size(2 * sizeof(int64_t))));
  const int64_t counted = fallsCount ? -1 : 0;
  const Masks fallsMask = {counted, counted};
  int32_t k = 0;
  for (; k < lags; k += 2) {
    const Floats difference = a - Floats{means[k], means[k + 1]};
    const Doubles wide = __builtin_convertvector(difference, Doubles) - Doubles{falls[k], falls[k + 1]};
    const Doubles step = __builtin_convertvector(__builtin_convertvector(wide, Floats), Doubles);
    const Masks pass = (step > tH) | (-step > tL) | (fallsMask & (step > 0.0) & (step >= tL));
    if ((pass[0] | pass[1]) != 0)
      return pass[0] != 0 ? k : k + 1;
  }
  for (; k <= lags; ++k) {
    const float step = StepAfterFall(a, means[k], falls[k]);
    if ((step > tH) | (-step > tL) | (fallsCount & (step > 0) & (step >= tL)))
      return k;
  }
  return lags + 1;
}

}  // namespace

int32_t TAutoAnalyzer::FindLevelBelow(int32_t s, float y, int32_t w, float f) const
{
  const TSorData& d = *Trace;
  const SorLinearPointsView lin = GetLinearPoints(d);
  const int32_t n = PointCount;
  if (f >= 0)
    f = static_cast<float>(FloorLevel - 2.4);
  if (w <= 1) {
    int32_t i = std::max(s, 0);
    for (; i <= n - 1; ++i) {
      const float l = LevelAtPointF(d, i);
      if (l < y || l < f)
        return i;
    }
    return std::max(i, s);
  }
  if (s > n - w - 1)
    return s;
  float m = AverageLevel(d, lin, s, w, 0);
  int32_t count = 0;
  for (int32_t i = s;;) {
    if (m < f + 3.0f)
      ++count;
    if (m < y || m < f)
      return i;
    if (count == 0 && i == s)
      m = static_cast<float>(MeanLevelOfPoints(d, s, w, 0));
    else if (count == 0)
      m = SlideMeanFloat(lin, i, w, 0, m);
    else if (count == 1)
      m = AverageLevel(d, lin, i, w, 1);
    else
      m = SlideMeanFloat(lin, i, w, 1, m);
    ++i;
    if (i > n - w - 1)
      return i;
  }
}

int32_t TAutoAnalyzer::FindLossStep(double tH, double tL, int32_t s, int32_t e, int32_t w, int32_t m0, int32_t m1,
                                    double fs, float& out) const
{
  const TSorData& d = *Trace;
  const SorLinearPointsView lin = GetLinearPoints(d);
  if (m1 < m0)
    m1 = m0;
  if (fs < 0)
    fs = 0;
  if (w < 1)
    w = 1;
  const int32_t di = w / 15 + 1;
  const int32_t dl = (m1 - m0) / 15 + 1;
  const int32_t last = e - 2 * w - m1;
  if (s >= last)
    return s;
  float prevB = 0;
  float a = 0;
  float d0 = 0;
  // A start's own window lies w + m1 points behind the first that reads it.
  WindowMeans means(d, lin, w, int64_t{w} + m1 + 2 * int64_t{di} + 2);
  // The furthest step asked for is w + m1 points ahead of the start.
  SlideSteps slides(d, w, s, int64_t{w} + m1 + 2);
  const int32_t count = GetPointCount(d);
  std::array<float, MaxSlidLags> slid{};
  // The fibre's fall over each slid lag's span: the same from every start.
  std::array<double, MaxSlidLags> falls{};
  const bool slidable = w >= 4 && dl == 1 && m1 - m0 < MaxSlidLags;
  if (slidable)
    for (int32_t lag = m0; lag <= m1; ++lag)
      falls[static_cast<size_t>(lag - m0)] = (lag + w) * fs;
  int32_t i = s;
  for (; i < last; i += di) {
    const bool high = prevB > FloorLevel + 1.5;
    const int32_t mode = high ? 0 : 1;
    if (i != s && w >= 4 && high && di == 1)
      a = a + slides.At(i);
    else
      a = means.At(i, mode);
    float bm = 0;
    // Every lag's mean slid on from the first lag's window; beside that
    // chain of additions, the next start's first window (its own chain).
    const bool slideAll = slidable && high;
    int32_t first = m0;
    if (slideAll) {
      SlideLags(means, slides, i + w + m0, m1 - m0, i + di + w + m0, count, slid.data());
      // The lags before the first whose step passes a test leave only the
      // last mean and step behind.
      first = m0 + FirstTestedLag(slid.data(), m1 - m0, a, falls.data(), tH, tL);
      if (first > m1) {
        prevB = slid[static_cast<size_t>(m1 - m0)];
        d0 = StepAfterFall(a, prevB, falls[static_cast<size_t>(m1 - m0)]);
        continue;
      }
    }
    // The level falls from the window's last point to the next: the same
    // at every lag, so read once a lag asks for it.
    bool fallRead = false;
    float dn = 0, dp = 0;
    for (int32_t lag = first; lag <= m1; lag += dl) {
      const int32_t j = i + w + lag;
      if (slideAll)
        bm = slid[static_cast<size_t>(lag - m0)];
      else if (lag != m0 && w >= 4 && high && dl == 1)
        bm = bm + slides.At(j);
      else
        bm = means.At(j, mode);
      prevB = bm;
      const float step =
          slideAll ? StepAfterFall(a, bm, falls[static_cast<size_t>(lag - m0)]) : StepBetween(a, bm, lag + w, fs);
      d0 = step;
      if (step > tH) {
        out = step;
        return i;
      }
      if (-step > tL) {
        // A rise: its foot, searched back from the middle of the rise.
        const float mid = a + (bm - a) * 0.5f;
        const int32_t k0 = FindLevelBelowBackward(d, i + 2 * w + lag - 1, mid, 0);
        const double acc = MeanAccuracy(bm - FloorLevel, 1);
        const int32_t p1 = ZonePoints - PulsePoints + 1;
        const int32_t k1 = acc > 0.75 ? k0 - 2 * p1 : k0 - p1;
        out = step;
        return FindEdgeBackward(d, k0, std::max(s, k1), acc);
      }
      if (high && step > 0) {
        if (!fallRead) {
          dn = static_cast<float>((a - LevelAtPointF(d, i + w + 1)) - (w / 2 + 1) * fs);
          dp = static_cast<float>((LevelAtPointF(d, i + w) - LevelAtPointF(d, i + w + 1)) - fs);
          fallRead = true;
        }
        if (-dn >= tL && step >= tL) {
          const double acc = std::max(MeanAccuracy(bm - FloorLevel, w), tL);
          const float sm = std::min(dp, dn);
          if (-sm > acc && step > acc) {
            out = sm;
            return i + w;
          }
        } else if (slideAll && !(-dn >= tL)) {
          // A level that does not fall on to the next point ends no later
          // lag's search by a fall: only a high step or a rise can.
          const size_t from = static_cast<size_t>(lag + 1 - m0);
          const int32_t next =
              lag + 1 + FirstTestedLag(slid.data() + from, m1 - lag - 1, a, falls.data() + from, tH, tL, false);
          if (next > m1) {
            prevB = slid[static_cast<size_t>(m1 - m0)];
            d0 = StepAfterFall(a, prevB, falls[static_cast<size_t>(m1 - m0)]);
            break;
          }
          lag = next - dl;
        }
      }
    }
  }
  out = d0;
  return i;
}

// The state of one search for the next event: the ranges looked at, the
// peak and bottom found, and the point the next search starts from.
struct TAutoAnalyzer::NextEventSearch {
  NextEventSearch(TAutoAnalyzer& analyzer, int32_t start, int32_t count, double slope, TAutoEvent& found)
      : an(analyzer),
        d(*analyzer.Trace),
        fp(*d.FixedParameters),
        s(start),
        n(count),
        k(slope),
        event(found),
        W(analyzer.LongZonePoints),
        P(analyzer.PulsePoints),
        gi(fp.GI * 1e-5),
        zfloor(d.ZRVParameters->GetFloor()),
        floor(analyzer.FloorLevel)
  {}

  // The peak and bottom at the start, and the front when the search is there.
  void FrontRange();
  // How many pulses the peak stays within half a dB of its top.
  void Saturation();
  // A reflection close behind an unsaturated peak.
  void ShortReflection();
  // The bottom behind the peak when the first range found none.
  void BottomAfterPeak();
  // The end of the fall behind the peak; false when it reaches the trace's end.
  bool FallEnd();
  // A reflective event rising behind the fall.
  void RiseAfterFall();
  // Where the level begins to fall for good.
  int32_t NextFallStart();

  double L(int32_t i) const { return static_cast<double>(LevelAtPointF(d, i)); }
  double time(int32_t i) const { return fp.PointToTime(i); }
  double dist(int32_t i) const { return PointToDistanceNoOffset(d, i); }

  TAutoAnalyzer& an;
  const TSorData& d;
  const TSorBlockFixedParameters& fp;
  const int32_t s;
  const int32_t n;
  const double k;
  TAutoEvent& event;
  const int32_t W;
  const int32_t P;
  const double gi;
  const double zfloor;
  const double floor;

  Range r{};
  double spacing = 0;
  int32_t ao = 0;
  float min1 = 0;
  double min2 = 0, max = 0;
  int32_t iMin = 0, p = 0, b = 0, m0 = 0, iMinFirst = 0;
  int32_t sat = 0;
  double y = 0;
  int32_t f = 0, end = 0, t = 0, h = 0, nFall = 0;
};

int32_t TAutoAnalyzer::FindNextEvent(int32_t s, int32_t n, double k, TAutoEvent& event)
{
  if (Trace == nullptr)
    return 0;
  // A fall that no slope can end: one point per dB.
  if (!(k > 0))
    k = 1.0;
  NextEventSearch search(*this, s, n, k, event);
  search.FrontRange();
  search.Saturation();
  search.ShortReflection();
  search.BottomAfterPeak();
  if (!search.FallEnd())
    return n - 1;
  search.RiseAfterFall();
  return search.NextFallStart();
}

void TAutoAnalyzer::NextEventSearch::FrontRange()
{
  spacing = GetPointSpacingOfGroup(fp, 0);
  ao = spacing > 0 ? TruncHeld(fp.AO / spacing) : 0;
  r = RangeOf(d, s, static_cast<int64_t>(s) + W + (ao >= s ? ao : 0));
  min1 = r.min;
  if (s == 0 && r.max <= zfloor + 5.0) {
    r = RangeOf(d, r.iMax, r.iMax + 2 * W);
    min1 = r.min;
  }
  m0 = r.iMax;
  r = RangeOf(d, m0, m0 + W);
  min2 = r.min;
  max = r.max;
  iMin = r.iMin;
  p = r.iMax;
  b = s;
  if (s < W) {
    const double m = std::max<double>(min1, zfloor);
    const double y = (min2 + m) * 0.5;
    // Point 0 at the latest: the trace holds nothing before it.
    const int32_t a = std::max(FindLevelBelowBackward(d, p, static_cast<float>(y), 0), 0);
    const double fr = L(a + 1) != L(a) ? (y - L(a)) / (L(a + 1) - L(a)) : 0.0;
    an.FrontDistance = (time(a) * (1 - fr) / gi + time(a + 1) * fr / gi) * SorDistance::KmPerTimeUnit;
    r = RangeOf(d, a, a + W);
    min2 = r.min;
    max = r.max;
    iMin = r.iMin;
    p = r.iMax;
    b = a;
  }
  iMinFirst = iMin;
}

void TAutoAnalyzer::NextEventSearch::Saturation()
{
  sat = 0;
  if (max > -0.5) {
    const int32_t e = an.FindLevelBelow(p, static_cast<float>(max - 0.5), 1, 0);
    if (P != 0)
      sat = (e - p) / P;
  }
  if (s == 0) {
    an.FrontPeakLevel = max;
    an.FrontEndTime = time(p);
  }
  event.StartDist = -1.0;
}

void TAutoAnalyzer::NextEventSearch::ShortReflection()
{
  if (sat < 2) {
    r = RangeOf(d, p + 1, p + 1 + W);
    min2 = r.min;
    max = r.max;
    int32_t q = r.iMin;
    if (q >= p + W) {
      r = RangeOf(d, p + W, p + 2 * W);
      min2 = r.min;
      max = r.max;
      q = r.iMin;
      m0 = p + W;
      p = r.iMax < q + W ? q - W : p + W - 1;
    }
    int32_t v = W;
    if (max < -1.0 && max - min2 < 3.0)
      v = 2 * (W - P) + W / 2;
    if (s > 0)
      v += P / 2;
    if (q <= p + v) {
      r = RangeOf(d, p + W, TruncHeld(2.5 * v + p + 1.0));
      min2 = r.min;
      max = r.max;
      const int32_t u = r.iMin;
      if (r.iMax > q + 1 && max - min2 > 0.5) {
        const int32_t x = u < r.iMax ? u : q;
        event.StartDist = dist(x - 1);
        event.LeadEndDist = event.EventDist = dist(x);
        event.StartLevel = event.LeadEndLevel = min2;
        event.Loss = 0.1;
        event.PeakLevel = max;
        event.EndDist = dist(r.iMax);
        event.Kind = 'S';
        p = r.iMax;
      }
      m0 = u;
    }
  }
}

void TAutoAnalyzer::NextEventSearch::BottomAfterPeak()
{
  if (iMinFirst == p) {
    r = RangeOf(d, m0 + W, m0 + 2 * W + 10);
    min2 = r.min;
    max = r.max;
    iMin = r.iMin;
    p = r.iMax;
  }
  if (min2 < floor && sat >= 2) {
    const int32_t a = FindLevelBelowBackward(d, iMin + 2 * (sat - 1) * P, static_cast<float>(floor), 0);
    r = RangeOf(d, a + 1, a + 1 + W + 10);
    r = RangeOf(d, r.iMax, r.iMax + W + 10);
    min2 = r.min;
    max = r.max;
    iMin = r.iMin;
    p = r.iMax;
  }
  min2 = std::max(min2, floor);
}

bool TAutoAnalyzer::NextEventSearch::FallEnd()
{
  // Halfway between the peak and the bottom raised by the fibre's loss.
  y = (time(iMin - p) * an.FibreAttenuation / gi * SorDistance::KmPerTimeUnit + an.PolarLevel + min2 + max) * 0.5;
  f = an.FindLevelBelow(p + 1, static_cast<float>(y), 1, 0);
  end = 0;
  t = p;
  h = p;
  nFall = 0;
  for (;;) {
    nFall = TruncHeld(std::min(std::ceil((max - min2 + 0.5) / k), static_cast<double>(n)));
    end = TruncHeld((f + 10 + nFall) + 0.1 * P);
    const double old = min2;
    r = RangeOf(d, p, end);
    min2 = std::max<double>(r.min, floor);
    max = r.max;
    t = r.iMin;
    h = r.iMax;
    if (!(t == end - 1 && old - min2 >= k) || end >= n)
      break;
  }
  if (f - p > 1)
    f = an.FindLevelBelow(p, static_cast<float>(max - 0.1), 1, 0);
  if (end >= n)
    return false;
  if (f <= t)
    f = t == end - 1 ? end : FindLevelAboveBackward(d, t, static_cast<float>(min2 + 0.1)) + 1;
  if (L(f) > L(f + 1))
    ++f;
  if (f < W + s)
    f = W + s;

  return true;
}

void TAutoAnalyzer::NextEventSearch::RiseAfterFall()
{
  if (event.StartDist < 0) {
    const int32_t a0 = std::max(h, t);
    r = RangeOf(d, a0, a0 + (t - b) + nFall);
    const double top = r.max;
    const int32_t q = r.iMin;
    const int32_t rr = r.iMax;
    int32_t rise = rr - t;
    int32_t third = rise / 3;
    double height = top - min2;
    double lv = min2;
    if (q - rr >= P) {
      const double refHeight = HeightFromReflectanceAt(d, 0, an.Thresholds.THRef);
      int32_t a = FindLevelBelowBackward(d, rr, static_cast<float>(height * 0.05 + an.Thresholds.THLoss + min2), 0) - 1;
      if (a > t) {
        rise = rr - a;
        third = rise / 3;
        lv = L(a);
        height = top - lv;
      } else {
        a = t;
      }
      bool ok = height > refHeight * 0.5 && height > an.Thresholds.THLoss;
      // An unsaturated rise must be steeper at its foot than a straight line.
      if (ok && top < -0.1 && third != 0 && rise != 0)
        ok = lv + height * third / rise < L(a + third);
      if (ok) {
        event.PeakLevel = top;
        const Range before = RangeOf(d, p, t);
        int32_t z = before.iMin;
        const int32_t g = an.FindLevelBelow(before.iMax, static_cast<float>(L(z) + an.Thresholds.THLoss), 1, 0);
        if (g < z)
          z = g;
        event.StartDist = dist(z);
        event.LeadEndDist = event.EventDist = dist(a);
        event.StartLevel = event.LeadEndLevel = lv;
        event.Loss = 0;
        f = q;
      }
    }
  }
}

int32_t TAutoAnalyzer::NextEventSearch::NextFallStart()
{
  // The next start: where the level begins to fall for good.
  const int32_t m = P / 5 + 1;
  for (; f < n - 2; ++f) {
    if (!(L(f) > L(f + 1)))
      continue;
    int32_t j = m;
    for (int32_t c = 1; c < m; ++c)
      if (L(f + c + 1) > L(f)) {
        j = c;
        break;
      }
    const int32_t g = f + j + 1;
    double s1 = 0, s2 = 0;
    for (int32_t c = 0; c < m; ++c) {
      s1 += L(f + c);
      s2 += L(g + c);
    }
    if (L(f) > L(g) && s1 > s2)
      return f;
  }
  return f;
}

TSorData* TAutoAnalyzer::BuildModelTrace() const
{
  if (Trace == nullptr || Events.Count() == 0)
    return nullptr;
  auto* copy = new TSorData();
  copy->Assign(Trace);
  TSorBlockDataPoints& dp = *copy->DataPoints;
  dp.SetLevel(0, FrontPeakLevel);
  dp.SetLevel(TruncHeld(copy->TimeToPoint(std::max(copy->PointToTime(0), 0.0))), FrontPeakLevel);
  const int32_t count = GetPointCount(*copy);
  const double floor = FloorLevel;
  for (int32_t k = 0; k < Events.Count(); ++k) {
    TAutoEvent e = *Events.At(k);
    const auto point = [&](double km) { return TruncHeld(copy->TimeToPoint(DistanceToTimeNoOffset(*copy, km)) + 0.5); };
    const int32_t i0 = point(e.StartDist);
    int32_t i1 = point(e.EventDist);
    double sl = LeadInSlope(e);
    if (e.LeadEndLevel < floor - 0.7 && e.StartLevel > floor - 0.7 && e.PeakLevel < floor && sl != 0) {
      e.EventDist -= (floor - e.LeadEndLevel) / sl;
      RefitLeadIn(*Trace, e);
      sl = LeadInSlope(e);
    }
    i1 = std::min(i1, count - 2);
    for (int32_t p = std::max(i0, 0); p <= i1; ++p)
      dp.SetLevel(p, e.StartLevel - (PointToDistanceNoOffset(*copy, p) - e.StartDist) * sl);
    if (i1 + 1 >= 0)
      dp.SetLevel(i1 + 1, e.PeakLevel);
  }
  return copy;
}
