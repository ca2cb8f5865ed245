// The main detector's early exits and its front limit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "TestTrace.h"
#include "analysis/SpliceInSection.h"
#include "analysis/TraceAccess.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

// levelsHeld false: the level vector stops one point short of the samples.
std::unique_ptr<TSorData> Fibre(std::vector<float> v, bool levelsHeld = true)
{
  auto t = MakeTrace(v, 10000, 2);
  if (!levelsHeld)
    t->DataPoints->Levels.pop_back();
  t->ZRVParameters->SetModeCount(1);
  t->ZRVParameters->Modes[0].BWU1 = 20000;
  t->ZRVParameters->MAX = 40000;
  t->FixedParameters->NF = 30000;  // -30 dB
  t->BuildLinearPoints();
  return t;
}

}  // namespace

TEST(SpliceInSection, StretchesInTheNoise)
{
  auto t = Fibre(std::vector<float>(3000, -35.0f));
  std::vector<int16_t> win(3000, 100);
  float slope = 0.0005f, step = 0;
  int32_t lin = 0, hint = 0;
  // No longer than the window at its end, last point below the floor.
  EXPECT_EQ(FindSpliceInSection(*t, 1000, 1080, 2000.0f, 0.02f, -0.02f, slope, step, win.data(), lin, hint), 0);
  // Longer: half a window in below the floor and the end 3 dB below it.
  for (auto& l : t->DataPoints->Levels)
    l = -34.0f;
  EXPECT_EQ(FindSpliceInSection(*t, 100, 2900, 2000.0f, 0.02f, -0.02f, slope, step, win.data(), lin, hint), 0);
  // No windows: nothing to search with.
  EXPECT_EQ(FindSpliceInSection(*t, 100, 2900, 2000.0f, 0.02f, -0.02f, slope, step, nullptr, lin, hint), 0);
}

TEST(SpliceInSection, KnownHintIsTheFrontLimit)
{
  auto t = Fibre(Line(40000, -10.0f, 0.00002f));
  std::vector<int16_t> win(40000, 4);
  float slope = 0.00002f, step = 0;
  int32_t lin = 0;
  int32_t hint = 30000;
  // The windows reach the hint without a step: the hint comes back.
  EXPECT_EQ(FindSpliceInSection(*t, 100, 39000, 2000.0f, 0.02f, -0.02f, slope, step, win.data(), lin, hint), 30000);
  EXPECT_EQ(hint, 30000);
  hint = 39000;
  EXPECT_EQ(FindSpliceInSection(*t, 100, 39000, 2000.0f, 0.02f, -0.02f, slope, step, win.data(), lin, hint), 0);
}

namespace {

struct SearchResult {
  int32_t point = 0;
  float slope = 0, step = 0;
  int32_t lin = 0, hint = 0;
};

SearchResult Search(TSorData& t, int32_t s, int32_t e, const std::vector<int16_t>& win, float slope)
{
  SearchResult r;
  r.slope = slope;
  r.point = FindSpliceInSection(t, s, e, 2000.0f, 0.02f, -0.02f, r.slope, r.step, win.data(), r.lin, r.hint);
  return r;
}

}  // namespace

// The quiet stretches of the window walk read the held levels straight; a
// trace whose level vector stops one point short (its last level reads the
// outside level either way) walks them point by point: every result the
// same, bit for bit.
TEST(SpliceInSection, HeldAndPointByPointLevelsFindTheSameSteps)
{
  struct Case {
    int32_t n;
    float slope;
    float drop;      // dB at the step, negative for a rise
    int32_t at;      // point of the step
    float noise;     // peak-to-peak of the noise
    int16_t window;  // points of each window
    uint32_t seed;
    float spike = 0;  // dB of single-point spikes every 499 points
  };
  const Case cases[] = {
      {20000, 0.0002f, 0.3f, 12000, 0.01f, 4, 1},     {20000, 0.0002f, 0.05f, 9000, 0.02f, 8, 2},
      {30000, 0.0001f, -0.2f, 15000, 0.005f, 3, 3},   {12000, 0.0005f, 1.5f, 4000, 0.05f, 16, 4},
      {25000, 0.0002f, 0.0f, 0, 0.03f, 6, 5},         {20000, 0.0003f, 0.15f, 18500, 0.002f, 2, 6},
      {16000, 0.0002f, 0.4f, 2000, 0.08f, 40, 7},     {40000, 0.00005f, 0.1f, 30000, 0.01f, 1, 8},
      {20000, 0.0002f, 0.3f, 10000, 0.15f, 3, 9},     {20000, 0.0002f, 0.2f, 7000, 0.3f, 5, 10},
      {20000, 0.001f, 0.1f, 5000, 0.1f, 2, 11},       {20000, 0.0002f, 0.3f, 12000, 0.01f, 4, 12, 0.4f},
      {20000, 0.0002f, 0.0f, 0, 0.02f, 3, 13, -0.3f},
  };
  for (const Case& c : cases) {
    std::vector<float> v = Line(c.n, -8.0f, c.slope);
    uint32_t x = c.seed * 2654435761u;
    for (int32_t i = 0; i < c.n; ++i) {
      x = x * 1664525u + 1013904223u;
      v[static_cast<size_t>(i)] += c.noise * (static_cast<float>(x >> 8) / 16777216.0f - 0.5f);
      if (i % 499 == 250)
        v[static_cast<size_t>(i)] += c.spike;
      if (c.drop != 0 && i >= c.at)
        v[static_cast<size_t>(i)] -= c.drop;
    }
    v.back() = SorLevelOutside;
    auto held = Fibre(v);
    auto pointwise = Fibre(v, false);
    ASSERT_EQ(LevelAtPointF(*pointwise, c.n - 1), LevelAtPointF(*held, c.n - 1));
    std::vector<int16_t> win(static_cast<size_t>(c.n), c.window);
    const int32_t bounds[][2] = {{50, c.n - 1}, {c.n / 4, c.n - 100}, {0, c.n}};
    for (const auto& b : bounds) {
      const SearchResult a = Search(*held, b[0], b[1], win, c.slope);
      const SearchResult p = Search(*pointwise, b[0], b[1], win, c.slope);
      const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
      EXPECT_EQ(a.point, p.point) << c.seed << " " << b[0];
      EXPECT_EQ(bits(a.slope), bits(p.slope)) << c.seed << " " << b[0];
      EXPECT_EQ(bits(a.step), bits(p.step)) << c.seed << " " << b[0];
      EXPECT_EQ(a.lin, p.lin) << c.seed << " " << b[0];
      EXPECT_EQ(a.hint, p.hint) << c.seed << " " << b[0];
    }
  }
}
