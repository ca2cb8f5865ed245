// TSorFilter: the shape measures that the event search asks about its
// candidates, on the linear points x and the levels of the bound trace.
#include <algorithm>
#include <cmath>

#include "analysis/ArrayStatistics.h"
#include "analysis/EdgeSearch.h"
#include "analysis/LevelSearches.h"
#include "analysis/LevelStatistics.h"
#include "analysis/LevelSteps.h"
#include "analysis/TSorFilter.h"
#include "analysis/TraceAccess.h"
#include "sor/SorDistance.h"

namespace {

// Whole doublings of h over the noise; taken only when h > noise.
int32_t OrderOver(float h, float noise)
{
  // A hostile trace's noise (zero, negative, infinite) or infinite height
  // gives no order.
  const double ratio = static_cast<double>(h) / noise;
  // The negated comparison also catches a NaN noise, which a plain noise <= 0 would let through.
  if (!(noise > 0) || !std::isfinite(ratio))
    return 0;
  // Adding 1 before the logarithm keeps an accepted height from getting order 0: just over the
  // noise gives 1, and 4 times the noise gives log2(5) = 2.32, so 2.
  return TruncHeld(std::log10(ratio + 1) / std::log10(2.0));
}

int32_t Near(double v) { return TruncHeld(v + 0.5); }

// Bounded forms of the array statistics: the linear points are read only
// inside [0, count).
struct LinearView {
  SorLinearPointsView x;
  int32_t count;

  // A window that starts before point 0 is cut, not shifted: start -2 with n 5 averages points 0
  // to 2.
  float Mean(int32_t start, int32_t n) const
  {
    if (x.empty())
      return 0;
    if (start < 0) {
      n += start;
      start = 0;
    }
    return MeanOfRange(x, start, std::min(n, count - start));
  }
  // Both ends are clamped and a reversed range shrinks to one point. The view must hold at least
  // one point, because std::clamp needs count - 1 not to be below 0.
  int32_t MaxIndex(int32_t first, int32_t last, float& v, int32_t mode) const
  {
    first = std::clamp(first, 0, count - 1);
    last = std::clamp(last, first, count - 1);
    return FindMaxIndex(x, first, last, v, mode);
  }
  // Here end is exclusive. An empty range gives mean 0 and returns the clamped start, so callers
  // still receive a position.
  int32_t BestWindow(int32_t start, int32_t end, int32_t n, float s, float& mean) const
  {
    start = std::max(start, 0);
    end = std::min(end, count);
    if (end <= start) {
      mean = 0;
      return start;
    }
    return BestWeightedWindow(x, start, end, mean, n, s);
  }
};

}  // namespace

// Shortens a running window that keeps its right edge, end (exclusive), and moves its left edge.
// On entry sum must hold the oldCount points before end; the return value is the new count for the
// caller to keep.
int32_t TSorFilter::ShrinkWindowSum(int32_t end, int32_t oldCount, int32_t newCount, float& sum) const
{
  // Takes the way that touches fewer points: from 10 to 7 it subtracts 3 points, from 10 to 4 it
  // adds up the 4 that remain.
  if (oldCount < 2 * newCount) {
    for (int32_t i = end - oldCount; i < end - newCount; ++i)
      sum -= X(i);
  } else {
    sum = 0;
    for (int32_t i = end - newCount; i < end; ++i)
      sum += X(i);
  }
  return newCount;
}

// Compares the level at index with the level behind it and returns the drop as a negative order,
// or 0 when the drop does not exceed the noise or too few points follow.
int32_t TSorFilter::DropOrder(int32_t index, int32_t count, int32_t before, int32_t after, float noise) const
{
  if (count - index <= 4)
    return 0;
  const LinearView v{Linear, Linear.size()};
  const bool narrow = before + after < 6;
  const float a = narrow ? X(index) : (X(index) + X(index - 1)) / 2;
  float b = 0;
  // A level under 4 times the noise is compared with a mean of the points directly behind it,
  // since single points would mostly show noise. A stronger one skips the first after points, so
  // that the fall itself is not sampled.
  if (a < 4 * noise)
    b = v.Mean(index + 1, narrow ? 2 : 4);
  else
    b = after < 2 ? X(index + after + 1) : (X(index + after + 1) + X(index + after + 2)) / 2;
  const float h = a - b;
  if (h <= noise)
    return 0;
  return -OrderOver(h, noise);
}

