#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestTrace.h"
#include "analysis/RecoveryTail.h"

using analysis_test::MakeTrace;

TEST(RecoveryTail, DipAndRecovery)
{
  // A dip of -3 dB over points 0..4, recovered to -1.5 dB from point 5:
  // m = 0, lo = -3, top at x = 2 x 5 - 0 = 10, half 0.75, q = 5, tau = 7,
  // f = -1 (no point above -0.1 dB before the dip).
  std::vector<float> v(40, -1.5f);
  for (int32_t i = 0; i < 5; ++i)
    v[i] = -3.0f;
  auto t = MakeTrace(v);
  const TSorBlockZRVParameters& z = *t->ZRVParameters;
  double ratio = 0, tau = 0;
  EXPECT_EQ(EstimateRecoveryTail(*t, 0, 40, 0.0f, ratio, tau), 10);
  // Linear values in single precision, their ratio in double.
  const double num = z.LinearValue(-1.5f) - z.LinearValue(-3.0f);
  const double den = z.LinearValue(0.0f) - z.LinearValue(-1.5f);
  const double r = num / den;
  EXPECT_DOUBLE_EQ(ratio, r * std::exp(1 / 7.0));
  EXPECT_DOUBLE_EQ(tau, 7.0);
}

TEST(RecoveryTail, NoEstimate)
{
  auto flat = MakeTrace(std::vector<float>(40, -2.0f));
  double ratio = -1, tau = -1;
  EXPECT_EQ(EstimateRecoveryTail(*flat, 0, 40, 0.0f, ratio, tau), 0);  // no dip
  EXPECT_EQ(EstimateRecoveryTail(*flat, 0, 15, 0.0f, ratio, tau), 0);  // too short
  EXPECT_EQ(EstimateRecoveryTail(*flat, 20, 5, 0.0f, ratio, tau), 0);  // reversed
  EXPECT_EQ(ratio, -1);
  EXPECT_EQ(tau, -1);
}
