// The physics of the fibre model on small links built in the test: event
// placement, the peak/backscatter relation, noise and averaging, the
// receiver's clipping, bandwidth and overload recovery, ghosts.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "TraceChecks.h"
#include "otdr/FibreModel.h"

namespace {

FibreSection Section(double lengthM, LinkEventKind kind = LinkEventKind::Splice, double lossDb = 0.0,
                     double reflectanceDb = NoReflection)
{
  FibreSection s;
  s.lengthM = lengthM;
  s.attenuationDbPerKm = 0.2;
  s.backscatterDb = -81.0;
  s.groupIndex = 1.468;
  s.end.kind = kind;
  s.end.lossDb = lossDb;
  s.end.reflectanceDb = reflectanceDb;
  return s;
}

OtdrAcquisition Acquisition(double pulseNs, double spacingNs, int32_t points)
{
  OtdrAcquisition a;
  a.pulseWidthNs = pulseNs;
  a.sampleSpacingNs = spacingNs;
  a.points = points;
  a.averages = 1024;
  a.noiseSigma = 0.002;
  a.pulsePower = PulsePowerForLaunchLevel(-10.0, -81.0, pulseNs);
  return a;
}

double Ns(double metres, double index = 1.468) { return metres * index / OtdrSpeedOfLightMPerNs; }

TEST(FibreModel, PlacesEventsWithTheirLossesAndSteps)
{
  FibreLink link;
  link.sections = {Section(1000, LinkEventKind::Connector, 0.5, -40), Section(2000, LinkEventKind::Splice, 0.1),
                   Section(500, LinkEventKind::End, 0.0, -14)};
  link.sections[1].backscatterDb = -80.0;  // the splice onto it looks like a gain
  link.sections[2].backscatterDb = -80.0;
  const FibreModel model(link);
  ASSERT_EQ(model.Events().size(), 3u);
  const PlacedEvent& c = model.Events()[0];
  EXPECT_NEAR(c.timeNs, Ns(1000), 1e-9);
  EXPECT_NEAR(c.lossBeforeDb, 0.2, 1e-12);
  EXPECT_NEAR(c.stepDb, 0.5 + (-81.0 + 80.0) / 2.0, 1e-12);
  EXPECT_NEAR(c.returnFraction, std::pow(10.0, -4.0) * std::pow(10.0, -0.04), 1e-15);
  const PlacedEvent& s = model.Events()[1];
  EXPECT_NEAR(s.stepDb, 0.1, 1e-12);
  EXPECT_NEAR(s.lossBeforeDb, 0.2 + 0.5 + 0.4, 1e-12);
  const PlacedEvent& e = model.Events()[2];
  EXPECT_EQ(e.kind, LinkEventKind::End);
  EXPECT_NEAR(e.fibreM, 3500.0, 1e-9);
  EXPECT_NEAR(model.EndTimeNs(), Ns(3500), 1e-9);
  EXPECT_NEAR(model.LossAt(Ns(2000)), 0.2 + 0.5 + 0.2, 1e-9);
}

TEST(FibreModel, PeakStandsAboveBackscatterByTheReflectanceRelation)
{
  // Peak / backscatter = 1 + 10^((R - BC - 10 log10 W) / 10), noise free.
  struct Case {
    double pulseNs, reflectanceDb;
  };
  const Case cases[] = {{10, -45}, {100, -45}, {100, -60}, {1000, -35}};
  for (const Case& c : cases) {
    FibreLink link;
    link.sections = {Section(2000, LinkEventKind::Connector, 0.0, c.reflectanceDb), Section(2000, LinkEventKind::End)};
    link.sections[0].attenuationDbPerKm = 0.0;
    link.sections[1].attenuationDbPerKm = 0.0;
    const FibreModel model(link);
    const double p = 1.0;
    const double before = model.OpticalPower(Ns(1500), c.pulseNs, p);
    const double peak = model.OpticalPower(Ns(2000) + c.pulseNs / 4.0, c.pulseNs, p);
    const double expected = 1.0 + std::pow(10.0, (c.reflectanceDb + 81.0 - 10.0 * std::log10(c.pulseNs)) / 10.0);
    EXPECT_NEAR(peak / before, expected, expected * 1e-9) << c.pulseNs << " ns, " << c.reflectanceDb << " dB";
    EXPECT_NEAR(ReflectanceFromPeak(5.0 * std::log10(peak / before), c.pulseNs, -81.0), c.reflectanceDb, 1e-9);
  }
}

TEST(FibreModel, BackscatterStartsAtTheLaunchLevelAndFallsWithAttenuation)
{
  FibreLink link;
  link.sections = {Section(10000, LinkEventKind::End)};
  const FibreModel model(link);
  const OtdrAcquisition a = Acquisition(100, 5, 100);
  const double start = model.OpticalPower(a.pulseWidthNs / 2.0, a.pulseWidthNs, a.pulsePower);
  // The window (0, W/2] already lies 10 m into the fibre.
  EXPECT_NEAR(5.0 * std::log10(start), -10.0 - 0.2 * 0.005, 0.0005);
  const double at5km = model.OpticalPower(Ns(5000), a.pulseWidthNs, a.pulsePower);
  EXPECT_NEAR(5.0 * std::log10(start / at5km), 0.2 * (5.0 - 0.5 * a.pulseWidthNs / 2.0 / Ns(1000)), 0.002);
}

TEST(FibreModel, SameSeedSameCurveOtherSeedOtherNoise)
{
  FibreLink link;
  link.sections = {Section(3000, LinkEventKind::Connector, 0.3, -45), Section(2000, LinkEventKind::End, 0, -14)};
  OtdrAcquisition a = Acquisition(100, 5, 2000);
  a.bandwidthMHz = 50;
  a.seed = 7;
  const FibreModel model(link);
  const BackscatterCurve one = model.Acquire(a);
  const BackscatterCurve two = model.Acquire(a);
  EXPECT_EQ(one.samples, two.samples);
  a.seed = 8;
  const BackscatterCurve other = model.Acquire(a);
  EXPECT_NE(one.samples, other.samples);
  // Only the noise differs.
  EXPECT_LT(std::fabs(Mean(one.samples, 200, 1000) - Mean(other.samples, 200, 1000)),
            4 * one.noiseSigma / std::sqrt(400.0));
}

TEST(FibreModel, NoiseFallsWithTheRootOfTheAverages)
{
  FibreLink link;
  link.sections = {Section(200, LinkEventKind::End)};
  OtdrAcquisition a = Acquisition(100, 5, 6000);
  const FibreModel model(link);
  double sigma[3] = {};
  const int32_t averages[3] = {16, 1024, 65536};
  for (int k = 0; k < 3; ++k) {
    a.averages = averages[k];
    const BackscatterCurve curve = model.Acquire(a);
    sigma[k] = StdDev(curve.samples, 1000, 5999);
    EXPECT_NEAR(sigma[k], a.noiseSigma / std::sqrt(averages[k]), 0.05 * sigma[k]) << averages[k];
    // The summed converter codes resolve the averaged curve.
    for (int64_t i = 1000; i < 1010; ++i) {
      const double q = curve.samples[static_cast<size_t>(i)] * (1.0 - a.darkLevel) + a.darkLevel;
      const double codes = q * a.converterCodes * averages[k];
      EXPECT_NEAR(codes, std::round(codes), 1e-6);
    }
  }
  EXPECT_NEAR(sigma[0] / sigma[1], 8.0, 0.6);
  EXPECT_NEAR(sigma[1] / sigma[2], 8.0, 0.6);
}

TEST(FibreModel, SaturatedReflectionIsClippedFlat)
{
  FibreLink link;
  link.sections = {Section(1000, LinkEventKind::Connector, 0.5, -20), Section(1000, LinkEventKind::End)};
  OtdrAcquisition a = Acquisition(200, 2, 4000);
  a.saturation = 0.9;
  const FibreModel model(link);
  const BackscatterCurve curve = model.Acquire(a);
  // The clip level as the converter resolves it.
  const double top = 0.9 - curve.quantum;
  int32_t clipped = 0;
  for (size_t i = 0; i < curve.samples.size(); ++i) {
    EXPECT_LE(curve.samples[i], 0.9 + 1e-12);
    if (curve.samples[i] >= top)
      ++clipped;
  }
  // The reflection covers half the pulse of one-way time: 100 ns, 50 points,
  // all at the same clip level with no noise on them.
  EXPECT_NEAR(clipped, 50, 1);
  const size_t p = static_cast<size_t>(std::ceil(Ns(1000) / a.sampleSpacingNs));
  EXPECT_GE(curve.samples[p], top);
  for (size_t i = p; i < p + 49; ++i)
    EXPECT_EQ(curve.samples[i], curve.samples[p]) << i;
}

TEST(FibreModel, OverloadLeavesADeadZoneThatDecays)
{
  FibreLink link;
  link.sections = {Section(1000, LinkEventKind::Connector, 0.5, -25), Section(3000, LinkEventKind::End)};
  OtdrAcquisition a = Acquisition(100, 1, 10000);
  a.noiseSigma = 0.0;
  a.bandwidthMHz = 100;
  const FibreModel model(link);
  const std::vector<double> plain = model.ReceiverSignal(a);
  a.recoveryAmplitude = 0.002;
  a.recoveryTimeNs = 400;
  const std::vector<double> tail = model.ReceiverSignal(a);

  const double release = Ns(1000) + a.pulseWidthNs / 2.0 + 20.0;  // plateau and filter over
  const auto excessDb = [&](double t) {
    const size_t i = static_cast<size_t>(t / a.sampleSpacingNs);
    return 5.0 * std::log10(tail[i] / plain[i]);
  };
  // Before the overload nothing changes.
  EXPECT_DOUBLE_EQ(tail[static_cast<size_t>(Ns(900))], plain[static_cast<size_t>(Ns(900))]);
  // Right after it the trace stands well above the backscatter, then the
  // tail dies away with the recovery time (real time: e-fold every 200 ns
  // of one-way time).
  const double e0 = excessDb(release);
  EXPECT_GT(e0, 1.0);
  EXPECT_LT(excessDb(release + 200.0), e0);
  const double x0 = tail[static_cast<size_t>(release)] - plain[static_cast<size_t>(release)];
  const double x1 = tail[static_cast<size_t>(release + 200.0)] - plain[static_cast<size_t>(release + 200.0)];
  EXPECT_NEAR(x1 / x0, std::exp(-1.0), 0.02);
  EXPECT_LT(excessDb(release + 3000.0), 0.01);
  // Without the overload tail the backscatter is back right after the pulse.
  const double line = 5.0 * std::log10(model.OpticalPower(release, a.pulseWidthNs, a.pulsePower));
  EXPECT_NEAR(5.0 * std::log10(plain[static_cast<size_t>(release)]), line, 0.01);
}

TEST(FibreModel, BandwidthSlowsTheFallAfterAReflection)
{
  FibreLink link;
  link.sections = {Section(500, LinkEventKind::Connector, 0.0, -40), Section(500, LinkEventKind::End)};
  OtdrAcquisition a = Acquisition(100, 0.5, 8000);
  a.noiseSigma = 0.0;
  a.pulsePower = 1.0;
  const FibreModel model(link);
  const double after = Ns(500) + a.pulseWidthNs / 2.0;  // the reflection's trailing edge
  const double top = model.OpticalPower(after - 10.0, a.pulseWidthNs, a.pulsePower);
  const auto at = [&](const std::vector<double>& v, double t) {
    return v[static_cast<size_t>(std::lround(t / a.sampleSpacingNs))];
  };
  const auto bs = [&](double t) {
    return model.OpticalPower(std::lround(t / a.sampleSpacingNs) * a.sampleSpacingNs, a.pulseWidthNs, a.pulsePower);
  };
  // Unlimited: gone at once.
  const std::vector<double> sharp = model.ReceiverSignal(a);
  EXPECT_DOUBLE_EQ(at(sharp, after + 1.0), bs(after + 1.0));
  // 20 MHz: tau = 7.96 ns of real time, 3.98 ns one-way; after two time
  // constants e^-2 of the step is left.
  a.bandwidthMHz = 20;
  const std::vector<double> slow = model.ReceiverSignal(a);
  const double tau1 = 1000.0 / (2.0 * std::numbers::pi * 20.0) / 2.0;
  const double t = after + 2.0 * tau1;
  EXPECT_NEAR((at(slow, t) - bs(t)) / (top - bs(t)), std::exp(-2.0), 0.02);
}

TEST(FibreModel, GhostAppearsAtTwiceTheStrongestReflection)
{
  FibreLink link;
  link.frontReflectanceDb = -30;
  link.sections = {Section(1000, LinkEventKind::Connector, 0.2, -45), Section(1000, LinkEventKind::End, 0, -14)};
  OtdrAcquisition a = Acquisition(100, 1, 8000);
  a.noiseSigma = 0.0;
  const double ghostAt = 2.0 * Ns(2000);
  {
    const FibreModel model(link);
    EXPECT_EQ(model.Events().size(), 2u);
    EXPECT_NEAR(model.OpticalPower(ghostAt + 10, a.pulseWidthNs, a.pulsePower), 0.0, 1e-15);
  }
  link.ghosts = true;
  const FibreModel model(link);
  ASSERT_EQ(model.Events().size(), 3u);
  const PlacedEvent& ghost = model.Events()[2];
  EXPECT_TRUE(ghost.ghost);
  EXPECT_NEAR(ghost.timeNs, ghostAt, 1e-9);
  // Front reflectance times the end's return, squared.
  const double end = std::pow(10.0, -1.4) * std::pow(10.0, -2.0 * (0.4 + 0.2) / 10.0);
  EXPECT_NEAR(ghost.returnFraction, std::pow(10.0, -3.0) * end * end, 1e-15);
  EXPECT_NEAR(model.OpticalPower(ghostAt + 10, a.pulseWidthNs, a.pulsePower), a.pulsePower * ghost.returnFraction,
              1e-12);
}

TEST(FibreModel, AGhostNeedsAFrontReflectionAndAReflectiveEvent)
{
  // The echo bounces off the front connector: without its reflection, or
  // without any reflective event, ghosts=on adds nothing.
  FibreLink link;
  link.ghosts = true;
  link.sections = {Section(1000, LinkEventKind::Connector, 0.2, -45), Section(1000, LinkEventKind::End, 0, -14)};
  EXPECT_EQ(FibreModel(link).Events().size(), 2u);
  link.frontReflectanceDb = -30;
  link.sections = {Section(1000, LinkEventKind::Splice, 0.2, NoReflection),
                   Section(1000, LinkEventKind::Break, 0, NoReflection)};
  EXPECT_EQ(FibreModel(link).Events().size(), 2u);
  // The strongest of several returns is the one echoed, not the last.
  link.sections = {Section(1000, LinkEventKind::Connector, 0.2, -20), Section(1000, LinkEventKind::End, 0, -40)};
  const FibreModel model(link);
  ASSERT_EQ(model.Events().size(), 3u);
  EXPECT_NEAR(model.Events()[2].timeNs, 2.0 * Ns(1000), 1e-9);
}

TEST(FibreModel, NothingBeyondABreak)
{
  FibreLink link;
  link.sections = {Section(1000, LinkEventKind::Break, 0, -35), Section(5000, LinkEventKind::End, 0, -14)};
  const FibreModel model(link);
  ASSERT_EQ(model.Events().size(), 1u);
  EXPECT_EQ(model.Events()[0].kind, LinkEventKind::Break);
  EXPECT_NEAR(model.EndTimeNs(), Ns(1000), 1e-9);
  EXPECT_EQ(model.OpticalPower(Ns(3000), 100, 1000.0), 0.0);
  EXPECT_GT(model.OpticalPower(Ns(1000) + 10, 100, 1000.0), 0.0);
}

TEST(FibreModel, LinkShorterThanTheDeadZoneHidesInTheFrontReflection)
{
  FibreLink link;
  link.frontReflectanceDb = -35;
  link.sections = {Section(30, LinkEventKind::End, 0, -14)};
  OtdrAcquisition a = Acquisition(1000, 5, 400);
  a.pulsePower = PulsePowerForLaunchLevel(-4, -81, 1000);
  const FibreModel model(link);
  const BackscatterCurve curve = model.Acquire(a);
  // From the front to past the end the receiver is clipped...
  const int64_t endPoint = static_cast<int64_t>(Ns(30) / a.sampleSpacingNs);
  for (int64_t i = 0; i <= endPoint + 10; ++i)
    EXPECT_EQ(curve.samples[static_cast<size_t>(i)], a.saturation) << i;
  // ...and once the pulse has left the fibre there is only noise.
  const int64_t dark = static_cast<int64_t>((Ns(30) + 500.0) / a.sampleSpacingNs) + 2;
  EXPECT_LT(std::fabs(Mean(curve.samples, dark, 399)), 5 * curve.noiseSigma / std::sqrt(399.0 - dark));
}

}  // namespace