// Looks for evenly spaced peaks by locating three crests, r, e and g, with the troughs between
// them, deriving a period p, and testing spacing, heights and phase. Returns 0 when there is too
// little room or the spacing does not fit, start when a shape test fails, and otherwise the point
// where the pattern stops.
int32_t TSorFilter::FindPeriodicPattern(int32_t start, int32_t end, float width, int32_t margin, float threshold) const
{
  if (Linear.empty() || Trace == nullptr)
    return 0;
  if (end - start < 4 * (width + margin))
    return 0;
  const LinearView lv{Linear, Linear.size()};
  const int32_t w = TruncHeld(std::ceil(width));
  // Last point of the run of strictly falling values from j.
  const auto descend = [&](int32_t j) {
    while (j + 1 < end && X(j + 1) < X(j))
      ++j;
    return j;
  };
  float vr = 0, unused = 0;
  const int32_t r = lv.MaxIndex(start, TruncHeld(start + margin + width), vr, 0);
  const int32_t j1 = descend(r);
  const int32_t d = j1 - r;
  // d is the way from crest to trough, about half a period, so 4 * d asks for about two more
  // periods before end.
  if (4 * d + r > end)
    return 0;
  const int32_t e = lv.MaxIndex(j1, TruncHeld(1.5 * d + j1 + 1), unused, 0);
  // Starting half of d beyond the crest keeps a small dent at its top from ending the strict
  // descent at once.
  const int32_t j2 = descend(TruncHeld(0.5 * d + e));
  if (3 * d + j2 > end)
    return 0;
  const int32_t g = lv.MaxIndex(j2, TruncHeld(0.6666667 * (e - r) + j2 + 1), unused, 0);
  const int32_t j3 = descend(g);
  double p = 0.5 * (g - r);
  const int32_t o = lv.MaxIndex(j3, TruncHeld(j3 + p), unused, 0);
  // A fourth crest within 2 points of its predicted place refines the period over three spacings.
  // With r = 100 and g = 140, p is 20; a crest at 161 lies within 158 to 162 and makes p 61 / 3 =
  // 20.33.
  if (g + p - 2 <= o && o <= g + p + 2)
    p = (o - r) / 3.0;
  if (end < TruncHeld(4 * p + r))
    return 0;
  // Crests are read at whole periods from r and troughs at half periods, so these values test the
  // period as well as the heights.
  const float s1 = X(Near(r + p));
  const float s2 = X(Near(r + 2 * p));
  const float m0 = X(Near(r + 0.5 * p));
  const float m1 = X(Near(r + 1.5 * p));
  const float m2 = X(Near(r + 2.5 * p));
  if (p <= 3)
    return 0;
  if (s2 - (m1 + m2) / 2 < threshold)
    return start;

  // Spacing of the falling edges in dB.
  const TSorData& t = *Trace;
  const auto L = [&](int32_t i) { return LevelAtPointF(t, i); };
  const int32_t c0 = FindLevelBelowForward(t, r, (L(r) + L(j1)) / 2);
  const int32_t c1 = FindLevelBelowForward(t, e, (L(e) + L(j2)) / 2);
  const int32_t c2 = FindLevelBelowForward(t, g, (L(g) + L(j3)) / 2);
  const int32_t sp1 = c1 - c0, sp2 = c2 - c1;
  // The second spacing must lie between 5/6 and 4/3 of the first: for sp1 = 30, sp2 may run from
  // 25 to 40.
  if (3 * sp2 > 4 * sp1 || 5 * sp1 > 6 * sp2)
    return 0;

  const float ha = vr - m0, hb = s1 - m0, hc = s2 - m2;
  // The first peak must reach half the height of the second. The next test keeps the third between
  // a tenth and one and a half times the first.
  if (2 * ha < hb)
    return start;
  if (1.5f * ha < hc || ha > 10 * hc)
    return start;
  // Peaks too broad for a ripple of this period.
  if (p > 4 * width && vr - X(r + w / 2) > ha / 2 && s1 - X(e - w) > hb / 2)
    return start;

  // Fourier test over three periods.
  const double step = 6.283 / p;
  double phase = 0, c = 0, s = 0, plain = 0;
  // Phase 0 sits on the crest r, so a ripple with this period and phase gathers in the cosine sum
  // and leaves the sine sum near zero.
  for (int32_t m = r; m < Near(3 * p + r); ++m, phase += step) {
    c += X(m) * std::cos(phase);
    s += X(m) * std::sin(phase);
    plain += X(m);
  }
  if (std::fabs(plain) > 1) {
    c /= std::fabs(plain);
    s /= std::fabs(plain);
  }
  // Demands a positive cosine part at least 2.5 times the sine part, which means a phase within
  // about 22 degrees of the crest.
  if (c < 2.5 * std::fabs(s))
    return start;

  int32_t n = 1;
  for (;; ++n) {
    const int32_t i1 = Near(n * p + r);
    const int32_t i2 = Near((n + 1) * p + r);
    if (i2 >= end)
      break;
    // Follows the ripple on while the loss from one crest to the next stays below about twice the
    // next crest's height over the trough between them. Crests 10 and 8 with a trough of 6 pass,
    // since 2 < 4.
    if (!(X(i1) - X(i2) < 2 * X(i2) - X(Near(i2 - p / 2)) - X(Near(i1 + p / 2))))
      break;
  }
  // n is the last crest accepted, and the pattern ends a quarter period after it: r = 100, p = 20
  // and n = 5 give 205.
  return TruncHeld((n + 0.25) * p + r);
}

