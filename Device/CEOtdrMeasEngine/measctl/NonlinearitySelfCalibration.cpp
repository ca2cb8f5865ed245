/*
 * Derives a compression coefficient for trace a by comparing it with its reference b, then applies
 * it to a. SelfCalibrateNonlinearity runs two estimates over different level ranges; each one
 * looks for a high and a low plateau by sliding a band down a's levels and measuring the longest
 * run inside it, then solves for the coefficient that makes both plateaus agree with b. The point
 * counts of the plateaus become weights, and a search that fails ends as weight zero. The traces
 * stay untouched until the combined weight passes the last test, where b's gain and scale change
 * before a is corrected.
 */
#include "NonlinearitySelfCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "AcqNumbers.h"
#include "GainStepJoin.h"
#include "NonlinearityCorrection.h"

namespace {

using acqnum::Trunc32;
using acqnum::TruncU32;

// A sample by global index; 0 beyond the record.
uint32_t SampleAt(const TAcqTrace& t, int32_t index)
{
  if (index < 0)
    return 0;
  for (const TAcqSegment* s : {&t.segFirst, &t.segMain, &t.segLast}) {
    if (index < s->count)
      return s->samples ? s->samples[static_cast<size_t>(index)] : 0;
    // The index becomes relative to the next segment: with 10 points in the first, index 15 is
    // point 5 of the main one.
    index -= s->count;
  }
  return 0;
}

// Widened so that the difference of two samples can go negative instead of wrapping.
int64_t Signed(uint32_t v) { return static_cast<int64_t>(v); }

// The two plateau searches and the estimate between them.
struct Estimate {
  double k = 0.0;
  int32_t high = 0;
  int32_t low = 0;
  double gain = -1.0;
};

Estimate EstimatePair(const TAcqTrace& a, const TAcqTrace& b, double hi1, double lo1, double d1, double hi2, double lo2,
                      double d2)
{
  Estimate e;
  const double p1 = FindPlateauLevel(a, b, hi1, lo1, d1);
  const double p2 = FindPlateauLevel(a, b, hi2, lo2, d2);
  // A search without a plateau answers -1.0; the counts then stay 0 and WeightOf gives the pair no
  // say.
  if (p1 > 0.0 && p2 > 0.0)
    e.k = EstimateNonlinearity(a, b, p1, p2, e.high, e.low, e.gain);
  return e;
}

// Weight of an estimate from its two band counts.
double WeightOf(const Estimate& e)
{
  if (static_cast<int64_t>(e.high) * e.low <= 0)
    return 0.0;
  const double h = e.high, l = e.low;
  // The smaller count dominates: 100 and 100 points give 5, but 10000 and 25 give only about 4.8.
  return std::sqrt(h * l) / (std::sqrt(l) + std::sqrt(h));
}

}  // namespace

int32_t LongestBandRun(const TAcqTrace& a, const TAcqTrace& b, double hi, double lo, int32_t& length)
{
  length = 0;
  if (!a.levels)
    return 0;
  const double y = static_cast<double>(a.fullScale) - static_cast<double>(a.zeroLevel);
  // Hysteresis of 5 % of the band width. For 0.90 to 0.93 a run must begin within 0.9015 to 0.9285
  // but goes on within 0.8985 to 0.9315, so noise at an edge does not split it.
  const double e = 0.05 * (hi - lo);
  const uint32_t outerLo = TruncU32((lo - e) * y), outerHi = TruncU32((hi + e) * y);
  const uint32_t entryLo = TruncU32((lo + e) * y), entryHi = TruncU32((hi - e) * y);
  int32_t best = 0, bestStart = 0;
  int32_t run = 0, runStart = 0;
  const int32_t total = a.TotalCount();
  for (int32_t i = 1; i < total; ++i) {
    // Negative levels and indexes without a level lie outside every band.
    const float level = i < a.levelCount ? a.levels[static_cast<size_t>(i)] : -1.0f;
    const bool inOuter =
        level >= 0.0f && TruncU32(level) >= outerLo && TruncU32(level) <= outerHi && SampleAt(b, i) != 0;
    if (inOuter) {
      if (run > 0) {
        ++run;
      } else if (TruncU32(level) >= entryLo && TruncU32(level) <= entryHi) {
        run = 1;
        runStart = i;
      }
      continue;
    }
    // The strict comparison keeps the earliest of equally long runs.
    if (run > best) {
      best = run;
      bestStart = runStart;
    }
    run = 0;
  }
  // A run still open at the end does not count.
  length = best;
  return bestStart;
}

