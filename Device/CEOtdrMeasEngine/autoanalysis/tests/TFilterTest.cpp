#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestTrace.h"
#include "analysis/TFilter.h"

using analysis_test::MakeTrace;

TEST(TFilter, KernelWeights)
{
  const struct {
    int32_t n;
    std::vector<double> weights;
    double tolerance;
  } cases[] = {
      {0, {}, 0},
      {1, {}, 0},  // a single weight is no kernel
      {-3, {}, 0},
      {2, {0.7388, 0.2612}, 1e-4},
      {3, {4.0 / 7, 2.0 / 7, 1.0 / 7}, 1e-15},
      {4, {0.46331, 0.27549, 0.16380, 0.09740}, 1e-5},
  };
  for (const auto& c : cases) {
    TFilter f(c.n);
    ASSERT_EQ(f.GetCount(), static_cast<int32_t>(c.weights.size())) << c.n;
    double sum = 0;
    for (size_t i = 0; i < c.weights.size(); ++i) {
      EXPECT_NEAR(f.GetWeights()[i], c.weights[i], c.tolerance) << c.n << " " << i;
      sum += f.GetWeights()[i];
    }
    if (c.n > 1) {
      EXPECT_NEAR(sum, 1.0, 1e-15);
    }
  }
}

TEST(TFilter, StoreAndLoadKernel)
{
  auto t = MakeTrace(std::vector<float>(10, -10.0f));
  TFilter f(4);
  f.StoreKernel(t.get());
  TSorBlockZRVParameters& z = *t->ZRVParameters;
  EXPECT_EQ(z.TMC, 4);
  EXPECT_EQ(z.MC, (std::vector<int16_t>{4633, 2754, 1638, 973}));

  TFilter g;
  g.LoadKernel(t.get());
  ASSERT_EQ(g.GetCount(), 4);
  const double expected[] = {0.4633, 0.2754, 0.1638, 0.0973};
  for (size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(g.GetWeights()[i], expected[i], 1e-12);

  // A stored count of one, or a count whose array is short, loads safely.
  z.TMC = 1;
  g.LoadKernel(t.get());
  EXPECT_EQ(g.GetCount(), 0);
  z.TMC = 6;  // MC still holds four values
  g.LoadKernel(t.get());
  ASSERT_EQ(g.GetCount(), 6);
  EXPECT_EQ(g.GetWeights()[4], 0.0);
  EXPECT_EQ(g.GetWeights()[5], 0.0);

  // No kernel stores a count of 0 and no weights.
  TFilter none;
  none.StoreKernel(t.get());
  EXPECT_EQ(z.TMC, 0);
  EXPECT_TRUE(z.MC.empty());
}

TEST(TFilter, SlopeRatio)
{
  EXPECT_EQ(TFilter().SlopeRatio(0.9), 0.0);
  // Hand calculation for n = 2, q = 0.5, w = (a, b):
  // y0 = b; y1 = a q; y2..y9 = a y_k(old) + b y_(k-1) with the old y_k = q^k.
  TFilter f(2);
  const double a = f.GetWeights()[0], b = f.GetWeights()[1];
  const double q = 0.5;
  std::vector<double> y(10);
  y[0] = b;
  y[1] = a * q;
  for (int k = 2; k < 10; ++k)
    y[static_cast<size_t>(k)] = a * std::pow(q, k) + b * y[static_cast<size_t>(k - 1)];
  EXPECT_DOUBLE_EQ(f.SlopeRatio(q), y[9] / y[8]);
}