// Returns the point where the fall passes half way between its top and bottom levels, and moves
// candidate.End to the foot of the fall. slope is written on one path alone, so the caller must
// give it a value beforehand.
int32_t TSorFilter::RefineFall(TSorData* trace, FilterCandidate& candidate, int32_t from, float& slope) const
{
  const TSorData* tp = Target(trace);
  if (tp == nullptr)
    return from;
  const TSorData& t = *tp;
  const int32_t n = GetPointCount(t);
  const auto L = [&](int32_t i) { return LevelAtPointF(t, i); };
  const int32_t p = candidate.Event;
  const float lp = L(p);
  // FallOrder is negative for a fall, so it is negated before the larger of the two orders is
  // taken.
  const int32_t h = std::max(candidate.RiseOrder, -candidate.FallOrder);

  int32_t g = from;
  if (h >= 15) {
    // Where a strong reflection's fall meets the expected backscatter.
    const double gi = t.FixedParameters->GetGroupIndex();
    // A group index that is not positive gives distance 0 instead of a division by zero; the
    // expected level then rests on begLevel alone.
    const double km = gi > 0 ? t.FixedParameters->PointToTime(p) * SorDistance::KmPerTimeUnit / gi : 0.0;
    float level = static_cast<float>(-t.ZRVParameters->begLevel * 0.01 - TypicalAttenuation(t) * km);
    if (L(candidate.Start - 1) > level)
      level = L(candidate.Start - 1);
    // The walk goes at most as far beyond from as from lies beyond p: p = 1000 and from = 1040
    // stop it by 1080.
    while (L(g) > level && g + 1 < n && g < 2 * from - p)
      ++g;
  }
  const int32_t q0 = FindEdgeBackward(t, g, p, 0.01);
  const float lq = L(q0);
  int32_t q = q0;
  float a = 0, b = 0;
  const int32_t ia = FindMaxLevelIndex(t, p, q0, a, 0);
  if (a > L(candidate.Reference))
    q = ia;
  const int32_t ib = FindMinLevelIndex(t, p, q, b);
  int32_t bottom = ib;
  // Moves to the last point of a flat bottom. A changed bottom also sends the code into the branch
  // below, which looks for the top again behind it.
  while (bottom + 1 < n && L(bottom) == L(bottom + 1))
    ++bottom;

  int32_t dp = p;
  if ((b < lq - 0.2f && h >= 10) || bottom != ib) {
    // With no positive linear value at the bottom, the search restarts from the point half way
    // between the level at q and the lowest level of the trace.
    if (X(bottom) <= 0 && X(q) > 0)
      bottom = FindLevelBelowBackward(t, q, static_cast<float>((L(q) + t.LowestLevel) / 2), 0);
    dp = FindMaxLevelIndex(t, bottom + 1, q, a, 0);
    bottom = FindMinLevelIndex(t, dp, q, b);
  } else {
    a = lp;
  }
  const int32_t result = FindLevelBelowForward(t, dp, (a + b) / 2);
  // The level at which nine tenths of the fall are done: a top of -20 and a bottom of -30 give
  // -29.
  const float hl = 0.9f * L(bottom) + 0.1f * L(dp);
  const int32_t j = FindLevelBelowForward(t, dp + 2, hl);
  if (bottom < dp) {
    slope = (a - hl) / static_cast<float>(j - dp);
    candidate.End = std::max(j, result);
  } else {
    // Doubles the way from the top to the 90 percent point, but stops at the bottom and never
    // precedes result: dp = 100 and j = 110 give at most 120.
    candidate.End = std::max(std::min(2 * j - dp, bottom), result);
  }
  return result;
}

