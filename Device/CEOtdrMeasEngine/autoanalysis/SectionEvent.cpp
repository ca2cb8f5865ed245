// One event record per stretch of the filter path: the fit range of the
// lead-in line, the event point, the record's kind and the correction of
// the previous record's loss, kind and peak.
#include <algorithm>
#include <cmath>

#include "analysis/EdgeSearch.h"
#include "analysis/EventParameters.h"
#include "analysis/LevelSearches.h"
#include "analysis/LevelStatistics.h"
#include "analysis/LevelSteps.h"
#include "analysis/LineFits.h"
#include "analysis/SectionSettle.h"
#include "analysis/StepPosition.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoEventLine.h"
#include "analysis/TraceAccess.h"

namespace {

struct StepFit {
  float r = 0;     // residual: the larger of fall and rise
  float fall = 0;  // lowest step (negative for a fall)
  float rise = 0;  // highest step
  int32_t lowPos = 0;
  int32_t highPos = 0;
  int32_t end = 0;  // position of the larger of the two steps
};

StepFit FitSteps(const TSorData& d, int32_t from, int32_t to, int32_t w, float step)
{
  StepFit f;
  f.r = MeasureLevelStep(d, from, to, w, f.fall, f.lowPos, f.rise, f.highPos, step);
  if (f.r < 0)
    f.r = 0;
  // The fit ends where its largest step begins.
  f.end = f.rise >= -f.fall ? f.highPos : f.lowPos;
  return f;
}

}  // namespace

