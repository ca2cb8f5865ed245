/*
 * Estimates the factor between the levels of two traces, a over b, from points at matching
 * positions. EstimateGainRatio turns the mode into a tolerance and a level band, given as a
 * fraction of a's span, and for the wider modes lets ChooseRatioLevel move that band.
 * MeasureLevelRatio then averages the point ratios in the band and returns a weight that says how
 * far the average can be relied on. A weak result leads to a search over other bands, and a result
 * too far from the nominal ratio is replaced by the nominal one.
 */
#include "GainRatio.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A bound on levels, truncated and held to the sample range.
uint32_t ToLevel(double v)
{
  // Written as a negation so that NaN also ends up as 0.
  if (!(v > 0.0))
    return 0;
  if (v >= 4294967295.0)
    return 4294967295u;
  return static_cast<uint32_t>(v);
}

// The a over b ratio at which level times scale is equal in both traces.
float NominalRatio(const TAcqTrace& a, const TAcqTrace& b) { return static_cast<float>(b.scale / a.scale); }

uint32_t SampleAtIndex(const TAcqTrace& t, int32_t i) { return ValueAtPosition(t, PositionOfIndex(t, i)); }

// The values of one stretch of a inside the band, waiting for the stretch
// to end.
struct PendingRun {
  // Sized once to the point count of a. Add writes by index without growing it, which holds
  // because a point adds at most one value; a reset clears count and sum but keeps the storage.
  std::vector<float> values;
  size_t count = 0;
  double sum = 0.0;

  void Add(float v)
  {
    values[count++] = v;
    sum += v;
  }
  double MeanOf(size_t from, size_t n) const
  {
    double s = 0.0;
    for (size_t k = from; k < from + n; ++k)
      s += values[k];
    return s / static_cast<double>(n);
  }
};

}  // namespace

// Returns the truncated total weight, or 0 when nothing usable was found, in which case ratio is
// left untouched.
int32_t MeasureLevelRatio(const TAcqTrace& a, const TAcqTrace& b, float fraction, float tolerance, float& ratio)
{
  const float n = NominalRatio(a, b);
  const double za = a.zeroLevel, zb = b.zeroLevel, S = a.span;
  const int32_t N = a.TotalCount();
  const double g = tolerance > 1.1f ? 0.82 : 0.92;
  // With zero level 0, span 10000 and fraction 0.5 the band runs from about 4600 to 4850, or from
  // about 4100 when the tolerance is above 1.1.
  const uint32_t lo = ToLevel(za + S * g * fraction);
  const uint32_t hi = ToLevel(za + S * fraction * 0.97);
  const float rMin = n / tolerance, rMax = n * tolerance;

  PendingRun run;
  run.values.resize(static_cast<size_t>(N > 0 ? N : 0));
  double totalSum = 0.0, totalWeight = 0.0;
  int32_t lowCount = 0;
  // The scan stops after this many visited points in a row at or below the band: 51 for 1000
  // points. A point above the band resets the count too.
  const int32_t lowLimit = N / 20 + 1;

  int32_t i = 0;
  while (i < N && lowCount < lowLimit) {
    const int32_t p = PositionOfIndex(a, i);
    const uint32_t va = ValueAtPosition(a, p);
    if (va > lo)
      lowCount = 0;
    else
      ++lowCount;

    if (va > lo && va < hi) {
      const uint32_t vb = ValueAtPosition(b, p);
      // A point of b at its zero level would divide by zero; it is skipped without ending the run.
      if (vb != b.zeroLevel) {
        const float r =
            static_cast<float>(static_cast<double>(va) - za) / static_cast<float>(static_cast<double>(vb) - zb);
        if (r > rMin && r < rMax)
          run.Add(r);
      }
      ++i;
      continue;
    }

    if (run.count < 4) {
      // Too short to judge: the next in-band stretch joins it.
      i += va <= lo ? 2 : 1;
      continue;
    }

    const size_t q = run.count, m = q / 3;
    // Runs of 4 to 11 values keep the divisor 10, so ten of them weigh 1, while a very steady run
    // of 30 with divisor 0.1 weighs 300.
    double d = 10.0, sum = run.sum, count = static_cast<double>(q);
    if (m >= 4) {
      const double m0 = run.MeanOf(0, m), m1 = run.MeanOf(m, m), m2 = run.MeanOf(2 * m, m);
      // Spread of the thirds in percent: a steady run weighs more.
      d = std::fabs(m2 - m1) / m1 * 100.0;
      if (d < 0.1)
        d = std::fabs(m0 - m1) / m1 * 100.0;
      if (!(d >= 0.1))
        d = 0.1;
      // A run that drifts one way counts by its last third.
      const bool falling = m0 / m2 > 1.02 && m0 / m1 > m1 / m2;
      // The first step must also be larger than the second, as in a run that settles: thirds of
      // 1.10, 1.02 and 1.00 count as falling, and the last third's 1.00 is used.
      const bool rising = m2 / m0 > 1.02 && m1 / m0 > m2 / m1;
      if (falling || rising) {
        sum = static_cast<double>(m) * m2;
        count = static_cast<double>(m);
      }
    }
    totalSum += sum / d;
    totalWeight += count / d;
    run.count = 0;
    run.sum = 0.0;
    ++i;
  }

  if (totalWeight < 4.0)
    return 0;
  const double R = totalSum / totalWeight;
  if (R < rMin || R > rMax)
    return 0;
  ratio = static_cast<float>(R);
  return static_cast<int32_t>(totalWeight);
}

