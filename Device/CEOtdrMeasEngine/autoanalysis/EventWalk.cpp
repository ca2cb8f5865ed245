// The event walk: from the launch point, step from loss step to loss step
// with windows chosen from the level above the floor, until the level
// reaches the floor; and the same window rules over one stretch.
#include "analysis/EventWalk.h"

#include <algorithm>
#include <cmath>

#include "analysis/EdgeSearch.h"
#include "analysis/LevelSearches.h"
#include "analysis/LevelStatistics.h"
#include "analysis/LevelStepDetector.h"
#include "analysis/ShortFibreEcho.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoEventLine.h"
#include "analysis/TSorFilter.h"
#include "analysis/TraceAccess.h"

void RefilterTrace(TSorData& trace)
{
  if (!trace.ZRVParameters->IsFiltered())
    return;
  TSorFilter filter(&trace);
  filter.Analyse(5);
}

namespace {

// Windows above 20 points grow at half the rate.
int32_t Compress(int32_t w) { return w > 20 ? (w - 20) / 2 + 20 : w; }

// The upper limit wins when the limits cross: w = 5 with lo = 30 and hi = 20 gives 20. The result
// cannot exceed hi unless hi is below 1.
int32_t Clamp(int32_t w, int32_t lo, int32_t hi) { return std::min(std::max(w, lo), std::max(hi, 1)); }

}  // namespace

// endRecord is the event still open: the walk adds finished copies to Events and leaves the last
// stretch in it. The later steps depend on order. FinishEndRecord fills in position, levels and
// peak, DropEndEcho may then replace the record by an earlier event, and EndAtFloorCrossing may
// move the end last.
void TAutoAnalyzer::WalkEvents(TAutoEvent& endRecord, int32_t start, double deadTime)
{
  (void)deadTime;
  TSorData& d = *Trace;
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  const TTH& th = Thresholds;
  const int32_t Z = ZonePoints;
  const auto dist = [&](int32_t i) { return PointToDistanceNoOffset(d, i); };
  const auto mean = [&](int32_t i, int32_t k, int32_t lin) { return MeanLevelOfPoints(d, i, k, lin); };

  LastLineLevel = FloorLevel + th.THEnd;
  // The point spacing of the group at this first low point is used for the whole walk.
  const int32_t p0 = FindLevelBelow(start, static_cast<float>(LastLineLevel), 1, 0);
  const double t1 = GetPointSpacingOfGroup(fp, fp.GetGroupOfPoint(p0));
  const double dx = TimeToDistance(fp, t1);
  double k = FibreAttenuation * dx;
  const double ma = mean(start, Z, 0);
  const double mb = mean(start + Z, Z, 0);
  const double measured = Z > 0 ? (ma - mb) / Z : 0.0;
  // The slope measured over the first two zones replaces the expected one only if it is plausible.
  // With k = 0.001 and Z = 100, a fall of 0.12 gives 0.0012 and is taken; a fall of 0.2 gives
  // 0.002 and is not.
  if (measured >= 0.8 * k && measured <= 1.5 * k)
    k = measured;
  endRecord.StartDist = dist(start);
  const double stop = FloorLevel + th.LevelOffset;
  int32_t final = start;
  int32_t w = Z;

  // Without enough level on both sides of the start there is nothing to walk, and the end stays at
  // the start point.
  if (mb > stop && mean(start - Z, Z, 0) >= stop)
    final = WalkLossSteps(endRecord, start, ma, stop, dx, t1, k, w);
  FinishEndRecord(endRecord, start, final, w);
  DropEndEcho(endRecord, stop, dx);
  EndAtFloorCrossing(endRecord, start, final, w);
}

