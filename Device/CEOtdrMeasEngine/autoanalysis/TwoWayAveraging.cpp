/*
 * Combines the event tables of two traces of one fibre taken from opposite ends. AverageTwoWay
 * first brings both end events to a common position, then walks one table forward and the other
 * backward, using estimated event widths as tolerances. Events without a partner are mirrored into
 * the other table, after which the paired losses are averaged into the first trace.
 * CompareSectionLevels stands apart and sums the level differences between a trace and a base,
 * section by section.
 */
#include "analysis/TwoWayAveraging.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/DetectorFormulas.h"
#include "analysis/EventParameters.h"
#include "analysis/EventTable.h"
#include "analysis/FloorLevel.h"
#include "analysis/LevelStatistics.h"
#include "analysis/TraceAccess.h"
#include "sor/TSorData.h"

namespace {

// Null outside the table lets callers ask for a neighbour without checking bounds.
TSorBlockKeyEvents1E* EventAt(const TSorData& d, int32_t i)
{
  const auto& ev = d.KeyEvents->Events;
  return i >= 0 && i < ev.Count() ? ev.At(i) : nullptr;
}

double Spacing(const TSorData& d) { return d.FixedParameters->DS[0] * 1e-4; }

void SetCount(TSorData& d) { d.KeyEvents->TNKE = static_cast<int16_t>(d.KeyEvents->Events.Count()); }

}  // namespace

// Estimates how uncertain an event's position is, in points, from its height or loss against the
// noise. An index past the end uses the last event.
double EventWidthInPoints(TSorData& trace, int32_t i)
{
  const auto& ev = trace.KeyEvents->Events;
  if (ev.Count() == 0)
    return 1;
  const TSorBlockKeyEvents1E& e = *ev.At(std::min(i, ev.Count() - 1));
  const double n = EstimateFloorLevel(trace);
  const double d0 = GetPulseDurationAt(*trace.FixedParameters, 0);
  const double s = Spacing(trace);
  if (s <= 0)
    return 1;
  const double m = MeanLevelInWindow(trace, e.ML0, static_cast<double>(e.ML1) - e.ML0, 0);
  const double x = std::pow(10.0, (n - m) * 0.1);
  const double h = HeightFromReflectance(e.ER * 0.001, trace.GetPulseWidthAtTime(0), -trace.FixedParameters->BC * 0.1);
  // The height against the level step that the noise makes; a noise far
  // below the section gives an unbounded ratio.
  const double den = 10 * std::log10(x + 1);
  const double r = den > 0 ? h / den : (h > 0 ? std::numeric_limits<double>::infinity() : 0);
  // A height well above the noise narrows the width toward one point: r = 4 gives 1.5.
  if (r > 1.5)
    return 2 / r + 1;
  // Noise this close to the level leaves no usable estimate, so half the stretch from ML0 to ML1
  // is taken. It also keeps 1 - x positive for the logarithm below.
  if (x >= 0.9)
    return (static_cast<double>(e.ML1) - e.ML0) / s * 0.5;
  const double z = -10 * std::log10(1 - x);
  const double l = std::fabs(e.ReadLoss * 0.001);
  // A loss hidden in the noise gets the pulse length plus one point; the other tests protect the
  // divisions below.
  if (l < z || l <= 0 || d0 <= 0)
    return d0 / s + 1;
  return (0.1 / std::sqrt(d0) + z) / l / s * d0 + 1;
}

// Inserts a mirrored copy of source event j after target event i. With the target's end at 50000,
// a source position of 20000 becomes 30000.
void MergeReverseEvent(TSorData& target, TSorData& source, int32_t i, int32_t j)
{
  auto& tev = target.KeyEvents->Events;
  const auto& sev = source.KeyEvents->Events;
  if (tev.Count() == 0 || sev.Count() == 0)
    return;
  TSorBlockKeyEvents1E* p = tev.At(std::min(std::max(i, 0), tev.Count() - 1));
  TSorBlockKeyEvents1E* n = EventAt(target, i + 1);
  const TSorBlockKeyEvents1E* s = sev.At(std::min(std::max(j, 0), sev.Count() - 1));
  const int32_t e = tev.At(tev.Count() - 1)->EPT;
  auto* added = new TSorBlockKeyEvents1E();
  added->Assign(s);
  added->EPT = e - s->EPT;
  added->ML0 = p->ML2;
  added->ML1 = e - s->ML1;
  // Keeps the distance from the event to ML2 rather than mirroring it: with e = 50000, EPT 20000
  // and ML2 20500 the result is 30500, still 500 after the event.
  added->ML2 = s->ML2 - 2 * s->EPT + e;
  added->ML3 = n != nullptr ? n->ML1 : e;
  added->ML4 = e - s->ML4;
  added->EN = static_cast<int16_t>(target.KeyEvents->TNKE);
  // Neighbours whose sections reach into the new event are cut back, and their losses are
  // recalculated because they depend on those limits.
  if (p->ML3 > added->ML1) {
    p->ML3 = added->ML1;
    CalcEventLoss(target, *p);
  }
  if (n != nullptr && n->ML0 < added->ML2) {
    n->ML0 = added->ML2;
    CalcEventLoss(target, *n);
  }
  RecalcEvent(target, *added, 1);
  InsertAt(tev, added, i + 1);
  // AverageTwoWay takes its loop bound from this count, so it must grow with the table.
  SetCount(target);
}

