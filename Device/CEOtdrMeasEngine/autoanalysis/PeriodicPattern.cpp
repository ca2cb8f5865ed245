/*
 * Removes repeating disturbances from a trace in place, taking the period from its first mode. One
 * function averages the shape of a period over undisturbed stretches and subtracts it; the other
 * looks for steep rises and flattens the stretch a given number of periods after each. Both leave
 * the trace alone when there is no mode, no point group or no usable spacing.
 */
#include "analysis/PeriodicPattern.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/LevelSearches.h"
#include "analysis/LevelSteps.h"
#include "analysis/TraceAccess.h"
#include "sor/SorDistance.h"
#include "sor/TSorData.h"

namespace {

// Point spacing in km.
double SpacingKm(const TSorBlockFixedParameters& f)
{
  return f.DS[0] * 1e-4 / (f.GI * 1e-5) * SorDistance::KmPerTimeUnit;
}

std::vector<float>* LinearPoints(TSorData& trace)
{
  if (!trace.EmbData)
    return nullptr;
  for (int32_t i = 0; i < trace.EmbData->Items.Count(); ++i)
    if (trace.EmbData->Items.At(i)->IsDescribed("LINF") && !trace.EmbData->Items.At(i)->GetLinearPoints().empty())
      return &trace.EmbData->Items.At(i)->GetLinearPoints();
  return nullptr;
}

}  // namespace

// Returns -1 when the trace cannot be processed, 0 when fewer than two periods were usable,
// otherwise the pattern's rms in thousandths.
int32_t RemovePeriodicPattern(TSorData* trace)
{
  if (trace == nullptr || !trace->ZRVParameters || trace->ZRVParameters->Modes.empty() ||
      GetFirstGroup(*trace->DataPoints) == nullptr)
    return -1;
  TSorData& d = *trace;
  const TSorBlockZRVParameters& z = *d.ZRVParameters;
  std::vector<float>* x = LinearPoints(d);
  const int32_t p = z.Modes[0].SER;
  const double th = z.GetFloorLevel() + 5;
  const double sKm = SpacingKm(*d.FixedParameters);
  if (!(sKm > 0))
    return -1;
  const int32_t hp = TruncHeld(d.GetPulseWidthAtTime(0) / sKm * 1e-4 + 1.5) / 2;
  if (hp > p || p < 4)
    return -1;
  const double low = -(z.dM + z.Reserved218[0]) * 0.001 - 1.0;
  const int32_t n = GetPointCount(d);
  // A whole number of periods, which keeps pattern index j in phase throughout: p, or 2p when hp
  // equals p.
  const int32_t s0 = (hp / p + 1) * p;
  int32_t q = n - 3 * s0;
  // Steps back by whole periods until the level clears the floor. A short trace makes q negative,
  // the loops below do not run and the result is 0.
  while (q >= s0 && LevelAtPointF(d, q) <= th)
    q -= p;
  const int32_t e0 = q - p;

  const auto mean = [&](int32_t from) {
    double sum = 0;
    for (int32_t j = 0; j < p; ++j)
      sum += LevelAtPointF(d, from + j);
    return sum / p;
  };
  std::vector<double> acc(static_cast<size_t>(p), 0.0);
  std::vector<double> v(static_cast<size_t>(p));
  int32_t nk = 0;
  double mp = mean(s0);
  for (int32_t start = s0 + p; start < e0; start += p) {
    const double mk = mean(start);
    if (std::fabs(mp - mk) < 0.1) {
      // A period counts only if its mean is within 0.1 of the previous one and its points stay
      // close to it: means 0.08 apart allow 0.16, means 0.03 apart allow 0.1.
      const double tol = std::max(2 * std::fabs(mp - mk), 0.1);
      bool clean = true;
      for (int32_t j = 0; j < p; ++j) {
        v[static_cast<size_t>(j)] = LevelAtPointF(d, start + j);
        clean = clean && std::fabs(v[static_cast<size_t>(j)] - mk) <= tol;
      }
      if (clean) {
        for (int32_t j = 0; j < p; ++j)
          acc[static_cast<size_t>(j)] += v[static_cast<size_t>(j)] - mk;
        ++nk;
      }
    }
    // Moves on even after a rejected period, so each is compared with its direct neighbour.
    mp = mk;
  }
  if (nk < 2)
    return 0;

  const double sf = GetFirstGroup(*d.DataPoints)->SF;
  std::vector<double> pat(static_cast<size_t>(p));
  double squares = 0;
  for (int32_t j = 0; j < p; ++j) {
    const size_t u = static_cast<size_t>(j);
    pat[u] = std::floor(acc[u] / nk * 1000 + 0.5) / sf;
    squares += pat[u] * pat[u];
  }
  const double rms = std::sqrt(squares / p);
  // Rejected periods and the first one are corrected too, although they did not feed the average.
  for (int32_t start = s0; start < e0; start += p)
    for (int32_t j = 0; j < p; ++j) {
      const int32_t i = start + j;
      const double level = LevelAtPointF(d, i);
      if (level >= low)
        continue;
      const double corrected = level - pat[static_cast<size_t>(j)];
      d.DataPoints->SetLevel(i, corrected);
      // Keeps the linear points in step with the corrected level.
      if (x != nullptr && i < static_cast<int32_t>(x->size()))
        (*x)[static_cast<size_t>(i)] = z.LinearValue(static_cast<float>(corrected));
    }
  return TruncHeld(rms * 1000);
}