namespace {

// Level ratio 5 log10(x / y) over points [first, last].
std::vector<double> LevelDifference(const std::vector<double>& x, const std::vector<double>& y, int64_t first,
                                    int64_t last)
{
  std::vector<double> d;
  for (int64_t i = first; i <= last; ++i)
    d.push_back(5.0 * std::log10(x[static_cast<size_t>(i)] / y[static_cast<size_t>(i)]));
  return d;
}

double CrossCorrelation(const std::vector<double>& x, const std::vector<double>& y)
{
  double xy = 0, xx = 0, yy = 0;
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    xy += x[i] * y[i];
    xx += x[i] * x[i];
    yy += y[i] * y[i];
  }
  return xy / std::sqrt(xx * yy);
}

double Rms(const std::vector<double>& v)
{
  double s = 0;
  for (double x : v)
    s += x * x;
  return std::sqrt(s / static_cast<double>(v.size()));
}

// Correlation of v with itself lag points on.
double LagCorrelation(const std::vector<double>& v, size_t lag)
{
  const double m = Mean(v, 0, static_cast<int64_t>(v.size()) - 1);
  double num = 0, den = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    den += (v[i] - m) * (v[i] - m);
    if (i + lag < v.size())
      num += (v[i] - m) * (v[i + lag] - m);
  }
  return num / den;
}

}  // namespace

