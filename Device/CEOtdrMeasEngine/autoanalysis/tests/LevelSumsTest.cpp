#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "TestTrace.h"
#include "analysis/LevelSums.h"

using analysis_test::MakeTrace;

namespace {

// The least-squares line of levels[a, b) worked out point by point in long
// double: level = c + s (i - a), and the scatter about it.
LevelSums::Line Reference(const std::vector<float>& levels, int32_t a, int32_t b)
{
  long double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const long double n = b - a;
  for (int32_t i = a; i < b; ++i) {
    const long double x = i - a, y = levels[static_cast<size_t>(i)];
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const long double s = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const long double c = (sy - s * sx) / n;
  long double e = 0;
  for (int32_t i = a; i < b; ++i) {
    const long double r = levels[static_cast<size_t>(i)] - (c + s * (i - a));
    e += r * r;
  }
  return {static_cast<double>(c), static_cast<double>(s), static_cast<double>(std::sqrt(e / n))};
}

// A fibre falling 0.2 dB/km at 1 m a point, a 0.3 dB step at 3000, noise
// of 0.02 dB.
std::vector<float> NoisyFibre(int32_t n)
{
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 0.02f);
  std::vector<float> levels;
  for (int32_t i = 0; i < n; ++i)
    levels.push_back(-6.0f - 0.0002f * static_cast<float>(i) - (i >= 3000 ? 0.3f : 0.0f) + noise(random));
  return levels;
}

// count looks from first on, stride apart, of w-point windows a pulse apart.
struct WindowCase {
  int32_t first, stride, w, pulse;
  size_t count;
};

// Each look's step against the lines of its two windows fitted point by point.
void ExpectStepsOfTheirWindows(LevelSums& sums, const std::vector<float>& levels, const WindowCase& k, double tolerance)
{
  SCOPED_TRACE(testing::Message() << k.first << " " << k.stride << " " << k.w << " " << k.pulse);
  std::vector<double> steps(k.count);
  ASSERT_TRUE(sums.WindowSteps(k.first, k.stride, k.w, k.pulse, k.count, steps.data()));
  for (size_t i = 0; i < k.count; ++i) {
    const int32_t j = k.first + static_cast<int32_t>(i) * k.stride;
    const LevelSums::Line before = Reference(levels, j - k.w, j),
                          after = Reference(levels, j + k.pulse, j + k.pulse + k.w);
    const double want = before.c + before.s * k.w - after.c + (before.s + after.s) / 2 * k.pulse;
    EXPECT_NEAR(steps[i], want, tolerance) << j;
  }
}

}  // namespace

TEST(LevelSums, FitsAsPointByPoint)
{
  const std::vector<float> levels = NoisyFibre(5000);
  auto trace = MakeTrace(levels);
  LevelSums sums(*trace);
  // First asked from 100 on, then from before it; long and short
  // stretches, across the step, either side of a kept running sum, up to
  // the last point.
  struct Case {
    int32_t a, b;
  };
  for (const Case& k : {Case{100, 4000}, Case{100, 103}, Case{131, 164}, Case{2990, 3010}, Case{4500, 5000},
                        Case{100, 5000}, Case{3001, 3033}, Case{4997, 5000}, Case{0, 64}, Case{2000, 4100}}) {
    SCOPED_TRACE(testing::Message() << k.a << ".." << k.b);
    LevelSums::Line line;
    ASSERT_TRUE(sums.Fit(k.a, k.b, line));
    const LevelSums::Line want = Reference(levels, k.a, k.b);
    EXPECT_NEAR(line.c, want.c, 1e-12);
    EXPECT_NEAR(line.s, want.s, 1e-14);
    EXPECT_NEAR(line.rms, want.rms, 1e-12 * want.rms);
  }
}

TEST(LevelSums, WindowStepsAsTheLinesOfTheirWindows)
{
  const std::vector<float> levels = NoisyFibre(5000);
  auto trace = MakeTrace(levels);
  LevelSums sums(*trace);
  for (const WindowCase& k : {WindowCase{2000, 4, 64, 1, 200}, WindowCase{2800, 25, 400, 100, 9},
                              WindowCase{64, 3, 64, 0, 50}, WindowCase{1000, 5, 70, 17, 33}})
    ExpectStepsOfTheirWindows(sums, levels, k, 1e-12);
  // The step near 3000 stands out of the noise.
  std::vector<double> around(3);
  ASSERT_TRUE(sums.WindowSteps(2996, 4, 400, 4, 3, around.data()));
  EXPECT_NEAR(around[1], 0.3, 0.01);
}

