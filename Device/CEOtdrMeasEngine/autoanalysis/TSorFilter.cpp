// TSorFilter: binding to a trace, the saved measured points and the
// recursive smoother.
#include "analysis/TSorFilter.h"

#include <algorithm>
#include <cmath>

#include "analysis/RecoveryTail.h"
#include "analysis/TraceAccess.h"

namespace {

constexpr uint16_t FilteredFlag = 0x0002;

}  // namespace

TSorFilter::TSorFilter(TSorData* trace) : TFilter(0) { SetTrace(trace); }

// A null trace is ignored and the old binding stays. Linear belongs to Trace, so the two are set
// together.
void TSorFilter::SetTrace(TSorData* trace)
{
  if (trace == nullptr)
    return;
  Trace = trace;
  Linear = GetLinearPoints(*trace);
}

// The saved points and the flag go together: PrepareSavedPoints relies on the filtered state to
// tell whether the current points are still the measured ones.
void TSorFilter::DropSavedPoints()
{
  if (Trace == nullptr)
    return;
  Trace->AltDataPoints.reset();
  Trace->ZRVParameters->Flags &= static_cast<uint16_t>(~FilteredFlag);
}

// Exchanges the two sets of levels without copying them; a second call restores the first state.
void TSorFilter::SwapSavedPoints()
{
  if (Trace == nullptr || !Trace->AltDataPoints)
    return;
  std::swap(Trace->DataPoints, Trace->AltDataPoints);
}

void TSorFilter::SmoothRecursive(TSorData* trace, float mix, float tau, int32_t start, int32_t end)
{
  TSorData* t = Target(trace);
  if (t == nullptr)
    return;
  const SorLinearPointsView x = t == Trace ? Linear : GetLinearPoints(*t);
  if (x.empty())
    return;
  const int32_t count = x.size();
  // Only points that have a linear value and a level are smoothed.
  end = std::min({end, count, GetPointCount(*t)});
  if (start < 0 || start + 1 >= end)
    return;
  const TSorBlockZRVParameters& z = *t->ZRVParameters;
  // The share of the old mean kept per point: tau = 10 gives 0.905. A tau of 0 or less gives 0, so
  // y equals the input and nothing is smoothed.
  const float a = tau > 0 ? static_cast<float>(std::exp(-1.0 / tau)) : 0.0f;
  const float b = 1 - a;
  float y = x[start];
  for (int32_t i = start + 1; i < end; ++i) {
    y = b * x[i] + a * y;
    // mix blends the input with its running mean: 0 keeps the input and 1 takes the mean alone.
    const float out = (1 - mix) * x[i] + mix * y;
    t->DataPoints->SetLevel(i, z.LevelFromLinear(out));
  }
}

void TSorFilter::SmoothOverDistance(TSorData* trace, float mix, float distance)
{
  if (trace == nullptr)
    return;
  const double spacing = trace->FixedParameters->GetPointSpacing();
  // Without a point spacing there is no time constant in points.
  if (!(spacing > 0))
    return;
  const float tau = static_cast<float>(distance / spacing);
  SmoothRecursive(trace, mix, tau, 0, GetPointCount(*trace->DataPoints));
}

int32_t TSorFilter::SmoothRecoveryTail(TSorData* trace, int32_t start, int32_t end, float slope)
{
  TSorData* t = Target(trace);
  if (t == nullptr)
    return 0;
  // Only a stretch that starts within 0.1 of the highest level is treated as a recovery tail.
  if (LevelAtPointF(*t, start) < t->HighestLevel - 0.1)
    return 0;
  double m = 0, tau = 0;
  const int32_t r = EstimateRecoveryTail(*t, start, end, slope, m, tau);
  if (r == 0)
    return 0;
  // After 7.5 time constants the tail has decayed to about 0.0006 of its start, so smoothing
  // further would only touch ordinary points.
  const int32_t last = end - start > 7.5 * tau ? TruncHeld(start + 7.5 * tau) : end;
  SmoothRecursive(trace, static_cast<float>(m), static_cast<float>(tau), start, last);
  return r;
}
