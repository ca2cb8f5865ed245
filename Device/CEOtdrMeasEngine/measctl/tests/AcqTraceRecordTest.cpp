// The acquired-trace record, its sample access, the zero and noise
// estimates and the read-out plan, on small hand-made records.
#include <cstring>
#include <numeric>

#include "AcqTestSupport.h"
#include "TraceZeroNoise.h"

namespace {

// The count is set before Allocate, which takes no size of its own and so relies on the segment's
// fields. Phases, gains and levels stay as they were, so a test that refills a segment must call
// BuildLevels again if it reads levels.
void Fill(TAcqSegment& s, int32_t start, int32_t step, std::vector<uint32_t> values)
{
  s.start = start;
  s.step = step;
  s.count = static_cast<int32_t>(values.size());
  s.Allocate();
  std::copy(values.begin(), values.end(), s.samples.get());
}

// A segment without a buffer gives an empty vector, so the null pointer is never used as a range.
std::vector<uint32_t> Samples(const TAcqSegment& s)
{
  return s.samples ? std::vector<uint32_t>(s.samples.get(), s.samples.get() + s.count) : std::vector<uint32_t>{};
}

// Consecutive values make a sample tell its own index: with Ramp(1, 10) the value is the index
// plus 1, so an access that is off by one shows at once.
std::vector<uint32_t> Ramp(uint32_t from, int32_t n)
{
  std::vector<uint32_t> v(static_cast<size_t>(n));
  std::iota(v.begin(), v.end(), from);
  return v;
}

TEST(AcqTraceRecord, NewRecordIsEmptyWithUnitGains)
{
  TAcqTrace a;
  for (const TAcqSegment* s : {&a.segFirst, &a.segMain, &a.segLast}) {
    EXPECT_EQ(s->samples, nullptr);
    EXPECT_EQ(s->count, 0);
    EXPECT_EQ(s->phases, 1);
  }
  EXPECT_EQ(a.levels, nullptr);
  EXPECT_EQ(a.gain, 1.0);
  EXPECT_EQ(a.relGain, 1.0);
  EXPECT_EQ(a.nonlinFactor, 1.0);
  EXPECT_EQ(a.scale, 1.0);
  EXPECT_EQ(a.zeroLevel, 0u);
}

// The source gets phases 2 and the copy must still say 1. With zero level 4 the first level is 5 -
// 4 = 1.0. Changing the source afterwards shows that the copy owns its buffer.
TEST(AcqTraceRecord, AssignCopiesDeeplyButNotThePhases)
{
  TAcqTrace a;
  Fill(a.segMain, 10, 2, {5, 6, 7});
  a.segMain.phases = 2;
  a.zeroLevel = 4;
  a.noiseRms = 3;
  a.gain = 2.5;
  a.calibrated = 1;
  a.BuildLevels();
  TAcqTrace b;
  b.Assign(a);
  EXPECT_EQ(Samples(b.segMain), (std::vector<uint32_t>{5, 6, 7}));
  EXPECT_NE(b.segMain.samples.get(), a.segMain.samples.get());
  EXPECT_EQ(b.segMain.start, 10);
  EXPECT_EQ(b.segMain.step, 2);
  EXPECT_EQ(b.segMain.phases, 1);
  EXPECT_EQ(b.zeroLevel, 4u);
  EXPECT_EQ(b.gain, 2.5);
  EXPECT_EQ(b.calibrated, 1);
  ASSERT_EQ(b.levelCount, 3);
  EXPECT_EQ(b.levels[0], 1.0f);
  a.segMain.samples[0] = 99;
  EXPECT_EQ(b.segMain.samples[0], 5u);
  // Clear frees and resets the read values, keeping the others.
  b.Clear();
  EXPECT_EQ(b.segMain.count, 0);
  EXPECT_EQ(b.segMain.samples, nullptr);
  EXPECT_EQ(b.levels, nullptr);
  EXPECT_EQ(b.zeroLevel, 0u);
  EXPECT_EQ(b.noiseRms, 0u);
  EXPECT_EQ(b.calibrated, 0);
  EXPECT_EQ(b.gain, 2.5);
}

// Levels run through the first, main and last segments in that order, as one array. The last is 5
// - 10 = -5, which unsigned arithmetic would turn into a huge value.
TEST(AcqTraceRecord, LevelsAreSignedAboveTheZero)
{
  TAcqTrace a;
  Fill(a.segFirst, 0, 4, {10, 20});
  Fill(a.segMain, 8, 1, {30});
  Fill(a.segLast, 9, 4, {5});
  a.zeroLevel = 10;
  a.BuildLevels();
  ASSERT_EQ(a.levelCount, 4);
  EXPECT_EQ(std::vector<float>(a.levels.get(), a.levels.get() + 4), (std::vector<float>{0, 10, 20, -5}));
}

// Ten samples at step 2 cover positions 100 to 119, and a position between two samples takes the
// earlier one. Past the end the last sample is held, whereas ValueAtPosition answers 0 there.
TEST(AcqTraceRecord, SegmentValueAtHoldsTheLastSample)
{
  TAcqSegment s;
  Fill(s, 100, 2, Ramp(1, 10));
  EXPECT_EQ(s.ValueAt(99), 0u);
  EXPECT_EQ(s.ValueAt(100), 1u);
  EXPECT_EQ(s.ValueAt(101), 1u);
  EXPECT_EQ(s.ValueAt(119), 10u);
  EXPECT_EQ(s.ValueAt(1000000), 10u);
}

// The index is written only on success, so callers preset it to -1. A range longer than the
// segment is refused whole, not shortened, and all-zero samples have no maximum.
TEST(AcqTraceRecord, FindMaxIndexTakesTheFirstLargestPositive)
{
  TAcqSegment s;
  Fill(s, 0, 1, {0, 3, 7, 7, 2});
  int32_t index = -1;
  s.FindMaxIndex(0, 5, index);
  EXPECT_EQ(index, 2);
  index = -1;
  s.FindMaxIndex(0, 6, index);  // beyond the count
  EXPECT_EQ(index, -1);
  Fill(s, 0, 1, {0, 0, 0});
  s.FindMaxIndex(0, 3, index);
  EXPECT_EQ(index, -1);
}

// Blocks of two are taken in turn from each segment, so the result holds 8 + 8 samples. An empty
// partner must leave the woven samples in place.
TEST(AcqTraceRecord, InterleaveWeavesBlocks)
{
  TAcqSegment a, b;
  Fill(a, 0, 1, Ramp(0, 8));
  Fill(b, 0, 1, Ramp(100, 8));
  a.Interleave(b, 2);
  EXPECT_EQ(a.count, 16);
  EXPECT_EQ(a.phases, 2);
  EXPECT_EQ(Samples(a), (std::vector<uint32_t>{0, 1, 100, 101, 2, 3, 102, 103, 4, 5, 104, 105, 6, 7, 106, 107}));
  TAcqSegment empty;
  a.Interleave(empty, 2);
  EXPECT_EQ(a.count, 16);
}

TEST(AcqSampleAccess, MainSegmentOnly)
{
  TAcqTrace a;
  Fill(a.segMain, 100, 2, Ramp(1, 10));
  EXPECT_EQ(ValueAtPosition(a, 99), 0u);
  EXPECT_EQ(ValueAtPosition(a, 100), 1u);
  EXPECT_EQ(ValueAtPosition(a, 101), 1u);
  EXPECT_EQ(ValueAtPosition(a, 119), 10u);
  EXPECT_EQ(ValueAtPosition(a, 120), 0u);
  EXPECT_EQ(PositionOfIndex(a, 3), 106);
  // Index 10 equals the count, so there is no such sample and the answer is 0. A caller can't tell
  // that from a real position 0.
  EXPECT_EQ(PositionOfIndex(a, 10), 0);
}

// Indices 0 and 1 fall in the first segment, 2 to 4 in the main one and 5 in the last. Position 15
// gives 15 / 10 = 1, the second sample; 33 is 23 + 10, just past the last segment.
TEST(AcqSampleAccess, ThreeSegmentsShareOneIndex)
{
  TAcqTrace a;
  Fill(a.segFirst, 0, 10, {1, 2});
  Fill(a.segMain, 20, 1, {3, 4, 5});
  Fill(a.segLast, 23, 10, {6});
  EXPECT_EQ(PositionOfIndex(a, 2), 20);
  EXPECT_EQ(PositionOfIndex(a, 5), 23);
  EXPECT_EQ(ValueAtPosition(a, 15), 2u);
  EXPECT_EQ(ValueAtPosition(a, 21), 4u);
  EXPECT_EQ(ValueAtPosition(a, 30), 6u);
  EXPECT_EQ(ValueAtPosition(a, 33), 0u);
  SetSampleAt(a, 2, 30);
  EXPECT_EQ(a.segMain.samples[0], 30u);
  SetSampleAt(a, 6, 99);  // the total count: nothing
  EXPECT_EQ(PeakLevel(a), 30u);
  a.zeroLevel = 2;
  EXPECT_DOUBLE_EQ(MeanLevel(a, 0, 3), (1 + 2 + 30) / 3.0 - 2);
  a.BuildLevels();
  // Both ways of asking must agree: 33 / 3 - 2 = 9 before the levels are built, and 27 / 3 = 9
  // after.
  EXPECT_DOUBLE_EQ(MeanLevel(a, 0, 3), (-1 + 0 + 28) / 3.0);
}

// Blending works on heights above the zero level. Weight 1 averages 30 and 40 to 35, stored as 10
// + 35 = 45. A first value of 0 or a negative weight leaves the second value alone.
TEST(AcqSampleAccess, BlendAndRelativePeak)
{
  TAcqTrace a;
  Fill(a.segMain, 0, 1, {50, 50});
  a.zeroLevel = 10;
  BlendSample(a, 0, 0, 40, 1.0f);
  EXPECT_EQ(a.segMain.samples[0], 50u);
  BlendSample(a, 0, 30, 40, -3.0f);
  EXPECT_EQ(a.segMain.samples[0], 50u);  // 10 + 40
  BlendSample(a, 1, 30, 40, 1.0f);
  EXPECT_EQ(a.segMain.samples[1], 45u);
  a.fullScale = 10;
  // Full scale equal to the zero level would divide by zero, so the answer is 0. With 110 it is
  // (50 - 10) / (110 - 10) = 0.4.
  EXPECT_EQ(RelativePeak(a), 0.0);
  a.fullScale = 110;
  EXPECT_DOUBLE_EQ(RelativePeak(a), 0.4);
}

TEST(AcqSampleAccess, SignalEndOfShortAndLongSegments)
{
  TAcqTrace a;
  Fill(a.segMain, 0, 1, {1, 2, 3, 9, 4, 5, 6, 7, 8});
  const int32_t end = FindSignalEnd(a);
  EXPECT_GE(end, 3);
  EXPECT_LE(end, 6);
  // Strong signal to index 60, then the zero: the end is at the last
  // strong samples.
  std::vector<uint32_t> v(100, 100);
  for (int i = 0; i <= 60; ++i)
    v[static_cast<size_t>(i)] = 1000 - i;
  Fill(a.segMain, 0, 1, v);
  a.zeroLevel = 100;
  a.noiseRms = 2;
  EXPECT_EQ(FindSignalEnd(a), 60);
  TAcqTrace empty;
  EXPECT_EQ(FindSignalEnd(empty), 5);
}

TEST(AcqZeroNoise, ZeroEstimateWindowTolerance)
{
  TAcqTrace a;
  Fill(a.segMain, 0, 1, std::vector<uint32_t>(1000, 1000));
  a.noiseStart = 902;
  a.noiseLength = 100;  // 2 beyond the end: accepted
  EXPECT_DOUBLE_EQ(EstimateZeroLevel(a), 1000.0);
  EXPECT_EQ(a.noiseLength, 98);
  EXPECT_EQ(a.zeroLevel, 1000u);
  a.noiseStart = 903;
  // The length is set again because the accepted call above cut it to 98. A refused window must
  // leave it unchanged.
  a.noiseLength = 100;  // 3 beyond
  EXPECT_EQ(EstimateZeroLevel(a), -1.0);
  EXPECT_EQ(a.noiseLength, 100);
  a.noiseStart = 500;
  a.noiseLength = 1;
  EXPECT_EQ(EstimateZeroLevel(a), -1.0);
}

// The halves of the window average 1010 and 1000; the estimate is the first half's mean, not the
// 1005 of the whole window.
TEST(AcqZeroNoise, AHigherFirstHalfIsTheZero)
{
  TAcqTrace a;
  std::vector<uint32_t> v(200, 1000);
  for (int i = 100; i < 150; ++i)
    v[static_cast<size_t>(i)] = 1010;
  Fill(a.segMain, 0, 1, v);
  a.noiseStart = 100;
  a.noiseLength = 100;
  EXPECT_DOUBLE_EQ(EstimateZeroLevel(a), 1010.0);
  // Noise around a zero the estimate sets itself.
  a.zeroLevel = 0;
  std::vector<uint32_t> n(200);
  for (int i = 0; i < 200; ++i)
    n[static_cast<size_t>(i)] = i % 2 ? 1004 : 996;
  Fill(a.segMain, 0, 1, n);
  EXPECT_NEAR(EstimateNoiseRms(a), 4.0, 0.1);
  EXPECT_EQ(a.zeroLevel, 1000u);
  EXPECT_EQ(a.noiseRms, 4u);
}

TEST(AcqZeroNoise, SnrAndZeroRefinement)
{
  TAcqTrace a;
  Fill(a.segMain, 0, 2, std::vector<uint32_t>(100, 1000));
  a.fullScale = 2000;
  a.zeroLevel = 1000;
  a.noiseRms = 0;
  // A noise of 0 is replaced by 0.5, which keeps the ratio finite.
  EXPECT_DOUBLE_EQ(TraceSnr(a), 1000 / 0.5);
  // The last two twentieths at 995 and 996.
  std::vector<uint32_t> v(100, 1005);
  for (int i = 90; i < 95; ++i)
    v[static_cast<size_t>(i)] = 995;
  for (int i = 95; i < 100; ++i)
    v[static_cast<size_t>(i)] = 996;
  Fill(a.segMain, 0, 1, v);
  a.noiseRms = 4;
  // Each twentieth is five samples, and the lower mean, 995, wins. The drop of 5 is accepted with
  // a noise of 4 but refused below with a noise of 2.
  RefineZeroLevel(a);
  EXPECT_EQ(a.zeroLevel, 995u);
  a.zeroLevel = 1000;
  a.noiseRms = 2;
  RefineZeroLevel(a);
  EXPECT_EQ(a.zeroLevel, 1000u);
}

// The read-out plan of a device planned for 10 km (7832 fine positions).
class ReadoutPlanTest : public ::testing::Test {
protected:
  ReadoutPlanTest()
  {
    const double clock = 80.0;
    // The clock is copied bytewise because the device block is a byte array, with no promise of
    // alignment for a double. At 80 a fine position lasts 1000 / 80 = 12.5, the factor TimeOf
    // uses.
    std::memcpy(d.DevInfo.data() + devinfo::kClockValue, &clock, sizeof clock);
    d.Serial = 2;
    d.Takt = 1;
    d.SampleCount = 7832;
    d.PointsLast = 3915;
  }
  // Fine position of a time, as the plan converts it.
  int32_t At(double t) { return d.PointIndex(t, 0) * 2; }
  // A time whose fine position lies `p` after the first.
  double TimeOf(int32_t p) { return d.StartDelay() + p * 12.5 + 1.0; }

