// The treatments of TSorFilter::Analyse and the smoothing level cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestTrace.h"
#include "analysis/TSorFilter.h"
#include "analysis/TraceAccess.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

std::unique_ptr<TSorData> Noisy(int32_t n = 200, int32_t spacing = 10000)
{
  std::vector<float> v = Line(n, -5.0f, 0.02f);
  for (int32_t i = 0; i < n; ++i)
    v[static_cast<size_t>(i)] += (i % 4 == 0) ? 0.3f : ((i % 4 == 2) ? -0.3f : 0.0f);
  auto t = MakeTrace(v, spacing);
  t->ZRVParameters->MAX = 40000;
  t->BuildLinearPoints();
  return t;
}

std::vector<uint16_t> Samples(const TSorData& t) { return t.DataPoints->FirstGroup()->Points; }

}  // namespace

TEST(TSorFilterModes, SavedPointsAcrossModes)
{
  auto t = Noisy();
  const std::vector<uint16_t> measured = Samples(*t);
  TSorFilter f(t.get());
  f.SetSize(3);
  f.StoreKernel(t.get());

  f.Analyse(1);
  ASSERT_NE(t->AltDataPoints, nullptr);
  EXPECT_TRUE(t->ZRVParameters->IsFiltered());
  const std::vector<uint16_t> once = Samples(*t);
  EXPECT_NE(once, measured);
  // A second kernel run filters the filtered points again; the saved copy
  // still holds the measured ones.
  f.Analyse(1);
  EXPECT_NE(Samples(*t), once);
  EXPECT_EQ(t->AltDataPoints->FirstGroup()->Points, measured);

  f.Analyse(0);
  EXPECT_EQ(Samples(*t), measured);
  EXPECT_EQ(t->AltDataPoints, nullptr);
  EXPECT_FALSE(t->ZRVParameters->IsFiltered());
  f.Analyse(0);
  EXPECT_EQ(Samples(*t), measured);

  // -1 follows the flag: unfiltered, so nothing is applied.
  f.Analyse(-1);
  EXPECT_EQ(Samples(*t), measured);
  EXPECT_FALSE(t->ZRVParameters->IsFiltered());
}

TEST(TSorFilterModes, KernelPassByHand)
{
  auto t = Noisy(20);
  const std::vector<float> before = t->DataPoints->Levels;
  TSorFilter f(t.get());
  f.SetSize(3);
  f.StoreKernel(t.get());  // 5714, 2857, 1428: the stored weights are used
  f.ApplyKernel(nullptr);
  const TSorBlockZRVParameters& z = *t->ZRVParameters;
  const double w[3] = {0.5714, 0.2857, 0.1428};
  const auto lin = [&](int32_t i) {
    return z.LinearValue(static_cast<double>(before[static_cast<size_t>(std::max(i, 0))]), false);
  };
  EXPECT_EQ(t->DataPoints->Levels[0], before[0]);
  for (int32_t j = 1; j < 20; ++j) {
    double sum = 0;
    for (int32_t l = 0; l < 3; ++l)
      sum += lin(j - l) * w[l];
    EXPECT_EQ(t->DataPoints->Levels[static_cast<size_t>(j)], static_cast<float>(z.LevelFromLinear(sum))) << j;
  }
}

TEST(TSorFilterModes, LevelFactorCountsPasses)
{
  const struct {
    int16_t flevel10;
    uint16_t flags;
    int32_t passes;
  } cases[] = {
      {15, 0, 2},      // 1.5: two passes
      {0, 0x0060, 4},  // bits 5 and 6: 1 + 1 + 2
      {0, 0x0020, 2},
      {30, 0, 3},
  };
  for (const auto& c : cases) {
    auto a = Noisy();
    a->ZRVParameters->FLevel10 = c.flevel10;
    a->ZRVParameters->Flags = c.flags;
    TSorFilter fa(a.get());
    fa.SetSize(4);
    fa.StoreKernel(a.get());
    fa.ApplyKernel(nullptr);

    auto b = Noisy();
    b->ZRVParameters->FLevel10 = 10;
    TSorFilter fb(b.get());
    fb.SetSize(4);
    fb.StoreKernel(b.get());
    for (int32_t k = 0; k < c.passes; ++k)
      fb.ApplyKernel(nullptr);
    EXPECT_EQ(Samples(*a), Samples(*b)) << c.flevel10 << " " << c.flags;
  }
}