// Each pass finds the next step p, its edge e, the line level lev before it and the point q where
// the level has fallen by THEnd. It then decides between a reflection, a double peak, the fibre
// end and an ordinary event. Returns the end point; k and w go back to the caller, which needs w
// to finish the record.
int32_t TAutoAnalyzer::WalkLossSteps(TAutoEvent& endRecord, int32_t start, double ma, double stop, double dx, double t1,
                                     double& k, int32_t& w)
{
  TSorData& d = *Trace;
  const TTH& th = Thresholds;
  const int32_t Z = ZonePoints;
  const int32_t P = PulsePoints;
  const int32_t N = PointCount;
  const auto dist = [&](int32_t i) { return PointToDistanceNoOffset(d, i); };
  const auto mean = [&](int32_t i, int32_t k, int32_t lin) { return MeanLevelOfPoints(d, i, k, lin); };
  const SorLinearPointsView lin = GetLinearPoints(d);
  int32_t final = start;
  double m = mean(start - Z, Z, 0);
  int32_t c = start;
  double prevLev = ma;
  for (int32_t guard = 0; guard < N && c < N - 1; ++guard) {
    // The window grows as the level nears the floor, because more points are needed for the same
    // accuracy. A need of 100 points is compressed to 60 before the limits apply.
    w = Clamp(Compress(PointsForAccuracy(m - th.THEnd * 0.5 - FloorLevel, th.THEnd * 0.5)), Z, th.MaxWindow);
    const float thr = static_cast<float>(MeanAccuracy(m - FloorLevel, w) + 0.05);
    float lastStep = 0;
    int32_t p = FindLossStep(th.THEnd, thr, c, N, w, P, LongZonePoints, k, lastStep);
    // Close to the start a wide window is too coarse, so the search is repeated with a third of
    // it. With w = 60, a hit less than 180 points from the start is sought again with 21.
    if (p < start + 3 * w)
      p = FindLossStep(th.THEnd, thr, c, N, w / 3 + 1, P, LongZonePoints, k, lastStep);
    const int32_t sp = std::max(p - 2 * w, c);
    float tN = thr;
    p = SettleLossStep(p, sp, c, w, stop, k, tN, lastStep);
    int32_t dd = Z - P + 1;
    if (tN > 0.75f)
      dd *= 2;
    // Bounds the backward edge search below. c only moves forward, so the edge cannot slip back
    // into an event already closed.
    c = std::max(c, p - dd);
    int32_t e = FindEdgeBackward(d, p, c, tN);
    if (k <= 0.2 * dx)
      k = 0.2 * dx;
    // The mean belongs to the middle of the window, so the line is carried half a window on to the
    // edge. A mean of -10 with w = 40 and k = 0.002 gives -10.04.
    const double lev = mean(e - w, w, 1) - (w / 2) * k;
    LastLineLevel = lev;
    const double den = dist(p) - (start + Z / 2) * dx;
    const double k2 = den != 0 ? (prevLev - lev) / den * dx : k;
    // The slope seen since the last level may only lower k; the lower bound is then applied again,
    // because k divides below.
    if (k2 < k)
      k = k2;
    if (k <= 0.2 * dx)
      k = 0.2 * dx;
    prevLev = lev;
    // Points over which the line itself falls by a tenth of THEnd, about 250 for THEnd = 5 and k =
    // 0.002.
    const int32_t ext = k > 0 ? TruncHeld(th.THEnd / (10 * k)) : 0;
    final = std::min(p, N - 1);
    // Too little level above the stop line, or no trace left: p stands as the end point.
    if (lev - 0.05 < stop || p >= N - 1)
      break;

    const int32_t w2 = Clamp(Compress(PointsForAccuracy(lev - th.THEnd - FloorLevel, th.THEnd * 0.5)), w, th.MaxWindow);
    // A first search with the wide window gets past short dips, and the second, with window 1,
    // starts from its result to pin down the point.
    int32_t q = FindLevelBelow(p, static_cast<float>(lev - th.THEnd), w2, 0);
    q = FindLevelBelow(q, static_cast<float>(lev - th.THEnd), 1, 0);
    if (q == e)
      break;
    int32_t x = FindLevelAboveBackward(d, q, static_cast<float>(lev));
    int32_t u = FindLevelBelow(e + P / 2, static_cast<float>(lev), 1, 0);
    // The level dipped under the line after e and rose again before q. If a low point y lies
    // between, the edge is sought again from there, so that the event starts at the later rise.
    if (x - u > Z && x - u < P + 2 * w) {
      const int32_t y = FindLevelBelowBackward(d, x - P / 2, static_cast<float>(lev), u);
      if (y > u) {
        u = std::max(u, y - dd);
        e = FindEdgeBackward(d, y, u, tN);
      }
    }
    m = std::min<double>(AverageLevel(d, lin, q, w2, 0), mean(q - w, w, 1));
    x = FindLevelAboveBackward(d, q, static_cast<float>(lev));
    c = FindLevelBelow(P + e, static_cast<float>(lev), 1, 0);
    SetPeak(e, std::max(w2 / 2 + c - e, 0), endRecord);
    bool saturated = endRecord.PeakLevel >= -3.0;

    // Adds a copy, so endRecord still holds the closed event afterwards and must be reset with a
    // new start before the next pass.
    const auto closeAt = [&](int32_t point) {
      auto* copy = new TAutoEvent(endRecord);
      copy->LeadEndDist = copy->EventDist = dist(point);
      FitLeadInPoints(d, *copy);
      Events.Add(copy);
    };
    // A negative step is a rise. The stretch above the line must be longer than the pulse plus
    // some windows: with P = 20 and w = 30, more than 80 points, or 140 when saturated.
    if (x - c > P + (saturated ? 4 : 2) * w && -lastStep > 3 * tN) {
      // A reflection: the event search takes over behind it.
      closeAt(e);
      TAutoEvent next;
      const int32_t nn = FindNextEvent(e, N, ResponseRate * t1, next);
      if (next.StartDist >= 0)
        Events.Add(new TAutoEvent(next));
      endRecord = TAutoEvent();
      endRecord.StartDist = dist(nn);
      // At least one point of progress, even if the search returned an earlier point; the same
      // holds wherever c is set before the next pass.
      c = std::max(nn, c + 1);
      m = mean(c, w, 0);
      continue;
    }
    // Noise under the stop line would otherwise make the peak look higher than it is.
    m = std::max(m, stop);
    const double h = endRecord.PeakLevel - m;
    // z is the allowance in points for the fall from the peak. With h = 6, t1 = 5 and RiseTime =
    // 10 the inner term is 8 + 1 = 9, tripled to 27; the height above the line adds a further
    // share.
    int32_t z;
    if (h > 15.0 && h > th.THEnd + 5.0) {
      saturated = true;
      z = P + ext;
    } else {
      z = saturated ? P + ext : TruncHeld(3.0 * TruncHeld(h / t1 * RiseTime * 2 / 3 + 1));
    }
    z = TruncHeld(z + static_cast<double>(TruncHeld((endRecord.PeakLevel - lev) / t1 * RiseTime * 2 / 3 + 1)));
    if (!saturated) {
      // A dip between e and x means two peaks run together. The first is closed at e, the second
      // gets its own record at f, and the open record goes on from q.
      const int32_t f = FindDip(e, x, Z, w / 2);
      if (f != 0) {
        closeAt(e);
        auto* second = new TAutoEvent();
        second->StartDist = dist(f - 1);
        second->LeadEndDist = second->EventDist = dist(f);
        second->StartLevel = second->LeadEndLevel = LevelAtPoint(d, f);
        SetPeak(f, Z, *second);
        Events.Add(second);
        endRecord = TAutoEvent();
        endRecord.StartDist = dist(q);
        c = std::max(q, c + 1);
        continue;
      }
    }
    const int32_t a = endRecord.PeakLevel - lev <= 2 * tN && z < P ? P / 10 : P / 2;
    // Only a fall soon after the edge can be the fibre end: with P = 20, a = 10, ext = 50 and z =
    // 27, q may lie at most 107 points behind e. The sum is taken in 64 bits to avoid overflow.
    if (static_cast<int64_t>(q) - e <= static_cast<int64_t>(P) + a + ext + z) {
      const double m1 = std::min(mean(q, w2, 1), mean(q + w2, w2, 1));
      // The lower of two windows behind q decides. If the level has come back to within THEnd of
      // the line and above the stop, the event is an ordinary one and the walk goes on.
      if (lev - m1 >= th.THEnd || m1 < stop) {
        // The fibre end: its point refined back over the rise and the edge.
        int32_t ep = BackOverRise(e, std::max(e - Z, 0), tN);
        ep = BackWalkLimited(ep, std::max(ep - Z, 0), tN);
        final = ep;
        break;
      }
    }
    closeAt(e);
    endRecord = TAutoEvent();
    endRecord.StartDist = dist(std::max(q, e + 1));
    c = std::max(q, c + 1);
    final = c;
  }
  return final;
}

