#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "TestTrace.h"
#include "analysis/StepCorners.h"

using analysis_test::MakeTrace;

namespace {

constexpr int32_t Points = 2400;
constexpr int32_t Start = 1200;  // where the step's ramp starts
constexpr int32_t Ramp = 50;

// Reproducible point noise, uniform with the given rms.
struct PointNoise {
  uint32_t state = 12345;
  double Next(double rms)
  {
    state = state * 1664525u + 1013904223u;
    return (static_cast<double>(state) / 4294967296.0 - 0.5) * rms * std::sqrt(12.0);
  }
};

// A fibre falling 0.0004 dB a point with a step of the given loss whose
// ramp the pulse carries over in linear power, a slow ripple of the given
// amplitude and point noise of the given rms.
std::vector<float> SteppedFibre(double loss, double ripple, double noise, int32_t ramp = Ramp)
{
  PointNoise random;
  const double g = std::pow(10.0, -loss / 5);
  std::vector<float> v;
  for (int32_t i = 0; i < Points; ++i) {
    const double f = std::clamp(static_cast<double>(i - Start) / ramp, 0.0, 1.0);
    const double slow = std::sin(i * 0.061) + 0.6 * std::sin(i * 0.037 + 1.0) + 0.4 * std::sin(i * 0.089 + 2.0);
    v.push_back(
        static_cast<float>(-4.0 - 0.0004 * i + 5 * std::log10(1 - f + f * g) + ripple * slow + random.Next(noise)));
  }
  return v;
}

}  // namespace

TEST(StepCorners, ARampSlidOnRippleIsPutBackOnItsCorners)
{
  // Ripple of 0.01 dB rms on a 0.2 dB step: a fit slides by a few points.
  auto t = MakeTrace(SteppedFibre(0.2, 0.012, 0.0005));
  for (int32_t at : {Start - 5, Start - 2, Start + 3, Start + 5}) {
    SCOPED_TRACE(at);
    EXPECT_NEAR(StepStartOnCorners(*t, at, Ramp, 0.2, 100, Points - 100), Start, 1);
  }
}

TEST(StepCorners, WhereTheFitHoldsItsPlaceIsKept)
{
  const struct {
    const char* what;
    double loss, ripple, noise;
    int32_t ramp;
  } cases[] = {
      // Point noise only, on a long ramp whose corners it would not hide:
      // no ripple to slide the fit.
      {"no ripple", 0.2, 0.0, 0.004, 160},
      // A large step: the ripple moves its ramp by under two points.
      {"large step", 2.0, 0.012, 0.0005, Ramp},
      // Corners no sharper than the noise's own bends.
      {"noisy corners", 0.2, 0.05, 0.01, Ramp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = MakeTrace(SteppedFibre(c.loss, c.ripple, c.noise, c.ramp));
    EXPECT_EQ(StepStartOnCorners(*t, Start + 6, c.ramp, c.loss, 100, Points - 100), Start + 6);
  }
  // Too little line either side to tell its ripple.
  auto t = MakeTrace(SteppedFibre(0.2, 0.012, 0.0005));
  EXPECT_EQ(StepStartOnCorners(*t, Start + 6, Ramp, 0.2, Start - 60, Start + 120), Start + 6);
}
