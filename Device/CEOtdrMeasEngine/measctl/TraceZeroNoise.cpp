/*
 * Estimates zero level and noise from the samples in a trace's noise window, filling in the
 * record's own fields only while they are 0. The noise estimate obtains a missing zero level
 * first, and the signal-to-noise ratio builds on the noise estimate. Refining the zero level works
 * differently: it averages the tail by sample index and overwrites a level that is already set.
 */
#include "TraceZeroNoise.h"

#include <cmath>
#include <cstdlib>

#include "AcqNumbers.h"

namespace {

int32_t TraceEnd(const TAcqTrace& r) { return r.segLast.samples ? r.segLast.End() : r.segMain.End(); }
int32_t TraceStart(const TAcqTrace& r) { return r.segFirst.samples ? r.segFirst.start : r.segMain.start; }

uint32_t SampleAt(const TAcqTrace& r, int32_t index)
{
  for (const TAcqSegment* s : {&r.segFirst, &r.segMain, &r.segLast}) {
    if (index < s->count)
      return s->samples ? s->samples[static_cast<size_t>(index)] : 0;
    index -= s->count;
  }
  return 0;
}

}  // namespace

double EstimateZeroLevel(TAcqTrace& record)
{
  int32_t L = record.noiseLength;
  const int32_t over = record.noiseStart + L - TraceEnd(record);
  // An overshoot of up to 2 % is cut off: a window of 1000 positions may extend 20 past the
  // trace's end and is then shortened in the record.
  const int32_t tolerance = static_cast<int32_t>(0.02 * L);
  if (over > tolerance || L < 1 || TraceStart(record) > record.noiseStart)
    return -1.0;
  // A window of one position has no halves.
  if ((L - (over > 0 ? over : 0)) / 2 == 0)
    return -1.0;
  if (over > 0) {
    record.noiseLength -= over;
    L = record.noiseLength;
  }
  const int32_t h = L / 2;
  double s1 = 0.0, s2 = 0.0;
  for (int32_t p = record.noiseStart; p < record.noiseStart + h; ++p)
    s1 += ValueAtPosition(record, p);
  for (int32_t p = record.noiseStart + h; p < record.noiseStart + 2 * h; ++p)
    s2 += ValueAtPosition(record, p);
  // Half means of 12 and 10 give 12, while 10 and 12 give 11, so the result is never below the
  // mean of both halves. An odd length leaves the last position out.
  const double z = s1 > s2 ? s1 / h : (s1 + s2) / (2.0 * h);
  if (record.zeroLevel == 0)
    record.zeroLevel = acqnum::TruncU32(z + 0.5);
  return z;
}

double EstimateNoiseRms(TAcqTrace& record)
{
  if (record.noiseStart + record.noiseLength > TraceEnd(record) || record.noiseLength < 1 ||
      TraceStart(record) > record.noiseStart)
    return 0.0;
  const double reference = record.zeroLevel != 0 ? record.zeroLevel + 0.5 : EstimateZeroLevel(record);
  double sum = 0.0;
  for (int32_t p = record.noiseStart; p < record.noiseStart + record.noiseLength; ++p) {
    const double d = ValueAtPosition(record, p) - reference;
    sum += d * d;
  }
  const double rms = std::sqrt(sum / record.noiseLength);
  if (record.noiseRms == 0)
    record.noiseRms = acqnum::TruncU32(rms);
  return rms;
}

double TraceSnr(TAcqTrace& record)
{
  const double span = static_cast<double>(record.fullScale) - static_cast<double>(record.zeroLevel);
  // Only a step of 1 gets a fresh estimate. Otherwise, or when that estimate is 0, the stored
  // noise is used, with 0.5 in place of 0 to keep the division defined.
  if (record.segMain.step == 1) {
    const double r = EstimateNoiseRms(record);
    if (r > 0)
      return span / r;
  }
  return span / (record.noiseRms != 0 ? static_cast<double>(record.noiseRms) : 0.5);
}

void RefineZeroLevel(TAcqTrace& record)
{
  const int32_t n = record.TotalCount();
  // Each mean covers a twentieth of the samples, so a trace with fewer than 20 is left alone.
  const int32_t w = n / 20;
  if (w == 0)
    return;
  auto mean = [&](int32_t from) {
    float sum = 0.0f;
    for (int32_t i = from; i < from + w; ++i)
      sum += static_cast<float>(SampleAt(record, i));
    return sum / static_cast<float>(w);
  };
  const double z = record.zeroLevel;
  const float m1 = mean(n - w);
  if (!(m1 < z))
    return;
  const float m2 = mean(n - 2 * w);
  if (!(m2 < z))
    return;
  // The two means must agree within half the noise: with zero 100, noise 8 and means 96 and 94,
  // the difference 2 is below 4 and zero becomes 95. The halving is an integer division, so noise
  // of 0 or 1 never allows a change.
  if (std::fabs(m1 - m2) < static_cast<float>(record.noiseRms / 2))
    record.zeroLevel = acqnum::TruncU32((m1 + m2) / 2.0f);
}