// Coherent-fading ripple and slow wander: a pattern of the asked rms and
// correlation length on the fibre's backscatter, fixed for a seed.
TEST(FibreModel, RippleAndWanderFollowTheirRmsAndLength)
{
  FibreLink link;
  link.sections = {Section(3000, LinkEventKind::Connector, 0.3, -30), Section(2000, LinkEventKind::End, 0, -14)};
  OtdrAcquisition a = Acquisition(10, 1, 26000);
  const FibreModel model(link);
  const std::vector<double> clean = model.ReceiverSignal(a);
  const int64_t connector = static_cast<int64_t>(Ns(3000));
  const struct {
    double rippleDb, rippleNs, wanderDb, wanderNs;
    double rms;        // expected rms in dB
    size_t nearLag;    // points over which the pattern holds...
    double nearAbove;  // ...correlated above this
    size_t farLag;     // points beyond which it is...
    double farBelow;   // ...correlated below this
    double tolerance;  // of the rms, relative
  } cases[] = {
      {0.05, 2.0, 0, 0, 0.05, 1, 0.85, 20, 0.2, 0.15},
      {0, 0, 0.02, 100.0, 0.02, 10, 0.95, 1000, 0.3, 0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rippleDb > 0 ? "ripple" : "wander");
    a.rippleDb = c.rippleDb;
    a.rippleLengthNs = c.rippleNs;
    a.wanderDb = c.wanderDb;
    a.wanderLengthNs = c.wanderNs;
    const std::vector<double> rippled = model.ReceiverSignal(a);
    const std::vector<double> d = LevelDifference(rippled, clean, 100, connector - 20);
    EXPECT_NEAR(Rms(d), c.rms, c.tolerance * c.rms);
    EXPECT_GT(LagCorrelation(d, c.nearLag), c.nearAbove);
    EXPECT_LT(std::fabs(LagCorrelation(d, c.farLag)), c.farBelow);
    // The connector's reflection, 40 dB over the backscatter, carries none.
    EXPECT_LT(std::fabs(5.0 * std::log10(rippled[static_cast<size_t>(connector + 2)] /
                                         clean[static_cast<size_t>(connector + 2)])),
              c.rms * 0.01);
    // A seed's pattern; another seed's is another.
    EXPECT_EQ(model.ReceiverSignal(a), rippled);
    OtdrAcquisition other = a;
    other.seed = a.seed + 1;
    const std::vector<double> o = LevelDifference(model.ReceiverSignal(other), clean, 100, connector - 20);
    EXPECT_LT(std::fabs(CrossCorrelation(d, o)), 0.3);
  }
}

