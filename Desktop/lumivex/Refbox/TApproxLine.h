// A line the trace view box draws between two markers from a fit its owner
// computes: value = LineSlope × position + LineIntercept.
#pragma once

#include <cstdint>

struct TApproxLine {
  int32_t Kind = 0;  // 0: fit line; 5: with a drop to the trace at StartPos
  int32_t StartPos = -1;
  int32_t EndPos = -2;
  double StartX = 0;
  double EndX = 0;
  double StartY = 0;
  double EndY = 0;
  double PointSlope = 0;
  double PointIntercept = 0;
  double LineSlope = 0;
  double LineIntercept = 0;
};

constexpr int32_t ApproxLineKindFit = 0;
constexpr int32_t ApproxLineKindDeadZone = 5;