// Returns 0 on success, 1 when the pulse widths differ by more than 1 percent, 2 when the spacings
// do, and 3 when a table is empty or the ends lie too far apart.
int32_t AverageTwoWay(TSorData& a, TSorData& b)
{
  const double sA = Spacing(a);
  const double sB = Spacing(b);
  const double pA = a.GetPulseWidthAtTime(0);
  const double pB = b.GetPulseWidthAtTime(0);
  if (pA == 0 || std::fabs(pA - pB) / pA > 0.01)
    return 1;
  if (sA == 0 || std::fabs(sA - sB) / sA > 0.01)
    return 2;
  const auto& aev = a.KeyEvents->Events;
  const auto& bev = b.KeyEvents->Events;
  if (aev.Count() == 0 || bev.Count() == 0)
    return 3;
  const double lA = aev.At(aev.Count() - 1)->EPT;
  const double lB = bev.At(bev.Count() - 1)->EPT;
  const double wA = EventWidthInPoints(a, aev.Count() - 1) * sA;
  const double q = EventWidthInPoints(b, bev.Count() - 1) / wA * sB;
  const double y = 1 / (q * wA + 2 * sA) + 1 / (2 * sA + wA);
  // A pair whose ends lie too far apart is refused before anything moves.
  if (std::fabs(lB - lA) > (q + 1) * wA + 5 * sA)
    return 3;
  // Each end is weighted by the other's width, so the narrower counts more: with b twice as wide,
  // q is 2, and ends at 1000 and 1030 meet at 1010.
  const double v = std::trunc((lA * q + lB) / (q + 1));
  // The end of a moves by a whole number of point spacings, rounded to the nearest.
  const double k = std::trunc((v - lA) / sA + (v > lA ? 0.5 : -0.5));
  const int32_t e = TruncHeld(lA + std::trunc(k * sA));
  aev.At(aev.Count() - 1)->EPT = e;
  bev.At(bev.Count() - 1)->EPT = e;

  const double dd = std::fabs(lB - lA);
  // The last events are already aligned, so matching starts with the one before b's end against
  // the second event of a.
  int32_t j = bev.Count() - 2;
  for (int32_t i = 0; i < a.KeyEvents->TNKE - 1 && j >= 0; ++i) {
    for (;;) {
      const int32_t m = i + 1;
      TSorBlockKeyEvents1E* am = EventAt(a, m);
      if (am == nullptr || EventAt(b, j) == nullptr)
        break;
      const double posA = am->EPT;
      const double tA = (EventWidthInPoints(a, m) + 2) * sA;
      double posB = e - EventAt(b, j)->EPT;
      double tB = (EventWidthInPoints(b, j) + 2) * sB;
      // The event of a lies too far before b's to be its partner, so it is copied into b; raising
      // j then selects that copy.
      while (posB > posA + dd + tB + tA) {
        MergeReverseEvent(b, a, j, m);
        ++j;
        posB = e - EventAt(b, j)->EPT;
        tB = (EventWidthInPoints(b, j) + 2) * sB;
      }
      if (posB < posA - tA - tB - dd) {
        MergeReverseEvent(a, b, i, j);
        continue;  // the same i against the inserted event
      }
      // Moves a pair only if its tolerances are wide enough and it lies over 1.5 spacings apart.
      // Positions 1000 and 1030 with tolerances 20 and 40 meet at 1010.
      if (1 / tB + 1 / tA <= y && std::fabs(posA - posB) > 1.5 * sA) {
        const int32_t d = TruncHeld(std::trunc((posB * tA + posA * tB) / (tA + tB) - posA));
        am->EPT = TruncHeld(posA) + d;
        EventAt(b, j)->EPT = e - am->EPT;
      }
      break;
    }
    --j;
  }

  // Read after the matching, since insertions may have raised it. Event k2 of a pairs with count -
  // 1 - k2 of b, leaving out the first and the end events.
  const int32_t count = a.KeyEvents->TNKE;
  for (int32_t k2 = 1; k2 <= count - 2; ++k2) {
    TSorBlockKeyEvents1E* be = EventAt(b, count - 1 - k2);
    TSorBlockKeyEvents1E* ae = EventAt(a, k2);
    if (be == nullptr || ae == nullptr)
      continue;
    const int32_t loss = TruncHeld(std::trunc((be->ReadLoss + ae->ReadLoss) * 0.001 * 0.5 * 1000));
    ae->ReadLoss = loss;
    ae->EL = static_cast<int16_t>(std::min(loss, 32767));
  }
  a.KeyEvents->Renumber();
  b.KeyEvents->Renumber();
  return 0;
}

int32_t CompareSectionLevels(TSorData& trace, TSorData& base, double& sum1, double& sum2)
{
  sum1 = 0;
  sum2 = 0;
  const auto& bev = base.KeyEvents->Events;
  if (bev.Count() < 2)
    return 0;
  CopyEvents(trace, base);
  double cT = 0;
  double cB = 0;
  const TSorBlockKeyEvents1E* previous = bev.At(0);
  const double gi = base.FixedParameters->GI * 1e-5;
  for (int32_t k = 1; k < bev.Count(); ++k) {
    const TSorBlockKeyEvents1E* t = EventAt(trace, k);
    const TSorBlockKeyEvents1E* b = bev.At(k);
    if (t == nullptr)
      break;
    // The slope difference over the section; d is the level difference where it starts. With d =
    // 0.1, a = 0.02 and 5 km, sum1 grows by the mean difference of 0.05.
    const double a = t->ACI * 0.001 - b->ACI * 0.001;
    const double x = TimeToKm(b->EPT - previous->EPT, gi);
    const double d = cT - cB;
    sum1 += d - x * a * 0.5;
    sum2 += RampRms(d, a, x);
    // Updated after the sums, so that the next section starts from levels that include this
    // section's fall and the event's loss.
    cT -= (t->ACI * x + t->ReadLoss) * 0.001;
    cB -= (b->ACI * x + b->ReadLoss) * 0.001;
    previous = b;
  }
  return 1;
}
