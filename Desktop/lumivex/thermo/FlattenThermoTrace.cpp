/*
 * Walks the events in order and raises the levels in place until fibre attenuation and losses no
 * longer show. h is the point where the current stretch starts and acc the total already given
 * back, which is added to each later point. A fibre section is corrected up to its event; the
 * pulse-long stretch after the event then gets the reflection decay and the gradual loss
 * transition removed. Points are read just before they are overwritten, so the order of the loops
 * matters.
 */
#include "FlattenThermoTrace.h"

#include <cmath>

#include "EstimateEventReflectance.h"
#include "ThermoTrace.h"
#include "analysis/LevelStatistics.h"
#include "analysis/ReflectionHeightFromReflectance.h"
#include "analysis/TraceAccess.h"
#include "analysis/TransitionModel.h"

namespace {

// First point after a stretch start .. start + npw, as the loops reach it.
int64_t StretchEnd(int64_t start, double npw) { return static_cast<int64_t>(std::floor(start + npw)) + 1; }

}  // namespace

FlattenResult FlattenThermoTrace(TSorData& trace, TSorBlockKeyEvents& ke, const ThermoGeometry& g)
{
  TSorBlockDataPoints& dp = *trace.DataPoints;
  const auto L = [&](int64_t i) { return static_cast<double>(dp.GetLevel(static_cast<int32_t>(i))); };
  const auto Set = [&](int64_t i, double level) {
    if (i >= 0 && i < g.n)
      dp.SetLevel(static_cast<int32_t>(i), level);
  };
  // Loops over a stretch run only over the points that exist.
  const auto First = [&](int64_t i) { return i < 0 ? int64_t{0} : i; };
  const auto Last = [&](int64_t end) { return end > g.n ? int64_t{g.n} : end; };
  const int32_t span = static_cast<int32_t>(std::floor(g.npw));
  const int32_t count = ke.Events.Count();

  FlattenResult out;
  double acc = 0;
  int64_t h = 0;
  for (int32_t i = 0; i < count; ++i) {
    TSorBlockKeyEvents1E& e = *ke.Events.At(i);
    // ACI holds ten times the dB/km here, as PrepareThermoTraces stores it, hence 0.0001 instead
    // of 0.001.
    double s = e.ACI * 0.0001 * g.dx;
    if (e.ML0 == e.ML1) {
      // A point event only moves the current point unless others follow.
      h = g.Rp(trace, e.EPT);
      const int64_t h0 = h;
      if (count > 1) {
        const TSorBlockKeyEvents1E& n = *EventAt(ke, i + 1);
        const double s2 = n.ACI * 0.0001;
        const double m = MeanLevelInWindow(trace, n.ML0, static_cast<double>(n.ML1) - n.ML0, 0) +
                         0.5 * s2 * (g.X(trace, n.ML0) + g.X(trace, n.ML1)) - h * g.dx;
        const double off = GetLowestLevel(trace) - m;
        s = s2 * g.dx;
        const int64_t end = StretchEnd(h, g.npw);
        for (int64_t j = First(h); j < Last(end); ++j)
          Set(j, L(j) - off + CalcTransitionLevel(off, 0.0, s, span, static_cast<int32_t>(j - h)));
        h = end;
        // The total restarts here instead of growing, because this stretch was levelled against
        // the following section.
        acc = (h - h0 - 1) * s;
      }
      continue;
    }
    if (e.ML1 > e.ML0 && e.ML0 < 0)
      h = out.firstPoint = g.Rp(trace, e.ML0);
    const int64_t h0 = h;
    const int64_t ev = g.Rp(trace, e.EPT);
    const double s2 = i < count - 1 ? ke.Events.At(i + 1)->ACI * 0.0001 : 0.0;
    // Taken before the loop below rewrites point ev - 1.
    const double a = (L(ev) + L(ev - 1) - s) * 0.5;
    const double loss = EventLossDb(e);
    const double r = EstimateEventReflectance(&trace, static_cast<int>(ev), a, e.ACI * 0.0001, s2, loss);
    // The stored reflectance survives only if it is at least 4 dB below the estimate: against -55,
    // a stored -60 stays but -58 becomes -55.
    if (e.ER * 0.001 + 4 > r)
      e.ER = ToMilli32(r);
    for (int64_t k = First(h0); k < Last(ev); ++k)
      Set(k, L(k) + (k - h0) * s + acc);
    acc += (ev - h0) * s;
    // Decay of the reflection over half a pulse after the event.
    const double height = ReflectionHeightFromReflectance(trace, g.T(trace, static_cast<int32_t>(ev)), e.ER * 0.001);
    // Linear excess of the reflection over the backscatter; a height of 0 gives 0 and thus no
    // decay correction.
    const double q = std::pow(10.0, 0.2 * height) - 1;
    const int64_t end = StretchEnd(ev, g.npw);
    for (int64_t j = First(ev); j < Last(end); ++j) {
      double dec = 0;
      if (j != ev) {
        const double x = 1 - std::pow(10.0, 0.2 * (a - L(j))) * q;
        // x is the share of power left without the reflection. At zero or below it has no
        // logarithm, so the point gets no decay correction.
        dec = x > 0 ? 5 * std::log10(x) : 0;
      }
      Set(j, L(j) + dec + CalcTransitionLevel(loss, s, s2 * g.dx, span, static_cast<int32_t>(j - ev)) + acc);
    }
    h = end;
    acc += (h - ev - 1) * s + loss;
  }
  // CalcThermoSensorTrace steps back npw - 1 points from here, so its conversion stops close to
  // the last event.
  out.currentPoint = static_cast<int32_t>(h);
  return out;
}
