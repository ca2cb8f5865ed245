#include <gtest/gtest.h>

#include <vector>

#include "TestTrace.h"
#include "analysis/FloorInWindow.h"

using analysis_test::MakeTrace;

TEST(FloorInWindow, WindowsWithoutFloor)
{
  auto t = MakeTrace(std::vector<float>(100, -10.0f));
  t->ZRVParameters->MAX = 30000;  // limit -30 dB
  t->ZRVParameters->Scale = 1000;
  const struct {
    float a, b;
    int32_t refine;
  } cases[] = {
      {0.98f, 1.0f, 0},  // signal: lowest level 20 dB above the limit
      {0.98f, 1.0f, 1},
      {0.5f, 0.5f, 0},  // empty window
      {0.9f, 0.8f, 1},  // reversed fractions
  };
  for (const auto& c : cases) {
    float out = 123.0f;
    EXPECT_EQ(EstimateFloorInWindow(*t, c.a, c.b, out, c.refine), 0) << c.a << " " << c.b;
    EXPECT_EQ(out, 123.0f);
  }
}

TEST(FloorInWindow, NoiseAtTheLimit)
{
  // Noise of -29 / -30.5 dB over a -30 dB limit: the linear mean B = 0.332 is
  // below 2.5 E, so the floor is Level(B + 4.5 E), about -26.6 dB, which is
  // more than 1 dB above the window's highest level: the floor is that level.
  std::vector<float> v(100);
  for (int32_t i = 0; i < 100; ++i)
    v[i] = (i % 2) ? -29.0f : -30.5f;
  auto t = MakeTrace(v);
  t->ZRVParameters->MAX = 30000;
  t->ZRVParameters->Scale = 1000;
  float out = 0;
  EXPECT_EQ(EstimateFloorInWindow(*t, 0.9f, 1.0f, out, 0), 1);
  EXPECT_EQ(out, -29.0f);
}
