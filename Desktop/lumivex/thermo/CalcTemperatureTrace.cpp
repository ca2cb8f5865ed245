/*
 * Turns trace A into temperatures from its level difference to a second trace, in place. Both
 * functions first find an offset that makes the difference vanish over a reference section, taken
 * to be at instrument temperature t0, then divide each point's difference by a factor k in dB per
 * kelvin. k depends on temperature, so it is rescaled whenever the result moves more than
 * JumpLimit from the last accepted one. Results are collected in a vector and written only after
 * the loop, since A's levels are its input.
 */
#include "CalcTemperatureTrace.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "TAtpCalibration.h"
#include "ThermoTrace.h"
#include "analysis/LevelStatistics.h"
#include "sor/TSorData.h"

namespace {
constexpr double JumpLimit = 1.0;  // deg C against the last accepted temperature
constexpr double LowestTemperature = -50.0;
constexpr double HighestTemperature = 100.0;
}  // namespace

// Returns k itself at 26.85 deg C (300 K) and 0.5625 k at 126.85 deg C (400 K).
double TemperatureScaledFactor(double k, double t) { return k * 300 * 300 / ((t + 273.15) * (t + 273.15)); }

int CalcTemperatureTrace(TSorData* A, TSorData* R, double start, double slope, double windowLen, double factor0,
                         double degDb, int shift)
{
  if (A == nullptr)
    return 0;
  const TSorBlockDataPoints1SF* ga = A->DataPoints->FirstGroup();
  const double v = SpeedFactor(*A);
  const double uo = A->GeneralParameters->UO;
  const int64_t z0 = static_cast<int64_t>(A->FixedParameters->TimeToPoint(uo));
  const double t0 = InstrumentTemperature(*A);
  double tPrev = t0;
  double k = factor0;
  double dEL = 0;
  TAtpCalibration cal = NeutralAtpCalibration();
  // A stored calibration overrides the caller's start and supplies the level step dEL, which
  // applies after point z0 only.
  if (LoadTraceCalibration(*A, cal)) {
    start = cal.LbegT0 * 0.00002;
    dEL = cal.dEL0 * 0.0001;
  }
  // With embedded data, degDb replaces factor0 even when no "SOR" trace is found and the caller's
  // R stays in use.
  if (A->EmbData->GetCount() > 0) {
    k = degDb;
    if (TSorData* e = EmbeddedTrace(*A))
      R = e;
  }
  if (R == nullptr || ga == nullptr || v <= 0)
    return 0;
  const TSorBlockDataPoints1SF* gr = R->DataPoints->FirstGroup();
  const int32_t na = ga->Count();
  const int32_t nr = gr != nullptr ? gr->Count() : 0;
  // Without a factor every temperature would be a division by zero.
  if (na == 0 || nr == 0 || k == 0 || !std::isfinite(k))
    return 0;
  const double kBase = k;
  // Mean difference over the reference window. Adding it to A minus R brings that window to zero,
  // and so to t0.
  const double d0 =
      MeanLevelInWindow(*R, start / v + uo, windowLen / v, 1) - MeanLevelInWindow(*A, start / v + uo, windowLen / v, 1);
  const double noise = R->ZRVParameters->GetFinalNoiseLevel();
  // A positive shift reads R ahead of A, so the last shift points have no partner and end up at
  // t0.
  const int64_t end = static_cast<int64_t>(nr) - shift;
  std::vector<double> t(static_cast<size_t>(nr), t0);
  double valid = 1;
  const auto la = [&](int64_t i) { return static_cast<double>(A->DataPoints->GetLevel(static_cast<int32_t>(i))); };
  const auto lr = [&](int64_t i) { return static_cast<double>(R->DataPoints->GetLevel(static_cast<int32_t>(i))); };
  for (int64_t i = 0; i < end && i < nr; ++i) {
    const double x = v * (A->FixedParameters->PointToTime(static_cast<int32_t>(i)) - uo);
    const double corr = (x - start - windowLen * 0.5) * slope;
    double l = lr(i + shift);
    if (i > z0)
      l -= dEL;
    // Below the reference's noise the rest of the trace is unit temperature.
    if (l < -noise && i > 10) {
      // valid is not set back to 1, so one level below the noise ends the measurement for all
      // later points. The first eleven points cannot trigger this.
      valid = 0;
      tPrev = t0;
    }
    const double u = la(i) - l + d0 + corr;
    double& ti = t[static_cast<size_t>(i)];
    ti = -u / k * valid + t0;
    // The factor is rescaled from kBase, not from the current k, so corrections do not compound.
    // With kBase 0.05, t0 26.85 and u -0.5, the first estimate is 36.85; k becomes 0.0468 and the
    // result about 37.53. Both k and tPrev then hold until the next jump.
    if (i > z0 && valid == 1 && std::fabs(ti - tPrev) > JumpLimit) {
      k = TemperatureScaledFactor(kBase, ti);
      ti = -u / k + t0;
      tPrev = ti;
    }
    if (ti < LowestTemperature)
      ti = LowestTemperature;
    if (ti > HighestTemperature)
      ti = HighestTemperature;
  }
  SetTemperatureScale(*A);
  // Points of A beyond the computed ones keep no stale raw value.
  for (int32_t i = 0; i < na; ++i) {
    double value = t0;
    // Each value is averaged with the one before it to damp noise; point 0 has no predecessor.
    if (i < end && i < nr)
      value = i == 0 ? t[0] : (t[static_cast<size_t>(i)] + t[static_cast<size_t>(i - 1)]) * 0.5;
    WriteTemperature(*A, i, value, t0);
  }
  FinishTemperatureTrace(*A, LowestTemperature, HighestTemperature);
  return 1;
}