// Measures the height of a reflection that starts near index, against the levels before and behind
// it, and returns its order over the noise or -1 when none stands out. end stays 0 unless a clear
// fall is found at the bottom of the method.
int32_t TSorFilter::MeasureReflection(int32_t index, int32_t count, int32_t pulse, int32_t lead, int32_t tail,
                                      float noise, int32_t& end) const
{
  end = 0;
  const LinearView lv{Linear, Linear.size()};
  float s = index < 1 ? X(index) : (X(index) + X(index - 1)) / 2;
  int32_t e = pulse / 10;
  lead = std::max(lead, 1);
  const int32_t f = index + lead + e + 1;

  float v = 0;
  int32_t i = lv.MaxIndex(index, f, v, 1);
  int32_t j = f;
  // If the signal still rises at the edge of the search range, the top is followed for up to a
  // third of a pulse. i moves along with j, so the two are equal only when the maximum was at that
  // edge.
  while (X(j + 1) > X(j) && j < pulse / 3 + f && j + 1 < Linear.size()) {
    ++j;
    ++i;
  }
  count -= 2;
  int32_t t = 0;
  if (i == j && pulse > 2) {
    // A flat top.
    while (j + t + 1 < count && X(j + t + 1) == X(j))
      ++t;
    i = j + t;
  }
  if (noise * 3 > s && index > 5)
    s = std::min(s, lv.Mean(index - 4, 4));

  // k climbs to the half height of the rise, and for weak peaks h steps back to its foot. The
  // pulse is laid out from these two points.
  int32_t k = index;
  while (X(k + 1) < (v + s) / 2 && X(k + 1) > X(k) && k < index + pulse && k < count)
    ++k;
  int32_t h = index;
  if (noise * 10 > v)
    while (h > 0 && X(h - 1) < X(h))
      --h;

  // The first point taken as behind the reflection: one pulse after k, plus the length of the rise
  // once more. With h = 100, k = 102 and pulse = 20 it is 125.
  const int32_t q = pulse + 2 * k - h + 1;
  if (q + tail >= count)
    return -1;
  float base = (X(q) + X(q + 1)) / 2;
  if (noise / 2 + base > v && noise * 10 > v)
    return -1;

  float dmid = (s + base) / 2;
  float plateau = 0;
  if (pulse < 8) {
    plateau = lv.Mean(k, pulse);
  } else {
    e = pulse / 10;
    if (pulse > 20 && q + e < count) {
      if (pulse > 100)
        e = pulse / 20;
      v = lv.Mean(i - 1, e);
      base = lv.Mean(q, e);
      if (k < e) {
        s = lv.Mean(0, e);
        const float h2 = lv.Mean(q + e, e);
        // Where too few points lie before the rise, the slope behind the reflection is extended
        // back to k as an upper limit for the level before it.
        if (h2 < s && h2 < base && e > 0)
          s = std::min(s, base + (base - h2) / static_cast<float>(e) * static_cast<float>(q - k));
      } else {
        const int32_t gw = std::min(k, pulse > 100 ? pulse / 3 : pulse / 2);
        s = lv.Mean(h - gw, gw);
      }
      dmid = (s + base) / 2;
    }
    plateau = lv.Mean(k + e, pulse - 2 * e);
  }
  if (plateau < noise)
    return -1;
  const float hh = v - s;
  const float kk = plateau - std::min(s, dmid);
  float lm = std::min(hh, kk);
  // The smaller of peak and plateau height counts, so a lone noisy point cannot raise the order. A
  // peak over twice the plateau is accepted if the plateau itself exceeds the noise.
  if (hh > 2 * kk && kk > noise)
    lm = hh;
  int32_t result = lm <= noise ? -1 : OrderOver(lm, noise);

  if (s > base || tail + q + pulse >= count)
    return result;

  // Where the fall ends.
  int32_t l = noise * 10 > v ? h : k;
  while (X(l + 1) > X(l) && l + 1 < pulse + k + lead)
    ++l;
  int32_t m = l;
  // The negated comparison lets the walk cross equal points, and its reach grows with the order
  // found so far.
  while (!(X(m + 1) > X(m)) && m < count && m + 1 < pulse + l + tail * result)
    ++m;
  if (pulse > 10 && m < q) {
    float unused = 0;
    int32_t z = lv.MaxIndex(q - pulse / 2, q, unused, 1);
    while (X(z - 1) <= X(z) && X(z) > X(m) + noise && z > m)
      --z;
    if (z - k - 1 > 1 && lv.Mean(k + 1, z - k - 1) < s)
      return -1;
    m = z;
  }
  const float pk = X(l) - std::min(s, std::max((X(m) + X(m + 1)) / 2, 0.0f));
  result = pk <= noise ? -1 : OrderOver(pk, noise);
  // A flat top close to the highest level hides the true height, so the order is raised by its
  // length: t = 30 with pulse = 20 adds (30 + 10) / 20 + 1 = 3.
  if (t > 0 && pulse > 0 && Trace != nullptr &&
      (LevelAtPointF(*Trace, l) > Trace->HighestLevel - 0.15 || (Trace->ZRVParameters->ZERO == 0 && t > 1)))
    result += (t + pulse / 2) / pulse + 1;
  if (X(l) - X(m) >= noise && m - l > lead + tail + 1 && m - k >= 2)
    end = m;
  return result;
}

