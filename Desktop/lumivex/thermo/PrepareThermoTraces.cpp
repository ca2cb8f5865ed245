/*
 * Prepares P for the temperature conversion. P and its embedded trace A first take over R's
 * events, so that one index means the same event in all three. Each of P's events then gets a
 * loss, slope and reflectance mixed from its own and R's values or taken from the calibration.
 * Only at the end do A's data replace P's, because the line fits still need P's own levels.
 */
#include "PrepareThermoTraces.h"

#include <cstdlib>

#include "TAtpCalibration.h"
#include "ThermoTrace.h"
#include "analysis/EventParameters.h"
#include "analysis/EventTable.h"
#include "analysis/LineFits.h"
#include "sor/TSorData.h"

namespace {

// Mixing of the anti-Stokes trace's own values with the Rayleigh trace's.
struct MixingWeights {
  int16_t fibreType;
  double loss;
  double attenuation;
};
// The Rayleigh weights; the trace's own share is one minus them, so -0.4 extrapolates: own loss
// 0.30 and Rayleigh 0.20 give 1.4 x 0.30 - 0.4 x 0.20 = 0.34.
constexpr MixingWeights MultimodeWeights = {651, -0.4, 1.2};
// Used for every other fibre type; its 0 is not compared.
constexpr MixingWeights SingleModeWeights = {0, 0.5, 0.5};

constexpr double DefaultReflectanceReduction = 11.0;  // dB
constexpr double ShortSectionKm = 2.0;

}  // namespace

int FirstThermoEvent(const TSorData& trace, const TAtpRecord& calibration)
{
  // Widened first, so that the lowest 32-bit value has an absolute value too.
  const int64_t ao = std::llabs(static_cast<int64_t>(trace.FixedParameters->AO));
  return ao <= calibration.L1 / 2 ? 1 : 0;
}

void PrepareThermoTraces(TSorData* P, TSorData* R, int as2el)
{
  if (P == nullptr || R == nullptr)
    return;
  TSorData* A = EmbeddedTrace(*P);
  // Without the measured anti-Stokes data there is nothing to prepare.
  if (A == nullptr)
    return;
  const MixingWeights w = P->GeneralParameters->FT == MultimodeWeights.fibreType ? MultimodeWeights : SingleModeWeights;
  TAtpCalibration cal = NeutralAtpCalibration();
  const bool hasCal = LoadTraceCalibration(*P, cal);

  CopyEvents(*P, *R);
  CopyEvents(*A, *R);

  const int first = FirstThermoEvent(*P, cal);
  double r0 = DefaultReflectanceReduction;
  TSorBlockKeyEvents& pk = *P->KeyEvents;
  TSorBlockKeyEvents& rk = *R->KeyEvents;
  TSorBlockKeyEvents& ak = *A->KeyEvents;
  if (hasCal) {
    if (cal.R2AS > 0)
      r0 = cal.R2AS * 0.001;
    if (first < rk.Events.Count() && first < pk.Events.Count()) {
      TSorBlockKeyEvents1E& re = *rk.Events.At(first);
      // R's event is recomputed before it is copied, then P's copy is recomputed on P's own
      // levels. The loop below relies on both.
      RecalcEvent(*R, re, 0);
      TSorBlockKeyEvents1E& pe = *pk.Events.At(first);
      pe.Assign(&re);
      RecalcEvent(*P, pe, 0);
    }
  }

  const double vR = SpeedFactor(*R);
  // CopyEvents drops events outside a trace's span: every index is checked.
  for (int32_t i = first; i < rk.Events.Count() && i < pk.Events.Count(); ++i) {
    TSorBlockKeyEvents1E& p = *pk.Events.At(i);
    const TSorBlockKeyEvents1E& r = *rk.Events.At(i);
    const TSorBlockKeyEvents1E* a = i < ak.Events.Count() ? ak.Events.At(i) : nullptr;

    double loss = EventLossDb(p);
    if (as2el != 0 && i != first && a != nullptr)
      loss = EventLossDb(*a);
    else
      loss = loss * (1 - w.loss) + w.loss * EventLossDb(r);
    StoreEventLoss(p, loss);

    const double len = vR * (static_cast<double>(r.ML1) - r.ML0);
    double aci;  // dB/km x 10: the anti-Stokes slope as stored
    if (i == first && hasCal) {
      // Capped to fit 16 bits. This slope already includes the factor 10, so aci is not multiplied
      // again.
      p.ACI = static_cast<int16_t>(cal.ACI0 > 32767 ? 32767 : cal.ACI0);
      StoreEventLoss(p, loss + cal.dEL0 * 0.0001);
      aci = p.ACI * 0.001;
    } else if (len >= ShortSectionKm) {
      double r1, r2, p1, p2;
      FitLineLevels(*R, p.ML0, p.ML1, r1, r2);
      FitLineLevels(*P, p.ML0, p.ML1, p1, p2);
      // Long sections use the drop between fitted end levels: 1.0 dB in P and 0.8 dB in R over 4
      // km at equal weights give 0.225 dB/km, stored as 2.25 when dACI is 0.
      aci = (((p1 - p2) * (1 - w.attenuation) + w.attenuation * (r1 - r2)) / len + cal.dACI * 0.00001) * 10;
    } else {
      aci = ((p.ACI * 0.001 * (1 - w.attenuation) + w.attenuation * r.ACI * 0.001) + cal.dACI * 0.00001) * 10;
    }
    p.ACI = ToMilli16(aci);
    // With the default reduction, -40 dB becomes -62 dB.
    p.ER = ToMilli32((p.ER * 0.001 - 2 * r0));
  }

  // Temperature and group index are read before AssignTraceData and written back after it, so P
  // keeps its own temperature and the mean of both indices.
  const uint16_t temp = P->ZRVParameters->TEMP;
  const double giSum = P->FixedParameters->GI * 0.00001 + R->FixedParameters->GI * 0.00001;
  P->AssignTraceData(A);
  P->FixedParameters->GI = static_cast<int32_t>(giSum * 0.5 * 100000 + 0.5);
  P->ZRVParameters->TEMP = temp;
}