// Fits the line up to p, detects again with that fit, and repeats as long as the step moves
// further out, since a longer section gives a firmer line. k, tN and lastStep carry the last fit
// back to the caller; they stay unchanged if the level before p is already under the stop line.
int32_t TAutoAnalyzer::SettleLossStep(int32_t p, int32_t sp, int32_t c, int32_t w, double stop, double& k, float& tN,
                                      float& lastStep)
{
  TSorData& d = *Trace;
  const TTH& th = Thresholds;
  const int32_t P = PulsePoints;
  const int32_t N = PointCount;
  const auto mean = [&](int32_t i, int32_t k, int32_t lin) { return MeanLevelOfPoints(d, i, k, lin); };
  for (int32_t g = 0; g < N; ++g) {
    const double m2 = mean(p - w, w, 1);
    if (m2 < stop)
      break;
    const float t = static_cast<float>(MeanAccuracy(m2 - stop - P * k, 4));
    double a = 0, kk = 0;
    SectionAccuracy(sp, p, a, kk);
    // If there is room, a section one window longer is tried too and taken when its slope or its
    // error is smaller.
    if (sp > c + w) {
      double a2 = 0, k2 = 0;
      SectionAccuracy(sp - w, p, a2, k2);
      if (k2 < kk || a2 < a) {
        a = a2;
        kk = k2;
      }
    }
    k = kk;
    tN = static_cast<float>(t + a);
    float st = 0;
    int32_t q = DetectLevelStep(d, sp, N, w, tN, static_cast<float>(th.THEnd), static_cast<float>(stop),
                                static_cast<float>(k), st);
    // A positive step, which is a drop, is located again with the finer threshold tN in place of
    // THEnd.
    if (st > 0)
      q = DetectLevelStep(d, sp, N, w, tN, tN, static_cast<float>(stop), static_cast<float>(k), st);
    lastStep = st;
    if (q > p) {
      p = q;
      continue;
    }
    p = q;
    break;
  }
  return p;
}