// Returns 1 when the later candidate is at least as strong as the earlier one and the levels
// around both pass one of the tests below, otherwise 0.
int32_t TSorFilter::CompareCandidates(TSorData* trace, const FilterCandidate& candidate,
                                      const FilterCandidate& earlier) const
{
  const int32_t hc = std::max(candidate.RiseOrder, -candidate.FallOrder);
  const int32_t he = std::max(earlier.RiseOrder, -earlier.FallOrder);
  if (hc < he || he == 0)
    return 0;
  const TSorData* t = Target(trace);
  if (t == nullptr)
    return 0;
  const float pc = X(candidate.Start - 1);
  const float pe = std::min(X(earlier.Start - 2), X(earlier.Start - 1));
  const double floor = t->ZRVParameters->LinearValue(GetNoiseFloor(*t->FixedParameters), false);
  if (pc < pe)
    return 1;
  float f = 100;
  if (candidate.KindLetter() == 'R')
    f = pc > X(candidate.End) ? 30.0f : 10.0f;
  const float top = std::max(pc, X(candidate.End));
  if (pe <= floor)
    return 1;
  // The level at the candidate is held against the linear loss across the earlier event, scaled by
  // f: a loss of 0.1 with f = 10 asks for a level of about 1.
  return top >= (pe - X(earlier.End - 1)) * f ? 1 : 0;
}