double FindPlateauLevel(const TAcqTrace& a, const TAcqTrace& b, double hi, double lo, double d)
{
  // Number of half-overlapping bands: 0.93 down to 0.71 with d = 0.03 gives 14, the first two
  // being 0.93 to 0.90 and 0.915 to 0.885.
  const int32_t m = std::min(50, Trunc32(2.0 * (hi - lo) / d));
  if (m < 1)
    return -1.0;
  std::vector<int32_t> runs(static_cast<size_t>(m), 0);
  int32_t longest = 0, jm = 0;
  for (int32_t j = 0; j < m; ++j) {
    const double level = hi - j * d / 2.0;
    LongestBandRun(a, b, level, level - d, runs[static_cast<size_t>(j)]);
    if (runs[static_cast<size_t>(j)] > longest) {
      longest = runs[static_cast<size_t>(j)];
      jm = j;
    }
  }
  if (longest < 3)
    return -1.0;
  const int32_t th = 2 * longest / 3;
  int32_t js = jm;
  // The highest band longer than two thirds of the longest run wins; for a longest run of 10 that
  // means at least 7. Band jm itself always qualifies, so the search cannot come up empty.
  for (int32_t j = 0; j <= jm; ++j)
    if (runs[static_cast<size_t>(j)] > th) {
      js = j;
      break;
    }
  if (js < jm && runs[static_cast<size_t>(js + 1)] > th)
    ++js;
  return hi - js * d / 2.0;
}

double CoefficientFromLevelPairs(double a, double b, double q)
{
  // Solves b (1 + k b) = q a (1 + k a) for k. With a = 1, b = 4, q = 5: x = 1.25, v = 2.75 and k =
  // 0.0909, which makes both sides 5.45.
  const double x = a / b * q;
  const double v = b - x * a;
  if (v < 1e-06)
    return 0.0;
  return (x - 1.0) / v;
}

double EstimateNonlinearity(const TAcqTrace& a, const TAcqTrace& b, double hiLevel, double loLevel, int32_t& highCount,
                            int32_t& lowCount, double& gain)
{
  highCount = 0;
  lowCount = 0;
  gain = -1.0;
  const double z = a.zeroLevel;
  const double y = static_cast<double>(a.fullScale) - z;
  const int64_t nA = Trunc32(4.5 * a.noiseRms), nB = Trunc32(4.5 * b.noiseRms);
  const float sr = static_cast<float>(a.scale / b.scale);
  const float ga = static_cast<float>(a.gain / b.gain);
  // The coefficient already in force, recovered from the factor that it gives at a's full span.
  const double k0 = (a.nonlinFactor - 1.0) / (y * a.scale);
  // The high plateau must be reached.
  const double top = a.nonlinFactor * hiLevel;
  const double peak = RelativePeak(a);
  if (peak < 0.625 * top)
    return 0.0;
  // A trace peaking between 62.5 % and 100 % of the wanted level has its bands placed under its
  // own peak instead.
  const double p = std::min(peak, top);

  if (!a.levels) {
    // On the samples: the high band only where both slopes agree.
    const double r = loLevel / hiLevel;
    const int64_t hiLo = Trunc32(z + 0.96 * p * y), hiHi = Trunc32(z + p * y);
    const int64_t loLo = Trunc32(z + 0.96 * p * r * y), loHi = Trunc32(z + p * r * y);
    double sumBHigh = 0.0, sumAHigh = 0.0, sumBLow = 0.0, sumALow = 0.0;
    const int32_t total = a.TotalCount();
    // The bounds keep i - 1 and i + 2 inside the record.
    for (int32_t i = 1; i + 1 < total - 10; ++i) {
      const int64_t s = SampleAt(a, i);
      const float levelB = static_cast<float>(Signed(SampleAt(b, i)) - Signed(b.zeroLevel));
      if (!(levelB > 0.0f))
        continue;
      const double levelA = static_cast<double>(s) - z;
      if (s >= hiLo && s <= hiHi) {
        const int64_t a0 = SampleAt(a, i - 1);
        const int64_t dA = std::min(std::llabs(a0 - SampleAt(a, i + 1)), std::llabs(a0 - SampleAt(a, i + 2)));
        const int64_t dB = std::llabs(Signed(SampleAt(b, i - 1)) - Signed(SampleAt(b, i + 1)));
        // Each slope becomes an interval widened by 4.5 times the noise, a's converted to b's
        // counts by sr. With sr = 0.1, dA = 500 and nA = 100 it is 40 to 60; a point counts when
        // b's interval overlaps it.
        const double aLow = dA > nA ? static_cast<double>(dA - nA) * sr : 0.0;
        const double aHigh = static_cast<double>(dA + nA) * sr;
        const double bLow = dB > nB ? static_cast<double>(dB - nB) : 0.0;
        const double bHigh = static_cast<double>(dB + nB);
        if (aLow <= bHigh && bLow <= aHigh) {
          ++highCount;
          sumBHigh += levelB;
          sumAHigh += levelA;
        }
      }
      if (s >= loLo && s <= loHi) {
        ++lowCount;
        sumBLow += levelB;
        sumALow += levelA;
      }
    }
    if (static_cast<int64_t>(highCount) * lowCount < 4)
      return 0.0;
    double aHi = sumAHigh / highCount * a.scale, aLo = sumALow / lowCount * a.scale;
    const double bHi = sumBHigh / highCount, bLo = sumBLow / lowCount;
    // The correction in force is taken off again.
    if (k0 > 0.0001) {
      // The positive root of k0 m m + m = level: k0 = 0.1 and level 20 give m = 10. The threshold
      // on k0 keeps the division away from zero.
      aHi = (std::sqrt(1.0 + 4.0 * k0 * aHi) - 1.0) / (2.0 * k0);
      aLo = (std::sqrt(1.0 + 4.0 * k0 * aLo) - 1.0) / (2.0 * k0);
    }
    if (bLo < 0.0001) {
      // Clearing one count is enough to make the weight of this estimate 0.
      lowCount = 0;
      return 0.0;
    }
    if (aHi < 1e-06)
      return 0.0;
    return static_cast<float>(CoefficientFromLevelPairs(aLo, aHi, bHi / bLo));
  }

  // On the levels: the longest runs of each plateau.
  int32_t r1 = 0, r2 = 0;
  const int32_t s1 = LongestBandRun(a, b, hiLevel, 0.96 * hiLevel, r1);
  const int32_t s2 = LongestBandRun(a, b, loLevel, 0.96 * loLevel, r2);
  if (r1 < 2 || r2 < 2)
    return 0.0;
  const double aHi = MeanLevel(a, s1, s1 + r1) * a.scale;
  const double aLo = MeanLevel(a, s2, s2 + r2) * a.scale;
  const int32_t st = a.segMain.step;
  const double bHi = MeanLevel(b, st * s1, st * (s1 + r1));
  const double bLo = MeanLevel(b, st * s2, st * (s2 + r2));
  // A reference without light at the low plateau, or levels that fit no
  // coefficient, give no estimate rather than an infinite one.
  const double q = bHi / bLo;
  const double denominator = aHi * aHi - aLo * aLo * q;
  if (!(bLo > 0.0) || !std::isfinite(q) || denominator == 0.0 || !(b.scale != 0.0))
    return 0.0;
  // The same equation as in CoefficientFromLevelPairs, solved without its intermediate ratio.
  const double k = (aLo * q - aHi) / denominator;
  if (!std::isfinite(k))
    return 0.0;
  // The corrected low level of a against b's scales the nominal gain ratio: a quotient of 1.02 on
  // a ratio of 100 gives 102.
  gain = (k * aLo + 1.0) * aLo / (bLo * b.scale) * ga;
  // The counts are set only here, so the earlier returns of this branch leave a weight of 0.
  highCount = r1;
  lowCount = r2;
  return k;
}

