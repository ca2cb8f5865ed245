/*
 * Combines acquired traces sample by sample, rescaling or shifting levels so that both sides share
 * one scale before they meet. Accumulation and pair merging change their first argument in place.
 * Copies stored at the table's current phase are what the final interleave reads back from row 0.
 * Global indexes run through the first, main and last segments in that order, while positions lie
 * on the sampling grid and let traces with different steps be matched.
 */
#include "TraceAccumulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "TPassTable.h"
#include "TraceZeroNoise.h"

namespace {

int32_t TraceStart(const TAcqTrace& t) { return t.segFirst.samples ? t.segFirst.start : t.segMain.start; }

// Truncation to a sample value, held to its range.
uint32_t ToSample(double v)
{
  if (!(v > 0.0))
    return 0;
  if (v >= 4294967295.0)
    return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(v);
}

}  // namespace

int32_t AccumulateTrace(TAcqTrace& a, const TAcqTrace& runningSum)
{
  // Both traces must start at the same position and share the noise window. The running sum may
  // have a finer step than a but not a coarser one, because each sample of a takes the sum's value
  // at its own position.
  if (TraceStart(a) != TraceStart(runningSum) || a.noiseStart != runningSum.noiseStart ||
      a.noiseLength != runningSum.noiseLength || runningSum.segMain.step > a.segMain.step)
    return 0;
  if (a.accumulations == 0 || runningSum.accumulations == 0)
    return 0;
  // The full-scale levels per acquisition differ, because each read-out is
  // normalised to its own bit width: q brings a into b's units.
  const double q = (static_cast<double>(a.fullScale) / a.accumulations) /
                   (static_cast<double>(runningSum.fullScale) / runningSum.accumulations);
  // Written as a negation so that NaN is rejected too: two zero full scales give NaN, a zero one
  // in a gives 0, and a zero one in the sum gives infinity.
  if (!(q > 0.0) || !std::isfinite(q))
    return 0;

  const int32_t total = a.TotalCount();
  for (int32_t i = 0; i < total; ++i) {
    const int32_t p = PositionOfIndex(a, i);
    // The sample itself, read through the global index.
    uint32_t own = 0;
    // j is reduced by each segment's count until it is a local index; a segment without samples
    // contributes 0.
    int32_t j = i;
    for (const TAcqSegment* seg : {&a.segFirst, &a.segMain, &a.segLast}) {
      if (j < seg->count) {
        own = seg->samples ? seg->samples[j] : 0;
        break;
      }
      j -= seg->count;
    }
    SetSampleAt(a, i, ToSample(ValueAtPosition(runningSum, p) + own / q));
  }
  // With full scale 1000 over 1 acquisition in a and 8000 over 4 in the sum, q is 0.5. A sample of
  // 100 then adds 200, and the full scale becomes 2000 + 8000 = 10000 over 5 acquisitions.
  a.fullScale = ToSample(a.fullScale / q + runningSum.fullScale);
  a.zeroLevel = ToSample(a.zeroLevel / q + runningSum.zeroLevel);
  const double na = static_cast<double>(a.noiseRms);
  const double nb = static_cast<double>(runningSum.noiseRms);
  // Noise of separate acquisitions is combined as the root of the summed squares, after a's part
  // is brought to the sum's units.
  a.noiseRms = ToSample(std::sqrt(na * na / (q * q) + nb * nb));
  a.accumulations += runningSum.accumulations;
  return 1;
}

