#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "TestTrace.h"
#include "analysis/ArrayStatistics.h"
#include "analysis/TraceAccess.h"

using analysis_test::MakeTrace;

TEST(ArrayStatistics, TypicalAttenuationByWavelength)
{
  struct Case {
    int16_t nw;
    int16_t ft;
    int16_t aw;
    float expected;
  };
  const Case cases[] = {
      {1550, 652, 15600, (1 - 10 * 0.0025806453f) * 0.2f},
      {1550, 652, 0, 0.2f},
      {1310, 652, 13200, (1 - 10 * 0.0030534351f) * 0.35f},
      {1625, 652, 16150, (1 + -10 * 0.0024615384f) * 0.22f},
      {1650, 652, 16600, (1 + 10 * 0.0036363637f) * 0.25f},
      {1490, 652, 15000, 0.22f},
      {1383, 652, 0, 0.2f},
      // 600 nm away counts as no offset.
      {1550, 652, 21500, 0.2f},
      {850, 651, 0, 3.0f},
      {1300, 651, 13100, (1 - 4 * 10.0f / 1300) * 0.6f},
      {1550, 651, 0, 0.2f},
  };
  for (const Case& c : cases) {
    auto trace = MakeTrace({-1.0f});
    trace->GeneralParameters->NW = c.nw;
    trace->GeneralParameters->FT = c.ft;
    trace->FixedParameters->AW = c.aw;
    EXPECT_FLOAT_EQ(TypicalAttenuation(*trace), c.expected) << c.nw << " " << c.aw;
  }
}