TEST(TSorFilterModes, CycleSmoothingLevel)
{
  auto t = Noisy();
  const std::vector<uint16_t> measured = Samples(*t);
  TSorFilter f(t.get());
  EXPECT_EQ(f.CycleSmoothingLevel(0), 0);
  // Pulse of 50 points: sqrt(60.5) + 0.75 gives 8 weights.
  EXPECT_EQ(f.CycleSmoothingLevel(1), 1);
  EXPECT_EQ(t->ZRVParameters->TMC, 8);
  EXPECT_EQ(t->ZRVParameters->FLevel10, 10);
  EXPECT_EQ(t->ZRVParameters->Flags & 0x0070, 0x0020);
  EXPECT_TRUE(t->ZRVParameters->IsFiltered());
  EXPECT_NE(Samples(*t), measured);
  EXPECT_EQ(f.CycleSmoothingLevel(0), 1);
  // 60.5^0.8 + 0.75 gives 27 weights.
  EXPECT_EQ(f.CycleSmoothingLevel(1), 2);
  EXPECT_EQ(t->ZRVParameters->TMC, 27);
  EXPECT_EQ(t->AltDataPoints->FirstGroup()->Points, measured);
  // Back to no smoothing: no kernel, measured points, flag clear.
  EXPECT_EQ(f.CycleSmoothingLevel(1), 0);
  EXPECT_EQ(t->ZRVParameters->TMC, 0);
  EXPECT_EQ(Samples(*t), measured);
  EXPECT_FALSE(t->ZRVParameters->IsFiltered());
}

TEST(TSorFilterModes, AdaptiveLeavesTheFirstPoints)
{
  // Spacing of about 0.2 km per point: the first stage's factor is far
  // below 0.05 and only the second stage runs, from point 10 on.
  auto t = Noisy(200, 100000000);
  for (auto& l : t->DataPoints->Levels)
    l = -39.0f;
  t->BuildLinearPoints();
  const std::vector<float> before = t->DataPoints->Levels;
  TSorFilter f(t.get());
  f.Analyse(5);
  for (size_t i = 0; i < 10; ++i)
    EXPECT_EQ(t->DataPoints->Levels[i], before[i]) << i;
  EXPECT_TRUE(t->ZRVParameters->IsFiltered());

  // Without linear points mode 5 changes no level.
  auto u = MakeTrace(Line(50, -5.0f, 0.02f));
  const std::vector<float> levels = u->DataPoints->Levels;
  TSorFilter g(u.get());
  g.Analyse(5);
  EXPECT_EQ(u->DataPoints->Levels, levels);
}

TEST(TSorFilterModes, ReferenceSmoothing)
{
  auto t = Noisy(200);
  // The reference lies low: the factor is a everywhere.
  auto ref = MakeTrace(std::vector<float>(200, -60.0f));
  const std::vector<float> before = t->DataPoints->Levels;
  TSorFilter f(t.get());
  f.SmoothWithReference(nullptr, ref.get(), 0.5f);
  // Half the pulse: 10 ns at 2.04e-5 km per point gives 49 points, p0 = 25.
  for (size_t i = 0; i <= 25; ++i)
    EXPECT_EQ(t->DataPoints->Levels[i], before[i]) << i;
  const TSorBlockZRVParameters& z = *t->ZRVParameters;
  const double s = t->FixedParameters->GetPointSpacing();
  const double a = std::exp(-s / (0.067 * 0.5 * z.GetFilterLevel()));
  double R = before[25];
  for (size_t i = 26; i < 200; ++i) {
    R = (1 - a) * before[i] + a * R;
    EXPECT_NEAR(t->DataPoints->Levels[i], R, 0.001) << i;
  }
  // Mode 6 without an embedded reference changes nothing.
  auto u = Noisy(50);
  const std::vector<float> levels = u->DataPoints->Levels;
  TSorFilter g(u.get());
  g.Analyse(6);
  EXPECT_EQ(u->DataPoints->Levels, levels);
}
