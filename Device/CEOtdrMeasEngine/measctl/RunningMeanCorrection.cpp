#include "RunningMeanCorrection.h"

#include <cmath>

namespace {

// A negative or unbounded count means no correction, as 0 does.
uint32_t ToCount(double v)
{
  if (!(v >= 0.0) || v >= 4294967296.0)
    return 0;
  return static_cast<uint32_t>(v);
}

template <typename F>
void ForEachSample(TAcqTrace& record, F f)
{
  for (TAcqSegment* seg : {&record.segFirst, &record.segMain, &record.segLast})
    if (seg->samples)
      for (int32_t i = 0; i < seg->count; ++i)
        f(seg->samples[i]);
}

void ApplyPair(TAcqTrace& record, double c0, double c1, double D)
{
  const int32_t total = record.TotalCount();
  if (total == 0 || std::fabs(c0) < 1e-6 || record.segMain.step > 2)
    return;
  // The time constant in samples; a main step of 0 has no samples to walk.
  if (record.segMain.step <= 0 || !(D > 0.0))
    return;
  const double tau = c1 / D * record.segMain.phases / record.segMain.step * 10000.0;
  const double y = std::exp(-1.0 / tau);
  // 1/K of the distance to the mean, over a mean of N samples.
  const uint32_t K = ToCount(1.0 / (c0 * 0.001) + 0.5);
  const uint32_t N = ToCount(1.0 / (1.0 - y) + 0.5);
  if (N * K == 0)
    return;
  const uint32_t z = record.zeroLevel;
  const uint32_t halfN = N / 2;
  const uint32_t halfK = K / 2;

  // The mean follows the uncorrected sample before the sample moves.
  uint32_t m = z;
  ForEachSample(record, [&](uint32_t& s) {
    const uint32_t inc = s > z ? (s - z + halfN) / N : 0;
    const uint32_t dec = m > z ? (m - z + halfN) / N : 0;
    m = m + inc - dec;
    if (m >= z)
      s = s >= m ? s - (s - m + halfK) / K : s + (m - s + halfK) / K;
  });

  // The floor was lifted by about r: lower it again, below 4000 r above zero.
  const uint32_t r = (m - z + halfK) / K;
  if (total < record.noiseStart || r < 1)
    return;
  const uint32_t limit = r <= 0x40000 ? z + 4000 * r : 2147483647u;
  ForEachSample(record, [&](uint32_t& s) {
    if (s < limit)
      s = s >= r ? s - r : 0;
  });
}

}  // namespace

void ApplyRunningMeanCorrection(TAcqTrace& record, const TUnitOTDR::AttenuationPair* pairs, double D, int32_t pairCount)
{
  if (pairs == nullptr)
    return;
  const int32_t n = pairCount >= 2 ? pairCount : 1;
  for (int32_t i = 0; i < n; ++i)
    ApplyPair(record, pairs[i].AF, pairs[i].TF, D);
}