void SuppressEchoes(TSorData* trace, int32_t k)
{
  if (trace == nullptr || !trace->ZRVParameters || trace->ZRVParameters->Modes.empty() ||
      GetFirstGroup(*trace->DataPoints) == nullptr)
    return;
  TSorData& d = *trace;
  const TSorBlockZRVParameters& z = *d.ZRVParameters;
  const auto& mode = z.Modes[0];
  if (mode.TAKT == 0)
    return;
  const int32_t p = mode.SER / mode.TAKT;
  const double sKm = SpacingKm(*d.FixedParameters);
  if (p == 0 || !(sKm > 0))
    return;
  const auto L = [&d](int32_t i) { return static_cast<double>(LevelAtPointF(d, i)); };
  const double fl = z.GetFloorLevel() + 3;
  const int32_t pp = TruncHeld(std::ceil((d.GetPulseWidthAtTime(0) + 5) / sKm * 1e-4));
  const int32_t kp = k * p;
  const int32_t n = GetPointCount(d);
  int32_t q = TruncHeld(0.95 * n - kp - pp);
  while (q >= kp && L(q) <= fl)
    --q;
  // Leaves room for the look-ahead to i + pp + kp, which stays below q.
  const int32_t e = q - pp - kp;
  for (int32_t i = 0; i < e;) {
    // A candidate starts above the floor, gains at least 4 within pp points, does not fall at once
    // and is no lower than the point kp beyond the rise.
    if (!(L(i) >= fl && L(i + pp) - L(i) >= 4 && L(i) <= L(i + 1) && L(i) >= L(i + pp + kp))) {
      ++i;
      continue;
    }
    int32_t j = i;
    // Climbs to the top, where the next point gains less than 0.02, for at most 2 * pp points.
    while (j < i + 2 * pp && !(L(j + 1) < L(j) + 0.02 && L(j) > L(i) + 4))
      ++j;
    const int32_t m = FindLevelBelowForward(d, j, static_cast<float>(L(j) - 4));
    float lowStep = 0;
    float highStep = 0;
    int32_t lp = i;
    int32_t hpos = i;
    MeasureLevelStep(d, i, m + p, 1, lowStep, lp, highStep, hpos, 0);
    const int32_t a = i + kp;
    const int32_t b = 2 * lp - m + p + kp;
    if (b <= a) {
      // Advances by at least one point, or the search would stall.
      i = std::max(i + 1, b + 1);
      continue;
    }
    const double ea = (L(a) + L(a + 1)) / 2;
    const double eb = (L(b) + L(b + 1)) / 2;
    // Edge levels too far apart end the whole search, not just this candidate.
    if (ea > eb + 0.6 || eb > ea + 0.4)
      return;
    const double t = (ea + eb) / 2 - 0.5;
    float lo = 0;
    float hi = 0;
    FindMinLevelIndex(d, a, b, lo);
    FindMaxLevelIndex(d, a, b, hi, 1);
    const double g = hi - lo <= 0.8 && hi - eb <= 0.4 && eb - lo <= 0.4 ? 0.4 : 0.6;
    const double g2 = g * 2 / 3;
    // L(u - 1) has already been rewritten, so the smoothing carries forward; t keeps the result
    // from sinking more than 0.5 below the mean edge level.
    for (int32_t u = a; u < b; ++u)
      d.DataPoints->SetLevel(u, std::max(t, (1 - g) * L(u) + g * L(u - 1)));
    // Weaker smoothing over the next 2p points, for example 0.27 after 0.4.
    for (int32_t u = b; u < b + 2 * p; ++u)
      d.DataPoints->SetLevel(u, (1 - g2) * L(u) + g2 * L(u - 1));
    i = b + 1;
  }
}
