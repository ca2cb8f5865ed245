// Sample access on an acquired-trace record by global index and position.
#include <cstddef>

#include "TAcqTrace.h"

namespace {

// The segment and local index of a global index; null beyond the record.
uint32_t* SlotOf(TAcqTrace& record, int32_t index)
{
  if (index < 0)
    return nullptr;
  // With 100 samples in the first segment, global index 150 becomes index 50 of the main one.
  // Empty segments are passed over because no index is below a count of 0.
  for (TAcqSegment* s : {&record.segFirst, &record.segMain, &record.segLast}) {
    if (index < s->count)
      return s->samples ? &s->samples[static_cast<size_t>(index)] : nullptr;
    index -= s->count;
  }
  return nullptr;
}

uint32_t SampleOf(const TAcqTrace& record, int32_t index)
{
  // The cast only lets reading share the lookup with writing; nothing is modified through it.
  const uint32_t* slot = SlotOf(const_cast<TAcqTrace&>(record), index);
  return slot ? *slot : 0;
}

// The sample of a segment covering a position that lies below its end.
uint32_t HeldValue(const TAcqSegment& s, int32_t position)
{
  if (position < s.start || !s.samples || s.step <= 0)
    return 0;
  // A position between two samples takes the earlier one: with start 100 and step 4, position 107
  // gives sample 1, which sits at 104.
  return s.samples[static_cast<size_t>((position - s.start) / s.step)];
}

}  // namespace

int32_t PositionOfIndex(const TAcqTrace& record, int32_t index)
{
  for (const TAcqSegment* s : {&record.segFirst, &record.segMain, &record.segLast}) {
    if (index < s->count)
      return s->start + s->step * index;
    index -= s->count;
  }
  // An index past the last segment gives 0, which can't be told from a real position 0.
  return 0;
}

uint32_t ValueAtPosition(const TAcqTrace& record, int32_t position)
{
  // Segments are tried in order of their ends, so where the first overlaps the main one, the first
  // wins. A position in a gap before a segment's start reads as 0.
  const TAcqSegment& first = record.segFirst;
  if (first.count > 0 && position < first.End())
    return HeldValue(first, position);
  const TAcqSegment& main = record.segMain;
  if (position < main.End())
    return main.count > 0 ? HeldValue(main, position) : 0;
  const TAcqSegment& last = record.segLast;
  if (last.count > 0 && position < last.End())
    return HeldValue(last, position);
  return 0;
}

void SetSampleAt(TAcqTrace& record, int32_t index, uint32_t value)
{
  if (uint32_t* slot = SlotOf(record, index))
    *slot = value;
}

void BlendSample(TAcqTrace& record, int32_t index, uint32_t a, uint32_t b, float weight)
{
  if (a == 0)
    return;
  // Holding the weight at 0 or above keeps the divisor at least 1. Weight 3 with a = 40 and b = 20
  // gives (120 + 20) / 4 = 35 above zero; weight 0 gives b alone.
  const float w = weight < 0.0f ? 0.0f : weight;
  const float v = (static_cast<float>(a) * w + static_cast<float>(b)) / (w + 1.0f);
  SetSampleAt(record, index, record.zeroLevel + static_cast<uint32_t>(v));
}

uint32_t PeakLevel(const TAcqTrace& record)
{
  uint32_t peak = 0;
  for (const TAcqSegment* s : {&record.segFirst, &record.segMain, &record.segLast}) {
    if (!s->samples)
      continue;
    for (int32_t i = 0; i < s->count; ++i)
      if (s->samples[static_cast<size_t>(i)] > peak)
        peak = s->samples[static_cast<size_t>(i)];
  }
  return peak;
}

double RelativePeak(const TAcqTrace& record)
{
  // Equal levels would divide by zero. The conversion to double below lets a peak under the zero
  // level come out negative.
  if (record.fullScale == record.zeroLevel)
    return 0.0;
  const double zero = static_cast<double>(record.zeroLevel);
  return (static_cast<double>(PeakLevel(record)) - zero) / (static_cast<double>(record.fullScale) - zero);
}

double MeanLevel(const TAcqTrace& record, int32_t from, int32_t to)
{
  if (to <= from)
    return 0.0;
  double sum = 0.0;
  // Values in levels are averaged as they stand, while raw samples have the zero level subtracted.
  // On both paths indexes outside the data add 0 yet still count in the divisor.
  if (record.levels) {
    for (int32_t i = from; i < to; ++i)
      sum += i >= 0 && i < record.levelCount ? record.levels[static_cast<size_t>(i)] : 0.0f;
    return sum / (to - from);
  }
  for (int32_t i = from; i < to; ++i)
    sum += SampleOf(record, i);
  return sum / (to - from) - static_cast<double>(record.zeroLevel);
}

int32_t FindSignalEnd(const TAcqTrace& record)
{
  const TAcqSegment& m = record.segMain;
  const int32_t n = m.count;
  if (!m.samples || n <= 0)
    return 5;
  // Reads 0 outside the segment, so short segments stay defined.
  auto s = [&](int32_t i) -> double {
    return i >= 0 && i < n ? static_cast<double>(m.samples[static_cast<size_t>(i)]) : 0.0;
  };
  const double z = record.zeroLevel, r = record.noiseRms;
  // Moves down from n - 3 first, so a segment of 9 samples or fewer
  // examines no index above 5.
  int32_t i = n - 3;
  while (i > 5) {
    --i;
    // A candidate end counts only if the sample at half its index stands more than 10 rms above
    // zero, which rules out noise bumps in a trace without signal.
    const bool strongHalf = s(i / 2) > z + 10 * r;
    if (s(i + 1) > z + 3 * r && strongHalf)
      break;
    // A weaker end is accepted when two overlapping groups of four samples, from i - 5 to i + 1,
    // both average more than one rms above zero.
    if (s(i - 2) + s(i - 1) + s(i) + s(i + 1) > 4 * (z + r) &&
        s(i - 5) + s(i - 4) + s(i - 3) + s(i - 2) > 4 * (z + r) && strongHalf)
      break;
  }
  if (i < 5)
    i = 5;
  if (i + 2 > n)
    return 5;
  // The highest of the four samples from i - 2 to i + 1 is the result; on a tie the lowest index
  // stays.
  int32_t best = i - 2;
  for (int32_t k = i - 1; k <= i + 1; ++k)
    if (s(k) > s(best))
      best = k;
  return s(best) == 0.0 ? 5 : best;
}
