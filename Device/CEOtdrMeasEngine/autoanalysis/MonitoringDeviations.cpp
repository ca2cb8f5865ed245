// The deviations of one monitored event from its base event: slope, loss
// and reflectance, each as a difference to the base or as the value itself.
#include <algorithm>
#include <cstdint>

#include "analysis/EventParameters.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"
#include "sor/TSorData.h"

namespace {

// value + 0.5 truncated toward zero, held to lo .. hi.
uint16_t Stored(double value, int32_t lo, int32_t hi)
{
  const double v = std::clamp(value + 0.5, static_cast<double>(lo), static_cast<double>(hi));
  return static_cast<uint16_t>(TruncHeld(v));
}

constexpr int32_t DiffLow = -32500;
constexpr int32_t DiffHigh = 32500;
constexpr int32_t AbsHigh = 65000;

bool IsEndCode(const TSorBlockKeyEvents1E& e)
{
  const char c = e.EC.c_str()[0] != '\0' ? e.EC.c_str()[1] : '\0';
  return c == 'E' || c == 'D' || c == 'O';
}

}  // namespace

void TAutoAnalyzer::CompareEventLevels(TSorData& base, TSorData& trace, TSorBlockRFTSEvents1E& monitoredEvent,
                                       const TThresholdsRFTSSet& thresholds, TSorBlockKeyEvents1E& baseEvent,
                                       TSorBlockKeyEvents1E& event) const
{
  TShortDeviation& slope = monitoredEvent.Deviations[2];
  if (thresholds.Thresholds[2].Absolute == 0) {
    slope.Flags = 0;
    slope.Deviation = Stored((event.ACI * 0.001 - baseEvent.ACI * 0.001) * 1000, DiffLow, DiffHigh);
  } else {
    slope.Flags = 1;
    slope.Deviation = Stored(event.ACI, 0, AbsHigh);
  }

  TShortDeviation& loss = monitoredEvent.Deviations[0];
  if (thresholds.Thresholds[0].Absolute == 0) {
    if (!IsEndCode(baseEvent)) {
      loss.Flags = 0;
      loss.Deviation = Stored((event.ReadLoss * 0.001 - baseEvent.ReadLoss * 0.001) * 1000, DiffLow, DiffHigh);
    }
  } else {
    loss.Flags = 1;
    loss.Deviation = Stored(event.ReadLoss, DiffLow, DiffHigh);
  }

  TShortDeviation& refl = monitoredEvent.Deviations[1];
  if (thresholds.Thresholds[1].Absolute == 0) {
    refl.Flags = 0;
    // The base's peak is looked for again, as the copied event's was, so
    // that a stored peak marker of another smoothing does not count as a
    // change; the base itself stays as it is.
    TSorBlockKeyEvents1E fresh;
    fresh.Assign(&baseEvent);
    fresh.ML4 = 0;
    const double r = CalcEventReflectanceMin(trace, event, EventRT) - CalcEventReflectanceMin(base, fresh, EventRT);
    refl.Deviation = Stored(r * 1000, DiffLow, DiffHigh);
  } else {
    refl.Flags = 1;
    refl.Deviation = Stored(-static_cast<double>(event.ER), 0, AbsHigh);  // the magnitude
  }
}