// Returns F itself when no long run is found, and 0 when a segment of b sums to its zero level;
// the caller then keeps its preset fraction.
double ChooseRatioLevel(const TAcqTrace& a, const TAcqTrace& b, double F)
{
  // No level below zero or beyond all bounds can be chosen.
  if (!(F > 0.0) || !std::isfinite(F))
    return F;
  const double za = a.zeroLevel, zb = b.zeroLevel, S = a.span;
  const int32_t M = a.TotalCount() - a.noiseLength;
  const uint32_t lo = ToLevel(za + 0.95 * F * S);
  // Summed in 64 bits because zero level plus span may exceed 32 bits.
  const uint64_t hi = static_cast<uint64_t>(a.zeroLevel) + a.span;
  auto inBand = [&](int32_t i) {
    const uint32_t v = SampleAtIndex(a, i);
    return v > lo && v < hi;
  };

  // Coarse-to-fine search for up to three long runs in the band.
  struct Run {
    int32_t first, length;
  };
  std::vector<Run> runs;
  int32_t i = 20, step = 10, length = 0;
  while (runs.size() < 3 && i < M) {
    if (inBand(i)) {
      if (step == 10) {
        // Goes back over the points the coarse step jumped: a hit at 50 resumes at 42 in single
        // steps.
        i -= 9;
        step = 1;
      } else {
        ++length;
      }
    } else {
      if (length >= 20) {
        runs.push_back({i - length, length});
        step = 10;
      }
      length = 0;
    }
    i += step;
  }
  if (runs.empty())
    return F;

  Run best = runs[0];
  for (const Run& r : runs)
    if (r.length > best.length)
      best = r;
  // A run has at least 20 points, so w is at least 2 and K at least 10. A length of 200 gives 10
  // segments of 20, and 220 gives 20 of 11.
  int32_t w = best.length / 10;
  if (w > 20)
    w = best.length / 20;
  const int32_t K = best.length / w;

  std::vector<double> ratios(static_cast<size_t>(K));
  for (int32_t k = 0; k < K; ++k) {
    double sumA = 0.0, sumB = 0.0;
    for (int32_t x = best.first + k * w; x < best.first + (k + 1) * w; ++x) {
      const int32_t p = PositionOfIndex(a, x);
      sumA += static_cast<double>(ValueAtPosition(a, p)) - za;
      sumB += static_cast<double>(ValueAtPosition(b, p)) - zb;
    }
    if (sumB == 0.0)
      return 0.0;
    ratios[static_cast<size_t>(k)] = sumA / sumB;
  }

  // The tolerance grows with b's noise relative to its level there.
  double t = 1.025;
  if (b.span > b.zeroLevel) {
    t = 1.0 + (b.noiseRms * ratios[static_cast<size_t>(K - 1)]) / ((static_cast<double>(b.span) - zb) * F);
    if (!(t >= 1.025))
      t = 1.025;
    if (t > 1.05)
      t = 1.05;
  }
  // Counts the leading segments whose ratio agrees with the first one within t, in either
  // direction.
  int32_t j = 1;
  for (; j < K; ++j) {
    const double q = ratios[static_cast<size_t>(j)] / ratios[0];
    if (q > t || q * t < 1.0)
      break;
  }
  // The longer the ratio holds, the closer the result moves from F towards 1: F = 0.25 with 5 of
  // 10 segments agreeing gives 0.5.
  return std::exp((static_cast<double>(K - j) / K) * std::log(F));
}