double SelfCalibrateNonlinearity(TAcqTrace& a, TAcqTrace& b, int32_t)
{
  const double gr = a.gain / b.gain;
  // Two pairs of plateau bands.
  const Estimate e1 = EstimatePair(a, b, 0.93, 0.71, 0.03, 0.21, 0.12, 0.01);
  const Estimate e2 = EstimatePair(a, b, 0.80, 0.65, 0.035, 0.15, 0.10, 0.007);
  const double w1 = WeightOf(e1), w2 = WeightOf(e2);
  const double w = w1 + w2;
  // A single pair needs about 64 points in both bands to reach 4; two pairs manage it with 16
  // points in each band.
  if (w < 4.0)
    return 0.0;
  // Only estimates that found a gain weigh into it.
  const double k = (w2 * e2.k + w1 * e1.k) / w;
  const double v1 = e1.gain < 0.0 ? 0.0 : w1, v2 = e2.gain < 0.0 ? 0.0 : w2;
  const double g = v1 + v2 > 0.0 ? (e2.gain * v2 + e1.gain * v1) / (v2 + v1) : -1.0;
  double q = w;
  if (k > 0.0 && a.linCoeff > 0.0 && gr > 0.0) {
    if (!(g > 0.0))
      return a.linCoeff;
    const float c1 = static_cast<float>(a.linCoeff / gr);
    const float c2 = static_cast<float>(a.linCoeff / g);
    const float c3 = static_cast<float>(k / g);
    // r + 1 / r grows as r moves away from 1 in either direction. When the new k over the new gain
    // lies closer to the stored ratio than the stored coefficient over the new gain does, the
    // weight triples; as w is at least 4, that always passes the limit of 10 below. Without this
    // agreement w alone must exceed 10.
    if (c3 / c1 + c1 / c3 < c2 / c1 + c1 / c2)
      q = 3.0 * w;
  }
  if (!(g > 0.0) || !(q > 10.0))
    return a.linCoeff;
  // b carries the calibrated gain; a's ratio is fixed from now on.
  const float gNew = static_cast<float>(a.gain / g);
  // Needs the old b.gain, so it comes before the assignment; scale times gain stays the same and
  // a.gain / b.gain becomes g.
  b.scale = b.scale / gNew * b.gain;
  b.gain = gNew;
  a.ratioFixed = 1;
  a.calibrated = 1;
  CorrectNonlinearity(a, static_cast<float>(k), 0.0f, -1);
  return a.linCoeff;
}
