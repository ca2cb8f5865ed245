/*
 * Owns the sample buffers of an acquired trace and turns them into float levels. The caller sets a
 * segment's count first, then Allocate sizes the buffer from it and the caller fills it.
 * Interleave can afterwards merge a second segment in. The trace operations work through the three
 * segments, and BuildLevels subtracts zeroLevel, so that must be set before it runs.
 */
#include "TAcqTrace.h"

#include <algorithm>
#include <cstring>

void TAcqSegment::Allocate()
{
  // The old buffer goes before the new one is made; make_unique zero-fills, so unfilled entries
  // read as 0.
  samples.reset();
  if (count > 0)
    samples = std::make_unique<uint32_t[]>(static_cast<size_t>(count));
}

void TAcqSegment::Free()
{
  samples.reset();
  count = 0;
}

void TAcqSegment::Assign(const TAcqSegment& source)
{
  // Without this the reset below would free the very samples to be copied.
  if (&source == this)
    return;
  samples.reset();
  start = source.start;
  // Taken over even when the source has no samples, so a count above 0 does not prove a buffer
  // exists.
  count = source.count;
  step = source.step;
  if (count > 0 && source.samples) {
    samples = std::make_unique<uint32_t[]>(static_cast<size_t>(count));
    std::memcpy(samples.get(), source.samples.get(), sizeof(uint32_t) * static_cast<size_t>(count));
  }
}

uint32_t TAcqSegment::ValueAt(int32_t position) const
{
  if (!samples || count <= 0 || step <= 0)
    return 0;
  const int32_t end = End();
  // Clamping to the last covered position gives the hold: with start 10, step 4, count 3 the end
  // is 22, so position 30 becomes 21 and reads sample 2.
  if (position >= end)
    position = end - 1;
  if (position < start)
    return 0;
  return samples[static_cast<size_t>((position - start) / step)];
}

void TAcqSegment::FindMaxIndex(int32_t from, int32_t to, int32_t& index) const
{
  if (to > count || !samples || from >= to)
    return;
  uint32_t best = 0;
  for (int32_t i = std::max(from, 0); i < to; ++i) {
    // Strictly greater, so the first of equal peaks wins and zeros never set index.
    if (samples[static_cast<size_t>(i)] > best) {
      best = samples[static_cast<size_t>(i)];
      index = i;
    }
  }
}

void TAcqSegment::Interleave(const TAcqSegment& other, int32_t k)
{
  if (!samples || !other.samples || count == 0 || k <= 0)
    return;
  const size_t total = 2 * static_cast<size_t>(count);
  auto merged = std::make_unique<uint32_t[]>(total);
  const int32_t blocks = count / k, otherBlocks = other.count / k;
  for (int32_t j = 0; j < k; ++j) {
    for (int32_t i = 0; i < blocks; ++i) {
      // With k = 2 and four samples each the order is a0 a1 b0 b1 a2 a3 b2 b3: j = 1, i = 1 puts
      // sample 3 at 5 and the other's at 7.
      merged[static_cast<size_t>(j + 2 * k * i)] = samples[static_cast<size_t>(j + k * i)];
      if (i < otherBlocks)
        merged[static_cast<size_t>(k + j + 2 * k * i)] = other.samples[static_cast<size_t>(j + k * i)];
    }
  }
  samples = std::move(merged);
  count *= 2;
  phases += 1;
}

void TAcqTrace::Clear()
{
  segFirst.Free();
  segMain.Free();
  segLast.Free();
  levels.reset();
  levelCount = 0;
  zeroLevel = 0;
  noiseRms = 0;
  ratioFixed = 0;
  calibrated = 0;
}

void TAcqTrace::Assign(const TAcqTrace& source)
{
  if (&source == this)
    return;
  segFirst.Assign(source.segFirst);
  segMain.Assign(source.segMain);
  segLast.Assign(source.segLast);
  noiseStart = source.noiseStart;
  noiseLength = source.noiseLength;
  fullScale = source.fullScale;
  floorLevel = source.floorLevel;
  accumulations = source.accumulations;
  zeroLevel = source.zeroLevel;
  noiseRms = source.noiseRms;
  span = source.span;
  pulsePoints = source.pulsePoints;
  windowPoints = source.windowPoints;
  gain = source.gain;
  relGain = source.relGain;
  nonlinFactor = source.nonlinFactor;
  zeroRatio = source.zeroRatio;
  scale = source.scale;
  linCoeff = source.linCoeff;
  ratioFixed = source.ratioFixed;
  calibrated = source.calibrated;
  if (levelCount != source.levelCount || (!levels && source.levels)) {
    levels.reset();
    levelCount = source.levelCount;
    if (levelCount > 0)
      levels = std::make_unique<float[]>(static_cast<size_t>(levelCount));
  }
  if (levels && source.levels)
    std::memcpy(levels.get(), source.levels.get(), sizeof(float) * static_cast<size_t>(levelCount));
}

void TAcqTrace::BuildLevels()
{
  const int32_t total = TotalCount();
  // A buffer of the right length is reused and overwritten.
  if (total != levelCount || !levels) {
    levels.reset();
    levelCount = total;
    if (total > 0)
      levels = std::make_unique<float[]>(static_cast<size_t>(total));
  }
  int32_t at = 0;
  for (const TAcqSegment* s : {&segFirst, &segMain, &segLast}) {
    for (int32_t i = 0; i < s->count; ++i) {
      const uint32_t v = s->samples ? s->samples[static_cast<size_t>(i)] : 0;
      // Widened to signed 64 bits first, as unsigned subtraction would wrap below the zero: 90
      // against 100 gives -10.
      levels[static_cast<size_t>(at++)] = static_cast<float>(static_cast<int64_t>(v) - static_cast<int64_t>(zeroLevel));
    }
  }
}
