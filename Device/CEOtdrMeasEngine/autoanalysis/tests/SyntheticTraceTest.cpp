// Fits and statistics on traces of the fibre model, against the link's truth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "SyntheticLink.h"
#include "analysis/LevelStatistics.h"
#include "analysis/LineFits.h"
#include "analysis/TraceAccess.h"

namespace {

// Each test gets its own fixture and so an empty trace_; Make() has to run before the trace or the
// helpers that convert through it are used.
class SyntheticTraces : public ::testing::Test {
protected:
  // 2 km at 0.2 dB/km, a 0.3 dB splice, 2 km at 0.25 dB/km, the end.
  void Make()
  {
    ASSERT_TRUE(
        MakeSyntheticTrace("link name=two\n"
                           "acquisition wavelength=1550 pulse=100 spacing=1 range=6000 averages=16384 "
                           "launch=-8 noise=0.002 bandwidth=100 seed=5\n"
                           "front reflectance=-55\n"
                           "fibre length=2000 attenuation=0.2\n"
                           "splice loss=0.3\n"
                           "fibre length=2000 attenuation=0.25\n"
                           "end reflectance=-40\n",
                           trace_));
  }

  int32_t PointAtKm(double km) { return static_cast<int32_t>(DistanceToPoint(trace_, km)); }
  // The difference between two neighbouring points, so that a constant offset of the distance
  // scale drops out.
  double KmPerPoint() { return trace_.PointToDistance(1001) - trace_.PointToDistance(1000); }

  TSorData trace_;
};

}  // namespace

TEST_F(SyntheticTraces, SectionSlopesMatchTheFibres)
{
  Make();
  struct Section {
    double fromKm, toKm, attenuation;
  };
  // Both stretches keep at least 0.2 km away from the front, the splice at 2 km and the end at 4
  // km, whose steps and reflections would tilt the fitted lines.
  const Section sections[] = {{0.3, 1.8, 0.2}, {2.2, 3.8, 0.25}};
  for (const Section& s : sections) {
    float loss = 0;
    float endLevel = 0;
    // The loss comes back in dB per point, hence the division by KmPerPoint() below; FitLineLevels
    // gives two levels instead, about 0.3 dB apart over the first 1.5 km.
    FitSection(trace_, PointAtKm(s.fromKm), PointAtKm(s.toKm), loss, endLevel);
    // Clean, heavily averaged: within 2 % of the fibre's attenuation.
    EXPECT_NEAR(loss / KmPerPoint(), s.attenuation, 0.02 * s.attenuation) << s.fromKm;
    double l1 = 0;
    double l2 = 0;
    FitLineLevels(trace_, trace_.DistanceToTime(s.fromKm), trace_.DistanceToTime(s.toKm), l1, l2);
    EXPECT_NEAR((l1 - l2) / (s.toKm - s.fromKm), s.attenuation, 0.02 * s.attenuation);
  }
}

TEST_F(SyntheticTraces, SpliceLossFromTheTwoLines)
{
  Make();
  float l1s = 0, l1e = 0, l2s = 0, l2e = 0;
  float loss1 = 0, loss2 = 0;
  const int32_t splice = PointAtKm(2.0);
  FitSection(trace_, PointAtKm(0.3), PointAtKm(1.8), loss1, l1e);
  FitSection(trace_, PointAtKm(2.2), PointAtKm(3.8), loss2, l2e);
  // Both lines taken to the splice.
  l1s = l1e - loss1 * static_cast<float>(splice - PointAtKm(1.8));
  // Going back towards the front raises the level, so the loss is added here: about 1.8 km x 0.25
  // = 0.45 dB, against 0.04 dB taken off the first line. The bare end levels would differ by about
  // 0.79 dB, not 0.3.
  l2s = l2e + loss2 * static_cast<float>(PointAtKm(3.8) - splice);
  EXPECT_NEAR(l1s - l2s, 0.3, 0.03);
  // The start level the first line extrapolates to is the launch level.
  EXPECT_NEAR(ExtrapolateStartLevel(trace_, 0.3f, 1.8f), -8.0f, 0.1f);
}

TEST_F(SyntheticTraces, NoiseAfterTheEndIsFarBelowTheFibre)
{
  Make();
  const float fibreMean = AverageLevel(trace_, nullptr, PointAtKm(0.5), 100, 0);
  const int32_t n = GetPointCount(trace_);
  // NoiseRms takes its stretch as fractions of the trace, so the point half a kilometre past the
  // fibre's end is divided by the count, giving about 0.75 of the 6 km range.
  const float tailFrom = static_cast<float>(PointAtKm(4.5)) / static_cast<float>(n);
  const float tailMean = AverageLevel(trace_, nullptr, PointAtKm(4.5), n, 2);
  const float noise = NoiseRms(trace_, tailFrom, 1.0f, tailMean);
  EXPECT_LT(noise, fibreMean - 10);
  EXPECT_GT(LevelNoiseError(trace_, PointAtKm(0.5), 1, +1), 0.0f);
  EXPECT_LT(LevelNoiseError(trace_, PointAtKm(0.5), 1, +1), 0.05f);
}
