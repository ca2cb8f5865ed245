// The remaining support operations: the lagged step search and its rate per
// time, the verdict on the link's end-to-end loss, the crossing of a raised
// lead-in line and the bump above a lead-in line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoEventLine.h"
#include "analysis/TraceAccess.h"
#include "sor/TRFTSLevel.h"
#include "sor/TSorData.h"

namespace {

constexpr uint16_t OwnValueBit = 1;
constexpr uint16_t JudgedBit = 2;
constexpr uint16_t FailBit = 4;
constexpr double DeviationLow = -32500;
constexpr double DeviationHigh = 32500;

// value + 0.5 held to the deviation range and truncated, as a signed
// 16-bit field.
uint16_t StoredDeviation(double value)
{
  const double v = std::clamp(value + 0.5, DeviationLow, DeviationHigh);
  return static_cast<uint16_t>(static_cast<int16_t>(TruncHeld(v)));
}

}  // namespace

double TAutoAnalyzer::FindStepWithLag(double limit, int32_t& position, int32_t start, int32_t end, int32_t w,
                                      int32_t lagMin, int32_t lagMax, double slope) const
{
  position = start;
  if (Trace == nullptr || w <= 0)
    return 0;
  lagMax = std::max(lagMax, lagMin);
  if (slope < 0)
    slope = 0;
  const int32_t startStep = w / 15 + 1;
  const int32_t lagStep = (lagMax - lagMin) / 15 + 1;
  const int32_t last = end - 2 * w - lagMax;

  bool any = false;
  double largest = 0;  // step of largest magnitude
  double lowest = 0;   // most negative step
  int32_t r = start;   // far window start of the most negative step
  double far = 0;      // last far-window mean
  double m1 = 0;
  int32_t m1Mode = -1;  // mode of the previous m1; -1 before the first
  for (int32_t i = start; i < last; i += startStep) {
    // Near the noise the means are taken in the linear domain.
    const int32_t linear = far <= FloorLevel + 1.5 ? 1 : 0;
    // A plain slide continues only a plain mean: one taken in the linear
    // domain would carry its offset into every later window.
    if (m1Mode != 0 || w < 4 || linear != 0 || startStep > 1)
      m1 = MeanLevel(i, w, linear);
    else
      m1 = SlideMean(i, w, 0, m1);
    m1Mode = linear;
    double m2 = 0;
    for (int32_t lag = lagMin; lag <= lagMax; lag += lagStep) {
      const int32_t f = i + w + lag;
      if (lag == lagMin || w < 4 || linear != 0 || lagStep > 1)
        m2 = MeanLevel(f, w, linear);
      else
        m2 = SlideMean(f, w, 0, m2);
      far = m2;
      // Near minus far window, less the fibre's own fall between them.
      const double step = m1 - m2 - (lag + w) * slope;
      if (!any || step < lowest) {
        lowest = step;
        r = f;
      }
      if (!any || std::fabs(step) > std::fabs(largest)) {
        largest = step;
        position = i + w - 1;
      }
      any = true;
    }
  }
  if (!any)
    return 0;
  if ((position <= r || position >= r + 2 * w + lagMax) && !(lowest < -limit))
    return largest;
  // A rise at r: measured against the peak and placed at its half height.
  const double m0 = MeanLevel(r - w - lagMin, w, 0);
  const double p = HighestLevelIn(r, w);
  const double rise = std::min(m0 - p, lowest);
  if (-rise > limit) {
    const double y = m0 - rise / 2;
    position = BackBelow(ForwardAbove(r, y), y, 0);
    return rise;
  }
  return largest;
}

double TAutoAnalyzer::StepPerTime(double t1, double t2) const
{
  if (Trace == nullptr)
    return 0;
  const int32_t p1 = TruncHeld(Trace->TimeToPoint(t1) + 1);
  const int32_t p2 = TruncHeld(Trace->TimeToPoint(t2) + 5);
  const int32_t g = std::max((p2 - p1) / 10 - 2, 0);
  int32_t position = p1;
  const double step = FindStepWithLag(10.0, position, p1, p2, g + 2, 1, 1, 0.0);
  // dB per 100 ps over the g + 3 points of the step.
  const double dt = Trace->PointToTime(position + g + 3) - Trace->PointToTime(position);
  return dt > 0 ? step / dt : 0;
}