// Here the model M stands for the expected difference between A and the embedded trace, so only
// the departure from it counts as temperature. M's ELMP2 must be set beforehand, as
// BuildEventModelTrace does.
int CalcTemperatureTraceWithReference(TSorData* A, TSorData* M, double k0, double lo, double hi)
{
  if (A == nullptr || M == nullptr)
    return 0;
  const double t0 = InstrumentTemperature(*A);
  double k = TemperatureScaledFactor(k0, t0);
  double tPrev = t0;
  TSorData* E = EmbeddedTrace(*A);
  const TSorBlockDataPoints1SF* ga = A->DataPoints->FirstGroup();
  const TSorBlockDataPoints1SF* gm = M->DataPoints->FirstGroup();
  const int32_t na = ga != nullptr ? ga->Count() : 0;
  const int32_t nm = gm != nullptr ? gm->Count() : 0;
  if (E == nullptr || na == 0 || nm == 0 || M->KeyEvents->Events.Count() == 0)
    return 0;
  const TSorBlockKeyEvents1E& e = *EventAt(*M->KeyEvents, 1);
  const double t1 = e.ML0;
  const double w = static_cast<double>(e.ML1) - e.ML0;
  // The 5 added here is taken off again in u, so it does not affect the temperature.
  const double d =
      MeanLevelInWindow(*A, t1, w, 1) - MeanLevelInWindow(*E, t1, w, 1) + M->LevelAtTime(t1 + w / 2, false) + 5;
  const double endIdx = std::ceil(M->FixedParameters->TimeToPoint(M->KeyEvents->ELMP2));
  const double startIdx = std::trunc(M->FixedParameters->TimeToPoint(0));
  std::vector<double> t(static_cast<size_t>(na), t0);
  double valid = 1;
  for (int32_t i = 0; i < na; ++i) {
    // From the last event on, a zero valid turns the result into plain t0.
    if (i >= endIdx)
      valid = 0;
    const double u = E->DataPoints->GetLevel(i) - A->DataPoints->GetLevel(i) + d - (M->DataPoints->GetLevel(i) + 5);
    double& ti = t[static_cast<size_t>(i)];
    ti = u / k * valid + t0;
    // Clamping comes before the jump test, so k is rescaled at a temperature within the caller's
    // limits.
    if (ti < lo)
      ti = lo;
    if (ti > hi)
      ti = hi;
    if (i > startIdx && valid == 1 && std::fabs(ti - tPrev) > JumpLimit) {
      k = TemperatureScaledFactor(k0, ti);
      ti = u / k + t0;
      tPrev = ti;
    }
  }
  SetTemperatureScale(*A);
  for (int32_t i = 0; i < na; ++i)
    WriteTemperature(*A, i, t[static_cast<size_t>(i)], t0);
  FinishTemperatureTrace(*A, -60, 140);
  return 1;
}
