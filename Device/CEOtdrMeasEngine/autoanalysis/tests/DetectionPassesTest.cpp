// Mode 7 on small traces: the refusals and the noise test.
#include <gtest/gtest.h>

#include <vector>

#include "TestTrace.h"
#include "analysis/TSorFilter.h"
#include "analysis/TraceAccess.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

TEST(DetectionPasses, NoTraceNoPointsNoSpacing)
{
  TSorFilter unbound;
  EXPECT_EQ(unbound.SearchCandidates(nullptr, nullptr, nullptr), -1);

  auto empty = MakeTrace({});
  TSorFilter f(empty.get());
  f.Analyse(7);
  EXPECT_EQ(f.CandidateCount, -1);

  auto flat = MakeTrace(Line(100, -5.0f, 0.01f), 0);
  TSorFilter g(flat.get());
  g.Analyse(7);
  EXPECT_EQ(g.CandidateCount, -1);
}

TEST(DetectionPasses, FloorBelowTheScaleFindsNothing)
{
  // The floor (-30 dB, as the noise record says) lies below the scale's
  // -20 dB limit: its linear value is below 0.1.
  auto t = MakeTrace(Line(3000, -5.0f, 0.001f));
  t->ZRVParameters->MAX = 20000;
  t->ZRVParameters->SNL = 32400;
  t->ZRVParameters->TNL = 0;
  t->FixedParameters->NF = 30000;
  t->FixedParameters->NFSF = 1000;
  t->BuildLinearPoints();
  const std::vector<float> levels = t->DataPoints->Levels;
  std::vector<FilterCandidate> c(101);
  std::vector<int16_t> w(3000, 0);
  TSorFilter f(t.get());
  f.CandidateOutput = c.data();
  f.WindowOutput = w.data();
  f.Analyse(7);
  EXPECT_EQ(f.CandidateCount, 0);
  EXPECT_EQ(t->DataPoints->Levels, levels);
  EXPECT_EQ(w[0], 1);
  EXPECT_EQ(w[2999], 1);
}

TEST(DetectionPasses, ShortTracesStayInside)
{
  // Traces of a few points, a launch pulse and a fall into the noise: every
  // look-ahead and look-back stays inside the points (checked under the
  // sanitizers), and the results are sane.
  for (int32_t n = 1; n <= 64; n += 3) {
    std::vector<float> v(static_cast<size_t>(n), -30.0f);
    for (int32_t i = 0; i < n && i < 5; ++i)
      v[static_cast<size_t>(i)] = -2.0f;
    for (int32_t i = 5; i < n / 2; ++i)
      v[static_cast<size_t>(i)] = -10.0f - 0.01f * static_cast<float>(i);
    auto t = MakeTrace(v);
    t->ZRVParameters->MAX = 35000;
    t->FixedParameters->NF = 28000;
    t->ComputeLevelRange();
    t->BuildLinearPoints();
    std::vector<FilterCandidate> c(101);
    std::vector<int16_t> w(static_cast<size_t>(n), 0);
    TSorFilter f(t.get());
    f.CandidateOutput = c.data();
    f.WindowOutput = w.data();
    f.Analyse(7);
    EXPECT_LE(f.CandidateCount, 101) << n;
    for (int32_t i = 0; i < f.CandidateCount; ++i) {
      EXPECT_GE(c[static_cast<size_t>(i)].Start, -1) << n;
      EXPECT_LT(c[static_cast<size_t>(i)].End, n + 1) << n;
    }
    for (int16_t x : w)
      EXPECT_GE(x, 0) << n;
  }
}

TEST(DetectionPasses, CollectLeavesOutLowCandidatesBeyondAHundred)
{
  // 120 candidates 1000 points apart, far from any echo spacing; every
  // second one of height 1.
  auto t = MakeTrace(std::vector<float>(130000, -10.0f));
  t->ZRVParameters->SetModeCount(1);
  t->ZRVParameters->Modes[0].BWU1 = 30000;
  t->ZRVParameters->MAX = 40000;
  t->BuildLinearPoints();
  std::vector<FilterCandidate> work(120);
  for (int32_t i = 0; i < 120; ++i) {
    FilterCandidate& c = work[static_cast<size_t>(i)];
    c.Start = c.Reference = 1000 * i + 100;
    c.Event = c.Start + 5;
    c.End = c.Start + 10;
    c.RiseOrder = i % 2 == 0 ? 5 : 1;
    c.Kind = 'r';
  }
  std::vector<FilterCandidate> out(100);
  TSorFilter f(t.get());
  int32_t first = -1;
  EXPECT_EQ(f.CutEchoes(nullptr, 120, work.data(), first), 120);
  EXPECT_EQ(first, 0);
  int32_t count = 120;
  f.CollectCandidates(nullptr, count, work.data(), out.data());
  ASSERT_EQ(count, 60);
  for (int32_t i = 0; i < 60; ++i) {
    EXPECT_EQ(out[static_cast<size_t>(i)].RiseOrder, 5);
    // The output start is one smaller than the working one.
    EXPECT_EQ(out[static_cast<size_t>(i)].Start, 2000 * i + 99) << i;
  }

  // Up to 100 candidates are all copied.
  count = 80;
  f.CollectCandidates(nullptr, count, work.data(), out.data());
  EXPECT_EQ(count, 80);
  EXPECT_EQ(out[1].RiseOrder, 1);
}