TEST(ArrayStatistics, MeanOfRange)
{
  const float a[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(MeanOfRange(a, -2, 5), 2.0f);
  EXPECT_EQ(MeanOfRange(a, -2, 2), 0.0f);
  EXPECT_EQ(MeanOfRange(a, 1, 4), 3.5f);
  EXPECT_EQ(MeanOfRange(a, 0, 0), 0.0f);
}

TEST(ArrayStatistics, BestWeightedWindow)
{
  const float a[] = {1, 2, 3, 4, 1};
  float mean = 0;
  EXPECT_EQ(BestWindow(a, 0, 5, mean, 2), 2);
  EXPECT_EQ(mean, 3.5f);
  // A steep weighting keeps the first window.
  EXPECT_EQ(BestWeightedWindow(a, 0, 5, mean, 2, -5.0f), 0);
  EXPECT_EQ(mean, 1.5f);
  const float flat[] = {1, 1, 1, 1};
  EXPECT_EQ(BestWindow(flat, 0, 4, mean, 2), 2);
  EXPECT_EQ(BestWindow(nullptr, 0, 4, mean, 2), -1);
  // Windows that do not fit read nothing beyond end.
  EXPECT_EQ(BestWindow(a, 0, 3, mean, 5), 0);
  EXPECT_EQ(mean, 2.0f);
  EXPECT_EQ(BestWindow(a, 0, 3, mean, 0), 0);
  EXPECT_EQ(mean, 0.0f);
}

TEST(ArrayStatistics, FindMaxIndex)
{
  const float a[] = {1, 5, 5, 2};
  float m = 0;
  EXPECT_EQ(FindMaxIndex(a, 0, 3, m, 1), 2);
  EXPECT_EQ(m, 5.0f);
  EXPECT_EQ(FindMaxIndex(a, 0, 3, m, 0), 1);
  const float b[] = {7, 1, 7, 7, 7};
  EXPECT_EQ(FindMaxIndex(b, 0, 4, m, 0), 2);
  EXPECT_EQ(FindMaxIndex(b, 0, 4, m, -1), 2);
  EXPECT_EQ(FindMaxIndex(b, 1, 1, m, 1), 1);
  EXPECT_EQ(m, 1.0f);
}

TEST(ArrayStatistics, FindSumAboveBackward)
{
  const float a[] = {0, 0, 5, 0, 0, 0, 0};
  EXPECT_EQ(FindSumAboveBackward(a, 7, 2, 1.0f), 2);
  EXPECT_EQ(FindSumAboveBackward(a, 7, 2, 3.0f), -1);
  EXPECT_EQ(FindSumAboveBackward(a, 4, 2, 1.0f), 2);
  EXPECT_EQ(FindSumAboveBackward(a, 7, 0, -1.0f), -1);
  EXPECT_EQ(FindSumAboveBackward(a, 1, 3, -1.0f), -1);
}

namespace {

// Slope of 0.01 dB per point with a 1 dB step at point 50.
std::vector<float> SteppedLine()
{
  std::vector<float> v;
  for (int i = 0; i < 100; ++i)
    v.push_back(-0.01f * static_cast<float>(i) - (i >= 50 ? 1.0f : 0.0f));
  return v;
}

}  // namespace

TEST(ArrayStatistics, CorrectStepForSlope)
{
  auto trace = MakeTrace(SteppedLine());
  // Slope as expected: no correction.
  EXPECT_FLOAT_EQ(CorrectStepForSlope(*trace, 10, 40, 60, 90, 1.0f, 0.01f, 0.0f), 1.0f);
  // A slope above the expectation (limited to 1.25 x) eats into the step:
  // e = 20 x (0.0125 - 0.01).
  EXPECT_NEAR(CorrectStepForSlope(*trace, 10, 40, 60, 90, 1.0f, 0.01f, 1.0f), 0.95f, 1e-6);
  // The slope error works against the step: h unchanged.
  EXPECT_EQ(CorrectStepForSlope(*trace, 10, 40, 60, 90, -1.0f, 0.01f, -1.0f), -1.0f);
  // An error as large as the step leaves nothing.
  EXPECT_EQ(CorrectStepForSlope(*trace, 10, 40, 60, 90, 0.04f, 0.01f, 1.0f), 0.0f);
  // No points around the gap: taken at the expected slope.
  EXPECT_EQ(CorrectStepForSlope(*trace, 40, 40, 60, 60, 1.0f, 0.01f, 0.0f), 1.0f);
}

TEST(ArrayStatistics, FindLargestStep)
{
  std::vector<float> v(100, -3.0f);
  for (int i = 50; i < 100; ++i)
    v[static_cast<size_t>(i)] = -4.0f;
  auto trace = MakeTrace(v);
  int32_t index = -1;
  EXPECT_FLOAT_EQ(FindLargestStep(*trace, 0, 99, 5, index, 0.0f, 100.0f), 1.0f);
  EXPECT_EQ(index, 45);
  // Past the threshold the narrowed rescan finds the same step.
  EXPECT_FLOAT_EQ(FindLargestStep(*trace, 0, 99, 5, index, 0.0f, 0.5f), 1.0f);
  EXPECT_EQ(index, 45);
  // Near the start of the range.
  std::vector<float> w(30, -3.0f);
  for (int i = 3; i < 30; ++i)
    w[static_cast<size_t>(i)] = -4.0f;
  auto early = MakeTrace(w);
  EXPECT_FLOAT_EQ(FindLargestStep(*early, 0, 29, 5, index, 0.0f, 100.0f), 1.0f);
  EXPECT_EQ(index, 0);
  // A range shorter than the window: nothing found.
  EXPECT_EQ(FindLargestStep(*trace, 10, 12, 5, index, 0.0f, 100.0f), 0.0f);
  EXPECT_EQ(index, 10);
}

namespace {

// The largest step walked look by look, every level read on its own.
float WalkedLargestStep(const TSorData& trace, int32_t a, int32_t b, int32_t n, int32_t& index, float s, float thr)
{
  const auto L = [&trace](int32_t p) { return LevelAtPointF(trace, p); };
  const float ns = static_cast<float>(n) * s;
  float best = 0;
  index = a;
  bool restarted = false;
  for (int32_t i = a; i <= b - n; ++i) {
    const float d = L(i) - L(i + n);
    const float e = d - ns;
    if (std::fabs(e) <= std::fabs(best))
      continue;
    const int32_t j = i + 2 * n < b ? i + 2 * n : b;
    const int32_t k = i - n > a ? i - n : a;
    float x;
    if (i - a < n)
      x = (d - (L(j - n) - L(j)) + e) * 0.5f;
    else
      x = ((L(k) - static_cast<float>(i - k) * s) - (L(j) + static_cast<float>(j - i - n) * s) + d) * 0.5f - ns;
    if (std::fabs(x) > std::fabs(best) + 1e-5f) {
      index = i;
      best = x;
      if (std::fabs(x) >= thr && !restarted) {
        restarted = true;
        a = k;
        b = j + n < b ? j + n : b;
        best = 0;
        index = k;
        thr = 100.0f;
        i = a - 1;
      }
    }
  }
  return best;
}

}  // namespace

// Noisy sloped traces with steps of every size, windows and ranges of many
// lengths (some not a whole number of blocks of looks), with and without
// the narrowed rescan: the step and its place as walked look by look.
TEST(ArrayStatistics, FindLargestStepAsWalked)
{
  std::mt19937 random(5);
  std::normal_distribution<float> noise(0.0f, 0.02f);
  std::uniform_int_distribution<int> place(0, 399);
  for (int trial = 0; trial < 60; ++trial) {
    std::vector<float> v(400);
    float level = -2.0f;
    for (size_t i = 0; i < v.size(); ++i) {
      if (place(random) < 4)
        level -= 0.05f * static_cast<float>(place(random) % 20);
      level -= 0.001f;
      v[i] = level + noise(random) * static_cast<float>(trial % 3);
    }
    auto trace = MakeTrace(v);
    for (int32_t n : {1, 2, 3, 5, 8, 13}) {
      const int32_t a = place(random) % 100, b = a + 20 + place(random) % 280;
      for (float thr : {100.0f, 0.3f}) {
        int32_t got = -1, walked = -2;
        const float step = FindLargestStep(*trace, a, b, n, got, 0.001f, thr);
        const float expected = WalkedLargestStep(*trace, a, b, n, walked, 0.001f, thr);
        EXPECT_EQ(std::memcmp(&step, &expected, sizeof step), 0) << trial << " " << n << " " << a << " " << b;
        EXPECT_EQ(got, walked) << trial << " " << n << " " << a << " " << b;
      }
    }
  }
}