TAutoEvent* TAutoAnalyzer::BuildSectionEvent(TAutoEvent* prev, int32_t s, int32_t end, int32_t p, float step,
                                             int32_t hint, char kind)
{
  const TSorData& d = *Trace;
  const auto L = [&](int32_t i) { return static_cast<double>(LevelAtPointF(d, i)); };
  const double floor = GetNoiseFloor(*d.FixedParameters);
  const double thrN = 2.2 / TSorBlockZRVParameters::DbToPower(L(end) - floor) + 0.002;
  const int32_t len = end - s - 3;
  if (hint < 0)
    hint = s;
  int32_t e = end;
  bool reflection = false;

  // A reflection at the end of the stretch: the event starts at its foot.
  if (p > 20 && (kind == 'S' || kind == 'E')) {
    float df = 0, dr = 0;
    int32_t lowPos = 0, highPos = 0;
    MeasureLevelStep(d, end - p / 3 - 2, end + p / 4 + 1, 2, df, lowPos, dr, highPos, step);
    const int32_t peak = highPos + 2;
    const double t = 2.0 * step;
    const double thr = thrN - (t + df);
    if (dr + t > 2 * (-df - t) && thr != 0) {
      float top = 0;
      const int32_t x = FindMaxLevelIndex(d, peak - 3, peak + 3, top, 1);
      int32_t y = FindReflectionStart(d, x - p / 5, x);
      if (L(y + 1) - L(y) + step < thr)
        ++y;
      if (TruncHeld((L(x) - L(y) + (x - y) * static_cast<double>(step)) / thr) != 0) {
        e = y;
        reflection = true;
      }
    }
  }
  // A reflection that the candidate search found at the stretch end: with a
  // short pulse, p points reach past its peak onto the lower level behind
  // it, which is no fall.
  if (!reflection && (kind == 'r' || kind == 'R')) {
    float top = 0;
    FindMaxLevelIndex(d, end, end + p, top, 1);
    reflection = top - L(end) > std::max(thrN, 0.1);
  }
  // A fall at the end of the stretch.
  if (!reflection && L(end) > L(end + p) + p * static_cast<double>(step)) {
    e = FitStepPosition(d, end - p / 3 - 2, p, p / 4 + 1, step);
    if (kind == 'E' && std::abs(e - end) > p / 10)
      e = end;
    float top = 0;
    const int32_t x = FindMaxLevelIndex(d, end - 3, end + 5, top, 1);
    if (x >= end && std::abs(end - e) < p / 10 + 2) {
      e = x;
      while (e > end - 3 && L(e - 1) < L(e))
        --e;
    }
    if (L(e) - L(e + p) > 5.0 && L(e) > floor + 5.0)
      e = std::min(e, FindLevelBelowForward(d, end, static_cast<float>(floor)) - p + 1);
  }

  // Fit range.
  int32_t l = std::max(len, 1);
  int32_t mid = s + len / 2;
  int32_t w = static_cast<int32_t>(std::sqrt(static_cast<double>(l)));
  int32_t b = e;
  if (L(e - w) < floor && L(s) > floor + 3.0) {
    const int32_t u = FindLevelBelowForward(d, s, static_cast<float>(floor - 3));
    const int32_t v = FindLevelAboveBackward(d, e - w, static_cast<float>(floor - 3)) + 1;
    b = u >= hint ? (u + v) / 2 : v;
    const int32_t least = std::min(e, (e - s) / 3 + hint);
    if (b < least)
      b = least;
    l = b - s + 1;
    mid = s + (b - s) / 2;
    w = static_cast<int32_t>(std::sqrt(static_cast<double>(std::max(l, 1))));
  }
  if (l < 16 || b - mid < w || l < p / 2)
    return MakeEvent(prev, s, b, e, p, step, 0, 0);

  const StepFit f1 = FitSteps(d, s, mid + w / 2, w, step);
  StepFit f2 = FitSteps(d, mid - w / 2, b - 1, w, step);
  if (e - f2.end - w < (e - s) / 100 + 2) {
    b = f2.end + w - 2;
    f2 = FitSteps(d, mid - w / 2, b - 1, w, step);
  }

  // A noisy tail: the line is fitted close to the event. Noise that grows
  // only as the backscatter nears the floor is no tail: in dB it grows by
  // the power the fibre loses from one half to the other.
  const double fall = (MeanLevelOfPoints(d, s, w, 0) - MeanLevelOfPoints(d, b - w, w, 0)) / 2;
  const double growth = fall > 0 ? TSorBlockZRVParameters::DbToPower(fall) : 1.0;
  if (f2.r > 1.5f * f1.r * static_cast<float>(growth) || kind == '_') {
    // A reflection's rise starts at the stretch end: the line stays before
    // it, or its levels would take part of the peak.
    const bool rise = kind == 'r' || kind == 'R';
    const int32_t foot = rise ? std::min(e, end) : e;
    if (rise)
      b = std::min(b, foot);
    if (s + p < foot && !(prev != nullptr && prev->PeakLevel - L(s) <= 3.0))
      s = foot - p;
    s = std::min(s, hint);
    return MakeEvent(prev, s, b >= s ? b : (s + e) / 2, e, p, step, 0, 0);
  }

  int32_t j = std::min(f2.lowPos, f2.highPos);
  // Every level read lies in [s + 1, j].
  ReadLevels(d, s + 1, j + 1, [&](const auto& level) {
    const double fallOverW = w * static_cast<double>(step);
    const double limit = 1.2 * f2.r;
    while (j > s + w && std::fabs(static_cast<double>(level(j - w)) - fallOverW - level(j)) < limit)
      --j;
  });
  const int32_t lo = std::min(j, hint);
  const int32_t hi = std::max(s, hint);
  // Only a hint inside the stretch (a reflection's tail that ends there)
  // moves the line's start up to it; the stretch's own end, handed over
  // when no tail was found, would leave no line at all.
  if (hint < end && -f1.fall > 2 * f1.rise && f1.rise - f1.fall > 2 * (f2.rise - f2.fall) && hi - s > 100) {
    const int32_t lo2 = hi - lo > 100 ? (lo + hi) / 2 : lo;
    const bool longRange = PointToDistanceNoOffset(d, b) - PointToDistanceNoOffset(d, s) > 5.0;
    if (hi < (lo2 + e) / 2 || longRange)
      return MakeEvent(prev, hi, b, e, p, step, 0, 0);
  }
  if (hint > j && b - hint > 5 * (hint - j)) {
    s = j;
    j = hint;
  }

  float la = 0, lb = 0, dev = 0;
  int32_t start = FitSectionToSlope(d, j - w, j, b, step, la, lb, dev);
  if ((std::fabs(dev) > static_cast<float>(w) / std::max(p, 1) || std::fabs(dev) > 1.0f) && b - j > 2 * w) {
    float la2 = 0, lb2 = 0, dev2 = 0;
    const int32_t half = (b + j) / 2;
    const int32_t start2 = FitSectionToSlope(d, j, j, half, step, la2, lb2, dev2);
    if (std::fabs(dev2) < 0.9f * std::fabs(dev) && half > start2) {
      // The shorter fit's line carried on to b.
      const float perPoint = (la2 - lb2) / static_cast<float>(half - start2);
      start = start2;
      la = la2;
      lb = la2 - perPoint * static_cast<float>(b - start2);
      dev = dev2;
    }
  }
  const float perPoint = b > start ? (la - lb) / static_cast<float>(b - start) : 0.0f;
  // The line ends a point earlier when its last point already leaves it;
  // its end level moves back along it: left at the old end's level, the
  // line ended one point's fibre loss low and the event's loss read so.
  if ((perPoint < 0 && L(b) > lb) || (perPoint > 0 && L(b) < lb)) {
    --b;
    lb += perPoint;
  }
  if ((b - j) * (std::fabs(dev) - 0.25) * step > PolarLevel / 3 && w <= hint - s)
    start = FitSectionToSlope(d, s, s, b, step, la, lb, dev);
  start = std::min(start, b - 1);
  return MakeEvent(prev, start, b, e, p, step, la, lb);
}

