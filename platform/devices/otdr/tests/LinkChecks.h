// Checks that a curve shows what a link description says: the slope of
// every section, the step of every event, the reflectance of every peak
// and the position of the end, each within the curve's own noise.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "TraceChecks.h"
#include "otdr/FibreModel.h"

struct LinkCheckCounts {
  int32_t slopes = 0;
  int32_t steps = 0;
  int32_t peaks = 0;
};

// levels: 5 x log10 of the curve (span units); samples: the curve itself.
inline LinkCheckCounts CheckCurveAgainstLink(const FibreModel& model, const OtdrAcquisition& a, double traceIndex,
                                             const std::vector<double>& samples, const std::vector<double>& levels,
                                             double noiseSigma, const std::string& what)
{
  LinkCheckCounts counts;
  const double dt = a.sampleSpacingNs;
  const double kmPerPoint = dt * OtdrSpeedOfLightMPerNs / traceIndex / 1000.0;
  const double w2 = a.pulseWidthNs / 2.0;
  const double tau1 = a.bandwidthMHz > 0 ? 1000.0 / (2.0 * std::numbers::pi * a.bandwidthMHz) / 2.0 : 0.0;
  const double noiseDb = 5.0 * std::log10(std::max(noiseSigma, 1e-12));
  const auto point = [dt](double t) { return static_cast<int64_t>(std::floor(t / dt)); };
  const auto& events = model.Events();
  const auto nearGhost = [&](double t0, double t1) {
    for (const PlacedEvent& e : events)
      if (e.ghost && e.timeNs + w2 + 20 * tau1 >= t0 && e.timeNs <= t1)
        return true;
    return false;
  };
  // Backscatter power at time t.
  const auto backscatter = [&](double t) {
    return a.pulsePower * std::pow(10.0, model.BackscatterAt(t) / 10.0) * a.pulseWidthNs *
           std::pow(10.0, -2.0 * model.LossAt(t) / 10.0);
  };
  // Time after a return of power peak at t until the receiver has let go of
  // it: the filter's tail below 0.2 % of the backscatter, the overload tail
  // likewise.
  const auto release = [&](double peak, double t) {
    const double ratio = std::max(peak / (0.002 * backscatter(t + w2)), 1.0);
    double extra = tau1 * std::log(ratio);
    if (a.recoveryAmplitude > 0.0 && peak > a.saturation)
      extra +=
          a.recoveryTimeNs / 2.0 * std::log(std::max(a.recoveryAmplitude * peak / (0.002 * backscatter(t + w2)), 1.0));
    return w2 + 3.0 * dt + extra;
  };
  const auto settle = [&](const PlacedEvent* e) {
    if (e == nullptr)
      return release(a.pulsePower * std::pow(10.0, model.Link().frontReflectanceDb / 10.0), 0.0);
    return release(a.pulsePower * e->returnFraction + backscatter(e->timeNs), e->timeNs);
  };

  // Sections: [start, end] in one-way ns, the event before each.
  struct Stretch {
    double startNs, endNs;
    const FibreSection* section;
    const PlacedEvent* before;
  };
  std::vector<Stretch> stretches;
  double t = 0.0;
  size_t k = 0;
  for (const FibreSection& s : model.Link().sections) {
    const double duration = s.lengthM * s.groupIndex / OtdrSpeedOfLightMPerNs;
    stretches.push_back({t, t + duration, &s, k == 0 ? nullptr : &events[k - 1]});
    t += duration;
    ++k;
    if (s.end.IsTerminal() || k >= events.size())
      break;
  }
  const auto usable = [&](const Stretch& s, int64_t& first, int64_t& last) {
    const double begin = s.startNs + settle(s.before);
    first = point(begin) + 1;
    last = point(s.endNs) - 1;
    // Only where the backscatter stands well above the noise.
    while (last > first && levels[static_cast<size_t>(last)] < noiseDb + 8.0)
      --last;
    return last - first >= 20 && !nearGhost(begin, s.endNs);
  };

  for (const Stretch& s : stretches) {
    int64_t first = 0, last = 0;
    if (!usable(s, first, last))
      continue;
    const LineFit fit = FitLine(levels, first, last, kmPerPoint);
    // Per km of the distance the trace shows.
    const double expected = -s.section->attenuationDbPerKm * traceIndex / s.section->groupIndex;
    EXPECT_NEAR(fit.slope, expected, 4.0 * fit.slopeError + 0.005) << what << ": section at " << s.startNs << " ns";
    ++counts.slopes;
  }

  for (size_t i = 0; i + 1 < stretches.size(); ++i) {
    const PlacedEvent& e = events[i];
    int64_t b0 = 0, b1 = 0, a0 = 0, a1 = 0;
    if (!usable(stretches[i], b0, b1) || !usable(stretches[i + 1], a0, a1))
      continue;
    if (b1 < point(e.timeNs) - 1)
      continue;  // the stretch before fades into the noise
    const double x = e.timeNs / dt * kmPerPoint;
    const LineFit before = FitLine(levels, std::max(b0, b1 - 3000), b1, kmPerPoint);
    const LineFit after = FitLine(levels, a0, std::min(a1, a0 + 3000), kmPerPoint);
    const double step = before.At(x) - after.At(x);
    EXPECT_NEAR(step, e.stepDb, 4.0 * (before.ErrorAt(x) + after.ErrorAt(x)) + 0.01)
        << what << ": step at " << e.timeNs << " ns";
    ++counts.steps;

    // The peak, when it is neither clipped nor blurred.
    const double top = a.pulsePower * e.returnFraction;
    if (e.returnFraction > 0.0 && w2 >= 8 * dt && 6 * tau1 < w2 / 2 && top < 0.8 * a.saturation) {
      // Early in the plateau, where the backscatter under it is still
      // mostly that before the event.
      const int64_t p0 = point(e.timeNs + 6 * tau1) + 1;
      const int64_t p1 = point(e.timeNs + w2 * 0.6);
      const double height = Mean(levels, p0, p1) - before.At(x);
      if (height > 1.0 && p1 > p0) {
        EXPECT_NEAR(ReflectanceFromPeak(height, a.pulseWidthNs, stretches[i].section->backscatterDb), e.reflectanceDb,
                    0.3)
            << what << ": peak at " << e.timeNs << " ns";
        ++counts.peaks;
      }
    }
  }

  // The end: no light some time after it, light before it, and the falling
  // edge within the pulse around it.
  const PlacedEvent& end = events[stretches.size() - 1];
  const int64_t dark0 = point(end.timeNs + settle(&end)) + 1;
  const int64_t dark1 = std::min<int64_t>(dark0 + 400, static_cast<int64_t>(samples.size()) - 1);
  if (dark1 - dark0 > 50 && !nearGhost(end.timeNs, (dark1 + 1) * dt)) {
    EXPECT_LT(std::fabs(Mean(samples, dark0, dark1)), 5.0 * noiseSigma / std::sqrt(dark1 - dark0) + 1e-9)
        << what << ": light after the end";
    const int64_t lit = point(end.timeNs) - 2;
    if (lit > 0 && levels[static_cast<size_t>(lit)] > noiseDb + 8.0) {
      const double half = samples[static_cast<size_t>(lit)] / 2.0;
      int64_t edge = lit;
      for (int64_t i = lit; i < dark0; ++i)
        if (samples[static_cast<size_t>(i)] >= half)
          edge = i;
      const double expected = end.returnFraction > 0.0 ? end.timeNs + w2 : end.timeNs + w2 / 2.0;
      EXPECT_NEAR(edge * dt, expected, w2 / 2.0 + settle(&end) - w2 + 2 * dt) << what << ": end edge";
    }
  }
  return counts;
}
