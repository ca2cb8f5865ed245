#include <gtest/gtest.h>

#include "TestTrace.h"
#include "analysis/PeakWidth.h"

using analysis_test::MakeTrace;

TEST(PeakWidth, CrossingFractions)
{
  // Crossings of -2.5 dB at 0.75 of the steps 5->6 and 2->3: 4 - 0.75 - 0.75.
  auto t = MakeTrace({-10, -10, -4, -2, -1, -2, -4, -10, -10});
  EXPECT_DOUBLE_EQ(MeasurePeakWidth(*t, 4), 2.5);
  // A one-point peak: both crossings at 0.625 of their 4 dB steps.
  auto spike = MakeTrace({-5, -1, -5});
  EXPECT_DOUBLE_EQ(MeasurePeakWidth(*spike, 1), 2 - 0.625 - 0.625);
}