void MergeShiftedPair(TAcqTrace& a, TAcqTrace& b, int32_t /*reserved*/, int32_t blockLength)
{
  // b's main segment moved to a's zero, inside a's valid range.
  const int64_t d = static_cast<int64_t>(a.zeroLevel) - b.zeroLevel;
  if (b.segMain.samples) {
    for (int32_t i = 0; i < b.segMain.count; ++i) {
      int64_t v = static_cast<int64_t>(b.segMain.samples[i]) + d;
      v = std::min<int64_t>(v, a.fullScale);
      if (v < 0 || v < static_cast<int64_t>(a.floorLevel))
        v = a.floorLevel;
      b.segMain.samples[i] = static_cast<uint32_t>(v);
    }
  }
  a.segFirst.Interleave(b.segFirst, blockLength);
  a.segLast.Interleave(b.segLast, blockLength);
  a.segMain.Interleave(b.segMain, blockLength);
  // Weaving two grids together doubles the positions, so equal windows of start 1000 and length
  // 200 become start 2000 and length 400. This has to precede the noise estimate, which reads the
  // woven samples through the new window.
  a.noiseStart += b.noiseStart;
  a.noiseLength += b.noiseLength;
  // The merged trace's own noise, 0 when its window no longer fits.
  a.noiseRms = ToSample(EstimateNoiseRms(a));
}

void StoreTraceCopy(TPassTable& table, const TAcqTrace& trace, int32_t row, int32_t /*unused*/)
{
  std::unique_ptr<TAcqTrace>* cell = table.Cell(row, table.Phase);
  if (cell == nullptr)
    return;
  if (!*cell)
    *cell = std::make_unique<TAcqTrace>();
  // A trace that already is the cell's own object needs no copy.
  if (cell->get() != &trace)
    (*cell)->Assign(trace);
}

void InterleaveTraces(const TPassTable& table, TAcqTrace& output)
{
  const int32_t n = table.Columns;
  const TAcqTrace* t0 = table.At(0, 0);
  // The cycle fills every phase of row 0 first; without the first phase
  // there is nothing to weave.
  if (t0 == nullptr || t0 == &output)
    return;

  output.Clear();
  output.Assign(*t0);
  output.segFirst.phases = t0->segFirst.phases;
  output.segLast.phases = t0->segLast.phases;

  int64_t total = 0;
  int64_t s0 = std::numeric_limits<int64_t>::max();
  for (int32_t k = 0; k < n; ++k) {
    const TAcqTrace* t = table.At(0, k);
    if (t == nullptr)
      continue;
    total += t->segMain.count;
    s0 = std::min<int64_t>(s0, k + static_cast<int64_t>(n) * t->segMain.start);
  }
  output.noiseStart *= n;
  output.noiseLength *= n;
  output.segMain.Free();
  output.segMain.count = static_cast<int32_t>(total);
  output.segMain.phases = n;
  output.segMain.start = static_cast<int32_t>(s0 / n);
  // Allocate takes no size, so the count must be set beforehand.
  output.segMain.Allocate();

  const uint64_t limit = static_cast<uint64_t>(output.zeroLevel) + output.span;
  for (int32_t k = 0; k < n; ++k) {
    const TAcqTrace* t = table.At(0, k);
    if (t == nullptr)
      break;
    if (!t->segMain.samples)
      continue;
    for (int32_t i = 0; i < t->segMain.count; ++i) {
      uint64_t s = t->segMain.samples[i];
      // Phases after the first are moved to the output's zero.
      if (k > 0) {
        // Done in double because the unsigned difference would wrap when a sample lies below its
        // own zero.
        const double moved = static_cast<double>(s) - t->zeroLevel + output.zeroLevel;
        s = moved > 0.0 ? static_cast<uint64_t>(moved) : 0;
      }
      if (s > limit)
        s = output.zeroLevel >= t->zeroLevel ? limit : output.floorLevel;
      s = std::max<uint64_t>(s, output.floorLevel);
      // Sample i of phase k lands at k + n * i: with 4 phases, sample 2 of phase 1 goes to 9.
      // Unequal phase lengths can point past the end: counts 3 and 1 give a total of 4, and sample
      // 2 of phase 0, at index 4, is dropped.
      const int64_t at = k + static_cast<int64_t>(n) * i;
      if (at < total && output.segMain.samples)
        output.segMain.samples[at] = static_cast<uint32_t>(std::min<uint64_t>(s, 0xFFFFFFFFu));
    }
  }
}
