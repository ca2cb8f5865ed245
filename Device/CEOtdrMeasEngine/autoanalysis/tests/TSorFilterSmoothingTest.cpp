// Saved measured points and the recursive smoother of the trace filter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestTrace.h"
#include "analysis/TSorFilter.h"
#include "analysis/TraceAccess.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

std::unique_ptr<TSorData> NoisyLine(int32_t n)
{
  std::vector<float> v = Line(n, -5.0f, 0.01f);
  for (int32_t i = 0; i < n; ++i)
    v[static_cast<size_t>(i)] += (i % 3 == 0) ? 0.2f : -0.1f;
  auto t = MakeTrace(v);
  t->ZRVParameters->MAX = 40000;
  t->BuildLinearPoints();
  return t;
}

std::vector<float> LinearPointsOf(const TSorData& t)
{
  const SorLinearPointsView view = GetLinearPoints(t);
  std::vector<float> points(static_cast<size_t>(view.size()));
  view.CopyTo(0, view.size(), points.data());
  return points;
}

}  // namespace

TEST(TSorFilterSavedPoints, SwapAndDrop)
{
  auto t = NoisyLine(20);
  TSorFilter f(t.get());
  ASSERT_FALSE(f.Linear.empty());
  EXPECT_EQ(f.Linear.size(), 20);

  // Nothing to swap: nothing changes.
  TSorBlockDataPoints* before = t->DataPoints.get();
  f.SwapSavedPoints();
  EXPECT_EQ(t->DataPoints.get(), before);
  EXPECT_EQ(t->AltDataPoints, nullptr);

  // Dropping without a saved copy still clears the filtered flag.
  t->ZRVParameters->Flags = 0x0022;
  f.DropSavedPoints();
  EXPECT_EQ(t->ZRVParameters->Flags, 0x0020);

  t->AltDataPoints = std::make_unique<TSorBlockDataPoints>();
  TSorBlockDataPoints* saved = t->AltDataPoints.get();
  f.SwapSavedPoints();
  EXPECT_EQ(t->DataPoints.get(), saved);
  f.SwapSavedPoints();
  EXPECT_EQ(t->DataPoints.get(), before);
  EXPECT_EQ(t->AltDataPoints.get(), saved);
  t->ZRVParameters->Flags = 0x0002;
  f.DropSavedPoints();
  EXPECT_EQ(t->AltDataPoints, nullptr);
  EXPECT_EQ(t->DataPoints.get(), before);
  EXPECT_EQ(t->ZRVParameters->Flags, 0);

  // A null trace keeps the binding.
  f.SetTrace(nullptr);
  EXPECT_EQ(f.Trace, t.get());
}

TEST(TSorFilterSmoothing, RecursiveSmoother)
{
  auto t = NoisyLine(40);
  const std::vector<float> measured = t->DataPoints->Levels;
  const std::vector<float> linear = LinearPointsOf(*t);
  TSorFilter f(t.get());

  // Empty ranges change nothing.
  f.SmoothRecursive(nullptr, 1.0f, 4.0f, 10, 11);
  f.SmoothRecursive(nullptr, 1.0f, 4.0f, 30, 10);
  f.SmoothRecursive(nullptr, 1.0f, 4.0f, -5, 10);
  EXPECT_EQ(t->DataPoints->Levels, measured);

  // Hand recursion, single precision, on points 6 .. 24; point 5 and the
  // points outside keep their levels.
  f.SmoothRecursive(nullptr, 0.75f, 3.0f, 5, 25);
  const TSorBlockZRVParameters& z = *t->ZRVParameters;
  const float a = static_cast<float>(std::exp(-1.0 / 3.0f));
  const float b = 1 - a;
  float y = linear[5];
  for (int32_t i = 0; i < 40; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (i <= 5 || i >= 25) {
      EXPECT_EQ(t->DataPoints->Levels[k], measured[k]) << i;
      continue;
    }
    y = b * linear[k] + a * y;
    const float out = 0.25f * linear[k] + 0.75f * y;
    EXPECT_EQ(t->DataPoints->Levels[k], z.LevelFromLinear(out)) << i;
  }
  // The linear points are left as they were: a second run starts afresh.
  EXPECT_EQ(LinearPointsOf(*t), linear);

  // Mix 0 rewrites every level from its own linear value; an end past the
  // trace is cut to it.
  f.SmoothRecursive(nullptr, 0.0f, 3.0f, 0, 1000);
  for (size_t k = 1; k < 40; ++k)
    EXPECT_EQ(t->DataPoints->Levels[k], z.LevelFromLinear(linear[k])) << k;
  EXPECT_EQ(t->DataPoints->Levels[0], measured[0]);
}

