/*
 * Estimates how strongly an event reflects by comparing the measured levels after it with those a
 * pure loss step would give. The excess is averaged in linear power, because levels are 5 log10
 * values, then scaled by pulse width and base level and added to the backscatter coefficient in
 * dB.
 */
#include "EstimateEventReflectance.h"

#include <cmath>

#include "ThermoGeometry.h"
#include "analysis/GetReceiverBandwidth.h"
#include "analysis/TransitionModel.h"
#include "sor/TSorData.h"

double EstimateEventReflectance(TSorData* trace, int point, double baseLevel, double ratePrev, double rateNext,
                                double lossDb)
{
  if (trace == nullptr)
    return 0;
  ThermoGeometry g;
  if (!g.Read(*trace))
    return 0;
  const double b = -trace->FixedParameters->BC * 0.1;
  const double w = trace->GetPulseWidthAtTime(0);
  const double bwdt = GetReceiverBandwidth(*trace) * g.dt;
  // Points skipped while the receiver responds: bwdt 0.25 gives floor(6 + 1) = 7.
  const int64_t r = bwdt > 0 ? static_cast<int64_t>(std::floor(1.5 / bwdt + 1)) : 0;
  const double t = 5 * g.pw0 / g.dt;
  if (r + 1 >= t || t + r + point + 1 >= g.n || point < 0)
    return 0;
  const TSorBlockDataPoints& dp = *trace->DataPoints;
  const auto L = [&](int64_t i) { return static_cast<double>(dp.GetLevel(static_cast<int32_t>(i))); };
  const double delta = g.X(*trace, g.T(*trace, point + 1)) - g.X(*trace, g.T(*trace, point));
  // The rising edge of the reflection ends where the level stops growing.
  int64_t i = r;
  // The search stops at half of t, so a level that keeps rising still leaves points to average.
  while (i < t / 2 && L(point + i) < L(point + i + 1))
    ++i;
  const int32_t span = static_cast<int32_t>(std::floor(t));
  double sum = 0;
  int64_t d = i;
  for (; d <= t; ++d) {
    const double f = CalcTransitionLevel(lossDb, delta * ratePrev, delta * rateNext, span, static_cast<int32_t>(d));
    sum += std::pow(10.0, 0.2 * L(point + d)) - std::pow(10.0, 0.2 * (baseLevel - f));
  }
  const double e = d > r ? sum / static_cast<double>(d - i) : sum;
  // No excess (or none that a logarithm can take) is no reflection.
  const double x = w * e / std::pow(10.0, 0.2 * baseLevel);
  // Written as negations so that a NaN also ends here.
  if (!(e > 0) || !(x > 0) || !std::isfinite(x))
    return b;
  return b + 10 * std::log10(x);
}