void TAutoAnalyzer::FinishEndRecord(TAutoEvent& endRecord, int32_t start, int32_t final, int32_t w)
{
  TSorData& d = *Trace;
  const int32_t Z = ZonePoints;
  const int32_t N = PointCount;
  const auto dist = [&](int32_t i) { return PointToDistanceNoOffset(d, i); };
  const auto mean = [&](int32_t i, int32_t k, int32_t lin) { return MeanLevelOfPoints(d, i, k, lin); };
  endRecord.LeadEndDist = endRecord.EventDist = dist(final);
  // The start may not lie behind the end, and this must hold before the levels and the lead-in fit
  // are taken from it.
  if (endRecord.StartDist > endRecord.LeadEndDist)
    endRecord.StartDist = endRecord.LeadEndDist;
  endRecord.StartLevel = LevelAtPoint(d, TruncHeld(DistanceToPointNoOffset(d, endRecord.StartDist)));
  endRecord.LeadEndLevel = LevelAtPoint(d, final);
  RefitLeadInWindow(endRecord, Z);
  EndSlope = LeadInSlope(endRecord);
  // The end loss is the drop to the mean of the last w points of the trace: from -12 to -35 it is
  // 23.
  endRecord.Loss = endRecord.LeadEndLevel - mean(N - w, w, 0);
  // Held to ten times the end slope but not under 1: 9 with an end slope of 0.4 becomes 4, and
  // with 0.05 it becomes 1.
  FirstEdgeSlope = std::max(std::min(FirstEdgeSlope, 10 * EndSlope), 1.0);
  WalkStartDist = dist(start);
  EndDistance = dist(final);
  SetPeak(final, LongZonePoints, endRecord);
  EndPeakLevel = endRecord.PeakLevel;
}

void TAutoAnalyzer::DropEndEcho(TAutoEvent& endRecord, double stop, double dx)
{
  // An end reflection that is an echo of the reflections before it.
  if (Events.Count() == 1 || Events.Count() == 2) {
    // With one event both entries point to it. The OfSecond and OfPair cases read index 1, so they
    // count on two events being present.
    const TAutoEvent* records[2] = {Events.At(0), Events.At(Events.Count() - 1)};
    switch (FindShortFibreEcho(records, Events.Count(), endRecord, stop, FrontPeakLevel, dx)) {
    case ShortFibreEcho::OfFirst:
      // The record is copied out before the list is emptied, as the reference would not outlive
      // it.
      endRecord = *Events.At(0);
      Events.Clear();
      break;
    case ShortFibreEcho::OfSecond:
    case ShortFibreEcho::OfPair:
      endRecord = *Events.At(1);
      RemoveAt(Events, 1);
      break;
    case ShortFibreEcho::None:
      break;
    }
  }
}

