#include <gtest/gtest.h>

#include <vector>

#include "TestTrace.h"
#include "analysis/LevelStepDetector.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

// 2000 points of fibre at 0.0005 dB per point, one time unit per point, a
// 2 ns pulse (10 points) and a fixed receiver rate.
std::unique_ptr<TSorData> Fibre(float step)
{
  std::vector<float> v = Line(2000, -10.0f, 0.0005f);
  for (size_t i = 1000; i < v.size(); ++i)
    v[i] -= step;
  auto t = MakeTrace(v, 10000, 2);
  t->ZRVParameters->SetModeCount(1);
  t->ZRVParameters->Modes[0].BWU1 = 20000;
  t->ZRVParameters->MAX = 40000;
  return t;
}

}  // namespace

TEST(LevelStepDetector, FindsLossAndGainSteps)
{
  const struct {
    float step;
  } cases[] = {{0.5f}, {1.0f}, {-0.5f}};
  for (const auto& c : cases) {
    auto t = Fibre(c.step);
    float out = 0;
    const int32_t p = DetectLevelStep(*t, 100, 1900, 20, 0.1f, 0.1f, -50.0f, 0.0005f, out);
    // Within the pulse and the window of the step.
    EXPECT_GE(p, 1000 - 10 - 20) << c.step;
    EXPECT_LE(p, 1000 + 10 + 20) << c.step;
    if (c.step > 0)
      EXPECT_GT(out, 0.5f * c.step) << c.step;
    else
      EXPECT_LT(out, 0.0f) << c.step;
  }
}

TEST(LevelStepDetector, CleanFibreAndShortStretches)
{
  auto t = Fibre(0.0f);
  float out = 1;
  EXPECT_EQ(DetectLevelStep(*t, 100, 1900, 20, 0.1f, 0.1f, -50.0f, 0.0005f, out), 1900);
  // Too short for the two windows: e at once.
  EXPECT_EQ(DetectLevelStep(*t, 100, 140, 20, 0.1f, 0.1f, -50.0f, 0.0005f, out), 140);
  EXPECT_EQ(out, 0.0f);
  // A window of no points measures nothing.
  EXPECT_EQ(DetectLevelStep(*t, 100, 1900, 0, 0.1f, 0.1f, -50.0f, 0.0005f, out), 1900);
}
