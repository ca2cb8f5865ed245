#include <gtest/gtest.h>

#include <cmath>

#include "analysis/LineGeometry.h"
#include "analysis/TransitionModel.h"

TEST(TransitionModel, EndsOfTheSpan)
{
  const struct {
    double step, s1, s2;
    int32_t span;
  } cases[] = {{2.0, 0.05, 0.1, 10}, {0.5, 0.0, 0.0, 4}, {-1.0, 0.2, 0.01, 7}, {3.0, -0.1, 0.05, 5}};
  for (const auto& c : cases) {
    const float fs = static_cast<float>(c.step), f1 = static_cast<float>(c.s1), f2 = static_cast<float>(c.s2);
    EXPECT_EQ(CalcTransitionLevel(c.step, c.s1, c.s2, c.span, 0), 0.0) << c.step;
    EXPECT_EQ(CalcTransitionLevel(fs, f1, f2, c.span, 0), 0.0f) << c.step;
    EXPECT_EQ(CalcTransitionModel(fs, f1, f2, c.span, 0), 1.0f) << c.step;
    EXPECT_NEAR(CalcTransitionLevel(c.step, c.s1, c.s2, c.span, c.span), c.step + c.span * c.s2, 1e-12);
    EXPECT_NEAR(CalcTransitionLevel(fs, f1, f2, c.span, c.span), c.step + c.span * c.s2, 1e-5);
    // Beyond the span the level goes on with the second slope, before it with the first.
    EXPECT_EQ(CalcTransitionLevel(c.step, c.s1, c.s2, c.span, c.span + 10), c.step + (c.span + 10) * c.s2);
    EXPECT_EQ(CalcTransitionLevel(c.step, c.s1, c.s2, c.span, -3), -3 * c.s1);
    EXPECT_EQ(CalcTransitionLevel(fs, f1, f2, c.span, c.span + 10), fs + static_cast<float>(c.span + 10) * f2);
  }
}

TEST(TransitionModel, FlatSlopesBlendLinearly)
{
  // Both slopes 0: 1 - e/d + (e/d) x 10^(-step/5).
  for (int32_t e = 0; e <= 8; ++e) {
    const double m = 1 - e / 8.0 + (e / 8.0) * std::pow(10.0, -2.0 / 5);
    EXPECT_NEAR(CalcTransitionLevel(2.0, 0.0, 0.0, 8, e), -5 * std::log10(m), 1e-12) << e;
    EXPECT_NEAR(CalcTransitionModel(2.0f, 0.0f, 0.0f, 8, e), m, 1e-6) << e;
  }
  // A falling slope takes the linear form too.
  EXPECT_NEAR(CalcTransitionModel(0.0f, -0.5f, 0.0f, 4, 1), 1.0f, 1e-6);
}

TEST(TransitionModel, HandValueAndDegenerateSpan)
{
  // step 1, s1 = s2 = 0.5, d = 2, e = 1: u = (10^-0.1 - 10^-0.2) / (1 - 10^-0.2),
  // v = (1 - 10^-0.1) / (1 - 10^-0.2), model = u + v x 10^(-2/5).
  const double A = std::pow(10.0, -0.2), h = std::pow(10.0, -0.1);
  const double m = (h - A) / (1 - A) + (1 - h) / (1 - A) * std::pow(10.0, -0.4);
  EXPECT_NEAR(CalcTransitionLevel(1.0, 0.5, 0.5, 2, 1), -5 * std::log10(m), 1e-12);
  // No points in the span: the start of the span, not a division by zero.
  EXPECT_EQ(CalcTransitionModel(2.0f, 0.0f, 0.0f, 0, 0), 1.0f);
  EXPECT_EQ(CalcTransitionLevel(2.0, 0.0, 0.0, 0, 0), 0.0);
}

TEST(SegmentClipping, EdgeCases)
{
  const struct {
    double x1, y1, x2, y2;
    int32_t result;
    double cx1, cy1, cx2, cy2;
  } cases[] = {
      {2, 3, 8, 6, 1, 2, 3, 8, 6},      // inside: end points stay on the line
      {1, 12, 9, 12, 0, 0, 0, 0, 0},    // horizontal, below the bottom
      {5, 2, 5, 8, 1, 5, 2, 5, 2},      // shared x: horizontal at y1
      {0, 0, 10, 10, 1, 0, 0, 10, 10},  // touching the corners is visible
  };
  for (const auto& c : cases) {
    double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    ASSERT_EQ(ClipLineToRect(x1, y1, x2, y2, 0, 0, 10, 10), c.result) << c.x1 << "," << c.y1;
    if (c.result == 0)
      continue;
    EXPECT_DOUBLE_EQ(x1, c.cx1);
    EXPECT_DOUBLE_EQ(y1, c.cy1);
    EXPECT_DOUBLE_EQ(x2, c.cx2);
    EXPECT_DOUBLE_EQ(y2, c.cy2);
  }
}