void TAutoAnalyzer::EndAtFloorCrossing(TAutoEvent& endRecord, int32_t start, int32_t final, int32_t w)
{
  TSorData& d = *Trace;
  const TTH& th = Thresholds;
  const int32_t Z = ZonePoints;
  const int32_t N = PointCount;
  const auto dist = [&](int32_t i) { return PointToDistanceNoOffset(d, i); };
  const auto mean = [&](int32_t i, int32_t k, int32_t lin) { return MeanLevelOfPoints(d, i, k, lin); };
  const double endMean = mean(final, w, 0);
  // Applies only when the level at the end point is already close to the floor. The crossing is
  // found by going forward to floor + 3 and then back to the last point above the floor.
  if (endMean - FloorLevel <= th.LevelOffset) {
    const int32_t below = FindLevelBelowForward(d, start, static_cast<float>(FloorLevel + 3.0));
    const int32_t j = FindLevelAboveBackward(d, below, static_cast<float>(FloorLevel));
    if (j >= 0 && j < N) {
      EndDistance = dist(j);
      EndPeakLevel = HighestLevelIn(j, Z);
      LastLineLevel = endMean;
      // The end distance moves in any case, but the record itself follows only when the crossing
      // lies within one window of the walked end.
      if (std::abs(j - final) <= w) {
        endRecord.LeadEndDist = endRecord.EventDist = dist(j);
        endRecord.PeakLevel = EndPeakLevel;
      }
    }
  }
}

// Returns 1 for a rise, -1 for a drop and 0 for neither. On 0 eventPoint stays at startPoint,
// though step may still hold a value below the threshold.
int32_t TAutoAnalyzer::RecheckSection(int32_t startPoint, int32_t endPoint, int32_t& eventPoint, double& step)
{
  TSorData& d = *Trace;
  const TSorBlockFixedParameters& fp = *d.FixedParameters;
  const TTH& th = Thresholds;
  const int32_t Z = ZonePoints;
  const double spacing = GetPointSpacingOfGroup(fp, fp.GetGroupOfPoint(endPoint));
  const double grain = RiseTime > 0 ? spacing / RiseTime * 1.5 * 0.125 : 0.0;
  const int32_t w0 = std::min(Z, th.MaxWindow);
  const double stop = FloorLevel + th.LevelOffset;
  const SorLinearPointsView lin = GetLinearPoints(d);
  step = 0;
  eventPoint = startPoint;
  const double m = MeanLevelOfPoints(d, startPoint, w0, 0);
  int32_t w = WindowForLevel(m, 0.05, Z / 2 + 4, std::max(th.MaxWindow, Z / 2 + 4));
  const double mA = MeanLevelOfPoints(d, startPoint + Z, w, 0);
  if (mA < stop)
    return 0;
  int32_t p = startPoint;
  float st = 0;
  float thr = 0;
  bool first = true;
  for (int32_t guard = 0; guard < endPoint - startPoint + 1; ++guard) {
    const double mm = AverageLevel(d, lin, std::max(p - w, 0), w, 1);
    w = WindowForLevel(mm, 0.05, Z / 2 + 4, std::max(th.MaxWindow, Z / 2 + 4));
    // Widens the window until it spans at least 0.004 in units of grain: a grain of 0.0001 asks
    // for about 40 points, even above MaxWindow.
    if (grain > 0 && w * grain < 0.004)
      w = std::max(w, TruncHeld(0.004 / grain));
    double acc = 0, slope = 0;
    LocalAccuracy(p, 2 * w, startPoint, acc, slope);
    float tN = static_cast<float>(MeanAccuracy(mm - FloorLevel, 4) + acc);
    float tP = static_cast<float>(MeanAccuracy(mm - FloorLevel, w > 16 ? 16 : w) + acc);
    // The first pass and the last two pulse lengths need twice the step, so that the neighbouring
    // events do not trigger a find.
    if (first || endPoint - p < 2 * PulsePoints) {
      tN *= 2;
      tP *= 2;
    }
    thr = tP;
    int32_t q = DetectLevelStep(d, p, endPoint, w, tN, tP, static_cast<float>(stop), static_cast<float>(slope), st);
    if (st > tN)
      q = DetectLevelStep(d, p, endPoint, w, static_cast<float>(th.THEnd), tP, static_cast<float>(stop),
                          static_cast<float>(slope), st);
    first = false;
    // Stops when the detector no longer moves forward or reaches the end; p then keeps the last
    // position inside the section.
    if (q <= p || q >= endPoint)
      break;
    p = q;
  }
  // A position within one zone of the end point is left to the event there, and step stays 0.
  if (endPoint - p < Z)
    return 0;
  step = st;
  // A rise needs only half the threshold, a drop all of it. With thr = 0.1, -0.06 counts and 0.06
  // does not.
  if (st <= -0.5f * thr) {
    eventPoint = BackWalkLimited(p, startPoint, thr);
    return 1;
  }
  if (st >= thr) {
    eventPoint = p;
    return -1;
  }
  return 0;
}