TAutoEvent* TAutoAnalyzer::MakeEvent(TAutoEvent* prev, int32_t fitStart, int32_t fitEnd, int32_t e, int32_t p,
                                     float step, double lineStartLevel, double lineEndLevel)
{
  const TSorData& d = *Trace;
  const auto L = [&](int32_t i) { return static_cast<double>(LevelAtPointF(d, i)); };
  const double lowest = GetLowestLevel(d);
  const double noise = p <= 100 ? 0.2 / std::sqrt(p + 1.0) : 0.0;
  const double spacing = GetPointSpacingOfGroup(*d.FixedParameters, 0);
  const double shift = TimeToDistance(*d.FixedParameters, ((p + 2) / 3 + 4) * spacing);
  if (prev != nullptr) {
    // The line starts clear of the previous event's peak: 1 m per dB.
    const double km = prev->EventDist + shift + (prev->PeakLevel - std::max(L(fitStart), FloorLevel)) * 0.001;
    // EventDist is on the trace's own axis: no user offset to add.
    const int32_t moved = TruncHeld(DistanceToPointNoOffset(d, km));
    // A reflection a pulse or two behind one that did not saturate the
    // receiver keeps its line's start before the line's end: pushed beyond,
    // the line runs backwards and the reflection is taken for nothing. A
    // saturated one's recovery tail hides what lies that close.
    int32_t top = e;
    const bool reflects = HighestIn(e, p + 3, top) - L(e) > ReflectionHeightThreshold(d, L(top));
    fitStart = reflects && prev->PeakLevel < Thresholds.RefSat ? std::max(fitStart, std::min(moved, fitEnd))
                                                               : std::max(fitStart, moved);
    // A saturated reflection can hold the receiver up far longer: the line
    // starts where the trace has settled onto the fibre.
    const int32_t settled = SettledSectionStart(d, fitStart, fitEnd, p);
    if (settled > fitStart && fitEnd - settled > p) {
      fitStart = settled;
      lineStartLevel = lineEndLevel = 0;
    }
  }
  auto* r = new TAutoEvent();
  r->StartDist = PointToDistanceNoOffset(d, fitStart);
  r->LeadEndDist = PointToDistanceNoOffset(d, fitEnd);
  r->EventDist = PointToDistanceNoOffset(d, e);
  r->StartLevel = lineStartLevel;
  r->LeadEndLevel = lineEndLevel;
  SetPeak(e, p + 3, *r);
  if (fitEnd - fitStart > p) {
    if (lineStartLevel + lineEndLevel >= 0 || lineStartLevel < lineEndLevel)
      FitLeadInPoints(d, *r);
    r->EventLineLevel = LeadInLineAt(*r, r->EventDist);
    const double h = r->PeakLevel - r->EventLineLevel;
    if (r->PeakLevel < r->EventLineLevel + 0.001)
      r->Kind = 'P';
    else
      r->Kind = h - noise < ReflectionHeightThreshold(d, r->PeakLevel) ? 'N' : 'R';
  } else {
    r->LeadEndLevel = L(fitEnd);
    r->StartLevel = r->LeadEndLevel + (fitEnd - fitStart) * static_cast<double>(step);
    r->Kind = r->PeakLevel > r->StartLevel ? 'V' : 'S';
  }
  r->StartLevel = std::max(r->StartLevel, lowest);
  r->LeadEndLevel = std::max(r->LeadEndLevel, lowest);
  if (prev == nullptr)
    return r;

  if (r->Kind == 'V' && (prev->Kind == 'R' || prev->Kind == 'V') && prev->LeadEndLevel < r->StartLevel) {
    const int32_t pe = TruncHeld(DistanceToPointNoOffset(d, prev->EventDist));
    if (fitStart - pe > p && r->StartDist - prev->EventDist > 0.005) {
      r->StartLevel = prev->LeadEndLevel;
      r->LeadEndLevel = r->StartLevel - (fitEnd - fitStart) * static_cast<double>(step);
      int32_t index = pe;
      prev->PeakLevel = HighestIn(pe, fitEnd - pe, index);
      r->EndDist = PointToDistanceNoOffset(d, index);
    }
    prev->Loss = 0;
  } else {
    const double pointKm = TimeToDistance(*d.FixedParameters, spacing);
    const double g = pointKm > 0 ? (r->StartDist - prev->LeadEndDist) / pointKm : 0.0;
    // The fibre's own loss over the gap between the two lines is not the event's.
    prev->Loss = (prev->LeadEndLevel - r->StartLevel) - step * g;
    if (prev->Loss < 0 && prev->PeakLevel - r->StartLevel < 1.0) {
      prev->Kind = 'N';
      if (r->StartLevel > prev->PeakLevel - PolarLevel)
        prev->PeakLevel = prev->LeadEndLevel;
      else
        prev->PeakLevel = prev->LeadEndLevel + prev->PeakLevel - r->StartLevel - PolarLevel;
    }
    // A strong apparent gain behind a reflection is the line starting on
    // its tail; without a peak it is a real gainer and keeps its value.
    const bool peaked = prev->PeakLevel - prev->LeadEndLevel >= ReflectionHeightThreshold(d, prev->PeakLevel);
    if (prev->Loss < -0.5 && peaked) {
      if (prev->Kind != 'V')
        prev->Kind = 'R';
      prev->Loss = 0;
    }
  }
  if (r->Kind != 'V' && r->PeakLevel < r->EventLineLevel + 0.75 && r->StartLevel > prev->LeadEndLevel)
    r->Kind = 'N';
  return r;
}