TEST(LevelSums, WindowStepsOfLongWindowsOnDeepLevels)
{
  // Levels near -100 dB over windows of thousands of points: their
  // weighted sums pass 64 bits, which the short windows never do.
  std::vector<float> levels = NoisyFibre(20000);
  for (float& level : levels)
    level -= 94.0f;
  auto trace = MakeTrace(levels);
  LevelSums sums(*trace);
  // Strides of up to 256 points are summed in 64 bits a stride at a time,
  // longer ones point by point in 128.
  for (const WindowCase& k :
       {WindowCase{6000, 250, 4000, 1000, 30}, WindowCase{5000, 7, 4000, 3, 40}, WindowCase{9000, 64, 8192, 0, 20},
        WindowCase{6000, 256, 4096, 0, 20}, WindowCase{6000, 300, 4000, 1000, 20}})
    ExpectStepsOfTheirWindows(sums, levels, k, 1e-10);
}

TEST(LevelSums, WindowStepOfAPointWhicheverRunAsks)
{
  // A look's step is the same bits whether its run starts far before it
  // or at it, and whatever was asked first.
  const std::vector<float> levels = NoisyFibre(3000);
  auto trace = MakeTrace(levels);
  LevelSums sums(*trace);
  std::vector<double> late(5), early(60);
  ASSERT_TRUE(sums.WindowSteps(1800, 4, 64, 1, late.size(), late.data()));
  ASSERT_TRUE(sums.WindowSteps(1600, 4, 64, 1, early.size(), early.data()));
  for (size_t i = 0; i < late.size(); ++i)
    EXPECT_EQ(late[i], early[50 + i]) << i;
  // Windows past the points held, or too long to sum, are refused.
  EXPECT_FALSE(sums.WindowSteps(2900, 4, 64, 1, 10, early.data()));
  EXPECT_FALSE(sums.WindowSteps(1600, 4, 70000, 1, 1, early.data()));
  EXPECT_TRUE(sums.WindowSteps(2900, 4, 64, 1, 0, early.data()));
}

TEST(LevelSums, StraightLineHasNoScatter)
{
  // Levels that are whole numbers of 1/1024 dB lie exactly on the line.
  std::vector<float> levels;
  for (int32_t i = 0; i < 2000; ++i)
    levels.push_back(-10.0f - static_cast<float>(i) / 1024.0f);
  auto trace = MakeTrace(levels);
  LevelSums sums(*trace);
  LevelSums::Line line;
  ASSERT_TRUE(sums.Fit(500, 1500, line));
  EXPECT_EQ(line.c, -10.0 - 500.0 / 1024.0);
  EXPECT_EQ(line.s, -1.0 / 1024.0);
  EXPECT_EQ(line.rms, 0.0);
}

TEST(LevelSums, RefusesWhatItDoesNotHoldExactly)
{
  std::vector<float> levels = NoisyFibre(1000);
  // Not a whole number of steps, too large, not a number.
  levels[600] = 1e-9f;
  levels[800] = 200.0f;
  auto trace = MakeTrace(levels);
  LevelSums sums(*trace);
  LevelSums::Line line;
  struct Case {
    int32_t a, b;
    bool fitted;
  };
  for (const Case& k : {Case{200, 600, true}, Case{100, 300, true}, Case{200, 601, false}, Case{200, 202, false},
                        Case{590, 610, false}, Case{300, 599, true}, Case{700, 900, false}, Case{900, 1001, false}}) {
    SCOPED_TRACE(testing::Message() << k.a << ".." << k.b);
    EXPECT_EQ(sums.Fit(k.a, k.b, line), k.fitted);
  }
  std::vector<float> nan = NoisyFibre(100);
  nan[50] = std::nanf("");
  auto other = MakeTrace(nan);
  LevelSums nanSums(*other);
  EXPECT_TRUE(nanSums.Fit(0, 50, line));
  EXPECT_FALSE(nanSums.Fit(0, 51, line));
  EXPECT_FALSE(nanSums.Fit(10, 60, line));
}

