// A second look inside every lead-in section of the event list for a loss
// step or a rise the detection passed over; a found one splits the section.
#include <algorithm>
#include <memory>

#include "analysis/EdgeSearch.h"
#include "analysis/EventParameters.h"
#include "analysis/LevelStatistics.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoEventLine.h"
#include "analysis/TraceAccess.h"

namespace {

int32_t PointOf(const TSorData& d, double km) { return TruncHeld(DistanceToPointNoOffset(d, km)); }

// Bound on scan windows and splits, against a list or a window that never
// moves on.
constexpr int32_t RescanGuard = 100000;

}  // namespace

void TAutoAnalyzer::RescanSections()
{
  if (Trace == nullptr || Events.Count() == 0)
    return;
  TSorData& d = *Trace;
  const TTH& th = Thresholds;
  const int32_t LZ = LongZonePoints;

  for (int32_t i = 0, guard = 0; i < Events.Count() && guard < RescanGuard; ++guard) {
    TAutoEvent& record = *Events.At(i);
    TAutoEvent cur = record;
    const int32_t sp = PointOf(d, cur.StartDist);
    const int32_t ep = PointOf(d, cur.LeadEndDist);
    // A section of one point (or none) has no per-point time or fall.
    if (ep <= sp) {
      ++i;
      continue;
    }
    // Time (100 ps) and fall (dB) per point.
    const double tpp = (d.PointToTime(ep) - d.PointToTime(sp)) / (ep - sp);
    double s = (cur.StartLevel - cur.LeadEndLevel) / (ep - sp);
    double acc = th.polar;
    double thr = th.Event;

    int32_t w = WindowForLevel(cur.StartLevel, th.Event, ZonePoints + TruncHeld(40 * th.polar), th.MaxWindow);
    int32_t p = sp;
    float loss = 0;
    int32_t E = sp;
    bool located = false;
    for (int32_t scan = 0; scan < RescanGuard; ++scan) {
      if (p > sp + 20 && th.polar > 0) {
        SectionAccuracy(sp, p, PolarLevel, s);
        acc = PolarLevel;
      }
      int32_t q = p;
      for (int32_t again = 0; again < RescanGuard; ++again) {
        q = FindLossStep(thr, acc, p, ep, w, ZonePoints, LZ, s, loss);
        // Fall per point between the windows in front of the step.
        const int32_t g = q - w - p;
        const double s2 = g > w ? (MeanLevelOfPoints(d, p, w, 0) - MeanLevelOfPoints(d, q - w, w, 0)) / g : 0.0;
        const double lower = std::max(s2, 0.0);
        // Only a slope that really falls searches again (0 cannot fall).
        if (!(s2 < s) || !(lower < s))
          break;
        s = lower;
      }
      if (-loss < acc && loss < thr)
        break;  // no step in this section

      const int32_t e2 = std::min(q + 3 * w + LZ, ep);
      int32_t pos = std::max(q - w - LZ, p);
      if (loss > 0)
        loss = static_cast<float>(FindStepWithLag(acc, pos, pos, e2, w, ZonePoints, LZ, s));
      else
        loss = static_cast<float>(FindStepWithLag(acc, pos, pos, e2, PulsePoints / 2 + 1, PulsePoints, PulsePoints, s));

      // Linear means in front of and behind the step, carried to its point.
      const int32_t L = LZ + 2 * w;
      const double m1 = MeanLevelOfPoints(d, pos - w, w, 1) - L * s;
      const int32_t k = std::min(pos + 2 * L, PointCount - w);
      const double m2 = MeanLevelOfPoints(d, k - w, w, 1) + (k - L - pos) * s;

      // A rise that is no reflection counts by the levels around it.
      if (loss < 0 && m1 - m2 > -thr) {
        float lo = 0;
        float hi = 0;
        int32_t loIndex = 0;
        int32_t hiIndex = 0;
        d.DataPoints->FindExtremes(pos, static_cast<int64_t>(pos) + w, lo, loIndex, hi, hiIndex);
        const double height = hi + w * s * 0.5 - m1;
        if (ReflectanceAt(d, d.PointToTime(pos), height) < th.THRef)
          loss = static_cast<float>(m1 - m2);
      }
      thr = std::max(MeanAccuracy(m1 - loss - FloorLevel, w) + acc, th.Event);
      if (-loss > thr || loss > thr) {
        E = pos;
        located = true;
        break;
      }

      const int32_t p1 = e2 - w;
      const int32_t w1 = WindowForLevel(m1, th.Event, w, th.MaxWindow);
      p = std::max(p1 + w - w1, sp);
      w = w1;
      E = p1;
      if (!(p1 < ep - 2 * w - LZ)) {
        located = true;  // ran to the end of the section
        break;
      }
    }

    int32_t eventPoint = E;
    int32_t span = ZonePoints - PulsePoints + 1;
    if (acc > 0.75)
      span *= 2;
    if (located && loss >= thr) {
      const int32_t a = BackOverRise(E + LZ / 2 + 1, E - w, s);
      E = eventPoint = FindEdgeBackward(d, a, std::max(sp, a - span), acc);
      cur.PeakLevel = LevelAtPoint(d, E);
      cur.EndDist = PointToDistanceNoOffset(d, E);
    } else if (located && -loss >= acc) {
      eventPoint = FindEdgeBackward(d, E, std::max(sp, E - span), acc);
      SetPeak(eventPoint, LZ, cur);
    } else {
      ++i;
      continue;
    }
    if (E - sp < th.MinPin + w || ep - E < th.MinPin + w + ZonePoints) {
      ++i;
      continue;
    }

    // The new record: the section up to the step.
    cur.LeadEndDist = cur.EventDist = PointToDistanceNoOffset(d, eventPoint);
    RefitLeadIn(d, cur);
    auto added = std::make_unique<TAutoEvent>(cur);
    const double ls = std::max(LeadInSlope(*added) * 1.4, EndSlope);

    // Where the level settles behind the step.
    int32_t x = E + ZonePoints;
    if (added->PeakLevel >= FrontPeakLevel - th.Event) {
      const int32_t x0 = FindLevelBelow(E + PulsePoints, static_cast<float>(added->LeadEndLevel - th.Event), 1, 0);
      x = FindRiseAboveSloped(x0, PointCount, added->LeadEndLevel, FirstEdgeSlope, w);
    } else if (added->PeakLevel > added->LeadEndLevel + th.Event) {
      x = FindLevelBelow(E + PulsePoints, static_cast<float>(added->LeadEndLevel), 1, 0) + LZ;
    }
    const double m = MeanLevelOfPoints(d, x, w, 1);
    // Points the receiver takes to recover from the drop.
    const int32_t k = tpp != 0 ? TruncHeld((added->LeadEndLevel - m) / tpp * RiseTime + 0.5) : 0;
    const int32_t r = FindSlopeStretch(x + k, ZonePoints, ep, ls, ls * 0.5);

    record.StartDist = PointToDistanceNoOffset(d, r);
    RefitLeadIn(d, record);
    InsertAt(Events, added.release(), i);
  }

  // The last record's loss against the level behind the fibre end.
  TAutoEvent& last = *Events.At(Events.Count() - 1);
  const int32_t ep = PointOf(d, last.LeadEndDist);
  if (last.PeakLevel < last.LeadEndLevel)
    last.PeakLevel = last.LeadEndLevel;
  const double maxLevel = d.ZRVParameters != nullptr ? GetMaxLevel(*d.ZRVParameters) : 0.0;
  const double y = std::max(last.LeadEndLevel - th.THEnd, maxLevel);
  const int32_t x = FindLevelBelow(ep + ZonePoints, static_cast<float>(y), 1, 0);
  double m = MeanLevelOfPoints(d, x, LZ, 1);
  if (maxLevel < 0)
    m = std::max(m, maxLevel);
  last.Loss = last.LeadEndLevel - m -
              LeadInSlope(last) * (PointToDistanceNoOffset(d, x - LZ / 2) - PointToDistanceNoOffset(d, ep));
}
