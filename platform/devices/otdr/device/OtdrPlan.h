// The acquisition plan as the simulated DSP decodes it from data memory
// when a measurement starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct OtdrPlanSegment {
  uint16_t overloadLow = 0;
  uint16_t bufferPos = 0;
  uint16_t overloadHigh = 0;
  uint16_t base = 0;
  uint16_t length = 0;  // fine positions
  uint16_t count = 0;
};

struct OtdrPlan {
  std::vector<OtdrPlanSegment> segments;
  uint16_t serial = 1;      // fine positions per tick (interleave phases)
  uint16_t takt = 1;        // ticks per sample of one phase (word 37; 0 read as 1)
  uint16_t pulseTicks = 0;  // 0: dark acquisition
  uint16_t shotsPerCycle = 1;
  uint16_t startSample4 = 0;  // StartSample / 4
  uint16_t extraSample4 = 0;  // ExtraSample / 4
  uint16_t gapPoints = 0;
  uint16_t modeZ = 0;
  uint16_t modeZShift = 0;

  // The plan's 44 words from PlanAddress on (43 uploaded, the ModeZ shift
  // behind them); false when it names no segment.
  static bool Decode(const uint16_t* words, OtdrPlan& out);
  int32_t TotalPositions() const;
  // First logical position of a segment.
  int32_t SegmentStart(size_t index) const;
};
