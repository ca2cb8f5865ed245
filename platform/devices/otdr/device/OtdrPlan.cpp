/*
 * Turns the plan's raw words into an OtdrPlan: one to five six-word segments from word 2 on, then
 * the single fields from word 32 on. Decode writes its output only when the segment lengths add up
 * to more than zero.
 */
#include "otdr/device/OtdrPlan.h"

bool OtdrPlan::Decode(const uint16_t* w, OtdrPlan& out)
{
  OtdrPlan plan;
  uint16_t count = w[1];
  if (count < 1 || count > 5)
    return false;
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t* s = w + 2 + 6 * i;
    plan.segments.push_back(OtdrPlanSegment{s[0], s[1], s[2], s[3], s[4], s[5]});
  }
  plan.serial = w[32] ? w[32] : 1;
  plan.takt = w[37] ? w[37] : 1;
  plan.pulseTicks = w[33];
  plan.shotsPerCycle = w[34] ? w[34] : 1;
  plan.startSample4 = w[35];
  plan.extraSample4 = w[38];
  plan.gapPoints = w[39];
  plan.modeZ = w[42];
  plan.modeZShift = w[43];
  if (plan.TotalPositions() <= 0)
    return false;
  out = plan;
  return true;
}

int32_t OtdrPlan::TotalPositions() const
{
  int32_t n = 0;
  for (const auto& s : segments)
    n += s.length;
  return n;
}

// With lengths 100 and 50, index 1 starts at 100; an index past the end gives the total, 150.
int32_t OtdrPlan::SegmentStart(size_t index) const
{
  int32_t n = 0;
  for (size_t i = 0; i < index && i < segments.size(); ++i)
    n += segments[i].length;
  return n;
}