TEST(TSorFilterSmoothing, NothingWithoutLinearPoints)
{
  auto t = MakeTrace(Line(20, -5.0f, 0.01f));
  const std::vector<float> measured = t->DataPoints->Levels;
  TSorFilter f(t.get());
  EXPECT_TRUE(f.Linear.empty());
  f.SmoothRecursive(nullptr, 0.5f, 2.0f, 0, 20);
  f.SmoothOverDistance(t.get(), 0.5f, 0.01f);
  TSorFilter unbound;
  unbound.SmoothRecursive(nullptr, 0.5f, 2.0f, 0, 20);
  EXPECT_EQ(t->DataPoints->Levels, measured);
}

TEST(TSorFilterSmoothing, RecoveryTailNeedsSaturatedStart)
{
  auto t = NoisyLine(200);
  t->HighestLevel = -4.0;  // start level -4.8 lies more than 0.1 dB below
  const std::vector<float> measured = t->DataPoints->Levels;
  TSorFilter f(t.get());
  EXPECT_EQ(f.SmoothRecoveryTail(nullptr, 0, 200, 0.01f), 0);
  EXPECT_EQ(t->DataPoints->Levels, measured);
}

TEST(TSorFilterSmoothing, OverDistanceIsRecursiveOverTheTrace)
{
  auto a = NoisyLine(60);
  auto b = NoisyLine(60);
  TSorFilter fa(a.get()), fb(b.get());
  const double spacing = a->FixedParameters->GetPointSpacing();
  fa.SmoothOverDistance(a.get(), 0.5f, 0.0001f);
  fb.SmoothRecursive(nullptr, 0.5f, static_cast<float>(0.0001f / spacing), 0, 60);
  EXPECT_EQ(a->DataPoints->Levels, b->DataPoints->Levels);
  // The trace is required.
  const std::vector<float> before = a->DataPoints->Levels;
  fa.SmoothOverDistance(nullptr, 0.5f, 0.0001f);
  EXPECT_EQ(a->DataPoints->Levels, before);
}

TEST(TSorFilterSmoothing, FilteredResponseRate)
{
  auto t = NoisyLine(60);
  t->ZRVParameters->SetModeCount(1);
  t->ZRVParameters->Modes[0].BWU1 = 5000;
  TSorFilter f(t.get());
  const double r = 5000 * 2.99792500e-5 / 1.468;
  // No kernel: the rate is as measured.
  EXPECT_NEAR(f.FilteredResponseRate(nullptr), r, 1e-12);
  // The kernel slows the fall: -5 log10 of the kernel's ratio per point.
  f.SetSize(4);
  const double expected = -5 * std::log10(f.SlopeRatio(std::pow(10.0, -0.2 * r))) / 1.0;
  EXPECT_DOUBLE_EQ(f.FilteredResponseRate(nullptr), expected);
  EXPECT_LT(expected, r);
}

TEST(TSorFilterSmoothing, RecoveryTailAfterSaturation)
{
  // A receiver dip after 20 saturated points that recovers with a time
  // constant of 50 points; the dip's start counts as the top here.
  std::vector<float> v(600);
  for (int32_t i = 0; i < 600; ++i)
    v[static_cast<size_t>(i)] =
        i < 20 ? 0.0f : -10.0f - 0.001f * static_cast<float>(i) - 5.0f * std::exp(-static_cast<float>(i - 20) / 50.0f);
  auto t = MakeTrace(v);
  t->ZRVParameters->MAX = 40000;
  t->BuildLinearPoints();
  t->HighestLevel = v[20];
  const std::vector<float> before = t->DataPoints->Levels;
  TSorFilter f(t.get());
  // The estimate gives the point 310 and a time constant of 1.4 x 35
  // points: the smoothing runs over 20 + 7.5 x 49 = 387 points.
  const int32_t r = f.SmoothRecoveryTail(nullptr, 20, 600, 0.001f);
  EXPECT_EQ(r, 310);
  for (size_t i = 0; i <= 20; ++i)
    EXPECT_EQ(t->DataPoints->Levels[i], before[i]) << i;
  int32_t changed = 0;
  for (size_t i = 21; i < 387; ++i)
    changed += t->DataPoints->Levels[i] != before[i] ? 1 : 0;
  EXPECT_GT(changed, 300);
  for (size_t i = 387; i < 600; ++i)
    EXPECT_EQ(t->DataPoints->Levels[i], before[i]) << i;
}