// Scans from the noise back towards start for the fall that ends the trace, then refines its
// position. The failure codes are -4 for unusable input or too short a range, -1 for a start less
// than 1.5 above the noise, and -2 or -3 when the scan reaches the start without a fall.
int32_t TSorFilter::FindTraceEnd(TSorData* trace, int32_t start, int32_t end, int32_t window, const int16_t* widths,
                                 float noise) const
{
  const TSorData* tp = Target(trace);
  // A window below one point (a negative pulse width) would walk the scan
  // below away from the start for ever.
  if (tp == nullptr || widths == nullptr || window < 1)
    return -4;
  const TSorData& t = *tp;
  const TSorBlockZRVParameters& z = *t.ZRVParameters;
  const LinearView lv{Linear, Linear.size()};
  const int32_t np = GetPointCount(t);
  const auto L = [&](int32_t i) { return LevelAtPointF(t, i); };
  // The window array has one entry per point.
  const auto W = [&](int32_t i) -> int32_t { return np > 0 ? widths[std::clamp(i, 0, np - 1)] : 0; };
  const float u = static_cast<float>(GetNoiseFloor(*t.FixedParameters));
  const float v = static_cast<float>(TypicalAttenuation(t) *
                                     (PointToDistanceNoOffset(t, start + 1) - PointToDistanceNoOffset(t, start)));
  const int32_t b = window;

  if (end - start < 3 * (W(start) + b))
    return -4;
  const float y = W(start) > 0 ? u - 5 * std::log10(static_cast<float>(W(start))) : u;

  // The top of the noise.
  const int32_t w0 = std::max(FindLevelAboveBackward(t, end - 1, u) + 1, 2 * end / 3);
  float q = 0, qmin = 0;
  int32_t B = FindMaxLevelIndex(t, w0, end, q, 0);
  FindMinLevelIndex(t, w0, end, qmin);
  // q is the working top of the noise: raised to the mirror of the minimum if that is higher, and
  // capped at the noise floor u.
  q = std::min(std::max(q, z.MirrorBelowMax(qmin)), u);
  float lin = z.LinearValue(q, false);

  const float gap = L(start) - q;
  if (gap < 1.5f)
    return -1;
  int32_t cls = 0;
  if (gap > 3) {
    cls = 1;
    const int32_t i2 = start + b + (end - start) / 200 + W(start + b);
    const int32_t I = b / 3 + W(i2) / 4 + 1;
    if (I + i2 + 2 < end) {
      const int32_t m = gap < 7.5f ? 1 : 0;
      const double dm = MeanLevelOfPoints(t, start, I, m) - MeanLevelOfPoints(t, i2, I, m);
      const double along = (i2 - start) * static_cast<double>(v);
      // Class 2 means the loss after start fits plain attenuation: for an expected 0.3 the
      // measured loss must lie between 0.2 and 0.45.
      if (along * 2 / 3 < dm && dm < along * 1.5)
        cls = 2;
    }
  }

  // Scan towards the start for the last fall out of the noise.
  float K = q + 0.75f;
  int32_t first = 0;
  bool firstPass = true;
  int32_t O = 0, pos = 0;
  for (;;) {
    int32_t l = FindLevelAboveBackward(t, B - 1, K);
    if (firstPass && l < 0.8 * end) {
      const int32_t M = FindMaxLevelIndex(t, l + W(l), end, q, 0);
      lv.BestWindow(M - W(l), M + W(l), W(l), 0, lin);
    }
    firstPass = false;
    const int32_t wl = W(l);
    const float before = wl > 0 ? lv.Mean(l - wl, wl) : 0.0f;
    const float after = wl > 0 ? lv.Mean(l + wl, wl) : 0.0f;
    if (L(l) < q + 1 && before - after < 1.4f * lin) {
      const int32_t back = FindLevelAboveBackward(t, l - wl, K);
      if (back < l - wl)
        l = back;
    }
    int32_t M = l - b - W(l);
    // On reaching the start, class 2 settles for an edge before the first candidate, and class 1
    // rescans from that candidate as class 0. A second arrival therefore returns -2, which keeps
    // the restart from repeating.
    if (M < start) {
      if (cls == 0)
        return -2;
      if (cls == 2)
        return FindEdgeBackward(t, first, start, 0.001);
      l = first + 1;
      M = l - b - W(l);
      cls = 0;
      K = q + 0.75f;
    }
    float top = 0;
    int32_t f = 0;
    do {
      f = FindMaxLevelIndex(t, M, l, top, 1);
      M = f - W(f) - b / 2;
    } while (M > start && L(M) > top + 0.5f);

    const int32_t N = std::min(f + b + W(M), end);
    // B mirrors N about f, so the next pass begins on the start side of the maximum just examined.
    B = 2 * f - N;
    if (top > q + 1.5f && L(B) + L(N) < 2 * L(f) + 0.3f) {
      O = b / 3 + W(M) / 4 + 1;
      float drop = FindLargestDrop(t, f, N, O, pos, 5.0f * O / static_cast<float>(W(M) + O));
      if (L(O + pos) > q && W(B) / 4 > 1) {
        O = b / 3 + 1;
        drop = FindLargestDrop(t, f, N, O, pos, 5.0f);
      }
      if (drop > 0.5f && L(f) - L(N) > 1.5f)
        break;
    }
    // The threshold rises on each failed pass, so a bump already examined does not stop the scan
    // again. q follows only while top stays below y, the floor lowered for averaging.
    K += 0.3f;
    if (top + 0.3f > K) {
      K = top + 0.3f;
      if (q < top && top < y)
        q = top;
    }
    if (B <= start + b)
      return -3;
    if (first == 0)
      first = f;
  }

  int32_t r = O + pos - b;
  if (b < O)
    r -= O > 2 * b ? W(pos - b) / 2 : W(pos - b) / 4;
  if (O < 3)
    return r;
  const int32_t n = std::max(W(r) > O && L(r) > q + 3 ? O : W(r), 1);
  float mean = 0;
  int32_t s = lv.BestWindow(r - O - 2, r + b / 10, n, v, mean);
  s = s + n - 1;
  const float m2 = static_cast<float>(
      2.2 / TSorBlockZRVParameters::DbToPower(L(r) - q) * std::sqrt(static_cast<double>(W(end - 1)) / n) + noise);
  // The level at s is compared with r's level carried back along the typical attenuation. A clear
  // excess means the fall lies between them, and its foot is sought near s.
  if (L(s) - (L(r) + static_cast<float>(r - s) * v) >= 1.2f * m2) {
    float low = 0;
    const int32_t o = FindMinLevelIndex(t, O >= 11 ? s - 10 : s - O, s, low);
    return L(o + 1) - L(o) > noise / 2 - v ? o + 1 : o;
  }
  const int32_t P = lv.BestWindow(std::min(r - 2 * n, s), r + b / 10, n, 2 * v, mean);
  const int32_t Q = FindEdgeBackward(t, n + P - 1, n + P - 3, m2);
  const int32_t S = FindLevelBelowForward(t, Q, L(Q) - (noise > 0.3f ? 0.75f : 0.2f));
  // The drop from Q to S without the share that attenuation explains.
  const float wd = L(Q) - L(S) - static_cast<float>(S - Q) * v;
  if (wd <= noise)
    return S;
  const int32_t e = TruncHeld((1 - TSorBlockZRVParameters::DbToPower(-wd)) * b);
  if (W(Q) < 5 || X(Q) <= 0 || X(S) <= 0)
    return S - e;
  // Moves the end back by the averaging width plus the window share of the drop, limited by the
  // linear ratio: X(S) / X(Q) = 0.25 and b = 40 allow at most 30 points. The check above keeps the
  // divisor positive.
  return S - std::min(W(Q) + e, TruncHeld((1 - X(S) / X(Q)) * b));
}