int32_t EstimateGainRatio(const TAcqTrace& a, const TAcqTrace& b, int32_t mode, float& ratio)
{
  const float n = NominalRatio(a, b);
  const int32_t N = a.TotalCount();
  float t = 1.1f, f = 0.95f;
  if (mode > 1) {
    t = 1.5f;
    f = 0.7f;
  }
  if (mode > 2)
    t = 5.0f;

  if (mode > 1) {
    if (b.span == 0) {
      ratio = n;
      return 0;
    }
    // b's floor in a's span, widened by the mode.
    const double floorB = static_cast<double>(b.floorLevel) - static_cast<double>(b.zeroLevel);
    // A floor 100 above zero in a span of 10000 at equal gains gives 0.015 in mode 2 and 0.05 in
    // mode 3.
    const float F = static_cast<float>(floorB * (a.gain / b.gain) / b.span * (mode < 3 ? 1.5 : 5.0));
    const double g = ChooseRatioLevel(a, b, F);
    if (g > 0.0 && g < 0.7)
      f = static_cast<float>(g);
  }
  if (mode == 0 || N == 0) {
    ratio = n;
    return 0;
  }

  float r = n;
  int32_t W = MeasureLevelRatio(a, b, f, t, r);

  if (W < N / 20) {
    // Search the whole span for the band that measures best.
    int32_t bestW = 0;
    float bestR = 0.0f, bestF = 0.0f;
    double bestScore = n;
    for (int32_t k = 0; k < 10; ++k) {
      const float fk = k == 0 ? 0.1f : static_cast<float>(0.1 * k + 0.05);
      float rk = n;
      const int32_t wk = MeasureLevelRatio(a, b, fk, t, rk);
      if (wk == 0)
        continue;
      // Closeness to nominal and a large weight both lower the score, so a heavy band may win over
      // a slightly closer light one.
      const double score = std::fabs(rk - n) / wk;
      if (score < bestScore) {
        bestScore = score;
        bestW = wk;
        bestR = rk;
        bestF = fk;
      }
    }
    if (bestW != 0) {
      f = bestF;
      r = bestR;
      W = bestW;
    }
  }

  if (W != 0) {
    // Tries the band a little lower, then a little higher, and takes the first that weighs more.
    for (const float df : {-0.05f, 0.05f}) {
      float rk = r;
      const int32_t wk = MeasureLevelRatio(a, b, f + df, t, rk);
      if (wk > W) {
        f += df;
        r = rk;
        W = wk;
        break;
      }
    }
  } else {
    r = n;
  }

  const double rel = std::fabs(r - n) / n;
  // For a nominal ratio of 2, mode 1 accepts values between 1.8 and 2.2 and mode 2 between 1 and
  // 3. Modes above 3 match nothing here and end with the nominal ratio.
  const bool withinMode = (mode == 1 && rel < 0.1) || (mode == 2 && rel < 0.5) || (mode == 3 && rel < 1.5);
  if (W != 0 && withinMode) {
    ratio = r;
    if (W > N / 10)
      return 2;
    return f >= 0.15f ? 1 : 0;
  }
  ratio = n;
  return 0;
}
