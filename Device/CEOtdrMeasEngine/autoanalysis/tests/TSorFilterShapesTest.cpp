// Shape measures of the event search on hand-made linear points.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "TestTrace.h"
#include "analysis/TSorFilter.h"

using analysis_test::MakeTrace;

namespace {

// A filter reading the given values as its linear points.
struct Bound {
  std::unique_ptr<TSorData> trace;
  std::vector<float> x;
  TSorFilter filter;

  explicit Bound(std::vector<float> values, std::vector<float> levels = {})
      : trace(MakeTrace(levels.empty() ? std::vector<float>(values.size(), -10.0f) : levels)),
        x(std::move(values)),
        filter(trace.get())
  {
    filter.Linear = SorLinearPointsView(x.data(), static_cast<int32_t>(x.size()));
  }
};

}  // namespace

TEST(TSorFilterShapes, ShrinkWindowSum)
{
  std::vector<float> v(20);
  std::iota(v.begin(), v.end(), 1.0f);  // 1 .. 20
  Bound b(v);
  const struct {
    int32_t end, oldCount, newCount;
    float expected;
  } cases[] = {
      {10, 10, 3, 8 + 9 + 10},                      // recomputed from scratch
      {10, 10, 8, 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10},  // the two oldest taken away
      {20, 4, 4, 17 + 18 + 19 + 20},                // nothing to take away
  };
  for (const auto& c : cases) {
    float sum = 0;
    for (int32_t i = c.end - c.oldCount; i < c.end; ++i)
      sum += v[static_cast<size_t>(i)];
    EXPECT_EQ(b.filter.ShrinkWindowSum(c.end, c.oldCount, c.newCount, sum), c.newCount);
    EXPECT_EQ(sum, c.expected) << c.end << " " << c.oldCount << " " << c.newCount;
  }
}

TEST(TSorFilterShapes, DropOrder)
{
  // x[10] = 10; the drop is measured to x[12] (after = 1).
  const struct {
    float after;  // x[12]
    int32_t count;
    int32_t expected;
  } cases[] = {
      {7.0f, 100, -2},  // h = 3 noise: log2(4) = 2 doublings
      {8.5f, 100, -1},  // h = 1.5 noise
      {9.0f, 100, 0},   // h = noise: no drop
      {2.5f, 100, -3},  // h = 7.5 noise: log2(8.5)
      {7.0f, 14, 0},    // count - index = 4
  };
  for (const auto& c : cases) {
    std::vector<float> v(30, 10.0f);
    v[12] = c.after;
    Bound b(v);
    EXPECT_EQ(b.filter.DropOrder(10, c.count, 2, 1, 1.0f), c.expected) << c.after << " " << c.count;
  }
}

TEST(TSorFilterShapes, DegenerateStretches)
{
  Bound b(std::vector<float>(100, 1.0f));
  // Periodic pattern: shorter than 4 (width + margin), or no linear points.
  EXPECT_EQ(b.filter.FindPeriodicPattern(10, 50, 8.0f, 3, 0.1f), 0);
  TSorFilter none(b.trace.get());
  EXPECT_EQ(none.FindPeriodicPattern(0, 100, 2.0f, 1, 0.1f), 0);

  // Reflection whose fall would end beyond the stretch.
  int32_t end = 5;
  EXPECT_EQ(b.filter.MeasureReflection(90, 100, 10, 2, 2, 0.1f, end), -1);
  EXPECT_EQ(end, 0);

  // An earlier candidate of height 0, or a lower candidate, never wins.
  FilterCandidate c{}, earlier{};
  c.Start = earlier.Start = 20;
  c.End = earlier.End = 30;
  c.RiseOrder = 5;
  EXPECT_EQ(b.filter.CompareCandidates(nullptr, c, earlier), 0);
  earlier.RiseOrder = 6;
  EXPECT_EQ(b.filter.CompareCandidates(nullptr, c, earlier), 0);
}

TEST(TSorFilterShapes, TraceEndCodes)
{
  // Flat -20 dB with the floor at -20.5 dB: the start lies only 0.5 dB
  // above the noise top.
  Bound b(std::vector<float>(1000, 5.0f));
  b.trace->FixedParameters->NF = 20500;
  b.trace->ZRVParameters->MAX = 40000;
  std::vector<int16_t> widths(1000, 1);
  for (auto& l : b.trace->DataPoints->Levels)
    l = -20.0f;
  EXPECT_EQ(b.filter.FindTraceEnd(nullptr, 100, 900, 5, widths.data(), 0.1f), -1);
  // Too short a stretch for three windows.
  EXPECT_EQ(b.filter.FindTraceEnd(nullptr, 100, 110, 5, widths.data(), 0.1f), -4);
  EXPECT_EQ(b.filter.FindTraceEnd(nullptr, 100, 900, 5, nullptr, 0.1f), -4);
  // A window from a negative pulse width is no window: the scan would move
  // away from the start for ever.
  EXPECT_EQ(b.filter.FindTraceEnd(nullptr, 100, 900, 0, widths.data(), 0.1f), -4);
  EXPECT_EQ(b.filter.FindTraceEnd(nullptr, 100, 900, -652, widths.data(), 0.1f), -4);
}