  // Window and view coincide here, so nothing is left outside the view to read coarsely; a test
  // that wants outer segments widens the window itself.
  TRangeView View(int32_t from, int32_t to, int32_t points, int32_t mode)
  {
    TRangeView w;
    w.viewStart = w.windowStart = TimeOf(from);
    w.viewEnd = w.windowEnd = TimeOf(to);
    w.noisePosition = TimeOf(7000);
    w.viewPoints = points;
    w.viewMode = mode;
    return w;
  }

  TMeasDevice d;
};

TEST_F(ReadoutPlanTest, StepAndCountForThePointsWanted)
{
  // hi - lo = 1000: view from 1002 to 2000 (the end gets 2, the start
  // loses a tick).
  struct Case {
    int32_t points;
    int32_t modeZ;
    int32_t mode;
    int32_t step, count;
  };
  // The step is the span over the points wanted, rounded up: 1000 / 800 gives 2 and 1000 / 300
  // gives 4, so the count stays within the request. Mode 3 with the option set takes step 2 even
  // where step 1 would fit.
  const Case cases[] = {
      {500, 0, 2, 2, 500},   {800, 0, 2, 2, 500},  {1000, 0, 2, 1, 1000},
      {1000, 1, 2, 1, 1000}, {1000, 1, 3, 2, 500}, {300, 0, 2, 4, 250},
  };
  for (const Case& c : cases) {
    d.Options[TMeasDeviceRoot::kOptModeZ] = c.modeZ;
    TAcqTrace a;
    d.PlanReadout(a, View(1002, 1998, c.points, c.mode));
    const int32_t lo = At(TimeOf(1002)) - 2, hi = At(TimeOf(1998)) + 2;
    // The table's steps and counts hold only for a span of exactly 1000, so this is checked first.
    ASSERT_EQ(hi - lo, 1000);
    EXPECT_EQ(a.segMain.start, lo);
    EXPECT_EQ(a.segMain.step, c.step) << c.points << " " << c.mode;
    EXPECT_EQ(a.segMain.count, c.count) << c.points << " " << c.mode;
    ASSERT_NE(a.segMain.samples, nullptr);
  }
}

TEST_F(ReadoutPlanTest, NoViewReadsNothingAndTheEndSnapsToTheRange)
{
  TAcqTrace a;
  d.PlanReadout(a, View(0, 2000, 0, -1));
  EXPECT_EQ(a.segMain.count, 0);
  EXPECT_EQ(a.segMain.samples, nullptr);
  // 7822 lies within 0.2 % of 7832.
  d.PlanReadout(a, View(1000, 7820, 10000, 5));
  // The tolerance is 7832 x 0.002, about 15 positions, and the gap is 10, so the end moves out to
  // the full range.
  EXPECT_EQ(a.segMain.start + a.segMain.count * a.segMain.step, 7832);
  // The noise window runs from its position to the end of the samples.
  EXPECT_EQ(a.noiseStart, d.PointIndex(TimeOf(7000), d.PointsLast) * 2);
  // The length is worked out in pairs of fine positions, 7832 / 2 = 3916 of them, less two. A
  // start of 7000 would give (3916 - 3500 - 2) x 2 = 828.
  EXPECT_EQ(a.noiseLength, (3916 - a.noiseStart / 2 - 2) * 2);
  d.PlanReadout(a, View(1000, 2000, 100, 6));
  EXPECT_EQ(a.floorLevel, 1u);
}

// The view spans 1000 positions for 100 points, hence step 10. The outer segments must meet it
// without gap or overlap, since all three share one running index.
TEST_F(ReadoutPlanTest, OwnViewReadsTheRestOfTheWindowCoarsely)
{
  TAcqTrace a;
  TRangeView w = View(2002, 2998, 100, 3);
  w.windowStart = TimeOf(0);
  w.windowEnd = TimeOf(7000);
  d.PlanReadout(a, w);
  EXPECT_EQ(a.segMain.step, 10);
  EXPECT_GT(a.segFirst.count, 0);
  EXPECT_GT(a.segLast.count, 0);
  EXPECT_EQ(a.segFirst.step, a.segLast.step);
  EXPECT_EQ(a.segFirst.start + a.segFirst.count * a.segFirst.step, a.segMain.start);
  EXPECT_EQ(a.segLast.start, At(TimeOf(2998)) + 2);
}

}  // namespace