namespace {

// A look's step as its two windows' exact sums give it, each window summed
// point by point: the windows' sums of the steps q and of q weighted by the
// distance from the window's start, times the whole-number weights of the
// two lines, over twice their determinant, rounded once from long double.
double ExactStep(const std::vector<float>& levels, int32_t j, int32_t w, int32_t pulse)
{
  const auto sums = [&](int32_t from, __int128& y, __int128& iy) {
    y = iy = 0;
    for (int32_t i = from; i < from + w; ++i) {
      const auto q = static_cast<int64_t>(static_cast<double>(levels[static_cast<size_t>(i)]) * 1099511627776.0);
      y += q;
      iy += static_cast<__int128>(i - from) * q;
    }
  };
  __int128 y0 = 0, y1 = 0, z0 = 0, z1 = 0;
  sums(j - w, y0, y1);
  sums(j + pulse, z0, z1);
  const __int128 n = w, sx = n * (n - 1) / 2, sxx = (n - 1) * n * (2 * n - 1) / 6;
  const __int128 twice = (2 * sxx - 2 * n * sx - pulse * sx) * y0 + (2 * n * n - 2 * sx + pulse * n) * y1 +
                         (-2 * sxx - pulse * sx) * z0 + (2 * sx + pulse * n) * z1;
  const long double scale = static_cast<long double>(2 * (n * sxx - sx * sx)) * 1099511627776.0L;
  return static_cast<double>(static_cast<long double>(twice) / scale);
}

}  // namespace

// Every look's step bit for bit as its windows' exact sums give it: short
// windows whose sums fit 64 bits, long ones on deep levels that do not,
// strides that divide the window and strides that do not.
TEST(LevelSums, WindowStepsAreTheWindowsExactSteps)
{
  std::vector<float> shallow = NoisyFibre(12000), deep = shallow;
  for (float& level : deep)
    level -= 60.0f;
  for (const std::vector<float>* levels : {&shallow, &deep}) {
    auto trace = MakeTrace(*levels);
    LevelSums sums(*trace);
    for (const WindowCase& k :
         {WindowCase{2000, 4, 64, 1, 300}, WindowCase{2990, 4, 64, 2, 20}, WindowCase{1000, 5, 70, 17, 60},
          WindowCase{2800, 25, 400, 100, 40}, WindowCase{3000, 16, 256, 4, 50}, WindowCase{6000, 100, 1600, 100, 30},
          WindowCase{5000, 7, 4000, 3, 40}, WindowCase{500, 1, 300, 0, 40}, WindowCase{700, 3, 512, 9, 40}}) {
      SCOPED_TRACE(testing::Message() << k.first << " " << k.stride << " " << k.w << " " << k.pulse);
      std::vector<double> steps(k.count);
      ASSERT_TRUE(sums.WindowSteps(k.first, k.stride, k.w, k.pulse, k.count, steps.data()));
      for (size_t i = 0; i < k.count; ++i) {
        const int32_t j = k.first + static_cast<int32_t>(i) * k.stride;
        EXPECT_EQ(steps[i], ExactStep(*levels, j, k.w, k.pulse)) << j;
      }
    }
  }
}

// Levels far under a thousandth of a dB that are still whole numbers of
// 2^-40 dB, zeros of either sign and the largest level summed: held and
// fitted as point by point; one step finer, or at 128 dB, refused.
TEST(LevelSums, TinyWholeLevelsAreHeldAndFinerOnesRefused)
{
  std::vector<float> levels = NoisyFibre(400);
  levels[130] = std::ldexp(1.0f, -20);
  levels[131] = -std::ldexp(3.0f, -40);
  levels[132] = -0.0f;
  levels[133] = 0.0f;
  levels[134] = std::nextafter(128.0f, 0.0f);
  levels[300] = std::ldexp(1.0f, -41);
  levels[350] = -128.0f;
  auto trace = MakeTrace(levels);
  LevelSums sums(*trace);
  LevelSums::Line line;
  ASSERT_TRUE(sums.Fit(100, 300, line));
  const LevelSums::Line want = Reference(levels, 100, 300);
  EXPECT_NEAR(line.c, want.c, 1e-9);
  EXPECT_NEAR(line.s, want.s, 1e-11);
  EXPECT_FALSE(sums.Fit(100, 301, line));
  LevelSums later(*trace);
  EXPECT_TRUE(later.Fit(301, 350, line));
  EXPECT_FALSE(later.Fit(301, 351, line));
}