// The ripple is the fibre's, not the receiver's: a million averages leave
// it whole, where they take the noise down to nearly nothing.
TEST(FibreModel, AveragingLeavesTheRipple)
{
  FibreLink link;
  link.sections = {Section(2000, LinkEventKind::End, 0, -14)};
  OtdrAcquisition a = Acquisition(10, 1, 12000);
  a.averages = 1 << 20;
  const FibreModel model(link);
  const BackscatterCurve clean = model.Acquire(a);
  a.rippleDb = 0.04;
  a.rippleLengthNs = 2.0;
  const BackscatterCurve rippled = model.Acquire(a);
  const int64_t end = static_cast<int64_t>(Ns(2000)) - 20;
  OtdrAcquisition plain = a;
  plain.rippleDb = 0.0;
  EXPECT_LT(Rms(LevelDifference(clean.samples, model.ReceiverSignal(plain), 100, end)), 0.004);
  EXPECT_NEAR(Rms(LevelDifference(rippled.samples, model.ReceiverSignal(plain), 100, end)), 0.04, 0.008);
}

// ghosts=all: light reflected at a runs back to an earlier reflector b and
// out again to c, so an echo shows at a + c - b with Ra Rb Rc T2(a) T2(c)
// over T2 behind b (twice that where a and c differ: two paths).
TEST(FibreModel, AllGhostsEchoBetweenEveryPairOfReflectors)
{
  FibreLink link;
  link.frontReflectanceDb = -30;
  link.allGhosts = true;
  link.sections = {Section(1000, LinkEventKind::Connector, 0.5, -20), Section(1500, LinkEventKind::End, 0, -14)};
  const FibreModel model(link);
  const double t2c = std::pow(10.0, -2.0 * 0.2 / 10.0);                // round trip to the connector
  const double t2e = t2c * std::pow(10.0, -2.0 * (0.5 + 0.3) / 10.0);  // to the end
  const double rc = 0.01 * t2c, re = std::pow(10.0, -1.4) * t2e, rf = 0.001;
  const struct {
    double atM, fraction;
  } expected[] = {
      {2000, rf * rc * rc},                                   // connector, front, connector
      {3500, 2 * rf * rc * re},                               // connector and end, front
      {4000, 0.01 * re * re / (t2c * std::pow(10.0, -0.1))},  // end, connector, end
      {5000, rf * re * re},                                   // end, front, end
  };
  std::vector<const PlacedEvent*> ghosts;
  for (const PlacedEvent& e : model.Events())
    if (e.ghost)
      ghosts.push_back(&e);
  ASSERT_EQ(ghosts.size(), std::size(expected));
  for (size_t k = 0; k < ghosts.size(); ++k) {
    SCOPED_TRACE(expected[k].atM);
    EXPECT_NEAR(ghosts[k]->timeNs, Ns(expected[k].atM), 1e-9);
    EXPECT_NEAR(ghosts[k]->returnFraction / expected[k].fraction, 1.0, 1e-9);
  }
  // Without a front reflection the echoes between the connector and the
  // end remain; ghosts=on would leave none.
  link.frontReflectanceDb = NoReflection;
  const FibreModel dark(link);
  ASSERT_EQ(dark.Events().size(), 3u);
  EXPECT_NEAR(dark.Events()[2].timeNs, Ns(4000), 1e-9);
}