void TAutoAnalyzer::CheckLinkLoss(const TSorData& base, TSorData& trace, const TSorData& measured,
                                  const TRFTSLevel& level)
{
  if (!trace.RFTSEvents || !measured.KeyEvents || !base.KeyEvents)
    return;
  const TShortThreshold& t = level.ExtraThreshold;
  TShortDeviation& d = trace.RFTSEvents->Deviation;
  const int32_t measuredLoss = measured.KeyEvents->EEL;
  if (t.Absolute != 0) {
    d.Deviation = StoredDeviation(measuredLoss);
    d.Flags = OwnValueBit;
  } else {
    // Change of the loss against the base, in 0.001 dB.
    d.Deviation = StoredDeviation((measuredLoss * 0.001 - base.KeyEvents->EEL * 0.001) * 1000);
    d.Flags = 0;
  }
  d.Flags |= JudgedBit;
  const int32_t v = static_cast<int16_t>(d.Deviation);
  const bool exceeded = t.Absolute != 0 ? v > static_cast<int16_t>(t.AbsoluteThreshold)
                                        : std::abs(v) > static_cast<int16_t>(t.RelativeThreshold);
  if (exceeded) {
    d.Flags |= FailBit;
    trace.RFTSEvents->Flags |= FailBit;
  } else {
    d.Flags = static_cast<uint16_t>(d.Flags & ~FailBit);
  }
}

double TAutoAnalyzer::LineCrossingBefore(const TSorData& trace, double d, const TAutoEvent& event, double offset)
{
  const int32_t p0 = TruncHeld(DistanceToPointNoOffset(trace, event.StartDist));
  const int32_t pd = TruncHeld(DistanceToPointNoOffset(trace, d));
  const double x0 = PointToDistanceNoOffset(trace, p0);
  // The line's rise per point walked back.
  const double perPoint = LeadInSlope(event) * (PointToDistanceNoOffset(trace, p0 + 1) - x0);
  const double line0 = LeadInLineAt(event, x0) + offset;
  const auto above = [&](int32_t j) { return LevelAtPoint(trace, j) - (line0 + (p0 - j) * perPoint); };
  for (int32_t j = p0; j >= pd; --j) {
    const double dj = above(j);
    if (dj <= 0)
      continue;
    // Between j (above) and j + 1 (on or below); at the start point the
    // next one may lie above as well, and the crossing stays at j.
    const double dn = above(j + 1);
    const double x = dn <= 0 ? dj / (dj - dn) : 0.0;
    const double xj = PointToDistanceNoOffset(trace, j);
    const double crossing = xj + x * (PointToDistanceNoOffset(trace, j + 1) - xj);
    return crossing - d;
  }
  return 0;
}

int32_t TAutoAnalyzer::FindBump(TAutoEvent& event, int32_t n) const
{
  event.PeakLevel = 0;
  if (Trace == nullptr || n <= 0)
    return 0;
  RefitLeadIn(*Trace, event);
  const double t1 = TruncHeld(DistanceToTimeNoOffset(*Trace, event.StartDist));
  const double t2 = TruncHeld(DistanceToTimeNoOffset(*Trace, event.LeadEndDist));
  if (t2 <= t1)
    return 0;
  // The line through the levels at t1 and t2, per time unit.
  const double lineSlope = (event.LeadEndLevel - event.StartLevel) / (t2 - t1);
  const auto lineAt = [&](double t) { return event.StartLevel + (t - t1) * lineSlope; };
  const int32_t first = TruncHeld(Trace->TimeToPoint(t1)) + Thresholds.MinPin;
  const int32_t last = TruncHeld(Trace->TimeToPoint(t2)) - Thresholds.MinPin - n;
  double best = 0;
  int32_t at = 0;
  double m = 0;
  for (int32_t j = first; j <= last; ++j) {
    m = j == first ? MeanLevel(j, n, 0) : SlideMean(j, n, 0, m);
    const double middle = (Trace->PointToTime(j) + Trace->PointToTime(j + n - 1)) / 2;
    const double height = m - lineAt(middle);
    if (height > best) {
      best = height;
      at = j;
    }
  }
  event.PeakLevel = best;
  return at;
}
