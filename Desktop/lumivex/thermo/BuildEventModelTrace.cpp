/*
 * Draws a synthetic level curve over the trace's own points, section by section from one key event
 * to the next. Points before event 0 get the lowest level. After that, w carries the level at the
 * start of the current section: a reflection peak is laid on it, the line falls with the section's
 * slope, and the closing event's loss is taken off before the next section starts.
 */
#include "BuildEventModelTrace.h"

#include <cmath>

#include "ThermoGeometry.h"
#include "ThermoTrace.h"
#include "analysis/LevelStatistics.h"
#include "analysis/ReflectionHeightFromReflectance.h"
#include "sor/TSorData.h"

void BuildEventModelTrace(TSorData* M, short scaleFactor, double startLevel, double degDb, int measuredStart)
{
  if (M == nullptr || M->KeyEvents->Events.Count() < 2)
    return;
  ThermoGeometry g;
  if (!g.Read(*M))
    return;
  TSorBlockDataPoints& dp = *M->DataPoints;
  const TSorBlockFixedParameters& fp = *M->FixedParameters;
  const TSorBlockKeyEvents& k = *M->KeyEvents;
  const int64_t nPk = static_cast<int64_t>(std::ceil(5 * g.pw0 / g.dt));
  const double hi = M->HighestLevel;
  const double lo = M->LowestLevel;
  const double tStep = InstrumentTemperature(*M) * degDb;
  const auto set = [&](int64_t i, double level) {
    if (i >= 0 && i < g.n)
      dp.SetLevel(static_cast<int32_t>(i), level);
  };
  dp.FirstGroup()->SF = scaleFactor;
  int64_t j = static_cast<int64_t>(fp.TimeToPoint(k.Events.At(0)->EPT));
  for (int64_t i = 0; i < j && i < g.n; ++i)
    set(i, lo);
  double w = startLevel;
  if (measuredStart >= 1) {
    const TSorBlockKeyEvents1E& e1 = *k.Events.At(1);
    // The mean belongs to the middle of the section, so the slope times the distance back to event
    // 0 is added to get the level there.
    w = MeanLevelInWindow(*M, e1.ML0, static_cast<double>(e1.ML1) - e1.ML0, 0) +
        g.v * ((static_cast<double>(e1.ML0) + e1.ML1) / 2 - k.Events.At(0)->EPT) * e1.ACI * 0.001;
  }
  const TSorBlockKeyEvents1E* prev = k.Events.At(0);
  for (int32_t idx = 1; idx < k.Events.Count(); ++idx) {
    const TSorBlockKeyEvents1E* cur = k.Events.At(idx);
    double peak = prev->ER * 0.001;
    if (peak != 0)
      peak = ReflectionHeightFromReflectance(*M, fp.PointToTime(static_cast<int32_t>(j)), peak);
    const double f =
        (g.X(*M, fp.PointToTime(static_cast<int32_t>(j + 1))) - g.X(*M, fp.PointToTime(static_cast<int32_t>(j)))) *
        cur->ACI * 0.001;
    const int64_t j0 = j;
    for (; j < j0 + nPk; ++j) {
      const double level = peak + w - static_cast<double>(j - j0) * f;
      set(j, level > hi ? hi : level);
    }
    const int64_t J = static_cast<int64_t>(fp.TimeToPoint(cur->EPT));
    for (int64_t m = 0; j + m <= J; ++m) {
      if (j + m >= g.n)
        break;
      set(j + m, w - static_cast<double>(m) * f);
    }
    w = w - static_cast<double>(J - j0) * f - EventLossDb(*cur) - (idx == 1 ? tStep : 0);
    // Point J is rewritten as the start of the next section. A peak longer than its section is
    // overwritten there too.
    j = J;
    prev = cur;
  }
  // CalcTemperatureTraceWithReference reads ELMP2 as the end of the usable fibre.
  M->KeyEvents->ELMP2 = k.Events.At(k.Events.Count() - 1)->EPT;
}
