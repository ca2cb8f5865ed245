// Quantiles and the second-difference histogram on small planes.
#include <gtest/gtest.h>

#include "ofd/Histogram.h"

using namespace Ofd;

TEST(Histogram, Quantile_InterpolatesWithinTheBin)
{
  Histogram h{};
  h[0] = 5;
  h[10] = 5;
  Cumulative c{};
  cumulativeHistogram(h, c);
  EXPECT_EQ(c[256], 10u);
  EXPECT_EQ(c[11], 10u);
  // target 5: C[1] = 5 is the first; p = C[0] / 10 = 0, so 1 + 0.5 / 0.5.
  EXPECT_DOUBLE_EQ(histogramQuantile(c, 0.5), 2.0);
  // target 9: first C[i] >= 9 is i = 11; p = 0.5, so 11 + 0.4 / 0.5.
  EXPECT_DOUBLE_EQ(histogramQuantile(c, 0.9), 11.8);
  EXPECT_DOUBLE_EQ(histogramQuantile(c, -1.0), 0.0);  // clamped to 0: i = 0
  EXPECT_DOUBLE_EQ(histogramQuantile(c, 2.0), 11.0 + 0.5 / 0.5);
}

TEST(Histogram, EmptyHistogram_GivesZero)
{
  Histogram h{};
  Cumulative c{};
  cumulativeHistogram(h, c);
  EXPECT_EQ(histogramQuantile(c, 0.999), 0.0);
}

TEST(Histogram, SecondDifference_CountsInnerPixelsOnly)
{
  // 4 x 3: inner pixels are (1, 1) and (2, 1).
  const uint8_t s[3][4] = {{0, 9, 50, 0}, {10, 20, 40, 90}, {0, 29, 70, 0}};
  ImagePlane p = ImagePlane::allocate(4, 3, PixelGray8);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 4; ++x)
      p.row(y)[x] = s[y][x];
  Histogram h{};
  secondDifferenceHistogram(p, h);
  // (1, 1): dh = |25 - 20| = 5, dv = |19 - 20| = 1 -> 5.
  // (2, 1): dh = |(20 + 90 + 1) >> 1 - 40| = 15, dv = |60 - 40| = 20 -> 20.
  EXPECT_EQ(h[5], 1u);
  EXPECT_EQ(h[20], 1u);
  uint32_t total = 0;
  for (uint32_t v : h)
    total += v;
  EXPECT_EQ(total, 2u);
}

TEST(Histogram, Intensity_CountsEveryPixel)
{
  ImagePlane p = ImagePlane::allocate(3, 2, PixelGray8);
  fill(p, 9);
  p.row(1)[2] = 200;
  Histogram h{};
  intensityHistogram(p, h);
  EXPECT_EQ(h[9], 5u);
  EXPECT_EQ(h[200], 1u);
}
