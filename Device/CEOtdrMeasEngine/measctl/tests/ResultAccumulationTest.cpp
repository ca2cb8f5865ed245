// Accumulation, merging of shifted acquisitions, the pass table's copies and
// the weaving of interleave phases, on hand-made records.
#include <gtest/gtest.h>

#include <vector>

#include "ResultTraceFixtures.h"
#include "TPassTable.h"
#include "TraceAccumulation.h"

namespace {

using Samples = std::vector<uint32_t>;

// The noise window is the same for every record because AccumulateTrace refuses a pair whose
// windows differ; a test that wants a refusal changes it afterwards.
void MakeRead(TAcqTrace& t, uint32_t fullScale, int32_t accumulations, uint32_t zero, uint32_t noise)
{
  t.fullScale = fullScale;
  t.accumulations = accumulations;
  t.zeroLevel = zero;
  t.noiseRms = noise;
  t.noiseStart = 40;
  t.noiseLength = 10;
}

}  // namespace

// The first argument is the new read-out and also receives the total; the second is the running
// sum. Noise adds as the root of the squares, sqrt(9 + 16) = 5, while zero levels, full scales and
// accumulation counts add directly.
TEST(ResultAccumulation, EqualScalesAddSamplesZerosAndNoiseInQuadrature)
{
  TAcqTrace a, b;
  MakeRead(a, 1000, 4, 100, 3);
  MakeRead(b, 1000, 4, 50, 4);
  MakeMain(a, 0, 1, {100, 200, 300});
  MakeMain(b, 0, 1, {10, 20, 30});
  ASSERT_EQ(AccumulateTrace(a, b), 1);
  EXPECT_EQ(SamplesOf(a.segMain), (Samples{110, 220, 330}));
  EXPECT_EQ(a.fullScale, 2000u);
  EXPECT_EQ(a.zeroLevel, 150u);
  EXPECT_EQ(a.noiseRms, 5u);
  EXPECT_EQ(a.accumulations, 8);
}

TEST(ResultAccumulation, NewReadOutIsExpressedInTheRunningSumsUnits)
{
  // Twice the full scale per acquisition: q = 2.
  TAcqTrace a, b;
  MakeRead(a, 2000, 4, 100, 3);
  MakeRead(b, 1000, 4, 50, 4);
  // q is the ratio of full scale per accumulation, (2000 / 4) / (1000 / 4) = 2. The new samples
  // are divided by it before the sum is added: 100 / 2 + 10 = 60, and 201 / 2 + 20 = 120 with the
  // fraction dropped. Zero level and full scale follow the same way, 100 / 2 + 50 and 2000 / 2 +
  // 1000.
  MakeMain(a, 0, 1, {100, 201});
  MakeMain(b, 0, 1, {10, 20});
  ASSERT_EQ(AccumulateTrace(a, b), 1);
  EXPECT_EQ(SamplesOf(a.segMain), (Samples{60, 120}));
  EXPECT_EQ(a.fullScale, 2000u);
  EXPECT_EQ(a.zeroLevel, 100u);
  EXPECT_EQ(a.noiseRms, 4u);  // sqrt(9 / 4 + 16) = 4.27

  // A coarser read-out takes the running sum's value at its own positions.
  TAcqTrace c, d;
  MakeRead(c, 1000, 4, 0, 0);
  MakeRead(d, 1000, 4, 0, 0);
  MakeMain(c, 0, 2, {100, 200, 300});
  // Points 0, 2 and 4 pick the values 1, 3 and 5; the samples between them are skipped, not
  // averaged in.
  MakeMain(d, 0, 1, {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(AccumulateTrace(c, d), 1);
  EXPECT_EQ(SamplesOf(c.segMain), (Samples{101, 203, 305}));
}

// A refusal has to be decided before anything is written, since the read-out is also the
// destination. Each row breaks one condition and leaves the others valid.
TEST(ResultAccumulation, RefusedCombinationsLeaveTheReadOutAsItWas)
{
  struct Case {
    const char* name;
    int32_t stepA, stepB, startB, noiseStartB, accA, accB;
    uint32_t fullB;
  };
  const Case cases[] = {
      {"coarser running sum", 1, 2, 0, 40, 4, 4, 1000},
      {"other start", 1, 1, 2, 40, 4, 4, 1000},
      {"other noise window", 1, 1, 0, 41, 4, 4, 1000},
      {"no accumulations", 1, 1, 0, 40, 0, 4, 1000},
      {"running sum without accumulations", 1, 1, 0, 40, 4, 0, 1000},
      {"running sum without full scale", 1, 1, 0, 40, 4, 4, 0},
  };
  for (const Case& c : cases) {
    TAcqTrace a, b;
    MakeRead(a, 1000, c.accA, 100, 3);
    MakeRead(b, c.fullB, c.accB, 50, 4);
    b.noiseStart = c.noiseStartB;
    MakeMain(a, 0, c.stepA, {100, 200});
    MakeMain(b, c.startB, c.stepB, {10, 20, 30, 40});
    // A return of 0 tells the caller that nothing was added.
    EXPECT_EQ(AccumulateTrace(a, b), 0) << c.name;
    EXPECT_EQ(SamplesOf(a.segMain), (Samples{100, 200})) << c.name;
    EXPECT_EQ(a.fullScale, 1000u) << c.name;
    EXPECT_EQ(a.accumulations, c.accA) << c.name;
  }
}

// The second trace is raised by 100 - 80 = 20 and held between the first one's floor and full
// scale: 85 gives 105, 990 would give 1010 and is held at 1000, 20 gives 40 and is lifted to 50,
// 500 gives 520. The two are then woven in groups of two samples.
TEST(ResultAccumulation, ShiftedPairIsMovedToTheZeroClippedAndWoven)
{
  TAcqTrace a, b;
  a.zeroLevel = 100;
  a.fullScale = 1000;
  a.floorLevel = 50;
  a.noiseRms = 7;
  a.noiseStart = 100;
  a.noiseLength = 100;  // far beyond the merged trace: no noise estimate
  b.zeroLevel = 80;     // 20 below a's
  b.noiseStart = 100;
  b.noiseLength = 100;
  MakeMain(a, 0, 1, {101, 102, 103, 104});
  MakeMain(b, 0, 1, {85, 990, 20, 500});
  MergeShiftedPair(a, b, 0, 2);
  EXPECT_EQ(SamplesOf(a.segMain), (Samples{101, 102, 105, 1000, 103, 104, 50, 520}));
  EXPECT_EQ(a.segMain.count, 8);
  EXPECT_EQ(a.segMain.phases, 2);
  // The noise window is counted in samples, so it doubles along with the number of samples.
  EXPECT_EQ(a.noiseStart, 200);
  EXPECT_EQ(a.noiseLength, 200);
  EXPECT_EQ(a.noiseRms, 0u);  // replaced, though it was set
}

TEST(ResultAccumulation, StoringTwiceKeepsOneCopyWithTheSecondContent)
{
  TPassTable table(2, 2);
  table.Phase = 1;
  TAcqTrace first, second;
  MakeMain(first, 0, 1, {1, 2});
  MakeMain(second, 0, 1, {3, 4, 5});
  // The column comes from table.Phase and the row from the argument, so this fills cell (1, 1).
  StoreTraceCopy(table, first, 1, 0);
  TAcqTrace* cell = table.At(1, 1);
  ASSERT_NE(cell, nullptr);
  StoreTraceCopy(table, second, 1, 0);
  // The existing cell is refilled, not replaced, so a pointer taken earlier stays valid.
  EXPECT_EQ(table.At(1, 1), cell);
  EXPECT_EQ(SamplesOf(cell->segMain), (Samples{3, 4, 5}));
  EXPECT_EQ(table.At(1, 0), nullptr);
  // The copy is the cell's own.
  second.segMain.samples[0] = 99;
  EXPECT_EQ(cell->segMain.samples[0], 3u);
  StoreTraceCopy(table, first, 5, 0);  // outside the table: nothing
}

namespace {

// StoreTraceCopy takes the phase from the table, so it has to be set before the call.
void StorePhase(TPassTable& table, int32_t phase, const TAcqTrace& trace)
{
  table.Phase = phase;
  StoreTraceCopy(table, trace, 0, 0);
}

}  // namespace

TEST(ResultAccumulation, InterleavedPhasesAlternateSampleBySample)
{
  TPassTable table(1, 2);
  TAcqTrace t0, t1;
  // The span also sets the upper limit when phases are woven; 1000 keeps it well above these
  // samples.
  t0.span = 1000;
  t0.noiseStart = 30;
  t0.noiseLength = 5;
  MakeMain(t0, 10, 1, {1, 2, 3});
  MakeMain(t1, 10, 1, {4, 5, 6});
  StorePhase(table, 0, t0);
  StorePhase(table, 1, t1);

  TAcqTrace out;
  // Old content that must vanish: neither the sample 77 nor the noise 9 may survive the weaving.
  MakeMain(out, 0, 1, {77});
  out.noiseRms = 9;
  InterleaveTraces(table, out);
  // Start = min(0 + 2 x 10, 1 + 2 x 10) / 2.
  EXPECT_EQ(out.segMain.start, 10);
  EXPECT_EQ(out.segMain.count, 6);
  EXPECT_EQ(out.segMain.phases, 2);
  EXPECT_EQ(out.segMain.step, 1);
  EXPECT_EQ(SamplesOf(out.segMain), (Samples{1, 4, 2, 5, 3, 6}));
  // Two phases double the sample density, so the first phase's window of 30 and 5 becomes 60 and
  // 10.
  EXPECT_EQ(out.noiseStart, 60);
  EXPECT_EQ(out.noiseLength, 10);
  EXPECT_EQ(out.noiseRms, 0u);
}

TEST(ResultAccumulation, LaterPhasesMoveToTheFirstPhasesZeroAndAreLimited)
{
  struct Case {
    uint32_t zero1;
    Samples want;
  };
  // Phase 0: zero 20, span 100, floor 5; the limit is 120.
  const Case cases[] = {
      // Raised by 10; 200 + 10 exceeds the limit and is held at it.
      {10, {30, 30, 40, 120, 5, 10}},
      // Lowered by 10 (below 0 counts as 0, then the floor); above the
      // limit with a higher zero: the floor.
      {30, {30, 30, 40, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    TPassTable table(1, 2);
    TAcqTrace t0, t1;
    t0.zeroLevel = 20;
    t0.span = 100;
    t0.floorLevel = 5;
    t1.zeroLevel = c.zero1;
    // The floor applies to the first phase too: its last sample 2 comes out as 5.
    MakeMain(t0, 0, 1, {30, 40, 2});
    // The first sample lies 10 above its own zero in both cases, so after the move it reads 30,
    // level with phase 0.
    MakeMain(t1, 0, 1, {c.zero1 + 10, c.zero1 < 20 ? 200u : 300u, 0});
    StorePhase(table, 0, t0);
    StorePhase(table, 1, t1);
    TAcqTrace out;
    InterleaveTraces(table, out);
    EXPECT_EQ(SamplesOf(out.segMain), c.want) << c.zero1;
  }
}
